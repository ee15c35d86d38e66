#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "addons/minimap_tiles.h"
#include "minimap_fixture.h"

using namespace minimap_fixture;

namespace {

constexpr uint64_t kMs = 1'000'000;

size_t at(int32_t x, int32_t z) { return static_cast<size_t>(z * 16 + x); }

uint32_t pixel(const MinimapTiles& tiles, int32_t column, int32_t row) {
    const size_t i = (static_cast<size_t>(row) * 256 + static_cast<size_t>(column)) * 4;
    return tiles.image[i] | tiles.image[i + 1] << 8 | tiles.image[i + 2] << 16;
}

constexpr uint32_t kBackground = 12 | 13 << 8 | 16 << 16;

}  // namespace

TEST(MinimapColourTable, TextureMeansTintsAndFluids) {
    auto blocks = block_table();
    // A layer with 341 opaque pixels gives no colour; 342 are enough.
    blocks->texture_layers.push_back(flat_layer(0x102030, 341));
    blocks->texture_layers.push_back(flat_layer(0x102030, 342));
    blocks->states.resize(10);
    blocks->state_fluid.resize(10);
    blocks->state_particle.resize(10);
    blocks->states[6] = blocks->states[Stone];
    blocks->states[6].face_layers.fill(6);
    blocks->states[7] = blocks->states[Stone];
    blocks->states[7].face_layers.fill(7);
    blocks->states[8].render_kind = RenderKind::Hidden;  // lava, drawn by its still texture
    blocks->state_fluid[8] = kFluidLava;
    blocks->fluid_layers[3] = 3;
    blocks->states[9].render_kind = RenderKind::Model;  // a model takes its particle texture
    blocks->states[9].collision_shape = 1;
    blocks->state_particle[9] = ParticleTexture{5, 4};
    const std::vector<MinimapBlockColour> table = minimap_colour_table(*blocks);
    ASSERT_EQ(table.size(), 10u);
    EXPECT_FALSE(table[Air].has_colour);
    EXPECT_EQ(table[Grass].colour, kGrassTexture);
    EXPECT_EQ(table[Grass].tint, MinimapTint::Grass);
    EXPECT_EQ(table[Sand].tint, MinimapTint::None);
    EXPECT_EQ(table[Water].colour, kWaterTexture);
    EXPECT_EQ(table[Water].tint, MinimapTint::Water);
    EXPECT_EQ(table[Leaves].tint, MinimapTint::Foliage);
    EXPECT_FALSE(table[6].has_colour);
    EXPECT_TRUE(table[7].has_colour);
    EXPECT_EQ(table[8].colour, kStoneTexture);
    EXPECT_EQ(table[9].colour, kLeavesTexture);
    EXPECT_EQ(table[9].tint, MinimapTint::Foliage);

    // The mean is truncated per channel.
    TextureLayer mixed = flat_layer(0x000000);
    for (size_t p = 0; p < 512; ++p) mixed[p * 4] = 3;
    blocks->texture_layers[6] = mixed;
    EXPECT_EQ(minimap_colour_table(*blocks)[6].colour, 1u);
}

TEST(MinimapSurfaceTile, TopBlocksAndWaterDepth) {
    const auto colours = minimap_colour_table(*block_table());
    EXPECT_TRUE(std::ranges::all_of(minimap_surface_tile(colours, empty_chunk(0, 0)).heights,
                                    [](int16_t h) { return h == kMinimapNoHeight; }));

    Chunk chunk = filled_chunk(0, 0, 60, Sand);
    set_block(chunk, 0, 61, 0, Grass);
    for (int32_t y = 61; y <= 65; ++y) set_block(chunk, 1, y, 0, Water);   // 5 deep over sand
    for (int32_t y = 50; y <= 70; ++y) set_block(chunk, 2, y, 0, Water);   // deeper than 12
    for (int32_t y = -64; y <= 80; ++y) set_block(chunk, 3, y, 0, Water);  // to the bottom
    set_block(chunk, 4, 61, 0, Water);                                     // 1 deep
    const MinimapTile tile = minimap_surface_tile(colours, chunk);
    EXPECT_EQ(tile.colours[at(0, 0)], kGrassTexture);
    EXPECT_EQ(tile.heights[at(0, 0)], 61);
    EXPECT_EQ(tile.tints[at(0, 0)], uint8_t(MinimapTint::Grass));
    EXPECT_EQ(tile.colours[at(1, 0)], scaled(kWaterTexture, 0.825));
    EXPECT_EQ(tile.heights[at(1, 0)], 65);
    EXPECT_EQ(tile.tints[at(1, 0)], uint8_t(MinimapTint::Water));
    EXPECT_EQ(tile.colours[at(2, 0)], scaled(kWaterTexture, 0.6));
    EXPECT_EQ(tile.heights[at(2, 0)], 70);
    EXPECT_EQ(tile.colours[at(3, 0)], scaled(kWaterTexture, 0.6));
    EXPECT_EQ(tile.colours[at(4, 0)], scaled(kWaterTexture, 0.965));
    EXPECT_EQ(tile.colours[at(5, 5)], kSandTexture);
    EXPECT_EQ(tile.heights[at(5, 5)], 60);
}

TEST(MinimapCaveTile, WallsAndFloorsBelowThePlayer) {
    const auto colours = minimap_colour_table(*block_table());
    Chunk chunk = empty_chunk(0, 0);
    set_block(chunk, 0, 20, 0, Stone);  // a wall at the player's height
    set_block(chunk, 1, 10, 0, Stone);  // a floor 10 below
    set_block(chunk, 2, -20, 0, Stone); // 40 below: the darkest floor
    set_block(chunk, 3, -50, 0, Stone); // beyond 64 below: not seen
    set_block(chunk, 4, 20, 0, Water);  // water at the player's height is no wall
    set_block(chunk, 4, 15, 0, Stone);
    const MinimapTile tile = minimap_cave_tile(colours, chunk, 20);
    EXPECT_EQ(tile.colours[at(0, 0)], scaled(kStoneTexture, 0.3));
    EXPECT_EQ(tile.heights[at(0, 0)], 20);
    EXPECT_EQ(tile.colours[at(1, 0)], scaled(kStoneTexture, 1 - 0.55 * 10 / 32));
    EXPECT_EQ(tile.heights[at(1, 0)], 10);
    EXPECT_EQ(tile.colours[at(2, 0)], scaled(kStoneTexture, 0.45));
    EXPECT_EQ(tile.heights[at(3, 0)], kMinimapNoHeight);
    EXPECT_EQ(tile.colours[at(4, 0)], scaled(kStoneTexture, 1 - 0.55 * 5 / 32));
    // Above and below the chunk's sections it reads air.
    EXPECT_EQ(minimap_cave_tile(colours, chunk, 400).heights[at(0, 0)], kMinimapNoHeight);
    EXPECT_EQ(minimap_cave_tile(colours, chunk, -2'000'000'000).heights[at(0, 0)], kMinimapNoHeight);
}

TEST(MinimapWorld, QueueBuildsTheNearestTwelveAFrame) {
    TestWorld t;
    Minimap minimap{MinimapSettings{}, MinimapTiles{}};
    minimap.tiles.colours = minimap_colour_table(*t.blocks);
    // 30 chunks in a row east of the player, queued farthest first.
    for (int32_t cx = 29; cx >= 0; --cx) {
        world_insert_chunk(t.world, filled_chunk(cx, 0, 10, Stone));
        minimap_queue_chunk(minimap.tiles, cx, 0);
    }
    minimap_queue_chunk(minimap.tiles, 3, 0);  // already queued
    EXPECT_EQ(minimap.tiles.queue.size(), 30u);
    minimap_update_tiles(minimap, t.world, {}, 8, 8, false, 20, 0);
    EXPECT_EQ(minimap.tiles.surface.size(), 12u);
    for (int32_t cx = 0; cx < 12; ++cx) EXPECT_TRUE(minimap.tiles.surface.contains(ChunkPos{cx, 0})) << cx;
    ASSERT_EQ(minimap.tiles.queue.size(), 18u);
    for (size_t k = 0; k < 18; ++k) EXPECT_EQ(minimap.tiles.queue[k].x, static_cast<int32_t>(12 + k));
    ASSERT_EQ(minimap.tiles.outbox.size(), 12u);
    EXPECT_EQ(minimap.tiles.outbox[0].chunk_x, 0);
    // The world map's tile: stone, no tint, shaded as level with its north neighbour.
    EXPECT_EQ(minimap.tiles.outbox[0].tile.colours[at(5, 5)], scaled(kStoneTexture, 220.0 / 255.0));
    EXPECT_EQ(minimap.tiles.outbox[0].tile.heights[at(5, 5)], 10);

    // An unloaded chunk leaves the queue without a tile; a dropped one loses its tiles.
    world_remove_chunk(t.world, 12, 0);
    minimap_update_tiles(minimap, t.world, {}, 8, 8, false, 20, 0);
    EXPECT_FALSE(minimap.tiles.surface.contains(ChunkPos{12, 0}));
    EXPECT_EQ(minimap.tiles.queue.size(), 6u);
    minimap_drop_chunk(minimap.tiles, 0, 0);
    EXPECT_FALSE(minimap.tiles.surface.contains(ChunkPos{0, 0}));
    minimap_clear_tiles(minimap.tiles);
    EXPECT_TRUE(minimap.tiles.surface.empty() && minimap.tiles.queue.empty());
}

TEST(MinimapWorld, CaveTilesFollowThePlayersHeight) {
    TestWorld t;
    Minimap minimap{MinimapSettings{}, MinimapTiles{}};
    minimap.settings.range = 16;  // 1 + 2 chunks around: 7 x 7
    minimap.tiles.colours = minimap_colour_table(*t.blocks);
    for (int32_t cz = -3; cz <= 3; ++cz)
        for (int32_t cx = -3; cx <= 3; ++cx) world_insert_chunk(t.world, filled_chunk(cx, cz, 10, Stone));
    minimap_update_tiles(minimap, t.world, {}, 0, 0, true, 20, 0);
    EXPECT_EQ(minimap.tiles.cave.size(), 16u);
    for (int frame = 0; frame < 3; ++frame) minimap_update_tiles(minimap, t.world, {}, 0, 0, true, 20, 0);
    EXPECT_EQ(minimap.tiles.cave.size(), 49u);
    // A new height rebuilds the nearest 16 first; re-queueing a chunk drops its cave tile.
    minimap_update_tiles(minimap, t.world, {}, 0, 0, true, 21, 0);
    EXPECT_EQ(minimap.tiles.cave.at(ChunkPos{0, 0}).built_for_y, 21);
    EXPECT_EQ(minimap.tiles.cave.at(ChunkPos{3, 3}).built_for_y, 20);
    minimap_queue_chunk(minimap.tiles, 0, 0);
    EXPECT_FALSE(minimap.tiles.cave.contains(ChunkPos{0, 0}));
}

TEST(MinimapImage, ComposesTintedShadedColumnsAndShiftsWithThePlayer) {
    TestWorld t;
    Minimap minimap{MinimapSettings{}, MinimapTiles{}};
    minimap.tiles.colours = minimap_colour_table(*t.blocks);
    // Chunk (0, 0): grass at y 10 with one raised column; chunk (-1, -1): sand.
    Chunk grass = filled_chunk(0, 0, 9, Stone);
    for (int32_t z = 0; z < 16; ++z)
        for (int32_t x = 0; x < 16; ++x) set_block(grass, x, 10, z, Grass);
    set_block(grass, 4, 11, 4, Grass);
    world_insert_chunk(t.world, std::move(grass));
    world_insert_chunk(t.world, filled_chunk(-1, -1, 5, Sand));
    minimap_queue_chunk(minimap.tiles, 0, 0);
    minimap_queue_chunk(minimap.tiles, -1, -1);
    // A grass tint that differs by column: x 4 is red-ish, row 1023 (z -1) is blue-ish.
    std::vector<uint32_t> tints(3 * 1024 * 1024, 0xFFFFFFFF);
    tints[4 * 1024 + 4] = 0xFF0080FF;
    tints[1023 * 1024 + 1023] = 0xFFFF0000;

    minimap_update_tiles(minimap, t.world, tints, 0, 0, false, 20, 10 * kMs);
    EXPECT_FALSE(minimap.tiles.upload);  // the first composition waits 50 ms
    minimap_update_tiles(minimap, t.world, tints, 0, 0, false, 20, 50 * kMs);
    ASSERT_TRUE(minimap.tiles.upload);
    // Image column c shows world x c - 128.
    const uint32_t level = scaled(kGrassTexture, 220.0 / 255.0);
    EXPECT_EQ(pixel(minimap.tiles, 128 + 8, 128 + 8), level);
    const uint32_t red = (120 * 255 / 255) | (130 * 128 / 255) << 8;  // tint 0xFF0080FF: R 255, G 128, B 0
    EXPECT_EQ(pixel(minimap.tiles, 128 + 4, 128 + 4), scaled(red, 1.0));  // higher than its north neighbour
    EXPECT_EQ(pixel(minimap.tiles, 128 + 4, 128 + 5), scaled(kGrassTexture, 180.0 / 255.0));  // under a higher one
    EXPECT_EQ(pixel(minimap.tiles, 128 + 3, 128 + 0), level);  // its north neighbour's chunk has no tile
    EXPECT_EQ(pixel(minimap.tiles, 128 - 1, 128 - 1), scaled(kSandTexture, 220.0 / 255.0));
    EXPECT_EQ(pixel(minimap.tiles, 128 + 20, 128 + 8), kBackground);  // no tile
    EXPECT_EQ(pixel(minimap.tiles, 0, 128), kBackground);              // the outer ring

    // Standing still with nothing changed composes nothing.
    minimap.tiles.upload = false;
    minimap_update_tiles(minimap, t.world, tints, 0, 0, false, 20, 80 * kMs);
    EXPECT_FALSE(minimap.tiles.upload);
    // One block east: within 50 ms of the last composition nothing, then the image
    // moves one pixel west.
    minimap_update_tiles(minimap, t.world, tints, 1, 0, false, 20, 99 * kMs);
    EXPECT_FALSE(minimap.tiles.upload);
    minimap_update_tiles(minimap, t.world, tints, 1, 0, false, 20, 100 * kMs);
    ASSERT_TRUE(minimap.tiles.upload);
    EXPECT_EQ(pixel(minimap.tiles, 128 + 3, 128 + 4), scaled(red, 1.0));
    EXPECT_EQ(minimap.tiles.image_x, 1);
}

TEST(MinimapImage, NegativeColumnsReadTheLastTintRow) {
    TestWorld t;
    Minimap minimap{MinimapSettings{}, MinimapTiles{}};
    minimap.tiles.colours = minimap_colour_table(*t.blocks);
    Chunk chunk = filled_chunk(-1, -1, 9, Grass);
    world_insert_chunk(t.world, std::move(chunk));
    minimap_queue_chunk(minimap.tiles, -1, -1);
    std::vector<uint32_t> tints(3 * 1024 * 1024, 0xFFFFFFFF);
    tints[1023 * 1024 + 1023] = 0xFF00FF00;  // world (-1, -1): green only
    minimap_update_tiles(minimap, t.world, tints, 0, 0, false, 20, 60 * kMs);
    EXPECT_EQ(pixel(minimap.tiles, 127, 127), scaled(130 << 8, 220.0 / 255.0));
    EXPECT_EQ(pixel(minimap.tiles, 126, 127), scaled(kGrassTexture, 220.0 / 255.0));
}
