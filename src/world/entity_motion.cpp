/*
 * Advances the client-side movement of entities by one tick: the entity's kind picks a rule that
 * applies gravity, drag and steering to a copy of its velocity, and its box is then moved against
 * the block collision boxes. A rule changes that velocity in place and returns the clipped motion,
 * which the tick adds to the target position along with a fresh interpolation. Steps within a rule
 * are order-sensitive, since friction and bounces depend on what the move blocked. The entities of
 * one pass share a scratch list that each collision query overwrites.
 */
#include "world/entity_motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "world/entity_motion_kind.h"

namespace {

constexpr double kEpsilon = 1e-7;
constexpr double kStopped = 1e-7;
// Arrows and thrown entities collide as a cube 0.002 blocks wide, whatever their width and height.
constexpr double kPointHalf = 0.001;

double& axis_of(Vec3d& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
double axis_of(const Vec3d& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
double low(const EntityBox& b, int axis) { return axis == 0 ? b.min_x : axis == 1 ? b.min_y : b.min_z; }
double high(const EntityBox& b, int axis) { return axis == 0 ? b.max_x : axis == 1 ? b.max_y : b.max_z; }

EntityBox shifted(const EntityBox& b, const Vec3d& by) {
    return {b.min_x + by.x, b.min_y + by.y, b.min_z + by.z, b.max_x + by.x, b.max_y + by.y, b.max_z + by.z};
}

// Contact within the epsilon is no overlap, so a box flush against a wall can slide along it: with
// the block starting at 1.0 and the box ending at 1.0, the second test fails.
bool overlaps_on(const EntityBox& block, const EntityBox& moved, int axis) {
    return high(block, axis) > low(moved, axis) + kEpsilon && high(moved, axis) - kEpsilon >= low(block, axis);
}

// The position is the centre of the box's bottom face, so a width of 0.5 reaches 0.25 to each side
// while the height extends upward only.
EntityBox box_at(const Entity& entity, const Vec3d& s) {
    double half = static_cast<double>(entity.width) / 2;
    double height = static_cast<double>(entity.height);
    return {s.x - half, s.y, s.z - half, s.x + half, s.y + height, s.z + half};
}

EntityBox point_box(const Vec3d& s) {
    return {s.x - kPointHalf, s.y - kPointHalf, s.z - kPointHalf,
            s.x + kPointHalf, s.y + kPointHalf, s.z + kPointHalf};
}

// floor() for values the motion has already bounded, without a call into the maths
// library: the motion asks for a handful of cells per entity and tick.
int32_t motion_cell(double v) {
    // The cast truncates toward zero, so negative fractions need one less: -0.5 becomes 0 and then
    // -1, while -2.0 stays -2. Values outside int32_t would make the cast undefined, hence the
    // range checks before it.
    auto truncated = static_cast<int32_t>(v);
    return truncated - (v < truncated ? 1 : 0);
}
// The matching ceiling: 1.2 gives 2, and 2.0 stays 2.
int32_t motion_cell_above(double v) {
    auto truncated = static_cast<int32_t>(v);
    return truncated + (v > truncated ? 1 : 0);
}

bool finite_within(const Vec3d& v, double limit) {
    return std::abs(v.x) <= limit && std::abs(v.y) <= limit && std::abs(v.z) <= limit;  // false for NaN
}

struct Moved {
    Vec3d clipped;
    bool stopped[3] = {false, false, false};
    bool any() const { return stopped[0] || stopped[1] || stopped[2]; }
};

// The loop of whole turns is what an angle follows for ordinary values; far from its
// target (a server's absurd angle) it would spin for ever, so it jumps there instead.
float follow_angle(float value, float target) {
    // An unusable target leaves the angle alone; an unusable current value is replaced by a finite
    // target.
    float gap = target - value;
    if (!std::isfinite(gap)) return std::isfinite(target) ? target : value;
    if (std::abs(gap) > 3600.0f) {
        // A gap of 36000 adds 100 whole turns at once. Gaps up to 3600 need at most ten passes of
        // the loops below, within their cap of 16.
        value += 360.0f * std::floor((gap + 180.0f) / 360.0f);
    }
    for (int turns = 0; target - value < -180.0f && turns < 16; ++turns) value -= 360.0f;
    for (int turns = 0; target - value >= 180.0f && turns < 16; ++turns) value += 360.0f;
    // The loops have brought the gap into -180 up to 180, so this fifth of it goes the short way
    // round: from 0 to 190, the value becomes 360 and eases to 326.
    return value + (target - value) * 0.2f;
}

// Motion along +z gives yaw 0 and along +x gives 90; upward motion gives a positive pitch.
void turn_toward(Entity& entity, const Vec3d& v) {
    auto pitch_target = static_cast<float>(std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)) * 180.0 / std::numbers::pi);
    auto yaw_target = static_cast<float>(std::atan2(v.x, v.z) * 180.0 / std::numbers::pi);
    entity.pitch = follow_angle(entity.pitch, pitch_target);
    entity.yaw_target = follow_angle(entity.yaw_target, yaw_target);
}

// Holds only references, so it must not outlive the call that made it.
struct Ticker {
    const EntityBlocks& blocks;
    const std::optional<EntityAttractor>& attractor;
    std::vector<EntityBox>& scratch;

    Moved move(const EntityBox& box, const Vec3d& motion) {
        Moved result;
        result.clipped = entity_move_with_collision(blocks, box, motion, scratch);
        for (int axis = 0; axis < 3; ++axis) {
            // An axis counts as stopped when clipping took away more than the tolerance; comparing
            // with zero instead would miss a fall that was merely shortened.
            result.stopped[axis] = std::abs(axis_of(result.clipped, axis) - axis_of(motion, axis)) > kStopped;
        }
        return result;
    }

    struct Landed {
        Vec3d clipped;
        double friction = 0.98;  // of the block under the new position while on the ground
    };

    // Moves the entity's box, notes whether it landed and stops the blocked components.
    Landed land(Entity& entity, const Vec3d& s, Vec3d& v, const EntityBox& box) {
        Moved moved = move(box, v);
        // Must read the downward speed before zero_stopped erases it.
        entity.on_ground = v.y < 0 && moved.stopped[1];
        zero_stopped(v, moved);
        Landed landed{moved.clipped};
        if (entity.on_ground) {
            Vec3d n{s.x + moved.clipped.x, s.y + moved.clipped.y, s.z + moved.clipped.z};
            // The offset just short of one block picks the cell below the feet: feet at 64.0 look
            // up 63.000001, which is cell 63. The default friction of 0.6 then yields a factor of
            // 0.588.
            EntityCell under = blocks.cell_at(motion_cell(n.x), motion_cell(n.y - 0.999999), motion_cell(n.z));
            landed.friction = static_cast<double>(under.friction) * 0.98;
        }
        return landed;
    }

    // The new velocity and the clipped motion, or none when the entity stays as it is.
    std::optional<Vec3d> dropped_item(Entity& entity, const Vec3d& s, Vec3d& v, const EntityBox& box, double water) {
        double drag = 0;
        if (water > 0.1) {
            drag = 0.99;
        } else if (entity_fluid_height(blocks, box, EntityFluid::Lava) > 0.1) {
            drag = 0.95;
        }
        if (drag > 0) {
            v.x *= drag;
            v.z *= drag;
            // Buoyancy adds upward speed only while below 0.06, and replaces gravity altogether in
            // deep enough water or lava.
            if (v.y < 0.06) v.y += 0.0005;
        } else {
            v.y -= 0.04;
        }
        uint32_t turn = static_cast<uint32_t>(entity.id) + entity.age_ticks;  // wraps like the i32 sum's low bits
        // A nearly still item on the ground runs its collision move on one tick in four, and the
        // id staggers which tick that is. The zero motion returned differs from none: the
        // velocity, with this tick's gravity added, is still stored, so the later move presses the
        // item down again.
        if (entity.on_ground && v.x * v.x + v.z * v.z <= 0.00001 && (turn & 3u) != 0) return Vec3d{};
        Landed landed = land(entity, s, v, box);
        v.x *= landed.friction;
        v.z *= landed.friction;
        v.y *= 0.98;
        return landed.clipped;
    }

    std::optional<Vec3d> experience_orb(Entity& entity, const Vec3d& s, Vec3d& v, const EntityBox& box) {
        double eye = s.y + 0.85 * static_cast<double>(entity.height);
        EntityCell at = blocks.cell_at(motion_cell(s.x), motion_cell(eye), motion_cell(s.z));
        bool in_water = false;
        if (at.fluid == EntityFluid::Water) {
            EntityCell above = blocks.cell_at(motion_cell(s.x), motion_cell(eye) + 1, motion_cell(s.z));
            // Any fluid in the cell above makes this one full; otherwise an amount of 8 puts the
            // surface 8/9 of a block up.
            double surface = motion_cell(eye) + (above.fluid != EntityFluid::None
                                                    ? 1.0
                                                    : static_cast<double>(static_cast<float>(at.fluid_amount) / 9.0f));
            in_water = surface > eye;
        }
        if (in_water) {
            v.x *= 0.99;
            v.z *= 0.99;
            v.y = std::min(v.y + 0.0005, 0.06);
        } else {
            blocks.collision_boxes(box, scratch);
            // Gravity is withheld while the orb already intersects a collision box. The list must
            // be read here, because the move in land refills it.
            if (scratch.empty()) v.y -= 0.03;
        }
        if (attractor) {
            Vec3d d{attractor->feet.x - s.x, attractor->feet.y + attractor->eye_height / 2 - s.y,
                    attractor->feet.z - s.z};
            double r = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            // The lower bound keeps the divisions by r away from zero; at 8 blocks the pull has
            // faded to nothing. At a distance of 4, g is 0.5 and the pull 0.025.
            if (r > 0.0001 && r < 8) {
                double g = r * -0.125 + 1;
                double pull = g * g * 0.1;
                v.x += d.x / r * pull;
                v.y += d.y / r * pull;
                v.z += d.z / r * pull;
            }
        }
        // Saved because land zeroes the vertical speed on impact.
        double fall_speed = v.y;
        Landed landed = land(entity, s, v, box);
        v.x *= landed.friction;
        v.y *= landed.friction;
        v.z *= landed.friction;
        // A fall at -0.2 rebounds at 0.08. The threshold equals one tick of gravity, so an orb at
        // rest, reaching just -0.03, does not bounce.
        if (entity.on_ground && fall_speed < -0.03) v.y = fall_speed * -0.4;
        return landed.clipped;
    }

    std::optional<Vec3d> arrow(Entity& entity, const Vec3d& s, Vec3d& v, double water, double water_drag) {
        bool stuck = entity_data_get_flag(entity, 10);
        bool no_physics = (entity_data_get_int(entity, 8) & 0x02) != 0;
        // None keeps velocity, angles and interpolation as they were, unlike a motion of zero.
        if (stuck || no_physics) return std::nullopt;
        Vec3d flying = v;
        if (water > 0) flying = {v.x * water_drag, v.y * water_drag, v.z * water_drag};
        turn_toward(entity, flying);
        Moved moved = move(point_box(s), flying);
        if (moved.any()) {
            v = {};
        } else {
            // In water the drag was already applied before the move, so it is not applied twice.
            // Gravity is subtracted afterwards and first affects the next tick.
            double keep = water <= 0 ? 0.99 : 1.0;
            v = {flying.x * keep, flying.y * keep - 0.05, flying.z * keep};
        }
        return moved.clipped;
    }

    std::optional<Vec3d> thrown(Entity& entity, const Vec3d& s, Vec3d& v, double water, double gravity) {
        double drag = water > 0 ? 0.8 : 0.99;
        // Unlike for arrows, gravity and drag act before the move, so they already shape this
        // tick's path.
        Vec3d flying{v.x * drag, (v.y - gravity) * drag, v.z * drag};
        Moved moved = move(point_box(s), flying);
        if (moved.any()) flying = {};
        turn_toward(entity, flying);
        v = flying;
        return moved.clipped;
    }

    std::optional<Vec3d> falling(Entity& entity, Vec3d& v, const EntityBox& box, bool tnt) {
        v.y -= 0.04;
        Moved moved = move(box, v);
        entity.on_ground = v.y < 0 && moved.stopped[1];
        for (int axis = 0; axis < 3; ++axis) {
            double& component = axis_of(v, axis);
            // A blocked axis loses its speed; the others keep 98 percent, with no block friction
            // involved.
            component = moved.stopped[axis] ? 0.0 : component * 0.98;
        }
        if (tnt && entity.on_ground) {
            v.x *= 0.7;
            v.z *= 0.7;
        }
        return moved.clipped;
    }

    static void zero_stopped(Vec3d& v, const Moved& moved) {
        for (int axis = 0; axis < 3; ++axis) {
            if (moved.stopped[axis]) axis_of(v, axis) = 0;
        }
    }

    void tick(Entity& entity, EntityTime now) {
        EntityMotion motion = entity_motion_kind(entity.type_name);
        if (motion.kind == EntityMotionKind::NoMotion || entity.vehicle) return;
        entity.age_ticks += 1;  // wraps after 6.8 years of ticks, which the resting rule tolerates
        Vec3d s = entity.target_pos;
        Vec3d v = entity.velocity;
        // Also rejects NaN, before any coordinate is cast to a cell number; such an entity only
        // ages.
        if (!finite_within(s, kEntityMotionMaxCoordinate) || !finite_within(v, kEntityMotionMaxSpeed)) return;
        EntityBox box = box_at(entity, s);
        double water = entity_fluid_height(blocks, box, EntityFluid::Water);
        std::optional<Vec3d> clipped;
        switch (motion.kind) {
            case EntityMotionKind::DroppedItem: clipped = dropped_item(entity, s, v, box, water); break;
            case EntityMotionKind::ExperienceOrb: clipped = experience_orb(entity, s, v, box); break;
            case EntityMotionKind::Arrow: clipped = arrow(entity, s, v, water, motion.parameter); break;
            case EntityMotionKind::Thrown: clipped = thrown(entity, s, v, water, motion.parameter); break;
            case EntityMotionKind::Falling: clipped = falling(entity, v, box, motion.tnt); break;
            case EntityMotionKind::NoMotion: break;
        }
        if (!clipped) return;
        entity.velocity = v;
        // Starts from the current pos, not from the old target, because the two can differ while
        // an earlier interpolation is under way.
        entity.prev_pos = entity.pos;
        entity.target_pos = {s.x + clipped->x, s.y + clipped->y, s.z + clipped->z};
        entity.moved_at = now;
        entity.interp_duration = kTickSeconds;
    }
};

}  // namespace

void entity_tick_motion(EntityStore& store, const EntityBlocks& blocks,
                        const std::optional<EntityAttractor>& attractor) {
    EntityTime now = entity_store_now(store);
    std::vector<EntityBox> scratch;
    Ticker ticker{blocks, attractor, scratch};
    for (auto& [id, entity] : store.entities) ticker.tick(entity, now);
}

// Returns how far the highest matching surface lies above the bottom of the box, or 0 if there is
// none. With the bottom at 64.2 and an amount of 8 in cell 64, the surface is 64.889 and the
// result 0.689.
double entity_fluid_height(const EntityBlocks& blocks, const EntityBox& box, EntityFluid fluid) {
    double limit = kEntityMotionMaxCoordinate + 1024;
    if (!finite_within({box.min_x, box.min_y, box.min_z}, limit) ||
        !finite_within({box.max_x, box.max_y, box.max_z}, limit)) {
        return 0;
    }
    double best = 0;
    // The upper bounds leave out a cell the box merely touches: a maximum of 2.0 ends at cell 1.
    int32_t x1 = motion_cell_above(box.max_x) - 1, y1 = motion_cell_above(box.max_y) - 1, z1 = motion_cell_above(box.max_z) - 1;
    for (int32_t x = motion_cell(box.min_x); x <= x1; ++x) {
        for (int32_t y = motion_cell(box.min_y); y <= y1; ++y) {
            for (int32_t z = motion_cell(box.min_z); z <= z1; ++z) {
                EntityCell here = blocks.cell_at(x, y, z);
                if (here.fluid != fluid) continue;
                double surface = blocks.cell_at(x, y + 1, z).fluid == fluid
                                     ? y + 1.0
                                     : y + static_cast<double>(static_cast<float>(here.fluid_amount) / 9.0f);
                if (box.min_y <= surface) best = std::max(best, surface - box.min_y);
            }
        }
    }
    return best;
}

Vec3d entity_move_with_collision(const EntityBlocks& blocks, const EntityBox& box, const Vec3d& motion,
                                 std::vector<EntityBox>& scratch) {
    // Stretches the box only in the direction of travel, so one query finds the obstacles for all
    // three axes.
    EntityBox swept = box;
    (motion.x < 0 ? swept.min_x : swept.max_x) += motion.x;
    (motion.y < 0 ? swept.min_y : swept.max_y) += motion.y;
    (motion.z < 0 ? swept.min_z : swept.max_z) += motion.z;
    blocks.collision_boxes(swept, scratch);
    return entity_clip_motion(motion, box, scratch);
}

// Clips one axis at a time: vertical first, then the larger horizontal component, with x first on
// a tie. Each axis is tested with the box already shifted by the earlier results, so changing the
// order changes which corners block.
Vec3d entity_clip_motion(const Vec3d& motion, const EntityBox& moving, const std::vector<EntityBox>& boxes) {
    if (boxes.empty()) return motion;
    Vec3d result;
    int order[3] = {1, 0, 2};
    if (std::abs(motion.z) > std::abs(motion.x)) {
        order[1] = 2;
        order[2] = 0;
    }
    for (int axis : order) {
        double d = axis_of(motion, axis);
        if (d == 0) continue;
        EntityBox moved = shifted(moving, result);
        int other_a = (axis + 1) % 3, other_b = (axis + 2) % 3;
        for (const EntityBox& block : boxes) {
            // Once the remaining motion is negligible it becomes exactly zero and no further box
            // can matter.
            if (std::abs(d) < kEpsilon) {
                d = 0;
                break;
            }
            if (!overlaps_on(block, moved, other_a) || !overlaps_on(block, moved, other_b)) continue;
            // Only a block ahead of the leading face limits the motion: wanting 0.5 with a gap of
            // 0.2 leaves 0.2. A block the box is already inside on this axis is ignored, so an
            // embedded entity can still move out.
            if (d > 0 && low(block, axis) > high(moved, axis) - kEpsilon) {
                d = std::min(d, low(block, axis) - high(moved, axis));
            } else if (d < 0 && high(block, axis) < low(moved, axis) + kEpsilon) {
                d = std::max(d, high(block, axis) - low(moved, axis));
            }
        }
        axis_of(result, axis) = d;
    }
    return result;
}
