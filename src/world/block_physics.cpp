/*
 * Derives movement properties from block names and states, and resolves motion against block
 * boxes. Properties are computed once per state into a table, which cell lookups use before
 * falling back to computing them. Collision queries walk the cells around a box, turn each state
 * into world-space boxes and keep those that overlap. A mover gathers boxes with
 * block_collision_boxes and hands them to collide_motion, which clips one axis at a time. Unloaded
 * cells count as solid throughout.
 */
#include "world/block_physics.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "world/float_cast.h"

namespace {

bool ends_with(std::string_view name, std::string_view tail) {
    return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
}

bool any_of(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// An empty name means the state or its block is outside the table; the callers' name comparisons
// then simply fail.
std::string_view block_name(const BlockStateTable& table, uint16_t state) {
    if (state >= table.state_block.size()) return {};
    const uint16_t block = table.state_block[state];
    return block < table.block_names.size() ? std::string_view(table.block_names[block]) : std::string_view();
}

// An unsigned decimal up to 255 with an optional "+"; anything else reads as 0.
uint32_t level_value(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return 0;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<uint32_t>(c - '0');
        // Checked after every digit, so value cannot overflow however long the text is.
        if (value > 255) return 0;
    }
    return value;
}

void set_fluid_from_level(BlockPhysicsProps& props, const BlockStateTable& table, uint16_t state, FluidKind kind) {
    props.fluid_kind = kind;
    const auto level = block_state_property(table, state, "level");
    const uint32_t value = level ? level_value(*level) : 0;
    // Levels 1 to 7 lower the amount, so level 3 gives 5 and level 0 a full 8. From 8 up the fluid
    // is falling and counts as full. A missing level reads as 0.
    if (value >= 8) {
        props.fluid_amount = 8;
        props.fluid_falling = 1;
    } else {
        props.fluid_amount = static_cast<uint8_t>(8 - value);
    }
}

struct ShapeInfo {
    uint16_t collision_shape = 0;
    RenderKind render_kind = RenderKind::Hidden;
};

// A state outside the table is treated as a full cube, except state 0, which has no collision.
ShapeInfo shape_info(const BlockStateTable& table, uint16_t state) {
    if (state < table.states.size()) return {table.states[state].collision_shape, table.states[state].render_kind};
    if (state == 0) return {0, RenderKind::Hidden};
    return {1, RenderKind::OpaqueCube};
}

}  // namespace

// Starts from the record's defaults and changes only what the name, shape or properties call for,
// so an unknown block keeps ordinary friction and speed.
BlockPhysicsProps block_physics_props(const BlockStateTable& table, uint16_t state) {
    BlockPhysicsProps p;
    const std::string_view name = block_name(table, state);
    const ShapeInfo shape = shape_info(table, state);

    if (any_of(name, {"ice", "packed_ice", "frosted_ice"})) p.friction = 0.98f;
    if (name == "blue_ice") p.friction = 0.989f;
    if (name == "slime_block") {
        p.friction = 0.8f;
        p.bounce = Bounce::Slime;
    }
    if (ends_with(name, "_bed")) p.bounce = Bounce::Bed;
    if (name == "soul_sand") p.speed_factor = 0.4f;
    if (name == "honey_block") {
        p.speed_factor = 0.4f;
        p.jump_factor = 0.5f;
    }
    if (name == "cobweb") p.stuck_multiplier = {0.25, 0.05, 0.25};
    // The floats are widened on purpose: double(0.8f) is about 0.800000012, not 0.8, and the
    // difference would carry into the computed motion.
    if (name == "sweet_berry_bush") p.stuck_multiplier = {double(0.8f), 0.75, double(0.8f)};
    if (name == "powder_snow") p.stuck_multiplier = {double(0.9f), 1.5, double(0.9f)};
    p.climbable = any_of(name, {"ladder", "vine", "scaffolding", "cave_vines", "cave_vines_plant", "weeping_vines",
                                "weeping_vines_plant", "twisting_vines", "twisting_vines_plant"});
    // This marks blocks that are themselves fluid. Kelp or a waterlogged block has a fluid_kind
    // below but leaves this false.
    p.fluid_block = any_of(name, {"water", "lava", "bubble_column"});
    p.fence_like = ends_with(name, "_fence") || ends_with(name, "_wall") || ends_with(name, "_fence_gate");
    p.icy = any_of(name, {"ice", "packed_ice", "blue_ice", "frosted_ice"});

    // Cobweb acts through stuck_multiplier alone, whatever shape the table gives it.
    p.has_collision = shape.collision_shape != 0 && name != "cobweb";
    p.solid_cube = shape.collision_shape == 1 && shape.render_kind == RenderKind::OpaqueCube;

    if (name == "lava") {
        set_fluid_from_level(p, table, state, FluidKind::Lava);
    } else if (name == "water") {
        set_fluid_from_level(p, table, state, FluidKind::Water);
    } else if (any_of(name, {"kelp", "kelp_plant", "seagrass", "tall_seagrass", "bubble_column"}) ||
               block_state_property(table, state, "waterlogged") == std::optional<std::string_view>("true") ||
               (name.empty() && shape.render_kind == RenderKind::Water)) {
        // Amount and falling keep their defaults, 8 and 0, so this water is full and still. The
        // last case above recognises water by its render kind when the table has no name for it.
        p.fluid_kind = FluidKind::Water;
    }
    return p;
}

BlockPhysicsTable block_physics_build_table(const BlockStateTable& table) {
    BlockPhysicsTable out;
    out.reserve(table.states.size());
    // Index equals state id. A state past the end of the result is still answered by
    // block_props_at, which computes it on demand.
    for (size_t id = 0; id < table.states.size() && id <= kMaxBlockStateId; ++id)
        out.push_back(block_physics_props(table, static_cast<uint16_t>(id)));
    return out;
}

BlockPhysicsProps block_props_unloaded() {
    BlockPhysicsProps p;
    p.has_collision = true;
    p.solid_cube = true;
    return p;
}

BlockPhysicsProps block_props_at(const CollisionContext& context, int32_t x, int32_t y, int32_t z) {
    const auto state = context.blocks.block_at({x, y, z});
    if (!state) return block_props_unloaded();
    if (*state < context.physics.size()) return context.physics[*state];
    return block_physics_props(context.table, *state);
}

// Appends to out without clearing it, in world coordinates, and does not test the boxes against
// any query.
void block_physics_collision_at(const CollisionContext& context, int32_t x, int32_t y, int32_t z,
                                std::vector<Aabb>& out) {
    const auto state = context.blocks.block_at({x, y, z});
    // Shape 1 is the full cube, and it stays in place when the cell is not loaded, so a body
    // cannot move into missing chunks.
    uint16_t shape = 1;
    if (state) {
        if (block_name(context.table, *state) == "scaffolding") {
            // Scaffolding is solid only from above: for a cell at y = 64, feet at 64.99999 or
            // higher get a plate from 64.875 to 65. Lower feet or a descending body get no box,
            // and the table's own shape is not used.
            if (context.feet_y >= y + 1 - 0.00001 && !context.descending)
                out.push_back({double(x), y + 0.875, double(z), x + 1.0, y + 1.0, z + 1.0});
            return;
        }
        shape = shape_info(context.table, *state).collision_shape;
    }
    if (shape >= context.table.shapes.size()) {
        // Only a broken table gets here; a table without shapes still has the cube.
        if (shape != 1) return;
        out.push_back({double(x), double(y), double(z), x + 1.0, y + 1.0, z + 1.0});
        return;
    }
    for (const ModelBox& b : context.table.shapes[shape])
        out.push_back({x + double(b.min_x), y + double(b.min_y), z + double(b.min_z), x + double(b.max_x),
                       y + double(b.max_y), z + double(b.max_z)});
}

// The extra cell on each side finds boxes that reach out of their own cell. For example, 0.3 to
// 0.9 gives cells -1 to 1.
CellRange block_query_range(double min, double max) {
    // The default range runs from 0 to -1, so a query that is not finite or is inverted visits no
    // cells.
    if (!std::isfinite(min) || !std::isfinite(max) || max < min) return {};
    const auto clamp32 = [](int64_t v) { return std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); };
    // Worked out in 64 bits because stepping one cell past a saturated 32-bit value would
    // overflow.
    const int64_t from = clamp32(int64_t{floor_to_i32_saturating(min - 0.0000001)} - 1);
    const int64_t to = clamp32(int64_t{floor_to_i32_saturating(max + 0.0000001)} + 1);
    // A range that is too long loses its upper end: it keeps from and the 63 cells after it.
    return {static_cast<int32_t>(from), static_cast<int32_t>(std::min(to, from + kMaxQueryCells - 1))};
}

namespace {

// Strict comparisons mean touching faces do not intersect, so a body standing at y = 64 does not
// collide with a floor whose top is 64.
bool strictly_intersects(const Aabb& a, const Aabb& q) {
    return a.max_x > q.min_x && a.min_x < q.max_x && a.max_y > q.min_y && a.min_y < q.max_y && a.max_z > q.min_z &&
           a.min_z < q.max_z;
}

// Visits the cells near the query, y outermost, then z, then x; stops when `f` says so.
template <class F>
void for_query_cells(const Aabb& query, F&& f) {
    const CellRange rx = block_query_range(query.min_x, query.max_x);
    const CellRange ry = block_query_range(query.min_y, query.max_y);
    const CellRange rz = block_query_range(query.min_z, query.max_z);
    // The counters are 64-bit so that a range ending at INT32_MAX still terminates.
    for (int64_t y = ry.from; y <= ry.to; ++y)
        for (int64_t z = rz.from; z <= rz.to; ++z)
            for (int64_t x = rx.from; x <= rx.to; ++x)
                if (!f(int32_t(x), int32_t(y), int32_t(z))) return;
}

}  // namespace

// Replaces the contents of out with the boxes that overlap the query.
void block_collision_boxes(const CollisionContext& context, const Aabb& query, std::vector<Aabb>& out) {
    out.clear();
    std::vector<Aabb> scratch;
    for_query_cells(query, [&](int32_t x, int32_t y, int32_t z) {
        scratch.clear();
        block_physics_collision_at(context, x, y, z, scratch);
        for (const Aabb& b : scratch)
            if (strictly_intersects(b, query)) out.push_back(b);
        return true;
    });
}

bool box_collides(const CollisionContext& context, const Aabb& query) {
    bool found = false;
    std::vector<Aabb> scratch;
    for_query_cells(query, [&](int32_t x, int32_t y, int32_t z) {
        scratch.clear();
        block_physics_collision_at(context, x, y, z, scratch);
        for (const Aabb& b : scratch)
            if (strictly_intersects(b, query)) found = true;
        // Returning false ends the walk after the first cell with a hit.
        return !found;
    });
    return found;
}

namespace {

double axis_min(const Aabb& b, int axis) { return axis == 0 ? b.min_x : axis == 1 ? b.min_y : b.min_z; }
double axis_max(const Aabb& b, int axis) { return axis == 0 ? b.max_x : axis == 1 ? b.max_y : b.max_z; }

// The small tolerance keeps a body resting flush against a box from counting as overlapping it,
// which would block sliding along its face.
bool overlaps_on(const Aabb& box, const Aabb& moved, int axis) {
    return axis_max(box, axis) > axis_min(moved, axis) + 0.0000001 &&
           axis_max(moved, axis) - 0.0000001 >= axis_min(box, axis);
}

Aabb offset(const Aabb& b, const Motion3& m) {
    return {b.min_x + m.x, b.min_y + m.y, b.min_z + m.z, b.max_x + m.x, b.max_y + m.y, b.max_z + m.z};
}

double clip_axis(double d, int axis, const Aabb& moved, const std::vector<Aabb>& boxes) {
    // Picks the two axes other than the one moved along; a box can block only if it overlaps on
    // both.
    const int other1 = axis == 1 ? 0 : 1;
    const int other2 = axis == 2 ? 0 : 2;
    for (const Aabb& box : boxes) {
        // A remainder this small counts as blocked, and no further box can change it.
        if (std::abs(d) < 0.0000001) return 0;
        if (!overlaps_on(box, moved, other1) || !overlaps_on(box, moved, other2)) continue;
        if (d > 0 && axis_min(box, axis) > axis_max(moved, axis) - 0.0000001)
            d = std::min(d, axis_min(box, axis) - axis_max(moved, axis));
        else if (d < 0 && axis_max(box, axis) < axis_min(moved, axis) + 0.0000001)
            d = std::max(d, axis_max(box, axis) - axis_min(moved, axis));
    }
    return d;
}

}  // namespace

// The boxes must already cover the whole path, as nothing is looked up here. An axis without
// motion stays 0 in the result.
Motion3 collide_motion(Motion3 motion, const Aabb& moving, const std::vector<Aabb>& boxes) {
    if (boxes.empty()) return motion;
    Motion3 result;
    const auto run = [&](int axis) {
        double& out = axis == 0 ? result.x : axis == 1 ? result.y : result.z;
        const double d = axis == 0 ? motion.x : axis == 1 ? motion.y : motion.z;
        if (d == 0) return;
        // The body is first shifted by the axes already resolved, so each axis is tested from
        // where the earlier ones left it.
        out = clip_axis(d, axis, offset(moving, result), boxes);
    };
    // Vertical motion goes first, so a landing or a ceiling is settled before the sideways moves
    // are tested.
    run(1);
    // The larger horizontal motion is resolved first, and a tie goes to x. The order matters at
    // corners, where the first axis may pass and the second be blocked.
    if (std::abs(motion.z) > std::abs(motion.x)) {
        run(2);
        run(0);
    } else {
        run(0);
        run(2);
    }
    return result;
}
