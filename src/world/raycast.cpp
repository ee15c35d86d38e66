/*
 * Finds what a view ray meets by stepping through grid cells in the order the ray enters them.
 * Both casts call walk_start once, then walk_next until it returns false or a cell stops the ray,
 * and both report a hit as a face plus a point within the cell. The crosshair cast runs slab_test
 * on the outline boxes of the cells it cannot pass, then on the entities, and compares the two
 * results at the end. The plain block cast takes a whole cell as solid and reads the hit from the
 * walk itself.
 */
#include "world/raycast.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

namespace {

using RayVec = std::array<double, 3>;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Below these a direction component counts as parallel to a box's faces.
constexpr double kBlockParallel = 1e-12;
constexpr double kEntityParallel = 1e-9;

// Entity kinds the crosshair never picks.
constexpr std::array<std::string_view, 8> kUntargetableEntities = {
    "item", "arrow", "spectral_arrow", "trident", "experience_orb", "marker", "lightning_bolt", "area_effect_cloud"};

// Converting NaN or an out-of-range double to int32_t is undefined, so NaN becomes 0 and the ends
// saturate. It floors rather than truncates: -0.3 lies in cell -1, not 0.
int32_t floor_to_cell(double v) {
    if (std::isnan(v)) return 0;
    const double f = std::floor(v);
    if (f <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (f >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(f);
}

// The walk through the grid cell by cell, as both ray casts take it.
struct GridWalk {
    // Starts as the origin's own cell; walk_next moves on before a caller looks, so neither cast
    // tests that cell.
    std::array<int32_t, 3> cell{};
    std::array<int32_t, 3> step{};
    // Ray distances count multiples of the direction vector, so they are blocks only when it has
    // length 1.
    RayVec delta{};     // ray distance between two boundaries of an axis
    RayVec boundary{};  // ray distance to the next boundary of each axis
    int axis = 0;            // the axis of the last step
    double entered_at = 0;   // ray distance at which the current cell was entered
};

GridWalk walk_start(const RayVec& origin, const RayVec& direction) {
    GridWalk walk;
    // Beyond this the cells no longer hold the origin and a boundary can lie so far
    // behind that adding a step leaves it where it was: the walk would never end. No
    // world reaches it, so such a ray starts nowhere.
    constexpr double kWalkLimit = 1073741824.0;  // 2^30
    for (int a = 0; a < 3; ++a) {
        if (std::abs(origin[a]) > kWalkLimit) {
            // With infinite boundaries the first walk_next returns false, so the caller's loop
            // body never runs.
            walk.delta.fill(kInfinity);
            walk.boundary.fill(kInfinity);
            return walk;
        }
    }
    for (int a = 0; a < 3; ++a) {
        walk.cell[a] = floor_to_cell(origin[a]);
        walk.step[a] = direction[a] > 0 ? 1 : -1;
        // An axis the ray does not move along has no next boundary. Infinity avoids the division
        // by zero and keeps walk_next from stepping on this axis, so the -1 set above is not used.
        if (direction[a] == 0) {
            walk.delta[a] = walk.boundary[a] = kInfinity;
            continue;
        }
        walk.delta[a] = 1.0 / std::abs(direction[a]);
        // The boundary ahead is the cell's upper edge going up and its lower edge going down. From
        // 2.3 with component 0.5 the cell is 2, the edge 3, the boundary (3 - 2.3) / 0.5 = 1.4 and
        // delta 2; with -0.5 the edge is 2 and the boundary 0.6.
        const double edge = direction[a] > 0 ? static_cast<double>(walk.cell[a]) + 1.0 : walk.cell[a];
        walk.boundary[a] = (edge - origin[a]) / direction[a];
    }
    return walk;
}

// Moves into the next cell; false when its boundary lies beyond max_distance (or the
// ray never gets there).
bool walk_next(GridWalk& walk, double max_distance) {
    const RayVec& b = walk.boundary;
    // The nearest boundary wins, and ties go to x, then y, then z. A ray through an exact edge
    // therefore still changes one axis at a time and visits a cell beside the edge first.
    const int axis = b[0] <= b[1] && b[0] <= b[2] ? 0 : b[1] <= b[2] ? 1 : 2;
    // Copied before the update below, because b refers to the boundary that moves on.
    const double t = b[axis];
    // The negated comparison also stops on NaN. The infinity test matters when max_distance is
    // itself infinite: without it a ray with no boundary left would step forever.
    if (!(t <= max_distance) || std::isinf(t)) return false;
    // Unsigned addition wraps at the ends of the range, where signed overflow would be undefined.
    walk.cell[axis] = static_cast<int32_t>(static_cast<uint32_t>(walk.cell[axis]) + static_cast<uint32_t>(walk.step[axis]));
    walk.axis = axis;
    walk.entered_at = t;
    walk.boundary[axis] += walk.delta[axis];
    return true;
}

// The face a ray going along the axis with the given sign enters through.
Direction entry_face(int axis, double component) {
    // Faces are numbered in pairs per axis, the negative side first. A ray going towards +x enters
    // through face 0, the -x side; one going towards -x enters through face 1.
    return static_cast<Direction>(axis * 2 + (component > 0 ? 0 : 1));
}

BlockPosition position_of(const std::array<int32_t, 3>& cell) { return {cell[0], cell[1], cell[2]}; }

float fraction(double origin, double component, double t, int32_t cell) {
    // The cell is subtracted in double before narrowing, which keeps precision far from the
    // origin. Rounding can land just outside 0..1, hence the clamp, and clamp would let NaN
    // through, hence the test before it.
    const float f = static_cast<float>(origin + component * t - cell);
    return std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f);
}

struct SlabHit {
    bool hit = false;
    double entry = 0;
    int axis = 0;
};

// The slab test of a ray against a box: entry is the largest per-axis near distance
// (at least 0), exit the smallest far distance, capped at exit_cap.
SlabHit slab_test(const RayVec& eye, const RayVec& direction, const RayVec& lo, const RayVec& hi, double parallel,
                  double exit_cap) {
    SlabHit result;
    double exit = exit_cap;
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to these faces hits only if it already runs between them; dividing by so
        // small a component would give useless distances.
        if (std::abs(direction[a]) < parallel) {
            if (eye[a] < lo[a] || eye[a] > hi[a]) return {};
            continue;
        }
        const double t1 = (lo[a] - eye[a]) / direction[a];
        const double t2 = (hi[a] - eye[a]) / direction[a];
        const double near = std::min(t1, t2);
        // Entry starts at 0, so an eye inside the box gets entry 0 and axis stays 0. Otherwise the
        // axis entered last decides the face: near distances of 1.5 on x and 2.0 on z give entry
        // 2.0 on axis 2.
        if (near > result.entry) {
            result.entry = near;
            result.axis = a;
        }
        exit = std::min(exit, std::max(t1, t2));
    }
    // A box behind the eye has a negative exit and misses; touching at a single point counts as a
    // hit.
    result.hit = exit >= result.entry;
    return result;
}

std::span<const ModelBox> outline_boxes(const BlockStateTable& table, uint16_t state) {
    // A state outside the table gets shape 1. A shape index out of range gives no boxes, so the
    // crosshair passes through. The span owns nothing and is valid only as long as the table's
    // shapes.
    const uint16_t shape = state < table.state_outline_shape.size() ? table.state_outline_shape[state] : 1;
    if (shape >= table.shapes.size()) return {};
    return table.shapes[shape];
}

bool entity_targetable(const Entity& entity, const std::optional<int32_t>& local_player_id) {
    if (local_player_id && entity.id == *local_player_id) return false;
    return std::find(kUntargetableEntities.begin(), kUntargetableEntities.end(), entity.type_name) ==
           kUntargetableEntities.end();
}

}  // namespace

RaycastHit crosshair_block_hit(const CrosshairTarget& target) {
    return {target.block_hit, target.cell.x, target.cell.y, target.cell.z, static_cast<uint8_t>(target.face),
            target.hit_x, target.hit_y, target.hit_z};
}

// Yaw 0 with pitch 0 looks along +z, yaw 90 along -x, and positive pitch looks down. The factor is
// pi / 180.
RayDirection raycast_view_direction(float yaw_degrees, float pitch_degrees) {
    const float yaw = yaw_degrees * 0.017453292f;
    const float pitch = pitch_degrees * 0.017453292f;
    const float cos_pitch = std::cos(pitch);
    return {-std::sin(yaw) * cos_pitch, -std::sin(pitch), std::cos(yaw) * cos_pitch};
}

bool raycast_is_passable_block(const BlockStateTable& table, uint16_t state) {
    const std::string_view name = block_state_name(table, state);
    // An unknown nonzero state stops the crosshair unless its name is lava; state 0 goes on to the
    // name test as Hidden even with an empty table.
    if (state >= table.states.size() && state != 0) return name == "lava";
    const RenderKind kind = state < table.states.size() ? table.states[state].render_kind : RenderKind::Hidden;
    switch (kind) {
    case RenderKind::Water:
        // Other blocks drawn as water are not passed through, so they can still be picked.
        return name.empty() || name == "water" || name == "bubble_column";
    case RenderKind::OpaqueCube:
    case RenderKind::TransparentCube:
    case RenderKind::Model:
        return name == "lava";
    case RenderKind::Hidden:
        break;
    }
    return name.empty() || name == "air" || name == "cave_air" || name == "void_air" || name == "lava" ||
           name == "light" || name == "moving_piston" || name == "bubble_column" || name.ends_with("_air");
}

CrosshairTarget raycast_crosshair_target(const BlockLookup& world, const BlockStateTable& table,
                                         const EntityStore& entities, const EyeRecord& eye, bool creative) {
    const double block_reach = creative ? kBlockReachCreative : kBlockReachSurvival;
    const double entity_reach = creative ? kEntityReachCreative : kEntityReachSurvival;
    const RayDirection view = raycast_view_direction(eye.yaw, eye.pitch);
    const RayVec origin = {eye.x, eye.y, eye.z};
    const RayVec direction = {view.x, view.y, view.z};

    CrosshairTarget target;
    GridWalk walk = walk_start(origin, direction);
    // A cell whose outline the ray misses does not end the walk; the ray goes on to the cells
    // behind it.
    while (!target.block_hit && walk_next(walk, block_reach)) {
        const BlockPosition cell = position_of(walk.cell);
        const std::optional<uint16_t> state = world.block_at(cell);
        if (!state || raycast_is_passable_block(table, *state)) continue;
        SlabHit nearest;
        for (const ModelBox& box : outline_boxes(table, *state)) {
            const RayVec lo = {cell.x + static_cast<double>(box.min_x), cell.y + static_cast<double>(box.min_y),
                             cell.z + static_cast<double>(box.min_z)};
            const RayVec hi = {cell.x + static_cast<double>(box.max_x), cell.y + static_cast<double>(box.max_y),
                             cell.z + static_cast<double>(box.max_z)};
            const SlabHit hit = slab_test(origin, direction, lo, hi, kBlockParallel, kInfinity);
            // The reach is tested again because a cell entered at 4.4 may hold a box entered only
            // at 4.7, beyond a reach of 4.5. Of several boxes the nearest gives the face.
            if (hit.hit && hit.entry <= block_reach && (!nearest.hit || hit.entry < nearest.entry)) nearest = hit;
        }
        if (!nearest.hit) continue;
        target.block_hit = true;
        target.face = entry_face(nearest.axis, direction[nearest.axis]);
        target.cell = cell;
        target.hit_x = fraction(origin[0], direction[0], nearest.entry, cell.x);
        target.hit_y = fraction(origin[1], direction[1], nearest.entry, cell.y);
        target.hit_z = fraction(origin[2], direction[2], nearest.entry, cell.z);
    }

    bool entity_hit = false;
    for (const auto& [id, entity] : entities.entities) {
        if (!entity_targetable(entity, entities.local_player_id)) continue;
        const double half = entity.width / 2.0;
        const RayVec lo = {entity.pos.x - half, entity.pos.y, entity.pos.z - half};
        const RayVec hi = {entity.pos.x + half, entity.pos.y + entity.height, entity.pos.z + half};
        // The position is the centre of the box's base. Capping the exit at the reach makes a box
        // entered beyond it a miss.
        const SlabHit hit = slab_test(origin, direction, lo, hi, kEntityParallel, entity_reach);
        if (!hit.hit || (entity_hit && hit.entry >= target.entity_distance)) continue;
        entity_hit = true;
        target.entity_id = entity.id;
        target.entity_distance = hit.entry;
    }

    double block_distance = kInfinity;
    if (target.block_hit) {
        // The block's distance is taken to its cell centre less half a block, not along the ray. A
        // centre 3 blocks away gives 2.5, so an entity entered at 2.4 wins and one at 2.5 does
        // not.
        const double dx = target.cell.x + 0.5 - eye.x, dy = target.cell.y + 0.5 - eye.y, dz = target.cell.z + 0.5 - eye.z;
        block_distance = std::sqrt(dx * dx + dy * dy + dz * dz) - 0.5;
    }
    // Without a block the distance is infinite and an entity hit wins. entity_id and
    // entity_distance stay filled in when the block wins, so read entity_targeted first.
    target.entity_targeted = entity_hit && target.entity_distance < block_distance;
    return target;
}

RaycastHit raycast_blocks(double origin_x, double origin_y, double origin_z, const RayDirection& direction,
                          double max_distance, const BlockLookup& world, const BlockStateTable& table) {
    const RayVec origin = {origin_x, origin_y, origin_z};
    const RayVec dir = {direction.x, direction.y, direction.z};
    GridWalk walk = walk_start(origin, dir);
    while (walk_next(walk, max_distance)) {
        const BlockPosition cell = position_of(walk.cell);
        const std::optional<uint16_t> state = world.block_at(cell);
        if (!state) continue;
        // Only whether a collision shape exists counts, not its extent: a half-high block stops
        // the ray anywhere in its cell. A state outside the table is solid unless it is 0.
        const bool solid = *state < table.states.size() ? table.states[*state].collision_shape != 0 : *state != 0;
        if (!solid) continue;
        RaycastHit hit;
        hit.hit = true;
        hit.x = cell.x, hit.y = cell.y, hit.z = cell.z;
        // The walk's last axis is set here, since walk_next has just succeeded, and the hit point
        // lies on the cell boundary crossed.
        hit.face = static_cast<uint8_t>(entry_face(walk.axis, dir[walk.axis]));
        hit.hit_x = fraction(origin[0], dir[0], walk.entered_at, cell.x);
        hit.hit_y = fraction(origin[1], dir[1], walk.entered_at, cell.y);
        hit.hit_z = fraction(origin[2], dir[2], walk.entered_at, cell.z);
        return hit;
    }
    return {};
}

CrosshairTarget raycast_crosshair_target(const World& world, const BlockStateTable& table,
                                         const EntityStore& entities, const EyeRecord& eye, bool creative) {
    // The temporary WorldBlocks lives until the call returns, and the result holds plain values,
    // so nothing refers to it afterwards.
    return raycast_crosshair_target(WorldBlocks(world), table, entities, eye, creative);
}

RaycastHit raycast_blocks(double origin_x, double origin_y, double origin_z, const RayDirection& direction,
                          double max_distance, const World& world, const BlockStateTable& table) {
    return raycast_blocks(origin_x, origin_y, origin_z, direction, max_distance, WorldBlocks(world), table);
}

BlockPosition block_pos_offset_by_face(Direction face, const BlockPosition& cell) {
    // The order must match entry_face's numbering. A ray going towards +x reports face 0, and
    // offset (-1, 0, 0) leads back to the cell it came from.
    static constexpr std::array<std::array<int32_t, 3>, 6> kOffsets = {
        {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}}};
    const auto& offset = kOffsets[static_cast<size_t>(face)];
    return {cell.x + offset[0], cell.y + offset[1], cell.z + offset[2]};
}
