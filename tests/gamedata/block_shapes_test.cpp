// The built-in shape table's text format, the committed table itself, and interning
// its shapes into a block state table's shape list.
#include <gtest/gtest.h>

#include "gamedata/block_shapes.h"

namespace {

TEST(BlockShapesParse, Format) {
    auto table = block_shapes_parse(
        "# comment\nshapes 5\n# between\n-\n0,0,0,16,16,16\n0,0,0,16,8\n0,0,0,16,16,16;1,2\n0,x,0,16,8,16\r\nstates 3\n0 0\n1 4 9\n+2 3\nignored");
    ASSERT_TRUE(table);
    ASSERT_EQ(table->shapes.size(), 5u);
    EXPECT_TRUE(table->shapes[0].empty());
    EXPECT_EQ(table->shapes[1], (Shape{{0, 0, 0, 1, 1, 1}}));
    EXPECT_TRUE(table->shapes[2].empty());  // five numbers: the box is dropped
    EXPECT_EQ(table->shapes[3].size(), 1u);
    EXPECT_EQ(table->shapes[4], (Shape{{0, 0, 0, 1, 0.5f, 1}}));  // the letter reads as 0
    EXPECT_EQ(table->states, (std::vector<std::pair<uint16_t, uint16_t>>{{0, 0}, {1, 4}, {2, 3}}));

    const char* broken[] = {
        "shapes\n", "shapes x\n-\nstates 0\n", "shapes 2\n-\n", "shapes 1\n-\nstate 0\n",
        "shapes 1\n-\nstates 1\n0\n", "shapes 1\n-\nstates 1\n0 \n", "shapes 1\n-\nstates 1\n70000 0\n",
        "shapes 1\n-\nstates 2\n0 0\n", "shapes 99999999999999999999\n",
    };
    for (const char* text : broken) EXPECT_FALSE(block_shapes_parse(text)) << text;
}

TEST(BlockShapesBuiltin, CoversEveryStateOfTheVersion) {
    const std::optional<BlockShapes>& table = block_shapes_init();
    ASSERT_TRUE(table);
    EXPECT_EQ(&table, &block_shapes_init());
    ASSERT_EQ(table->states.size(), 35723u);
    EXPECT_TRUE(table->shapes[0].empty());
    EXPECT_EQ(table->shapes[1], (Shape{{0, 0, 0, 1, 1, 1}}));
    for (auto [collision, outline] : table->states) {
        ASSERT_LT(collision, table->shapes.size());
        ASSERT_LT(outline, table->shapes.size());
    }
    EXPECT_EQ(table->states[0], (std::pair<uint16_t, uint16_t>{0, 0}));  // air
    EXPECT_EQ(table->states[1], (std::pair<uint16_t, uint16_t>{1, 1}));  // stone
    // oak_stairs facing=north, half=bottom, shape=straight (5473): a slab and a back step.
    const Shape& stair = table->shapes[table->states[5473].first];
    ASSERT_EQ(stair.size(), 2u);
    EXPECT_EQ(stair[0].max_y, 0.5f);
    // Water has no collision and no outline; a torch (4926) no collision but an outline.
    EXPECT_EQ(table->states[89], (std::pair<uint16_t, uint16_t>{0, 0}));
    EXPECT_EQ(table->states[4926].first, 0);
    EXPECT_NE(table->states[4926].second, 0);
}

TEST(ShapeIntern, FixedIdsAndOneCopyPerSourceIndex) {
    const std::vector<Shape> source = {
        {}, {{0, 0, 0, 1, 1, 1}}, {{0, 0, 0, 1, 0.5f, 1}, {0, 0.5f, 0, 1, 1, 1}}, {{0, 0, 0, 1, 0.5f, 1}},
        {{0, 0, 0, 1, 0.5f, 1}}, {{0, 0, 0, 1, 1, 1}},
    };
    std::vector<Shape> shapes = {{}, {{0, 0, 0, 1, 1, 1}}};
    ShapeInternCache cache;
    EXPECT_EQ(blocks_intern_shape(cache, source, 0, shapes), 0);
    EXPECT_EQ(blocks_intern_shape(cache, source, 1, shapes), 1);
    EXPECT_EQ(blocks_intern_shape(cache, source, 5, shapes), 1);
    EXPECT_EQ(blocks_intern_shape(cache, source, 2, shapes), 2);  // two boxes covering the cube are not the cube
    EXPECT_EQ(blocks_intern_shape(cache, source, 2, shapes), 2);
    EXPECT_EQ(blocks_intern_shape(cache, source, 3, shapes), 3);
    EXPECT_EQ(blocks_intern_shape(cache, source, 4, shapes), 4);  // equal boxes, another index: another copy
    EXPECT_EQ(blocks_intern_shape(cache, source, 900, shapes), 0);  // outside the source list
    EXPECT_EQ(shapes.size(), 5u);
}

}  // namespace
