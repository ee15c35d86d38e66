/*
 * Runs one tick of the local player's movement as a fixed chain of steps over a single
 * PlayerState. The tick limits the input and the state, reads the fluids around the body, settles
 * swimming, crouching and sprinting, turns the keys into motion, hands the move to player_travel,
 * and then picks the pose and the eye height. The steps pass results to one another through fields
 * of the state, so their order matters: several read a flag just as the previous tick or an
 * earlier step left it.
 */
#include "world/player_tick.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "world/float_cast.h"
#include "world/player_travel.h"

namespace {

// A full turn is 65536 steps, and the mask wraps the index into 0 to 65535. Negative angles wrap
// correctly too: -16384, a quarter turn back, becomes 49152, whose sine is -1.
float sine_at(float scaled) {
    const uint32_t index = static_cast<uint32_t>(float_to_i32_saturating(scaled)) & 0xffffu;
    return float(std::sin(double(index) * 2 * std::numbers::pi / 65536));
}

double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

float table_sin(float degrees) { return sine_at(degrees * 0.017453292f * 10430.378f); }
// The cosine is the sine a quarter turn further on, and 16384 is a quarter of the 65536 steps.
float table_cos(float degrees) { return sine_at(degrees * 0.017453292f * 10430.378f + 16384.0f); }

// A pose other than 1 or 2 gets the standing height. 0.6f widens to slightly more than 0.6 and
// 1.8f to slightly less than 1.8, so plain double constants would shift collision results a
// little.
double pose_height(uint8_t pose) {
    return pose == 1 ? 1.5 : pose == 2 ? double(0.6f) : double(1.8f);
}

double pose_eye_height(uint8_t pose) { return pose == 1 ? 1.27 : pose == 2 ? 0.4 : 1.62; }

// x and z are the centre of the box and y is its bottom, so a change of pose moves only the top.
Aabb player_pose_box(const PlayerState& p, uint8_t pose) {
    return {p.x - kPlayerHalfWidth, p.y, p.z - kPlayerHalfWidth, p.x + kPlayerHalfWidth, p.y + pose_height(pose), p.z + kPlayerHalfWidth};
}

// t runs from 0 at the previous tick to 1 at the current one. The eye height is blended separately
// from the feet, so a pose change moves the view smoothly. With feet going from 64 to 65 and a
// steady eye height of 1.62, t = 0.5 gives 66.12.
EyePosition player_eye_position(const PlayerState& p, double t) {
    return {p.prev_x + (p.x - p.prev_x) * t,
            p.prev_y + (p.y - p.prev_y) * t + p.prev_eye_height + (p.eye_height - p.prev_eye_height) * t,
            p.prev_z + (p.z - p.prev_z) * t};
}

// A non-finite velocity or fall distance becomes 0, but the position is only clamped, and
// std::clamp lets a NaN through. That is why player_physics_tick tests the position before it
// first calls this.
void player_sanitise(PlayerState& p) {
    const auto hold = [](double v, double limit) { return std::clamp(finite_or(v, 0), -limit, limit); };
    p.vx = hold(p.vx, kMaxMotionPerTick);
    p.vy = hold(p.vy, kMaxMotionPerTick);
    p.vz = hold(p.vz, kMaxMotionPerTick);
    p.x = std::clamp(p.x, -kMaxPlayerCoordinate, kMaxPlayerCoordinate);
    p.y = std::clamp(p.y, -kMaxPlayerHeight, kMaxPlayerHeight);
    p.z = std::clamp(p.z, -kMaxPlayerCoordinate, kMaxPlayerCoordinate);
    p.fall_distance = hold(p.fall_distance, kMaxPlayerHeight);
    // Reading the pose before it is corrected below does no harm: values above 2 already give the
    // standing eye height, which is what pose 0 gives.
    for (double* v : {&p.eye_height, &p.prev_eye_height})
        if (!std::isfinite(*v)) *v = pose_eye_height(p.pose);
    if (p.pose > 2) p.pose = 0;
    for (double& m : p.stuck_multiplier) m = hold(m, 2.0);
}

// The box is shrunk by a hair on each side, so that resting on a floor or touching a wall does not
// count as being inside it.
bool player_pose_fits(const PlayerState& p, const CollisionContext& c, uint8_t pose) {
    Aabb b = player_pose_box(p, pose);
    const double e = 0.0000001;
    return !box_collides(c, {b.min_x + e, b.min_y + e, b.min_z + e, b.max_x - e, b.max_y - e, b.max_z - e});
}

// Returns a unit vector, or zero where the fluid has no direction. Each side adds its drop in
// level times its direction: with amount 8 here and 6 to the east, d is 8/9 - 6/9, about 0.22, and
// the flow turns towards +x.
std::array<double, 3> fluid_flow(const CollisionContext& c, int32_t x, int32_t y, int32_t z) {
    const BlockPhysicsProps own = block_props_at(c, x, y, z);
    const FluidKind kind = own.fluid_kind;
    const double h = double(float(own.fluid_amount) / 9.0f);
    double fx = 0, fy = 0, fz = 0;
    constexpr std::array<std::array<int32_t, 2>, 4> kSides{{{0, -1}, {0, 1}, {-1, 0}, {1, 0}}};
    bool solid_face = false;
    const auto is_solid_face = [&](const BlockPhysicsProps& b) {
        return b.fluid_kind != kind && !b.icy && b.solid_cube;
    };
    for (const auto& [dx, dz] : kSides) {
        const BlockPhysicsProps n = block_props_at(c, x + dx, y, z + dz);
        // This must come before the skip below, because a side holding another fluid can still
        // count as a solid face. The cell above the neighbour is checked as well, and the search
        // ends at the first hit.
        if (own.fluid_falling && !solid_face)
            solid_face = is_solid_face(n) || is_solid_face(block_props_at(c, x + dx, y + 1, z + dz));
        if (n.fluid_kind != FluidKind::None && n.fluid_kind != kind) continue;
        const double nh = n.fluid_kind == FluidKind::None ? 0.0 : double(float(n.fluid_amount) / 9.0f);
        double d = 0;
        if (nh > 0) {
            d = h - nh;
        } else if (!n.has_collision) {
            // An open neighbour without fluid is a ledge. If the same fluid lies one block lower,
            // the drop is taken to that surface: with amount 8 below, m is about 0.8888889 and d
            // is nearly the whole of h.
            const BlockPhysicsProps below = block_props_at(c, x + dx, y - 1, z + dz);
            const double m = below.fluid_kind == kind ? double(float(below.fluid_amount) / 9.0f) : 0.0;
            if (below.fluid_kind == kind && m > 0) d = h - (m - double(0.8888889f));
        }
        fx += d * dx;
        fz += d * dz;
    }
    const auto normalise = [&]() {
        // A near-zero vector is set to zero rather than divided by its tiny length.
        const double len = std::sqrt(fx * fx + fy * fy + fz * fz);
        if (len < 0.00001) fx = fy = fz = 0;
        else fx /= len, fy /= len, fz /= len;
    };
    // The horizontal part is scaled to length 1 first, so that the -6 always outweighs it. A flow
    // of (1, 0, 0) becomes (1, -6, 0) and ends as roughly (0.16, -0.99, 0) after the second
    // normalise.
    if (own.fluid_falling && solid_face) {
        normalise();
        fy -= 6;
    }
    normalise();
    return {fx, fy, fz};
}

namespace {

// Fluid under more of the same fluid fills its cell; otherwise the surface is at amount / 9, so
// amount 8 gives about 0.89.
double fluid_height_of(const CollisionContext& c, const BlockPhysicsProps& b, int32_t x, int32_t y, int32_t z) {
    if (block_props_at(c, x, y + 1, z).fluid_kind == b.fluid_kind) return 1.0;
    return double(float(b.fluid_amount) / 9.0f);
}

// Measures how deep the body stands in each fluid, updates the contact flags and adds the push of
// the current to the velocity. Index 0 of the arrays is water, 1 the other fluid kinds.
void fluid_contact(PlayerState& p, const CollisionContext& c) {
    const Aabb full = player_pose_box(p, p.pose);
    const Aabb box{full.min_x + 0.001, full.min_y + 0.001, full.min_z + 0.001,
                   full.max_x - 0.001, full.max_y - 0.001, full.max_z - 0.001};
    const double eye = p.y + pose_eye_height(p.pose);
    const int32_t col_x = player_cell(p.x), col_z = player_cell(p.z);
    double height[2] = {0, 0};
    double sum[2][3] = {{0, 0, 0}, {0, 0, 0}};
    int count[2] = {0, 0};
    bool eye_in_water = false;
    // The upper cell is exclusive: a box ending at 5.3 reaches cell 5, while one ending exactly at
    // 5.0 stops at cell 4. The loops count in 64 bits so that the increment cannot overflow at the
    // top of the int32 range.
    const int32_t x0 = player_cell(box.min_x), x1 = player_cell(std::ceil(box.max_x)) - 1;
    const int32_t y0 = player_cell(box.min_y), y1 = player_cell(std::ceil(box.max_y)) - 1;
    const int32_t z0 = player_cell(box.min_z), z1 = player_cell(std::ceil(box.max_z)) - 1;
    for (int64_t x = x0; x <= x1; ++x)
        for (int64_t y = y0; y <= y1; ++y)
            for (int64_t z = z0; z <= z1; ++z) {
                const BlockPhysicsProps b = block_props_at(c, int32_t(x), int32_t(y), int32_t(z));
                if (b.fluid_kind == FluidKind::None) continue;
                const double h = fluid_height_of(c, b, int32_t(x), int32_t(y), int32_t(z));
                if (double(y) + h < box.min_y) continue;
                const int k = b.fluid_kind == FluidKind::Water ? 0 : 1;
                height[k] = std::max(height[k], double(y) + h - p.y);
                if (!p.flying) {
                    auto flow = fluid_flow(c, int32_t(x), int32_t(y), int32_t(z));
                    // In shallow fluid the flow is weakened by the depth found so far, so a depth
                    // of 0.2 leaves a fifth of it. height[k] is still growing during the loop,
                    // which makes the sum depend on the order of the cells.
                    if (height[k] < 0.4)
                        for (double& f : flow) f *= height[k];
                    for (int i = 0; i < 3; ++i) sum[k][i] += flow[i];
                    ++count[k];
                }
                // Only the column that holds the player's centre decides whether the eye is in
                // water.
                if (k == 0 && x == col_x && z == col_z && double(y) <= eye) {
                    double surface = double(y) + h;
                    // A full, still block of water under a solid cube counts up to the top of its
                    // cell, so no air gap is seen below the ceiling.
                    if (b.fluid_amount == 8 && !b.fluid_falling &&
                        block_props_at(c, int32_t(x), int32_t(y) + 1, int32_t(z)).solid_cube)
                        surface = double(y) + 1;
                    if (surface >= eye) eye_in_water = true;
                }
            }
    p.water_height = height[0];
    p.lava_height = height[1];
    // The old flag has to be saved before it is overwritten: under_water needs the eye to have
    // been in water on the previous tick, so it turns true one tick after the eye goes under.
    const bool was_eye_in_water = p.eye_in_water;
    p.in_water = p.water_height > 0;
    p.in_lava = p.lava_height > 0;
    p.under_water = was_eye_in_water && p.in_water;
    p.eye_in_water = eye_in_water;
    if (p.in_water) p.fall_distance = 0;
    if (p.flying) return;
    const double factors[2] = {0.014, 0.0023333333333333335};
    for (int k = 0; k < 2; ++k) {
        if (k == 0 && !p.in_water) continue;
        const double* s = sum[k];
        // Skips a fluid that gave no flow, which also keeps the divisions by count[k] below away
        // from zero.
        if (count[k] == 0 || s[0] * s[0] + s[1] * s[1] + s[2] * s[2] < 0.000009999999747378752) continue;
        double push[3] = {s[0] / count[k] * factors[k], s[1] / count[k] * factors[k], s[2] / count[k] * factors[k]};
        const double len = std::sqrt(push[0] * push[0] + push[1] * push[1] + push[2] * push[2]);
        // A nearly still player gets a push of at least 0.0045, because player_physics_tick later
        // drops horizontal speeds under 0.003. A full lava current gives about 0.0023 and would
        // otherwise be wiped out on every tick.
        if (std::abs(p.vx) < 0.003 && std::abs(p.vz) < 0.003 && len < 0.0045000000000000005) {
            for (double& v : push) v = len < 0.00001 ? 0.0 : v / len * 0.0045000000000000005;
        }
        p.vx += push[0];
        p.vy += push[1];
        p.vz += push[2];
    }
}

// A cell whose block is not known counts as blocked, so push_out does not send the player into it.
// The small offsets keep rounding at a cell border from adding a cell below the feet or above the
// head.
bool column_blocked(const PlayerState& p, const CollisionContext& c, int32_t x, int32_t z) {
    const int32_t y0 = player_cell(p.y + 0.0000001), y1 = player_cell(p.y + pose_height(p.pose) - 0.0000001);
    for (int64_t y = y0; y <= y1; ++y) {
        const auto state = c.blocks.block_at({x, int32_t(y), z});
        if (!state || block_props_at(c, x, int32_t(y), z).solid_cube) return true;
    }
    return false;
}

// If the point lies in a blocked column, sets the speed on one axis to 0.1 towards the nearest
// open neighbour. At fractions x 0.2 and z 0.5 the distances are 0.2, 0.8, 0.5 and 0.5, so vx
// becomes -0.1. With no open side the velocity is left alone.
void push_out(PlayerState& p, const CollisionContext& c, double px, double pz) {
    const int32_t x = player_cell(px), z = player_cell(pz);
    if (!column_blocked(p, c, x, z)) return;
    const double fx = px - std::floor(px), fz = pz - std::floor(pz);
    const struct {
        int32_t dx, dz;
        double distance;
    } sides[4] = {{-1, 0, fx}, {1, 0, 1 - fx}, {0, -1, fz}, {0, 1, 1 - fz}};
    int best = -1;
    for (int i = 0; i < 4; ++i) {
        if (column_blocked(p, c, x + sides[i].dx, z + sides[i].dz)) continue;
        if (best < 0 || sides[i].distance < sides[best].distance) best = i;
    }
    if (best < 0) return;
    if (sides[best].dx != 0) p.vx = 0.1 * sides[best].dx;
    else p.vz = 0.1 * sides[best].dz;
}

// Needs the horizontal_collision of the last move and the move values that input_step has just
// written.
bool auto_jump_probe(const PlayerState& p, const CollisionContext& c) {
    if (!p.auto_jump || !p.on_ground || !p.horizontal_collision || p.flying || p.crouching ||
        (p.pose == 2 && !p.in_water))
        return false;
    const double s = table_sin(p.yaw), co = table_cos(p.yaw);
    const double dx = p.move_sideways * co - p.move_forward * s, dz = p.move_sideways * s + p.move_forward * co;
    const double len = std::sqrt(dx * dx + dz * dz);
    if (len < 0.0001) return false;
    // The probe is a thin column 0.7 blocks ahead of the centre. A jump needs something in it at
    // foot level, nothing one and two blocks higher, and free space above the player's own head.
    const double px = p.x + dx / len * 0.7, pz = p.z + dz / len * 0.7;
    const Aabb a{px - 0.01, p.y + 0.01, pz - 0.01, px + 0.01, p.y + 0.99, pz + 0.01};
    if (!box_collides(c, a)) return false;
    const auto raised = [&](double up) {
        return Aabb{a.min_x, a.min_y + up, a.min_z, a.max_x, a.max_y + up, a.max_z};
    };
    return !box_collides(c, raised(1)) && !box_collides(c, raised(2)) &&
           !box_collides(c, {p.x - 0.01, p.y + 2.01, p.z - 0.01, p.x + 0.01, p.y + 2.99, p.z + 0.01});
}

// The factor comes from the block at the feet, and from the one below only if the first is
// neutral. std::max keeps a rise that is already faster than the jump.
void ground_jump(PlayerState& p, const CollisionContext& c) {
    if (p.no_jump_delay != 0) return;
    float factor = block_props_at(c, player_cell(p.x), player_cell(p.y), player_cell(p.z)).jump_factor;
    if (factor == 1.0f) {
        const BlockPosition mb = player_movement_block(p);
        factor = block_props_at(c, mb.x, mb.y, mb.z).jump_factor;
    }
    const float power = 0.42f * factor;
    if (power > 0.00001f) {
        p.vy = std::max(p.vy, double(power));
        if (p.sprinting) {
            p.vx += double(-table_sin(p.yaw) * 0.2f);
            p.vz += double(table_cos(p.yaw) * 0.2f);
        }
    }
    // With jump held, the tick counts this down before jump_step, so the next jump comes ten ticks
    // later. Letting go resets it, and a new press can jump at once.
    p.no_jump_delay = 10;
}

void jump_step(PlayerState& p, const MovementInput& input, const CollisionContext& c) {
    p.jumping = input.jump || auto_jump_probe(p, c);
    if (!p.jumping) {
        p.no_jump_delay = 0;
        return;
    }
    // While flying, player_physics_tick turns the jump key into vertical speed itself, so nothing
    // is added here.
    if (p.flying) {
        p.no_jump_delay = 0;
        return;
    }
    const double g = p.in_lava ? p.lava_height : p.water_height;
    const auto swim_up = [&] { p.vy += double(0.04f); };
    if (p.in_water && g > 0) {
        // In fluid up to 0.4 deep a player on the ground still jumps normally; deeper, or off the
        // ground, each tick adds 0.04 of upward speed instead.
        if (p.on_ground && g <= 0.4 && (!p.in_lava || p.lava_height <= 0.4)) ground_jump(p, c);
        else swim_up();
    } else if (!p.in_lava) {
        if (p.on_ground) ground_jump(p, c);
    } else if (p.on_ground && p.lava_height <= 0.4) {
        ground_jump(p, c);
    } else {
        swim_up();
    }
}

// `previous_impulse` is the last tick's forward impulse: a fresh press of forward is
// what the double tap looks for.
void sprint_step(PlayerState& p, const MovementInput& input, double previous_impulse) {
    const bool impulse = input.forward > 0.00001;
    const bool enough_food = p.food_level > 6 || p.may_fly;
    if (!p.sprinting && impulse) {
        bool allowed = enough_food && !input.using_item && (!p.in_water || p.flying || p.under_water);
        if (p.crouching) allowed = allowed && p.under_water;
        else allowed = allowed && (p.pose != 2 || p.in_water || p.under_water);
        if (allowed) {
            // The first press starts the timer at 7, and the tick lowers it before each later
            // call. A second press up to 6 ticks later still finds it above 0 and starts the
            // sprint; after that it only starts the timer again.
            if (!(previous_impulse > 0.00001)) {
                if (p.sprint_trigger_time > 0) p.sprinting = true;
                else p.sprint_trigger_time = 7;
            }
            if (input.sprint) p.sprinting = true;
        }
    }
    if (!p.sprinting) return;
    // Swimming has its own rules for stopping: without forward input it goes on while the player
    // is on the ground or sneaking. In the other case a wall ends the sprint, unless the last move
    // only grazed it.
    if (p.swimming) {
        if (!(enough_food && p.in_water) || (!impulse && !p.on_ground && !input.sneak)) p.sprinting = false;
    } else if (!impulse || !enough_food || (p.in_water && !p.under_water && !p.flying) ||
               (p.horizontal_collision && !p.minor_horizontal_collision)) {
        p.sprinting = false;
    }
}

void input_step(PlayerState& p, const MovementInput& input) {
    // The sign flips here: input is positive to the right, move_sideways positive to the left.
    float sx = float(input.sideways) * -0.98f, fz = float(input.forward) * 0.98f;
    if (input.using_item) sx *= 0.2f, fz *= 0.2f;
    if (p.crouching || (p.pose == 2 && !p.in_water)) sx *= 0.3f, fz *= 0.3f;
    // Stretches diagonal input towards a square, with the length capped at 1. Sneaking diagonally
    // has 0.294 on each axis; len is 0.416, r is 1 and scale 0.588, which gives 0.416 on each.
    // Zero input skips this, as it has no direction to divide out.
    const float len = std::sqrt(sx * sx + fz * fz);
    if (len > 0 && std::isfinite(len)) {
        const float ux = sx / len, uz = fz / len;
        const float ax = std::abs(ux), az = std::abs(uz);
        const float r = std::min(ax, az) / std::max(ax, az);
        const float scale = std::min(len * std::sqrt(1 + r * r), 1.0f);
        sx = ux * scale;
        fz = uz * scale;
    } else {
        sx = fz = 0;
    }
    p.move_sideways = sx;
    p.move_forward = fz;
}

void after_travel(PlayerState& p, const CollisionContext& c) {
    if (p.on_ground && !p.sneak_held) {
        const BlockPosition s = player_standing_block(p, c);
        // player_travel leaves a resting player with a vy of -0.0784, which passes the 0.1 test,
        // so the horizontal speed is cut to about 0.42 of itself.
        if (block_props_at(c, s.x, s.y, s.z).bounce == Bounce::Slime && std::abs(p.vy) < 0.1) {
            const double f = 0.4 + std::abs(p.vy) * 0.2;
            p.vx *= f;
            p.vz *= f;
        }
    }
    const double e = 0.00001;
    const int32_t x0 = player_cell(p.x - kPlayerHalfWidth + e), x1 = player_cell(p.x + kPlayerHalfWidth - e);
    const int32_t y0 = player_cell(p.y + e), y1 = player_cell(p.y + pose_height(p.pose) - e);
    const int32_t z0 = player_cell(p.z - kPlayerHalfWidth + e), z1 = player_cell(p.z + kPlayerHalfWidth - e);
    for (int64_t y = y0; y <= y1; ++y)
        for (int64_t z = z0; z <= z1; ++z)
            for (int64_t x = x0; x <= x1; ++x) {
                const BlockPhysicsProps b = block_props_at(c, int32_t(x), int32_t(y), int32_t(z));
                // All zeros means the block does not hold the player. The multiplier is only
                // stored here and is applied by the next player_move; if several blocks match, the
                // last one visited wins.
                if (b.stuck_multiplier == std::array<double, 3>{0, 0, 0}) continue;
                p.fall_distance = 0;
                p.stuck = true;
                p.stuck_multiplier = b.stuck_multiplier;
            }
    // Touching the ground ends flight. abilities_changed is cleared at the start of each full
    // tick, so here it reports this landing.
    if (p.on_ground && p.flying) {
        p.flying = false;
        p.abilities_changed = true;
    }
}

}  // namespace

uint8_t player_physics_tick(PlayerState& p, const MovementInput& raw_input, float yaw, float pitch,
                            const CollisionContext& c) {
    MovementInput input = raw_input;
    input.forward = std::clamp(finite_or(input.forward, 0), -1.0, 1.0);
    input.sideways = std::clamp(finite_or(input.sideways, 0), -1.0, 1.0);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
        // No position to move from: hold the player still until the server places it.
        p.vx = p.vy = p.vz = 0;
        return p.pose;
    }
    player_sanitise(p);
    if (!std::isfinite(yaw)) yaw = 0;
    if (!std::isfinite(pitch)) pitch = 0;

    p.prev_x = p.x, p.prev_y = p.y, p.prev_z = p.z;
    p.yaw = yaw;
    p.abilities_changed = false;
    const bool prev_sneak = p.sneak_held;

    // Without clipping there is no fluid contact, and the flags must be cleared or those of an
    // earlier tick would still steer swimming and travel.
    if (p.no_clip) {
        p.water_height = p.lava_height = 0;
        p.in_water = p.in_lava = p.under_water = p.eye_in_water = false;
    } else {
        fluid_contact(p, c);
    }

    // Starting to swim takes an eye that is under water and water at the feet; going on takes only
    // a sprint and some contact with water. This relies on the flags fluid_contact has just set.
    if (p.flying) p.swimming = false;
    else if (p.swimming) p.swimming = p.sprinting && p.in_water;
    else
        p.swimming = p.sprinting && p.under_water &&
                     block_props_at(c, player_cell(p.x), player_cell(p.y), player_cell(p.z)).fluid_kind == FluidKind::Water;

    if (p.sprint_trigger_time > 0) --p.sprint_trigger_time;
    // Uses the sneak key of the previous tick, so it has to run before sneak_held is overwritten.
    // A player without room to stand crouches even without the key.
    p.crouching = !p.flying && !p.swimming && player_pose_fits(p, c, 1) && (prev_sneak || !player_pose_fits(p, c, 0));

    const double previous_impulse = p.prev_forward_impulse;
    p.prev_forward_impulse = input.forward;
    p.sneak_held = input.sneak;

    if (!p.no_clip)
        for (const auto& [dx, dz] : {std::pair{-0.21, 0.21}, {-0.21, -0.21}, {0.21, -0.21}, {0.21, 0.21}})
            push_out(p, c, p.x + dx, p.z + dz);

    // Cleared before sprint_step, so that a press of forward during these actions cannot complete
    // a double tap begun earlier.
    if (input.forward < 0 || prev_sneak || input.using_item) p.sprint_trigger_time = 0;
    sprint_step(p, input, previous_impulse);

    if (p.in_water && input.sneak && !p.flying) p.vy -= double(0.04f);
    // Jump and sneak cancel out. Each tick adds 0.15 and keeps 0.6 of the speed, so a held key
    // settles at 0.375 blocks per tick.
    if (p.flying) p.vy += (int(input.jump) - int(input.sneak)) * 0.05 * 3;

    if (p.no_jump_delay > 0) --p.no_jump_delay;
    // Must follow the fluid push and come before this tick's input, so that leftover drift stops
    // but a slow start is not lost.
    if (p.vx * p.vx + p.vz * p.vz < 0.000009) p.vx = p.vz = 0;
    if (std::abs(p.vy) < 0.003) p.vy = 0;

    input_step(p, input);
    jump_step(p, input, c);

    // Pulls vy towards the pitch of the view, faster when looking steeply down. Looking up works
    // only with fluid near the top of the swimming body or with jump held, so the player does not
    // rise out at the surface.
    if (p.swimming) {
        const double look_y = -double(table_sin(pitch));
        const bool fluid_above =
            block_props_at(c, player_cell(p.x), player_cell(p.y + 1 - 0.1), player_cell(p.z)).fluid_kind != FluidKind::None;
        if (look_y <= 0 || p.jumping || fluid_above) p.vy += (look_y - p.vy) * (look_y < -0.2 ? 0.085 : 0.06);
    }

    // player_travel applies gravity to vy; in flight that result is replaced by the speed from
    // before the move, damped.
    const double saved_vy = p.vy;
    player_travel(p, c, p.move_sideways, 0, p.move_forward);
    if (p.flying) p.vy = saved_vy * 0.6;

    if (!p.no_clip) after_travel(p, c);

    // Takes the wanted pose if it fits, then crouching, then swimming. With 1.6 blocks of
    // headroom, a player who lets go of sneak stays in pose 1. If not even the lowest pose fits,
    // the old one is kept.
    if (player_pose_fits(p, c, 2)) {
        const uint8_t wanted = p.swimming ? 2 : (input.sneak && !p.flying) ? 1 : 0;
        if (p.no_clip || player_pose_fits(p, c, wanted)) p.pose = wanted;
        else if (player_pose_fits(p, c, 1)) p.pose = 1;
        else p.pose = 2;
    }
    p.prev_eye_height = p.eye_height;
    // Covers half the remaining distance each tick: from 1.62 towards 1.27 it goes to 1.445, then
    // about 1.358.
    p.eye_height += (pose_eye_height(p.pose) - p.eye_height) * 0.5;
    player_sanitise(p);
    return p.pose;
}
