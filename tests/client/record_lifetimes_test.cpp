// A world and a connection leave nothing of themselves behind: every way out of a
// connection and every respawn or change of dimension gives records that match fresh
// ones, except for what the next world is meant to keep.
#include <gtest/gtest.h>

#include "client/boss_bar_table.h"
#include "client/connection.h"
#include "client/scoreboard.h"
#include "game_fixture.h"

namespace {
namespace record_lifetimes_test {

// Marks in every part of the world record and of the connection record.
void fill_world_and_connection(GameState& g) {
    world_insert_chunk(g.world, stone_floor_chunk(0, 0));
    world_set_block_entity(g.world, BlockPosition{1, 2, 3}, JsonValue{});
    g.world.dimension = DimensionHeight{0, 256};
    Entity cow;
    cow.id = 7;
    g.entities.entities.emplace(7, cow);
    g.entities.pickups.push_back(cow);
    g.entities.players[Uuid{1, 2}].name = "Alex";
    g.entities.names_by_uuid[Uuid{1, 2}] = "Alex";
    g.entities.local_player_id = 42;
    g.particles.particles.push_back(LiveParticle{});
    g.player.vx = 0.5;
    g.player.fall_distance = 3;
    g.player.flying = g.player.may_fly = true;
    g.player.food_level = 4;
    g.block_predictions[BlockPosition{1, 2, 3}] = BlockPrediction{17, 1};
    g.mining.active = true;
    g.mining.progress = 0.5f;
    g.hurt_time = 9;
    g.sky_flash_ticks = 3;
    g.rain_level = 1;
    g.crosshair_targets_living = true;
    g.spawned = true;
    g.gui.effects.push_back(ActiveEffect{});

    g.in_game = true;
    g.permission_level = 4;
    g.day_time = 1000;
    g.entity_variants["minecraft:cat_variant"] = {VariantEntry{}};
    g.scoreboard->objectives["kills"].display = "Kills";
    g.boss_bars.emplace_back().name = "Draak";
    g.biomes.push_back(BiomeEntry{});
    g.damage_type_names.push_back("minecraft:fall");
    g.use_sequence = 17;
    g.setback_log_count = 3;
    g.report.ticks_since_position = 12;
}

// The world record holds nothing of the world before; `same_server` says whether the
// server's player list, its local id and the player's abilities were to stay.
void expect_fresh_world(const GameState& g, bool same_server) {
    const WorldState fresh;
    EXPECT_EQ(g.world.chunks.size(), 0u);
    EXPECT_TRUE(g.world.block_entities.empty());
    EXPECT_TRUE(g.world.heights.empty());
    EXPECT_TRUE(g.entities.entities.empty());
    EXPECT_TRUE(g.entities.pickups.empty());
    EXPECT_TRUE(g.particles.particles.empty());
    EXPECT_EQ(g.player.vx, fresh.player.vx);
    EXPECT_EQ(g.player.fall_distance, fresh.player.fall_distance);
    EXPECT_TRUE(g.block_predictions.empty());
    EXPECT_EQ(g.mining.active, fresh.mining.active);
    EXPECT_EQ(g.mining.progress, fresh.mining.progress);
    EXPECT_EQ(g.hurt_time, fresh.hurt_time);
    EXPECT_EQ(g.sky_flash_ticks, fresh.sky_flash_ticks);
    EXPECT_EQ(g.rain_level, fresh.rain_level);
    EXPECT_EQ(g.crosshair_targets_living, fresh.crosshair_targets_living);
    EXPECT_FALSE(g.spawned);
    EXPECT_TRUE(g.gui.effects.empty());
    EXPECT_EQ(g.entities.players.size(), same_server ? 1u : 0u);
    EXPECT_EQ(g.entities.names_by_uuid.size(), same_server ? 1u : 0u);
    EXPECT_EQ(g.entities.local_player_id, same_server ? std::optional<int32_t>(42) : std::nullopt);
    EXPECT_EQ(g.player.flying, same_server);
    EXPECT_EQ(g.player.food_level, same_server ? 4 : fresh.player.food_level);
    // The run's tables stay under the new world.
    EXPECT_FALSE(g.entities.types.empty());
    EXPECT_TRUE(g.world.blocks);
}

void expect_fresh_connection(const GameState& g) {
    const ConnectionState fresh;
    EXPECT_FALSE(g.in_game);
    EXPECT_EQ(g.permission_level, fresh.permission_level);
    EXPECT_EQ(g.day_time, fresh.day_time);
    EXPECT_TRUE(g.entity_variants.empty());
    EXPECT_TRUE(g.scoreboard->objectives.empty());
    EXPECT_TRUE(g.boss_bars.empty());
    EXPECT_TRUE(g.biomes.empty());
    EXPECT_TRUE(g.damage_type_names.empty());
    EXPECT_EQ(g.use_sequence, 0);
    EXPECT_EQ(g.setback_log_count, 0u);
    EXPECT_EQ(g.report.ticks_since_position, 0);
}

enum class Exit { Reconnect, NewConnect, Leave, Lost };

TEST(RecordLifetimes, EveryWayOutOfAConnectionLeavesFreshRecords) {
    for (Exit exit : {Exit::Reconnect, Exit::NewConnect, Exit::Leave, Exit::Lost}) {
        SCOPED_TRACE(static_cast<int>(exit));
        GameFixture f;
        start_connection(f.game, "127.0.0.1", 25565);
        fill_world_and_connection(f.game);
        switch (exit) {
            case Exit::Reconnect: lifecycle_ui_action(f.game, UiAction{UiAction::kReconnect, 0}); break;
            case Exit::NewConnect: start_connection(f.game, "127.0.0.1", 25566); break;
            case Exit::Leave: lifecycle_ui_action(f.game, UiAction{UiAction::kLeave, 0}); break;
            case Exit::Lost: f.feed(GameMessage{GameMessage::Disconnected{"Verbinding verbroken: weg"}}); break;
        }
        expect_fresh_world(f.game, false);
        expect_fresh_connection(f.game);
        EXPECT_GE(f.sink->clears, 2);
    }
}

TEST(RecordLifetimes, ARespawnOrANewDimensionKeepsOnlyWhatTheServerSaidBeforeIt) {
    GameFixture f;
    start_connection(f.game, "127.0.0.1", 25565);
    fill_world_and_connection(f.game);
    const uint64_t generations = f.game.world.mesh_generation_counter;
    f.feed(GameMessage{GameMessage::WorldJoined{0, DimensionHeight{-64, 384}, {}, {}, "minecraft:the_nether"}});
    expect_fresh_world(f.game, true);
    EXPECT_EQ(f.game.world.dimension, (std::optional<DimensionHeight>{DimensionHeight{-64, 384}}));
    EXPECT_GE(f.game.world.mesh_generation_counter, generations);
    // The connection's record is the server's still.
    EXPECT_TRUE(f.game.in_game);
    EXPECT_EQ(f.game.permission_level, 4);
    EXPECT_EQ(f.game.entity_variants.size(), 1u);
    EXPECT_EQ(f.game.scoreboard->objectives.size(), 1u);
    EXPECT_EQ(f.game.boss_bars.size(), 1u);
    EXPECT_EQ(f.game.use_sequence, 17);
}

}  // namespace record_lifetimes_test
}  // namespace
