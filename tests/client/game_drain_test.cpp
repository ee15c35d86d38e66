// The game channel's messages applied to the game state, one variant at a time and in
// the sequences that matter: the first position against corrections, a respawn, the
// game-mode rules, and the end of a connection before and after the spawn.
#include <gtest/gtest.h>

#include "client/connection.h"
#include "client/game_drain.h"
#include "client/game_fixture.h"
#include "menu/title_menu.h"

namespace {

using M = GameMessage;

TEST(GameDrain, FirstPositionSpawnsLaterOnesAreCorrectionsLoggedTenTimes) {
    GameFixture f;
    start_connection(f.game, "127.0.0.1", 25565);
    f.game.title_menu->screen = MenuScreen{MenuScreen::Connecting{"127.0.0.1:25565"}};
    // Chunks before the first position are stored while the menu still shows.
    f.feed(M{M::ChunkLoaded{stone_floor_chunk(0, 0)}});
    EXPECT_FALSE(f.game.in_game);
    EXPECT_EQ(world_get_block(f.game.world, 3, -60, 5), 1);

    f.feed(M{M::PlayerPosition{1.25, 70, -3.5, -90.0f, 120.0f}});
    EXPECT_TRUE(f.game.in_game && f.game.spawned && f.game.mouse_grabbed);
    EXPECT_TRUE(f.game.title_menu->screen.is<MenuScreen::Title>());
    EXPECT_EQ(f.log.back(), "Gespawnd op 1.2 / 70.0 / -3.5");
    EXPECT_EQ(f.game.yaw, 270.0f);
    EXPECT_EQ(f.game.pitch, 90.0f);
    EXPECT_EQ(f.game.report.first_report, 2);
    EXPECT_EQ(f.game.player.x, 1.25);
    EXPECT_EQ(f.game.player.prev_y, 70.0);

    const size_t before = f.log.size();
    for (int i = 0; i < 12; ++i) f.feed(M{M::PlayerPosition{double(i), 70, 0, 0, 0}});
    ASSERT_EQ(f.log.size(), before + 10);  // the eleventh and twelfth are applied silently
    EXPECT_EQ(f.log[before], "De server zette je terug naar 0.0 / 70.0 / 0.0");
    EXPECT_EQ(f.game.player.x, 11.0);
    EXPECT_EQ(f.game.setback_log_count, 12u);

    // A new connection counts from 0 again.
    start_connection(f.game, "127.0.0.1", 25565);
    f.feed(M{M::PlayerPosition{0, 70, 0, 0, 0}});
    f.feed(M{M::PlayerPosition{0, 71, 0, 0, 0}});
    EXPECT_EQ(f.log.back(), "De server zette je terug naar 0.0 / 71.0 / 0.0");
}

TEST(GameDrain, RespawnEmptiesTheWorldAndSpawnsAgainWithoutTouchingTheMenu) {
    GameFixture f;
    start_connection(f.game, "h", 1);
    f.feed(M{M::WorldJoined{0, DimensionHeight{-64, 384}, {}, {}, {}}});
    EXPECT_EQ(f.log.back(), "Nieuwe wereld (laagste y en hoogte: Some((-64, 384)))");
    EXPECT_EQ(f.sink->lowest_y, -64.0);
    EXPECT_EQ(f.sink->horizon, 63.0);
    EXPECT_EQ(f.sink->void_fade, 32.0f);
    f.feed(M{M::ChunkLoaded{stone_floor_chunk(0, 0)}});
    f.feed(M{M::PlayerPosition{0, 70, 0, 0, 0}});
    f.game.title_menu->screen = MenuScreen{MenuScreen::Multiplayer{}};  // whatever it shows now stays

    f.feed(M{M::WorldJoined{0, std::nullopt, {}, {}, {}}});
    EXPECT_EQ(f.log.back(), "Nieuwe wereld (laagste y en hoogte: None)");
    EXPECT_EQ(f.sink->lowest_y, -64.0);
    EXPECT_FALSE(world_get_block(f.game.world, 0, 0, 0).has_value());
    EXPECT_FALSE(f.game.spawned);
    EXPECT_TRUE(f.game.in_game);
    f.feed(M{M::PlayerPosition{5, 80, 5, 0, 0}});
    EXPECT_EQ(f.log.back(), "Gespawnd op 5.0 / 80.0 / 5.0");
    EXPECT_TRUE(f.game.title_menu->screen.is<MenuScreen::Multiplayer>());
}

TEST(GameDrain, FlatWorldSkyUsesTheLowestYAsHorizon) {
    GameFixture f;
    start_connection(f.game, "h", 1);
    SessionHandles handles = session_new_handles(nullptr, std::make_shared<ClientSettings>());
    handles.dimension->flat_world.store(1);
    f.feed(M{M::Connected{handles}});
    f.feed(M{M::WorldJoined{0, std::nullopt, {}, {}, {}}});
    EXPECT_EQ(f.sink->horizon, -64.0);
    EXPECT_EQ(f.sink->void_fade, 1.0f);
}

TEST(GameDrain, GameModeRules) {
    struct Case {
        uint8_t before;
        bool flying_before;
        uint8_t byte;
        uint8_t mode;
        bool flying;
        bool no_clip;
    };
    const Case cases[] = {
        {1, true, 7, 3, true, true},    // beyond 3 counts as spectator
        {0, true, 1, 1, true, false},   // creative keeps flying
        {1, true, 0, 0, false, false},  // survival ends it
        {1, true, 2, 2, false, false},
    };
    for (const Case& c : cases) {
        GameFixture f;
        start_connection(f.game, "h", 1);
        f.game.game_mode = c.before;
        f.game.player.flying = c.flying_before;
        f.game.gui.creative_open = true;
        f.feed(M{M::GameModeChanged{c.byte}});
        EXPECT_EQ(f.game.game_mode, c.mode);
        EXPECT_EQ(f.game.player.flying, c.flying);
        EXPECT_EQ(f.game.player.no_clip, c.no_clip);
        EXPECT_EQ(f.game.previous_game_mode, c.before);
        EXPECT_EQ(f.game.gui.creative_open, c.mode == 1);
        const char* names[] = {"survival", "creative", "adventure", "spectator"};
        EXPECT_EQ(f.log.back(), std::string("Spelmodus: ") + names[c.mode]);
    }
    GameFixture f;
    start_connection(f.game, "h", 1);
    f.feed(M{M::GameModeChanged{3}});
    f.feed(M{M::Abilities{true, false}});
    EXPECT_TRUE(f.game.player.flying);  // a spectator always flies
    EXPECT_TRUE(f.game.player.may_fly);
}

TEST(GameDrain, DisconnectTitlesAndMessages) {
    struct Case {
        bool in_game;
        const char* text;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        {true, "Verbinding gesloten door de server: bye", "Verbinding verbroken", "bye"},
        {false, "Verbinding gesloten door de server: bye", "Kan geen verbinding maken met de server", "bye"},
        {false, "Verbinding verbroken: geweigerd", "Kan geen verbinding maken met de server",
         "Verbinding verbroken: geweigerd"},
    };
    for (const Case& c : cases) {
        GameFixture f;
        start_connection(f.game, "h", 1);
        f.feed(M{M::Connected{session_new_handles(nullptr, std::make_shared<ClientSettings>())}});
        f.feed(M{M::ChunkLoaded{stone_floor_chunk(0, 0)}});
        if (c.in_game) f.feed(M{M::PlayerPosition{0, 70, 0, 0, 0}});
        f.senders.back().send(M{M::Disconnected{c.text}});
        f.senders.back().reset();
        f.drain();
        EXPECT_EQ(f.game.title_menu->screen, (MenuScreen{MenuScreen::Message{c.title, c.message}}));
        EXPECT_EQ(f.game.window_title_extra, std::string(" | ") + c.text);
        EXPECT_EQ(f.log.back(), c.text);
        // The title keeps the reason while the message shows, and loses it after "Terug".
        EXPECT_TRUE(lifecycle_menu_requests(f.game));
        EXPECT_EQ(f.game.window_title_extra, std::string(" | ") + c.text);
        title_menu_set_screen(*f.game.title_menu, MenuScreen{MenuScreen::Multiplayer{}});
        EXPECT_TRUE(lifecycle_menu_requests(f.game));
        EXPECT_EQ(f.game.window_title_extra, "");
        EXPECT_FALSE(f.game.play_sender || f.game.in_game || f.game.spawned || f.game.mouse_grabbed);
        EXPECT_FALSE(world_get_block(f.game.world, 0, 0, 0).has_value());
        // The channel has no sender left: the drain ends at once from now on.
        EXPECT_TRUE(std::holds_alternative<ChannelEmpty>(f.game.game_events.try_receive()));
    }
    // A reason with controls reaches the title as the log shows it.
    {
        GameFixture f;
        start_connection(f.game, "h", 1);
        f.feed(M{M::Disconnected{"Verbinding gesloten door de server: a\x1b]0;x\x07" "b\bc\rd\x7f" "\xc2\x9b" "e\nf"}});
        EXPECT_EQ(f.game.window_title_extra, " | Verbinding gesloten door de server: a]0;xbcde f");
        EXPECT_EQ(f.game.window_title_extra.substr(3), f.log.back());
    }
    // A new login empties the window title's extra.
    GameFixture f;
    start_connection(f.game, "h", 1);
    f.game.window_title_extra = " | oud";
    f.feed(M{M::LoggedIn{"tester"}});
    EXPECT_EQ(f.game.window_title_extra, "");
}

TEST(GameDrain, AppliedPositionTakesOneWaitingTeleportNeverBelowZero) {
    GameFixture f;
    start_connection(f.game, "h", 1);
    SessionHandles handles = session_new_handles(nullptr, std::make_shared<ClientSettings>());
    handles.pending_teleports->store(1);
    f.feed(M{M::Connected{handles}});
    f.game.report.last_sprinting = true;
    f.game.report.input_sent = true;
    f.feed(M{M::Connected{handles}});
    EXPECT_FALSE(f.game.report.last_sprinting || f.game.report.input_sent);
    f.feed(M{M::PlayerPosition{0, 70, 0, 0, 0}});
    EXPECT_EQ(handles.pending_teleports->load(), 0u);
    f.feed(M{M::PlayerPosition{0, 70, 0, 0, 0}});
    EXPECT_EQ(handles.pending_teleports->load(), 0u);
}

TEST(GameDrain, BlockChangeAtAPredictedCellUpdatesThePredictionOnly) {
    GameFixture f;
    start_connection(f.game, "h", 1);
    f.feed(M{M::ChunkLoaded{stone_floor_chunk(0, 0)}});
    f.game.block_predictions[BlockPosition{1, -60, 1}] = BlockPrediction{4, 1};
    f.feed(M{M::BlocksChanged{{BlockChange{1, -60, 1, 0x10009}, BlockChange{2, -60, 2, 0}}}});
    EXPECT_EQ(world_get_block(f.game.world, 1, -60, 1), 1);  // still the prediction's
    EXPECT_EQ(f.game.block_predictions[(BlockPosition{1, -60, 1})].previous_state, 9);
    EXPECT_EQ(world_get_block(f.game.world, 2, -60, 2), 0);
}

TEST(GameDrain, LocalHurtAndLightningFlash) {
    GameFixture f;
    start_connection(f.game, "h", 1);
    f.feed(M{M::LocalEntityId{17}});
    EntityPacket hurt;
    hurt.value = EntityPacket::Hurt{17, std::bit_cast<uint32_t>(45.0f)};
    f.feed(M{M::EntityUpdate{hurt}});
    EXPECT_EQ(f.game.hurt_time, 10);
    EXPECT_EQ(f.game.hurt_direction, 45.0f);
    int32_t bolt = -1;
    for (size_t i = 0; i < f.game.entities.types.size(); ++i)
        if (f.game.entities.types[i].name == "lightning_bolt") bolt = int32_t(i);
    ASSERT_GE(bolt, 0);
    EntityPacket spawn;
    spawn.value = EntityPacket::Spawn{};
    std::get<EntityPacket::Spawn>(spawn.value).entity_id = 40;
    std::get<EntityPacket::Spawn>(spawn.value).entity_type = bolt;
    f.feed(M{M::EntityUpdate{spawn}});
    EXPECT_EQ(f.game.sky_flash_ticks, 3);
    EXPECT_TRUE(f.game.entities.entities.contains(40));
}

}  // namespace
