/*
 * Checks the lookups on a BlockStateTable and the colour helpers around it. The lookups take a
 * state id as an index into parallel lists, so a test fills only the lists its lookup reads, or
 * takes block_table_fallback(), where every id lies beyond the table. Such a state gets its colour
 * in steps: plain_colour_index() turns the id into a tint index, and the fallback's tint table
 * holds the colour for it. The texture tests work on one layer in place, as
 * texture_average_colour() both returns a colour and rewrites the pixels.
 */
#include <gtest/gtest.h>

#include "gamedata/block_list.h"
#include "gamedata/block_state_table.h"

namespace {

// A string's position is its state id; the other lists stay empty.
BlockStateTable table_with_properties(std::vector<std::string> properties) {
    BlockStateTable table;
    table.state_properties = std::move(properties);
    return table;
}

TEST(BlockStateProperty, FindsKeysOnlyAsWholePieces) {
    // State 3 puts a longer key first: a search for the bare text would stop at "facingx", while
    // the right piece comes after the comma.
    const auto table = table_with_properties({"facing=north,half=top", "f=,g=1", "", "facingx=1,facing=up"});
    EXPECT_EQ(block_state_property(table, 0, "facing"), "north");
    EXPECT_EQ(block_state_property(table, 0, "half"), "top");
    EXPECT_EQ(block_state_property(table, 0, "fac"), std::nullopt);
    EXPECT_EQ(block_state_property(table, 0, "north"), std::nullopt);
    // A key with nothing after its "=" gives an empty string, which callers can tell from nullopt,
    // the answer for an absent key.
    EXPECT_EQ(block_state_property(table, 1, "f"), "");
    EXPECT_EQ(block_state_property(table, 1, "g"), "1");
    EXPECT_EQ(block_state_property(table, 2, "facing"), std::nullopt);
    EXPECT_EQ(block_state_property(table, 3, "facing"), "up");
    EXPECT_EQ(block_state_property(table, 4, "facing"), std::nullopt);  // beyond the table
}

TEST(PlainColour, MatchesTheHashAndStaysInPalette) {
    EXPECT_EQ(plain_colour_index(1), 23);
    EXPECT_EQ(plain_colour_index(2), 22);
    EXPECT_EQ(plain_colour_index(3), 14);
    // The counter is wider than the id: a uint16_t would wrap from 0xffff to 0 and the loop would
    // never end.
    for (uint32_t id = 0; id <= 0xffff; ++id) {
        const uint8_t tint = plain_colour_index(static_cast<uint16_t>(id));
        ASSERT_GE(tint, 8);
        ASSERT_LE(tint, 31);
    }
}

TEST(BlockStateTable, StatesBeyondTheTableAreAirOrPlainCubes) {
    const BlockStateTable table = block_table_fallback();
    EXPECT_EQ(block_state_info(table, 0).render_kind, RenderKind::Hidden);
    EXPECT_EQ(block_state_info(table, 0).collision_shape, 0);
    const StateInfo stone = block_state_info(table, 1);
    EXPECT_EQ(stone.render_kind, RenderKind::OpaqueCube);
    EXPECT_EQ(stone.collision_shape, 1);
    for (int face = 0; face < 6; ++face) {
        // 23 is plain_colour_index(1), the value the test above pins down; layer 0 is the
        // fallback's white layer.
        EXPECT_EQ(stone.face_tints[face], 23);
        EXPECT_EQ(stone.face_layers[face], 0);
    }
    EXPECT_EQ(block_state_name(table, 1), "");
    EXPECT_EQ(block_state_fluid(table, 1), 0);
    EXPECT_EQ(block_state_outline_shape(table, 1), 1);
    EXPECT_EQ(block_state_particle(table, 1), std::nullopt);
}

TEST(BlockStateTable, ParticleTexturesNeedALayer) {
    BlockStateTable table;
    // State 0 has a 5 in its second field but layer 0, which means no texture, so the lookup gives
    // nullopt.
    table.state_particle = {{0, 5}, {7, 2}};
    table.state_outline_shape = {0, 3};
    EXPECT_EQ(block_state_particle(table, 0), std::nullopt);
    EXPECT_EQ(block_state_particle(table, 1), (ParticleTexture{7, 2}));
    EXPECT_EQ(block_state_outline_shape(table, 0), 0);
    EXPECT_EQ(block_state_outline_shape(table, 1), 3);
}

TEST(BlockStateTable, FallbackHoldsOnlyWhiteLayerAndTwoShapes) {
    const BlockStateTable table = block_table_fallback();
    EXPECT_TRUE(table.states.empty());
    EXPECT_TRUE(table.state_block.empty());
    EXPECT_TRUE(table.block_names.empty());
    ASSERT_EQ(table.texture_layers.size(), 1u);
    for (uint8_t byte : table.texture_layers[0]) ASSERT_EQ(byte, 0xff);
    // Out-of-table states answer with shape ids 0 and 1, so these two must exist in this order:
    // empty, then the full cube.
    ASSERT_EQ(table.shapes.size(), 2u);
    EXPECT_TRUE(table.shapes[0].empty());
    EXPECT_EQ(table.shapes[1], (std::vector<ModelBox>{ModelBox{0, 0, 0, 1, 1, 1}}));
    EXPECT_EQ(table.fluid_layers, (std::array<uint16_t, 5>{}));
    EXPECT_EQ(table.summary, "geen spelbestanden: effen kleuren");
    // The plain colours are filled, so fallback cubes are not white.
    EXPECT_NE(table.tint_colours.colours[23], TintColour{});
}

TEST(TextureAverageColour, FillsTransparentPixelsWithDarkenedAverage) {
    TextureLayer layer{};
    // Two opaque pixels (alpha 128 and 255), the rest transparent (alpha 127 or 0).
    const uint8_t a[4] = {100, 200, 50, 128};
    const uint8_t b[4] = {201, 0, 51, 255};
    std::copy(a, a + 4, layer.begin());
    std::copy(b, b + 4, layer.begin() + 4);
    // Alpha 127 is the highest value that still counts as transparent; 128 on the first pixel is
    // the lowest opaque one.
    layer[8 + 3] = 127;
    // Each division drops its remainder, so blue goes 101 / 2 = 50, then 50 * 55 / 100 = 27. The
    // result holds red in the low byte and leaves the top byte 0.
    const uint32_t colour = texture_average_colour(layer);
    // Sums 301, 200, 101 over 2: 150, 100, 50; times 55 / 100: 82, 55, 27.
    EXPECT_EQ(colour, 82u | 55u << 8 | 27u << 16);
    EXPECT_EQ(layer[0], 100);  // opaque pixels keep their colour
    EXPECT_EQ(layer[3], 255);
    EXPECT_EQ(layer[4 + 3], 255);
    for (size_t i = 8; i < kTextureLayerBytes; i += 4) {
        ASSERT_EQ(layer[i], 82);
        ASSERT_EQ(layer[i + 1], 55);
        ASSERT_EQ(layer[i + 2], 27);
        ASSERT_EQ(layer[i + 3], 255);
    }
}

// With no opaque pixel there is nothing to average: the 250s must not leak into the result, and a
// count of zero must not be divided by.
TEST(TextureAverageColour, FullyTransparentBecomesOpaqueBlack) {
    TextureLayer layer;
    for (size_t i = 0; i < kTextureLayerBytes; i += 4) {
        layer[i] = 250;
        layer[i + 1] = 250;
        layer[i + 2] = 250;
        layer[i + 3] = 10;
    }
    EXPECT_EQ(texture_average_colour(layer), 0u);
    for (size_t i = 0; i < kTextureLayerBytes; i += 4) {
        ASSERT_EQ(layer[i], 0);
        ASSERT_EQ(layer[i + 3], 255);
    }
}

TEST(TintTable, DefaultColours) {
    TintTable table;
    // Set beforehand to show that the defaults overwrite what an entry already held.
    table.colours[5] = {0, 0, 0};
    blocks_default_tint_table(table);
    EXPECT_EQ(table.colours[0], TintColour{});
    EXPECT_EQ(table.colours[5], (TintColour{63 / 255.0f, 118 / 255.0f, 228 / 255.0f}));
    EXPECT_EQ(table.colours[39], table.colours[7]);
    EXPECT_EQ(table.colours[35], (TintColour{96 / 255.0f, 231 / 255.0f, 12 / 255.0f}));
    // With p = index - 40, the values checked at 41, 53 and 55 fit red = 0.4 + 0.6 * p / 15 and
    // green = 0.7 * (p / 15)² - 0.5, not below 0. Index 41 gives red 0.44, and 53 gives green
    // 0.0257778. Entry 40 has its own red, 0.3.
    EXPECT_FLOAT_EQ(table.colours[41].r, 0.44f);
    EXPECT_EQ(table.colours[41].g, 0.0f);
    EXPECT_EQ(table.colours[41].b, 0.0f);
    EXPECT_EQ(table.colours[40].r, 0.3f);
    EXPECT_FLOAT_EQ(table.colours[55].r, 1.0f);
    EXPECT_FLOAT_EQ(table.colours[55].g, 0.2f);
    EXPECT_NEAR(table.colours[53].g, 0.0257778f, 1e-6);
    // Entries 8 and 20 lie in the 8 to 31 range of plain_colour_index(): a base colour dimmed by
    // 0.8 and 0.86.
    EXPECT_FLOAT_EQ(table.colours[8].r, 120 / 255.0f * 0.8f);
    EXPECT_FLOAT_EQ(table.colours[8].b, 122 / 255.0f * 0.8f);
    EXPECT_FLOAT_EQ(table.colours[16 + 4].g, 180 / 255.0f * 0.86f);
    EXPECT_EQ(table.colours[63], TintColour{});
}

}  // namespace
