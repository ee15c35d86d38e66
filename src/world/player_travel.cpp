/*
 * Moves the player through the world for one tick: acceleration from input, collision, and then
 * drag and gravity. player_travel picks the rules for fluid, ground, air or flight, adds the input
 * to the velocity and calls player_move, which cuts the motion down to what the blocks allow and
 * records the contacts. Drag and gravity come after the move, so they shape the next tick's
 * motion. The supporting block found on landing is kept in the state, and later block lookups use
 * it.
 */
#include "world/player_travel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "world/float_cast.h"

namespace {

BlockPhysicsProps props_at_feet(const PlayerState& p, const CollisionContext& c) {
    return block_props_at(c, player_cell(p.x), player_cell(p.y), player_cell(p.z));
}

Aabb moved(const Aabb& b, double dx, double dy, double dz) {
    return {b.min_x + dx, b.min_y + dy, b.min_z + dz, b.max_x + dx, b.max_y + dy, b.max_z + dz};
}

Aabb expanded_towards(const Aabb& b, double dx, double dy, double dz) {
    Aabb r = b;
    (dx < 0 ? r.min_x : r.max_x) += dx;
    (dy < 0 ? r.min_y : r.max_y) += dy;
    (dz < 0 ? r.min_z : r.max_z) += dz;
    return r;
}

// The upper cells are exclusive, so a box that ends exactly on a cell border does not reach the
// cell beyond it.
bool box_has_fluid(const CollisionContext& c, const Aabb& b) {
    const int32_t x0 = player_cell(b.min_x), y0 = player_cell(b.min_y), z0 = player_cell(b.min_z);
    const int32_t x1 = player_cell(std::ceil(b.max_x)) - 1, y1 = player_cell(std::ceil(b.max_y)) - 1,
                  z1 = player_cell(std::ceil(b.max_z)) - 1;
    for (int64_t x = x0; x <= x1; ++x)
        for (int64_t y = y0; y <= y1; ++y)
            for (int64_t z = z0; z <= z1; ++z)
                if (block_props_at(c, int32_t(x), int32_t(y), int32_t(z)).fluid_kind != FluidKind::None) return true;
    return false;
}

struct Dir2 {
    double x = 0, z = 0;
};

// The world direction of the tick's input, without speed.
Dir2 input_direction(const PlayerState& p) {
    // At yaw 0 forward points to +z; at yaw 90 the sine is 1 and forward points to -x.
    const double s = table_sin(p.yaw), c = table_cos(p.yaw);
    const double ix = p.move_sideways, iz = p.move_forward;
    return {ix * c - iz * s, ix * s + iz * c};
}

}  // namespace

// Looks just over half a block below the feet: feet at 64 or at 64.5 both give cell 63. The column
// of the supporting block is preferred, so a player leaning over an edge still gets the block that
// carries him.
BlockPosition player_movement_block(const PlayerState& p) {
    const double y = p.y - double(0.500001f);
    if (p.supporting_block) return {p.supporting_block->x, player_cell(y), p.supporting_block->z};
    return {player_cell(p.x), player_cell(y), player_cell(p.z)};
}

BlockPosition player_standing_block(const PlayerState& p, const CollisionContext& c) {
    const double y = p.y - double(0.2f);
    if (p.supporting_block) {
        const BlockPosition& s = *p.supporting_block;
        // A fence_like support is returned as it is; for others the height is worked out again
        // from 0.2 below the feet.
        if (block_props_at(c, s.x, s.y, s.z).fence_like) return s;
        return {s.x, player_cell(y), s.z};
    }
    return {player_cell(p.x), player_cell(y), player_cell(p.z)};
}

// Input longer than 1 is cut to length 1, but shorter input keeps its size, so slowed movement
// stays slow. in_y is not turned by the yaw.
void move_relative(PlayerState& p, float speed, double in_x, double in_y, double in_z) {
    const double d = in_x * in_x + in_y * in_y + in_z * in_z;
    if (d < 0.0000001) return;
    if (d > 1) {
        const double len = std::sqrt(d);
        in_x /= len, in_y /= len, in_z /= len;
    }
    in_x *= speed, in_y *= speed, in_z *= speed;
    const double s = table_sin(p.yaw), c = table_cos(p.yaw);
    p.vx += in_x * c - in_z * s;
    p.vy += in_y;
    p.vz += in_x * s + in_z * c;
}

// True when the space under the feet, shifted by dx and dz, is empty down to the given distance.
// The sides are drawn in slightly so that a wall the player touches does not count as ground.
bool player_can_fall(const PlayerState& p, const CollisionContext& c, double dx, double dz, double distance) {
    const Aabb box{p.x - kPlayerHalfWidth + 0.0000001 + dx, p.y - distance - 0.0000001, p.z - kPlayerHalfWidth + 0.0000001 + dz,
                   p.x + kPlayerHalfWidth - 0.0000001 + dx, p.y, p.z + kPlayerHalfWidth - 0.0000001 + dz};
    return !box_collides(c, box);
}

// Of the blocks whose collision boxes overlap the query, picks the one whose centre is nearest to
// the feet. On a tie the first one in y, z, x order stays, because only a smaller distance
// replaces it.
std::optional<BlockPosition> find_supporting_block(const PlayerState& p, const CollisionContext& c,
                                                   const Aabb& query) {
    const CellRange rx = block_query_range(query.min_x, query.max_x);
    const CellRange ry = block_query_range(query.min_y, query.max_y);
    const CellRange rz = block_query_range(query.min_z, query.max_z);
    std::optional<BlockPosition> best;
    double best_distance = 0;
    std::vector<Aabb> scratch;
    for (int64_t y = ry.from; y <= ry.to; ++y)
        for (int64_t z = rz.from; z <= rz.to; ++z)
            for (int64_t x = rx.from; x <= rx.to; ++x) {
                scratch.clear();
                block_physics_collision_at(c, int32_t(x), int32_t(y), int32_t(z), scratch);
                const bool hit = std::any_of(scratch.begin(), scratch.end(), [&](const Aabb& b) {
                    return b.max_x > query.min_x && b.min_x < query.max_x && b.max_y > query.min_y &&
                           b.min_y < query.max_y && b.max_z > query.min_z && b.min_z < query.max_z;
                });
                if (!hit) continue;
                const double ddx = double(x) + 0.5 - p.x, ddy = double(y) + 0.5 - p.y, ddz = double(z) + 0.5 - p.z;
                const double d = ddx * ddx + ddy * ddy + ddz * ddz;
                if (!best || d < best_distance) {
                    best = BlockPosition{int32_t(x), int32_t(y), int32_t(z)};
                    best_distance = d;
                }
            }
    return best;
}

namespace {

void sneak_edge_guard(PlayerState& p, const CollisionContext& c, Motion3& m) {
    const double edge = double(0.6f);
    if (p.flying || m.y > 0 || !p.sneak_held) return;
    // Also holds just after leaving the ground: having fallen 0.2, the player is still guarded if
    // there is ground within the remaining 0.4.
    const bool above_ground = p.on_ground || (p.fall_distance < edge && !player_can_fall(p, c, 0, 0, edge - p.fall_distance));
    if (!above_ground) return;
    // The motion is held within kMaxMotionPerTick, so each loop runs a bounded number
    // of times.
    const auto shrink = [](double& v) {
        const double step = v > 0 ? 0.05 : -0.05;
        v = std::abs(v) <= 0.05 ? 0.0 : v - step;
    };
    while (m.x != 0 && player_can_fall(p, c, m.x, 0, edge)) shrink(m.x);
    while (m.z != 0 && player_can_fall(p, c, 0, m.z, edge)) shrink(m.z);
    // At an outer corner each axis alone can still have ground below while the two together do
    // not, hence the third loop.
    while (m.x != 0 && m.z != 0 && player_can_fall(p, c, m.x, m.z, edge)) {
        shrink(m.x);
        shrink(m.z);
    }
}

// Retries a move that was blocked sideways from a raised height of up to 0.6, and returns r0
// unless that gets further. It needs a player on the ground or one landing in this very move.
Motion3 step_up(const PlayerState& p, const CollisionContext& c, const Aabb& box, const Motion3& m,
                const Motion3& r0) {
    const bool y_clipped = r0.y != m.y;
    if ((r0.x == m.x && r0.z == m.z) || !(p.on_ground || (m.y < 0 && y_clipped))) return r0;
    // When the fall was cut short, the step starts from the landing height, not from where the
    // tick began.
    const Aabb box2 = y_clipped ? moved(box, 0, r0.y, 0) : box;
    Aabb query = expanded_towards(box2, m.x, double(0.6f), m.z);
    if (!y_clipped) query.min_y -= 0.000009999999747378752;
    std::vector<Aabb> boxes;
    block_collision_boxes(c, query, boxes);
    std::vector<float> heights;
    const float clipped_y = float(r0.y);
    // The edges of the nearby boxes are the only heights worth trying. A floor level with the feet
    // gives 0, which is skipped when r0.y is 0 because that move has been tried already.
    for (const Aabb& b : boxes) {
        for (double coordinate : {b.min_y, b.max_y}) {
            const float h = float(coordinate - box2.min_y);
            // A NaN height could not be ordered; it cannot come from finite boxes but
            // is dropped rather than trusted.
            if (std::isnan(h) || h < 0 || h == clipped_y) continue;
            // max_y is not below min_y, so once one edge is too high the rest of this box can be
            // left out.
            if (h > 0.6f) break;
            if (std::find(heights.begin(), heights.end(), h) == heights.end()) heights.push_back(h);
        }
    }
    std::sort(heights.begin(), heights.end());
    const double first = r0.x * r0.x + r0.z * r0.z;
    // Heights are sorted, so the lowest step that gets further wins.
    for (float h : heights) {
        Motion3 r = collide_motion({m.x, double(h), m.z}, box2, boxes);
        if (r.x * r.x + r.z * r.z > first) {
            // r.y is measured from the landing height and has to be turned back to the start of
            // the move: with r0.y = -0.1 and a step of 0.5, the result is 0.4.
            r.y -= box.min_y - box2.min_y;
            return r;
        }
    }
    return r0;
}

}  // namespace

// Moves by m as far as the blocks allow, then updates the contact flags, the support, the fall
// distance and the velocity. m is a copy, so changes to it leave p.vx, p.vy and p.vz as they were.
void player_move(PlayerState& p, const CollisionContext& c, Motion3 m) {
    if (p.no_clip) {
        p.x += m.x, p.y += m.y, p.z += m.z;
        p.on_ground = false;
        return;
    }
    // The slowed motion is still carried out this tick, but no speed is left over for the next.
    // The flag is spent here, and after_travel sets it again if the player is still inside such a
    // block.
    if (p.stuck) {
        m.x *= p.stuck_multiplier[0], m.y *= p.stuck_multiplier[1], m.z *= p.stuck_multiplier[2];
        p.vx = p.vy = p.vz = 0;
    }
    p.stuck = false;
    sneak_edge_guard(p, c, m);

    const Aabb box = player_pose_box(p, p.pose);
    Motion3 r = m;
    if (m.x != 0 || m.y != 0 || m.z != 0) {
        std::vector<Aabb> boxes;
        block_collision_boxes(c, expanded_towards(box, m.x, m.y, m.z), boxes);
        r = collide_motion(m, box, boxes);
    }
    r = step_up(p, c, box, m, r);

    const double r_len = r.x * r.x + r.y * r.y + r.z * r.z;
    const double m_len = m.x * m.x + m.y * m.y + m.z * m.z;
    // A tiny remainder of a mostly blocked motion is dropped, so the player does not creep along
    // walls: with r 0.0001 and m 0.2 the position stays.
    if (r_len > 0.0000001 || m_len - r_len < 0.0000001) p.x += r.x, p.y += r.y, p.z += r.z;

    const bool clip_x = std::abs(r.x - m.x) >= 0.00001, clip_z = std::abs(r.z - m.z) >= 0.00001;
    p.horizontal_collision = clip_x || clip_z;
    p.vertical_collision = r.y != m.y;
    // Standing is noticed only through a blocked downward motion, which the gravity left over from
    // the previous tick provides even at rest.
    p.on_ground = p.vertical_collision && m.y < 0;

    if (p.on_ground) {
        const Aabb feet{p.x - kPlayerHalfWidth, p.y - 0.000001, p.z - kPlayerHalfWidth, p.x + kPlayerHalfWidth, p.y, p.z + kPlayerHalfWidth};
        auto found = find_supporting_block(p, c, feet);
        // If nothing is below the new position, looks below the place before the sideways move.
        // This is not repeated when the last landing found no block either.
        if (!found && !p.on_ground_no_blocks) found = find_supporting_block(p, c, moved(feet, -r.x, 0, -r.z));
        p.supporting_block = found;
        p.on_ground_no_blocks = !found.has_value();
    } else {
        p.supporting_block.reset();
        p.on_ground_no_blocks = false;
    }

    p.minor_horizontal_collision = false;
    if (p.horizontal_collision) {
        const Dir2 d = input_direction(p);
        const double dd = d.x * d.x + d.z * d.z, vv = r.x * r.x + r.z * r.z;
        // Both vectors must have some length, or the division below would fail. The clamp keeps
        // rounding from pushing the cosine outside the domain of acos. An angle under about 8
        // degrees counts as a graze, which sprint_step lets pass.
        if (dd >= 0.000009999999747378752 && vv >= 0.000009999999747378752) {
            const double cosine = std::clamp((d.x * r.x + d.z * r.z) / std::sqrt(dd * vv), -1.0, 1.0);
            p.minor_horizontal_collision = std::acos(cosine) < 0.13962633907794952;
        }
    }

    if (p.on_ground) p.fall_distance = 0;
    else if (r.y < 0) p.fall_distance -= r.y;

    if ((m.y != 0 && (p.vertical_collision || p.horizontal_collision)) || (m.y == 0 && p.horizontal_collision)) {
        if (p.vertical_collision) {
            const BlockPosition s = player_standing_block(p, c);
            const Bounce b = block_props_at(c, s.x, s.y, s.z).bounce;
            // The -0.08 limit lets bouncing come to rest, since gravity alone gives a standing
            // player -0.0784. q is the part of the fall done before impact: with vy -1 and r.y
            // -0.5 it is 0.5, and slime returns about 1.03.
            if (p.on_ground && p.vy < -0.08 && !p.sneak_held && b != Bounce::None) {
                const double q = r.y / p.vy;
                p.vy = (0.08 * q - p.vy) * (1 - 0.019999980926513672 * q) * (b == Bounce::Slime ? 1.0 : 0.75);
            } else {
                p.vy = 0;
            }
        }
        if (clip_x) p.vx = 0;
        if (clip_z) p.vz = 0;
    }

    if (!p.flying) {
        const BlockPhysicsProps here = props_at_feet(p, c);
        double factor = here.speed_factor;
        // The block below counts only when the one at the feet is neutral and not a fluid block.
        if (factor == 1.0 && !here.fluid_block) {
            const BlockPosition mb = player_movement_block(p);
            factor = block_props_at(c, mb.x, mb.y, mb.z).speed_factor;
        }
        p.vx *= factor;
        p.vz *= factor;
    }
}

void player_travel(PlayerState& p, const CollisionContext& c, double in_x, double in_y, double in_z) {
    const bool climb_allowed = !p.no_clip && !p.flying;
    if ((p.in_water || p.in_lava) && !p.flying) {
        const double y_before = p.y;
        if (p.in_water) {
            const double f = p.sprinting ? double(0.9f) : double(0.8f);
            move_relative(p, 0.02f, in_x, in_y, in_z);
            player_move(p, c, {p.vx, p.vy, p.vz});
            if (climb_allowed && p.horizontal_collision && props_at_feet(p, c).climbable) p.vy = 0.2;
            // Sinking without input settles where 0.8 of the speed less 0.005 gives the same speed
            // again, at -0.025 per tick.
            p.vy = p.vy * double(0.8f) - (p.sprinting ? 0.0 : 0.005);
            p.vx *= f;
            p.vz *= f;
        } else {
            move_relative(p, 0.02f, in_x, in_y, in_z);
            player_move(p, c, {p.vx, p.vy, p.vz});
            p.vx *= 0.5;
            if (p.lava_height <= 0.4) {
                p.vy = p.vy * double(0.8f) - (p.sprinting ? 0.0 : 0.005);
                p.vz *= 0.5;
            } else {
                p.vy *= 0.5;
                p.vz *= 0.5;
            }
            // Added at both depths; in deep lava, where vy is halved, sinking settles at -0.04 per
            // tick.
            p.vy -= 0.02;
        }
        if (p.horizontal_collision) {
            // The shift by y_before - p.y undoes the vertical move, so the probe sits 0.6 plus vy
            // above the old height. If it is free of blocks and fluid, the player is lifted out
            // over the edge.
            const Aabb probe = moved(player_pose_box(p, p.pose), p.vx, p.vy + double(0.6f) - p.y + y_before, p.vz);
            if (!box_collides(c, probe) && !box_has_fluid(c, probe)) p.vy = double(0.3f);
        }
        return;
    }

    // Friction is read before the move and used again for the drag after it, so both belong to the
    // block the player started from. Off the ground it is 1.
    double g = 1.0;
    if (p.on_ground) {
        const BlockPosition mb = player_movement_block(p);
        g = block_props_at(c, mb.x, mb.y, mb.z).friction;
    }
    float speed;
    if (p.on_ground) {
        speed = p.sprinting ? 0.13f : 0.1f;
        // Slippery ground gives less grip: at friction 0.98 the divisor is about 0.94, and 0.1
        // drops to about 0.023.
        if (g > double(0.6f)) speed = float(speed * (0.21600002f / float(g * g * g)));
    } else if (p.flying) {
        speed = p.sprinting ? 0.1f : 0.05f;
    } else {
        speed = p.sprinting ? 0.025999999f : 0.02f;
    }
    move_relative(p, speed, in_x, in_y, in_z);
    // On a climbable block the speed is held to 0.15 sideways and downwards, and sneaking stops
    // the slide altogether. This must be done before the move to affect it.
    if (climb_allowed && props_at_feet(p, c).climbable) {
        const double limit = double(0.15f);
        p.fall_distance = 0;
        p.vx = std::clamp(p.vx, -limit, limit);
        p.vz = std::clamp(p.vz, -limit, limit);
        p.vy = std::max(p.vy, -limit);
        if (p.vy < 0 && p.sneak_held) p.vy = 0;
    }
    player_move(p, c, {p.vx, p.vy, p.vz});
    // Pushing against the block or jumping climbs. Gravity below turns 0.2 into about 0.118, the
    // rise of the next tick.
    if (climb_allowed && (p.horizontal_collision || p.jumping) && props_at_feet(p, c).climbable) p.vy = 0.2;
    const double keep = double(float(g) * 0.91f);
    p.vx *= keep;
    p.vz *= keep;
    // Falling speed approaches -3.92 per tick, where gravity and drag balance. For a flying player
    // the caller replaces this value.
    p.vy = (p.vy - 0.08) * double(0.98f);
}
