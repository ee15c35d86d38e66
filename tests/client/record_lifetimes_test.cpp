// A world and a connection leave nothing of themselves behind: every way out of a
// connection and every respawn or change of dimension gives records that match fresh
// ones, except for what the next world is meant to keep.
#include <gtest/gtest.h>

#include "addons/server_rules.h"
#include "client/boss_bar_table.h"
#include "client/connection.h"
#include "client/scoreboard.h"
#include "hud/gui_state.h"
#include "hud/server_hud.h"
#include "hud/world_screens.h"
#include "game_fixture.h"
#include "world_input_fixture.h"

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
    g.effects.push_back(ActiveEffect{});
    g.use_repeat_delay = 4;
    g.sleep.sleeping = true;
    // A chest open with a stack on the pointer, and the creative inventory shown.
    g.screens->container = container_screen_layout(3, 2, "Kist");
    g.screens->container->slots[0] = item_stack_of(1, 5);
    g.screens->carried = g.screens->container->slots[0];
    g.screens->creative_open = true;
    // The recipe book's picks over a crafting grid, Tab held and the sleep overlay.
    g.screens->recipe_picks.ghost = RecipeDisplay{};
    g.screens->recipe_picks.ghost_container = 3;
    g.screens->recipe_picks.overlay = std::vector<std::pair<int32_t, bool>>{{1, true}, {2, false}};
    g.screens->recipe_picks.last_placed = 1;
    g.screens->player_list_shown = true;
    g.screens->sleep_timer = 40;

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
    g.server_rules->disabled.insert("zoom");
    g.command_tree.nodes.emplace_back();
    g.digging_actions.push_back(DiggingAction{});
    // What the HUD shows of the server.
    ServerHud& hud = *g.server_hud;
    hud.inventory[36] = item_stack_of(4, 2);
    hud.inventory_state_id = 9;
    hud.selected_slot = 3;
    hud_update_health(hud, g.gui, 3.0f, 2, 0.5f, g.now_nanos + 1);
    hud.max_health = 40;
    hud.xp_level = 7;
    hud.xp_total = 160;
    hud.armor = 5;
    hud.air = 12;
    hud.hardcore = hud.eyes_in_water = true;
    hud.game_mode = 1;
    hud.effects.push_back(ActiveEffect{1, 0, 100, 4});
    hud_set_action_bar(hud, "balk", g.now_nanos);
    title_set_title(hud.title, "boven", g.now_nanos);
    title_set_subtitle(hud.title, "onder");
    hud.player_list_header = "kop";
    hud.player_list_footer = "voet";
    hud.held_item_name = HeldItemName{"Naam", 4, g.now_nanos};
    hud.boss_bars.push_back(BossBarView{"Draak", 0.5f, 0.5f, 0, 0, 0});
    hud.sidebar = Sidebar{"Doden", {{"Alex", "3"}}};
    hud.player_list.push_back(PlayerListRow{"Alex", 20, false});
    hud.recipe_book.settings[0][0] = true;
    hud.recipe_book.recipes[1] = RecipeBookEntry{};
    hud.item_tags["planks"] = {4, 5};
}

// The run's part of the interface, which every new connection and world keeps.
void fill_run_interface(GuiState& gui) {
    gui.chat.open = true;
    gui.chat.input.history = {"hoi"};
    gui.gui_scale = 2;
    title_set_times(gui.title_times, 1, 2, 3);
    gui.recipe_book_ui.search_text = "plank";
    gui.recipe_book_ui.selected_tab = 1;
}

void expect_run_interface_kept(const GuiState& gui, Instant clock_origin) {
    EXPECT_EQ(gui.chat.input.history, std::vector<std::string>{"hoi"});
    EXPECT_EQ(gui.gui_scale, 2);
    EXPECT_EQ(gui.title_times.stay, 2.0f);
    EXPECT_EQ(gui.gui_clock_origin, clock_origin);
    EXPECT_EQ(gui.recipe_book_ui.search_text, "plank");
    EXPECT_EQ(gui.recipe_book_ui.selected_tab, 1u);
}

// The run's sounds, with the stops of the world's voices counted.
void count_world_stops(GameState& g, int32_t& stops) {
    GameSounds sounds;
    sounds.stop_world = [&stops] { ++stops; };
    game_state_set_sounds(g, sounds);
}

const WorldState& world_record(const GameState& g) { return g; }
const ConnectionState& connection_record(const GameState& g) { return g; }

// A fresh connection record with the handles the new connection was given (none after
// a leave or a lost connection).
ConnectionState fresh_connection(const GameState& g) {
    ConnectionState fresh;
    fresh.connection = g.connection;
    fresh.play_sender = g.play_sender;
    return fresh;
}

enum class Exit { Reconnect, NewConnect, Leave, Lost };

TEST(RecordLifetimes, EveryWayOutOfAConnectionLeavesFreshRecords) {
    for (Exit exit : {Exit::Reconnect, Exit::NewConnect, Exit::Leave, Exit::Lost}) {
        SCOPED_TRACE(static_cast<int>(exit));
        int32_t world_stops = 0;
        GameFixture f;
        start_connection(f.game, "127.0.0.1", 25565);
        count_world_stops(f.game, world_stops);
        // A fresh world record over the same run, made before anything happened in the world.
        WorldState fresh = world_state_after(f.game, WorldCarry::RunTables);
        fill_world_and_connection(f.game);
        fill_run_interface(f.game.gui);
        const Instant clock_origin = f.game.gui.gui_clock_origin;
        ASSERT_FALSE(*f.game.server_hud == ServerHud{});
        ASSERT_FALSE(world_record(f.game) == fresh);
        ASSERT_FALSE(connection_record(f.game) == fresh_connection(f.game));
        switch (exit) {
            case Exit::Reconnect: lifecycle_ui_action(f.game, UiAction{UiAction::kReconnect, 0}); break;
            case Exit::NewConnect: start_connection(f.game, "127.0.0.1", 25566); break;
            case Exit::Leave: lifecycle_ui_action(f.game, UiAction{UiAction::kLeave, 0}); break;
            case Exit::Lost: f.feed(GameMessage{GameMessage::Disconnected{"Verbinding verbroken: weg"}}); break;
        }
        // Only the mesh generations go on, so that no mesh of the old world fits the new.
        fresh.world.mesh_generation_counter = f.game.world.mesh_generation_counter;
        EXPECT_TRUE(world_record(f.game) == fresh);
        EXPECT_TRUE(connection_record(f.game) == fresh_connection(f.game));
        EXPECT_EQ(world_stops, 1);  // the old world's voices, once
        EXPECT_GE(f.sink->clears, 2);
        expect_run_interface_kept(f.game.gui, clock_origin);
        // The chat is the run's; only a lost connection closes it.
        EXPECT_EQ(f.game.gui.chat.open, exit != Exit::Lost);
    }
}

TEST(RecordLifetimes, ARespawnOrANewDimensionKeepsOnlyWhatTheServerSaidBeforeIt) {
    int32_t world_stops = 0;
    GameFixture f;
    start_connection(f.game, "127.0.0.1", 25565);
    count_world_stops(f.game, world_stops);
    WorldState fresh = world_state_after(f.game, WorldCarry::ConnectionToo);
    fill_world_and_connection(f.game);
    fill_run_interface(f.game.gui);
    const Instant clock_origin = f.game.gui.gui_clock_origin;
    const ServerHud hud = *f.game.server_hud;
    const uint64_t generations = f.game.world.mesh_generation_counter;
    f.feed(GameMessage{GameMessage::WorldJoined{0, DimensionHeight{-64, 384}, {}, {}, "minecraft:the_nether"}});
    EXPECT_EQ(world_stops, 1);
    EXPECT_GE(f.game.world.mesh_generation_counter, generations);

    // What the server said before the respawn stays: its player list, the local
    // player's id, abilities and food.
    GameState& g = f.game;
    EXPECT_EQ(g.entities.players.size(), 1u);
    EXPECT_EQ(g.entities.names_by_uuid.size(), 1u);
    EXPECT_EQ(g.entities.local_player_id, std::optional<int32_t>(42));
    EXPECT_TRUE(g.player.flying && g.player.may_fly);
    EXPECT_EQ(g.player.food_level, 4);
    fresh.entities.players = g.entities.players;
    fresh.entities.names_by_uuid = g.entities.names_by_uuid;
    fresh.entities.local_player_id = g.entities.local_player_id;
    fresh.player.flying = fresh.player.may_fly = true;
    fresh.player.food_level = 4;
    // And the new world is the one the message named.
    fresh.world.dimension = DimensionHeight{-64, 384};
    fresh.world.mesh_generation_counter = g.world.mesh_generation_counter;
    EXPECT_TRUE(world_record(g) == fresh);

    // The connection's record is the server's still.
    EXPECT_TRUE(g.in_game);
    EXPECT_EQ(g.permission_level, 4);
    EXPECT_EQ(g.entity_variants.size(), 1u);
    EXPECT_EQ(g.scoreboard->objectives.size(), 1u);
    EXPECT_EQ(g.boss_bars.size(), 1u);
    EXPECT_EQ(g.use_sequence, 17);
    EXPECT_TRUE(*g.server_hud == hud);
    expect_run_interface_kept(g.gui, clock_origin);
}

// The tables made from the run's block table and the smooth-lighting option belong to
// the run: every world after the first keeps them, whichever way it came.
TEST(RecordLifetimes, EveryNewWorldKeepsTheTablesOfTheRunsBlocks) {
    GameState game = game_state_new(world_input::block_table(), ChannelSender<MeshJob>(), "tester");
    game.world.smooth_light = true;
    const World first = game.world;
    ASSERT_FALSE(first.ground_states.empty());
    ASSERT_FALSE(first.block_entity_states.empty());
    for (const bool new_connection : {true, false}) {
        if (new_connection) {
            game_state_new_connection(game);
        } else {
            game_state_new_world(game);
        }
        EXPECT_EQ(game.world.blocks, first.blocks) << new_connection;
        EXPECT_EQ(game.world.ground_states, first.ground_states) << new_connection;
        EXPECT_EQ(game.world.block_entity_states, first.block_entity_states) << new_connection;
        EXPECT_TRUE(game.world.smooth_light) << new_connection;
    }
}

}  // namespace record_lifetimes_test
}  // namespace
