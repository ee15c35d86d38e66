/*
 * Checks the per-state physics table and everything that reads it. A test puts states into a
 * fixture's cells and asks through the context made from it, which can also carry the feet height
 * and whether the body is descending. The questions go from one table row, to one cell's
 * properties and boxes, to all boxes meeting an area, and finally to a motion clipped against such
 * boxes. The last test repeats part of this through the adapter that entity motion uses.
 */
#include "world/block_physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "physics_world.h"

namespace {
namespace block_physics_test {
using namespace physics_world;

TEST(BlockPhysics, NameRulesAndFluidLevels) {
    Fixture f;
    const auto& p = f.physics;
    // Stops the test here on a wrong size, since the lines below index the table by state.
    ASSERT_EQ(p.size(), size_t{Count});
    EXPECT_FLOAT_EQ(p[Ice].friction, 0.98f);
    EXPECT_TRUE(p[Ice].icy);
    EXPECT_EQ(p[Slime].bounce, Bounce::Slime);
    EXPECT_FLOAT_EQ(p[Slime].friction, 0.8f);
    EXPECT_EQ(p[RedBed].bounce, Bounce::Bed);
    EXPECT_FLOAT_EQ(p[Honey].jump_factor, 0.5f);
    EXPECT_FLOAT_EQ(p[SoulSand].speed_factor, 0.4f);
    EXPECT_TRUE(p[Ladder].climbable && p[Vine].climbable && p[Scaffolding].climbable);
    EXPECT_TRUE(p[Fence].fence_like && p[OakFenceGate].fence_like && p[CobbleWall].fence_like);
    EXPECT_FALSE(p[Stone].fence_like);
    // The web has a shape in the table, yet nothing stops a body in it.
    EXPECT_FALSE(p[Cobweb].has_collision);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(p[Cobweb].stuck_multiplier, (std::array<double, 3>{0.25, 0.05, 0.25}));
    EXPECT_TRUE(p[Stone].solid_cube);
    EXPECT_FALSE(p[Glass].solid_cube);  // full cube, but not drawn opaque
    EXPECT_TRUE(p[Glass].has_collision);

    struct Row {
        State state;
        FluidKind kind;
        int amount;
        int falling;
    };
    // The amount counts down from 8: level 3 gives 8 - 3 = 5, while level 9 is a falling fluid and
    // full again. Kelp and the logged stairs count as full water. Stone also holds amount 8, so
    // only the kind tells whether there is fluid.
    for (const Row& r : {Row{Water, FluidKind::Water, 8, 0}, Row{WaterLevel3, FluidKind::Water, 5, 0},
                         Row{WaterLevel9, FluidKind::Water, 8, 1}, Row{WaterPlus2, FluidKind::Water, 6, 0},
                         Row{Lava, FluidKind::Lava, 8, 0}, Row{Kelp, FluidKind::Water, 8, 0},
                         Row{LoggedStairs, FluidKind::Water, 8, 0}, Row{Stone, FluidKind::None, 8, 0}}) {
        SCOPED_TRACE(r.state);
        EXPECT_EQ(p[r.state].fluid_kind, r.kind);
        EXPECT_EQ(p[r.state].fluid_amount, r.amount);
        EXPECT_EQ(p[r.state].fluid_falling, r.falling);
    }
    EXPECT_TRUE(p[Water].fluid_block);
    EXPECT_FALSE(p[Kelp].fluid_block);
}

TEST(BlockPhysics, UnknownAndUnloadedCells) {
    Fixture f;
    f.cells.set(0, 0, 0, 500);  // beyond the table: an opaque cube, computed on the spot
    // Chunk {5, 5} starts at block 5 * 16 = 80 on both axes, hence the queries at 80 below.
    f.cells.unloaded_chunks.insert({5, 5});
    const auto ctx = f.context();
    EXPECT_TRUE(block_props_at(ctx, 0, 0, 0).solid_cube);
    const BlockPhysicsProps unloaded = block_props_at(ctx, 80, 0, 80);
    EXPECT_TRUE(unloaded.solid_cube && unloaded.has_collision);
    EXPECT_FLOAT_EQ(unloaded.friction, 0.6f);
    std::vector<Aabb> boxes;
    block_physics_collision_at(ctx, 80, 3, 80, boxes);
    ASSERT_EQ(boxes.size(), 1u);
    // Boxes come in world coordinates: the full cube of cell y 3 ends at 4.0.
    EXPECT_EQ(boxes[0].max_y, 4.0);
}

TEST(BlockPhysics, ScaffoldingTopOnlyFromAboveWithoutSneak) {
    Fixture f;
    f.cells.set(0, 0, 0, Scaffolding);
    struct Row {
        double feet;
        bool descending;
        size_t boxes;
    };
    // Feet 0.000005 below the top still count as above it; feet halfway up, or a descending body,
    // get no box.
    for (const Row& r : {Row{1.0, false, 1}, Row{1.0 - 0.000005, false, 1}, Row{0.5, false, 0}, Row{1.0, true, 0}}) {
        std::vector<Aabb> out;
        block_physics_collision_at(f.context(r.feet, r.descending), 0, 0, 0, out);
        ASSERT_EQ(out.size(), r.boxes) << r.feet << " " << r.descending;
        if (r.boxes) {
            EXPECT_EQ(out[0].min_y, 0.875);
        }
    }
}

TEST(BlockPhysics, QueryFindsFenceFromCellAboveAndSkipsTouchingBoxes) {
    Fixture f;
    f.cells.set(0, 0, 0, Fence);
    f.cells.set(3, 0, 0, Stone);
    std::vector<Aabb> out;
    // Only the upper half-block of the post reaches into this box.
    block_collision_boxes(f.context(), {0.3, 1.2, 0.3, 0.7, 1.4, 0.7}, out);
    // The query lies wholly in cell y 1 while the fence stands in cell y 0, so the search has to
    // look one cell lower as well.
    EXPECT_EQ(out.size(), 1u);
    // Touching the stone's west face exactly is not intersecting it.
    block_collision_boxes(f.context(), {2.0, 0.0, 0.0, 3.0, 1.0, 1.0}, out);
    // The list still held the fence's box, so this also shows that a query replaces its contents.
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(box_collides(f.context(), {2.0, 0.0, 0.0, 3.0, 1.0, 1.0}));
    EXPECT_TRUE(box_collides(f.context(), {2.0, 0.0, 0.0, 3.01, 1.0, 1.0}));
}

TEST(BlockPhysics, CollideMotionAxisOrderAndTinyMotion) {
    // A wall east of the box and a wall south of it: which one clips first depends on
    // the larger horizontal component.
    const Aabb moving{0, 0, 0, 1, 1, 1};
    const std::vector<Aabb> boxes = {{1.5, 0, 0, 2.5, 1, 1}, {0, 0, 1.5, 1, 1, 2.5}, {1.2, 0, 1.2, 3, 1, 3}};
    // X first: x reaches the east wall (0.5), and from there z meets the corner block.
    const Motion3 a = collide_motion({1, 0, 0.5}, moving, boxes);
    // At its start the box spans z 0 to 1 and misses the corner block, which begins at 1.2. After
    // moving 0.5 it spans x 0.5 to 1.5 and overlaps that block in x, leaving z 1.2 - 1 = 0.2.
    EXPECT_DOUBLE_EQ(a.x, 0.5);
    EXPECT_DOUBLE_EQ(a.z, 0.2);
    const Motion3 b = collide_motion({0.5, 0, 1}, moving, boxes);
    EXPECT_DOUBLE_EQ(b.z, 0.5);
    EXPECT_DOUBLE_EQ(b.x, 0.2);
    // The nearest box is 0.2 away or more, so it is the tiny size that zeroes this motion, not a
    // clip. With no boxes the same motion comes back unchanged.
    EXPECT_EQ(collide_motion({0.00000005, 0, 0}, moving, boxes).x, 0.0);
    EXPECT_EQ(collide_motion({0.00000005, 0, 0}, moving, {}).x, 0.00000005);
}

TEST(BlockPhysics, QueryRangeOfBrokenBoxesStaysSmall) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (auto [lo, hi] : {std::pair{nan, 1.0}, std::pair{0.0, inf}, std::pair{-inf, inf}}) {
        const CellRange r = block_query_range(lo, hi);
        // A range whose start exceeds its end makes a loop over it visit no cells.
        EXPECT_GT(r.from, r.to);
    }
    const CellRange wide = block_query_range(-1e300, 1e300);
    // Finite but huge bounds are capped rather than emptied. Both ends count, hence the + 1, and
    // widening first keeps the subtraction from overflowing.
    EXPECT_EQ(int64_t{wide.to} - wide.from + 1, kMaxQueryCells);
    const CellRange far = block_query_range(1e300, 1e300);
    EXPECT_LE(far.from, far.to);
    // A box from a broken position visits at most the capped range on each axis.
    struct CountingStone final : BlockLookup {
        mutable size_t asked = 0;
        std::optional<uint16_t> block_at(const BlockPosition&) const override {
            ++asked;
            return uint16_t{Stone};
        }
    } stone;
    Fixture f;
    std::vector<Aabb> out;
    block_collision_boxes(CollisionContext{stone, *f.blocks, f.physics, 0, false},
                          {-1e300, -1e300, -1e300, 1e300, 1e300, 1e300}, out);
    const size_t most = size_t{kMaxQueryCells} * kMaxQueryCells * kMaxQueryCells;
    // Without this, a query that visited nothing would pass the upper bound too.
    EXPECT_GT(stone.asked, 0u);
    EXPECT_LE(stone.asked, most);
    EXPECT_GT(out.size(), 0u);
    EXPECT_LE(out.size(), stone.asked);
}

}  // namespace block_physics_test
}  // namespace

#include "world/entity_blocks_world.h"

namespace {
namespace block_physics_test {

TEST(BlockPhysics, EntityMotionSeesTheWorldThroughTheTable) {
    Fixture f;
    f.cells.set(0, 0, 0, Ice);
    f.cells.set(1, 0, 0, WaterLevel3);
    f.cells.set(2, 0, 0, Fence);
    f.cells.unloaded_chunks.insert({5, 5});
    const CollisionContext ctx = f.context();
    const WorldEntityBlocks blocks(ctx);
    EXPECT_FLOAT_EQ(blocks.cell_at(0, 0, 0).friction, 0.98f);
    EXPECT_EQ(blocks.cell_at(1, 0, 0).fluid, EntityFluid::Water);
    EXPECT_EQ(blocks.cell_at(1, 0, 0).fluid_amount, 5);
    const EntityCell unloaded = blocks.cell_at(80, 0, 80);
    EXPECT_EQ(unloaded.fluid, EntityFluid::None);
    EXPECT_FLOAT_EQ(unloaded.friction, 0.6f);
    // Starts with one default box, so a size of 1 afterwards shows that the call replaces the list
    // instead of appending.
    std::vector<EntityBox> out{{}};
    blocks.collision_boxes({2.2, 1.1, 0.2, 2.8, 1.4, 0.8}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_DOUBLE_EQ(out[0].max_y, 1.5);
}

}  // namespace block_physics_test
}  // namespace
