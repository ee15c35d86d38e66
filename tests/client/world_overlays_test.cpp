// The frame's cracks and outline as the game hands them to the world renderer: the
// server's reports arrive through the game channel, blocks not loaded or of air show
// no crack, the local player's own report gives way to its digging.
#include <gtest/gtest.h>

#include "client/connection.h"
#include "client/game_contexts.h"
#include "client/game_fixture.h"
#include "client/world_overlays.h"
#include "hud/world_screens.h"

namespace {

using M = GameMessage;

TEST(WorldOverlays, ReportsBecomeCracksOnLoadedSolidBlocks) {
    GameFixture f;
    f.game.blocks = std::make_shared<const BlockStateTable>(block_table_fallback());
    start_connection(f.game, "127.0.0.1", 25565);
    world_insert_chunk(f.game.world, stone_floor_chunk(0, 0));
    f.feed(M{M::LocalEntityId{42}});
    f.feed(M{M::BlockBreakProgress{7, {1, 10, 1}, 3}});        // stone: a crack
    f.feed(M{M::BlockBreakProgress{8, {1, 100, 1}, 4}});       // air: none
    f.feed(M{M::BlockBreakProgress{9, {100000, 10, 0}, 5}});   // not loaded: none
    f.feed(M{M::BlockBreakProgress{42, {2, 10, 2}, 6}});       // our own report: left out
    f.feed(M{M::BlockBreakProgress{10, {3, 10, 3}, 255}});     // ended before it began
    EXPECT_EQ(f.game.mining.breakers.size(), 4u);

    WorldRenderer r;
    world_overlays_frame(r, overlay_sources_of(f.game));
    ASSERT_EQ(r.crack_entries.size(), 1u);
    const CrackEntry& e = r.crack_entries[0];
    EXPECT_EQ(std::tie(e.x, e.y, e.z, e.stage), std::make_tuple(1, 10, 1, 3));
    ASSERT_EQ(e.boxes.size(), 1u);
    EXPECT_EQ(e.boxes[0], (BlockBox{0, 0, 0, 1, 1, 1}));
    EXPECT_FALSE(r.outline.has_value()) << "not spawned: no outline";

    // Digging the same block ourselves at 0.55 shows stage 5 in place of the report.
    f.game.mining.active = true;
    f.game.mining.cell = {1, 10, 1};
    f.game.mining.progress = 0.55f;
    world_overlays_frame(r, overlay_sources_of(f.game));
    ASSERT_EQ(r.crack_entries.size(), 1u);
    EXPECT_EQ(r.crack_entries[0].stage, 5);
}

TEST(WorldOverlays, TheCrosshairsBlockIsOutlinedWithItsShape) {
    GameFixture f;
    f.game.blocks = std::make_shared<const BlockStateTable>(block_table_fallback());
    world_insert_chunk(f.game.world, stone_floor_chunk(0, 0));
    f.game.spawned = true;
    // The frame's camera two blocks over the floor, looking straight down.
    f.game.camera.view = FrameCamera{4.5, 66, 4.5, 0, 90, 70};
    WorldRenderer r;
    world_overlays_frame(r, overlay_sources_of(f.game));
    ASSERT_TRUE(r.outline.has_value());
    EXPECT_EQ(*r.outline, (std::array<int32_t, 3>{4, 63, 4}));
    EXPECT_EQ(r.outline_boxes, outline_shape_boxes(f.game.world, *f.game.blocks, {4, 63, 4}));

    // An entity nearer than the block, or the creative inventory open: no outline.
    Entity& pig = f.game.entities.entities[5];
    pig.id = 5, pig.type_name = "pig", pig.pos = {4.5, 64, 4.5};
    world_overlays_frame(r, overlay_sources_of(f.game));
    EXPECT_FALSE(r.outline.has_value());
    f.game.entities.entities.clear();
    f.game.screens->creative_open = true;
    world_overlays_frame(r, overlay_sources_of(f.game));
    EXPECT_FALSE(r.outline.has_value());
    // A block not loaded has no boxes: the unit cube is drawn.
    EXPECT_TRUE(outline_shape_boxes(f.game.world, *f.game.blocks, {500, 10, 500}).empty());
}

}  // namespace
