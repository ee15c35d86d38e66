// The game channel's messages applied to the game state, one variant at a time and in
// the sequences that matter: the first position against corrections, a respawn, the
// game-mode rules, and the end of a connection before and after the spawn.
#include <gtest/gtest.h>

#include "client/connection.h"
#include "client/game_drain.h"
#include "client/game_fixture.h"
#include "menu/title_menu.h"
#include "hud/world_screens.h"

namespace {

using M = GameMessage;

// The first position after start_connection spawns the player and each later one counts as a
// correction. The log is limited to ten of these per connection, so the test goes past ten and
// then connects again.
TEST(GameDrain, FirstPositionSpawnsLaterOnesAreCorrectionsLoggedTenTimes) {
    GameFixture f;
    start_connection(f.game, "127.0.0.1", 25565);
    f.game.title_menu->screen = MenuScreen{MenuScreen::Connecting{"127.0.0.1:25565"}};
    // Chunks before the first position are stored while the menu still shows.
    f.feed(M{M::ChunkLoaded{stone_floor_chunk(0, 0)}});
    // A chunk alone does not bring the player into the game, although the world below already
    // answers with its block.
    EXPECT_FALSE(f.game.in_game);
    EXPECT_EQ(world_get_block(f.game.world, 3, -60, 5), 1);

    // Yaw and pitch lie outside their ranges on purpose: -90 must wrap to 270, and 120 must stop
    // at 90.
    f.feed(M{M::PlayerPosition{1.25, 70, -3.5, -90.0f, 120.0f}});
    EXPECT_TRUE(f.game.in_game && f.game.spawned && f.game.mouse_grabbed);
    EXPECT_TRUE(f.game.title_menu->screen.is<MenuScreen::Title>());
    // One decimal is printed. 1.25 lies exactly halfway and becomes 1.2, since the tie goes to the
    // even digit.
    EXPECT_EQ(f.log.back(), "Gespawnd op 1.2 / 70.0 / -3.5");
    EXPECT_EQ(f.game.yaw, 270.0f);
    EXPECT_EQ(f.game.pitch, 90.0f);
    EXPECT_EQ(f.game.report.first_report, 2);
    EXPECT_EQ(f.game.player.x, 1.25);
    // The previous position is set along with the current one, so nothing is left of the place
    // before the spawn.
    EXPECT_EQ(f.game.player.prev_y, 70.0);

    // Taken after the spawn's own line, so log[before] is the first correction.
    const size_t before = f.log.size();
    for (int i = 0; i < 12; ++i) f.feed(M{M::PlayerPosition{double(i), 70, 0, 0, 0}});
    // An ASSERT, because the next line indexes the log and would read past its end if nothing had
    // been added.
    ASSERT_EQ(f.log.size(), before + 10);  // the eleventh and twelfth are applied silently
    EXPECT_EQ(f.log[before], "De server zette je terug naar 0.0 / 70.0 / 0.0");
    EXPECT_EQ(f.game.player.x, 11.0);
    // The counter goes on after the tenth, while the log stays silent.
    EXPECT_EQ(f.game.setback_log_count, 12u);

    // A new connection counts from 0 again.
    start_connection(f.game, "127.0.0.1", 25565);
    f.feed(M{M::PlayerPosition{0, 70, 0, 0, 0}});
    // The position before this one was the spawn, so this is the first correction of the new
    // connection. With the old count of 12 it would not have been logged.
    f.feed(M{M::PlayerPosition{0, 71, 0, 0, 0}});
    EXPECT_EQ(f.log.back(), "De server zette je terug naar 0.0 / 71.0 / 0.0");
}

// A second WorldJoined in the same connection is a respawn: the chunks go and the player waits for
// a new position, but in_game stays set.
TEST(GameDrain, RespawnEmptiesTheWorldAndSpawnsAgainWithoutTouchingTheMenu) {
    GameFixture f;
    start_connection(f.game, "h", 1);
    f.feed(M{M::WorldJoined{0, DimensionHeight{-64, 384}, {}, {}, {}}});
    EXPECT_EQ(f.log.back(), "Nieuwe wereld (laagste y en hoogte: Some((-64, 384)))");
    EXPECT_EQ(f.sink->lowest_y, -64.0);
    // 63 and 32 are the values for a world that is not flat; the flat-world test below expects -64
    // and 1 instead.
    EXPECT_EQ(f.sink->horizon, 63.0);
    EXPECT_EQ(f.sink->void_fade, 32.0f);
    f.feed(M{M::ChunkLoaded{stone_floor_chunk(0, 0)}});
    f.feed(M{M::PlayerPosition{0, 70, 0, 0, 0}});
    // The first spawn puts the menu on Title, so a different screen set here shows whether the
    // second spawn touches it.
    f.game.title_menu->screen = MenuScreen{MenuScreen::Multiplayer{}};  // whatever it shows now stays

    // No height is given this time, and the lowest y must still be -64 afterwards.
    f.feed(M{M::WorldJoined{0, std::nullopt, {}, {}, {}}});
    EXPECT_EQ(f.log.back(), "Nieuwe wereld (laagste y en hoogte: None)");
    EXPECT_EQ(f.sink->lowest_y, -64.0);
    // No value means that the chunk is gone. Air in a loaded chunk would give 0.
    EXPECT_FALSE(world_get_block(f.game.world, 0, 0, 0).has_value());
    EXPECT_FALSE(f.game.spawned);
    EXPECT_TRUE(f.game.in_game);
    f.feed(M{M::PlayerPosition{5, 80, 5, 0, 0}});
    // The line of a spawn and not of a correction, which shows that the respawn cleared the
    // spawned flag.
    EXPECT_EQ(f.log.back(), "Gespawnd op 5.0 / 80.0 / 5.0");
    EXPECT_TRUE(f.game.title_menu->screen.is<MenuScreen::Multiplayer>());
}

TEST(GameDrain, FlatWorldSkyUsesTheLowestYAsHorizon) {
    GameFixture f;
    start_connection(f.game, "h", 1);
    SessionHandles handles = session_new_handles(nullptr, std::make_shared<ClientSettings>());
    // The flag lives in the session's handles, so Connected has to reach the game before
    // WorldJoined, which sets up the sky from it.
    handles.dimension->flat_world.store(1);
    f.feed(M{M::Connected{handles}});
    f.feed(M{M::WorldJoined{0, std::nullopt, {}, {}, {}}});
    // The horizon drops from 63 to the lowest y, and the fade goes from 32 to 1.
    EXPECT_EQ(f.sink->horizon, -64.0);
    EXPECT_EQ(f.sink->void_fade, 1.0f);
}

TEST(GameDrain, GameModeRules) {
    // One row is the state before, the byte as the server sends it, and the state expected after.
    // In the first row byte 7 is stored as mode 3, and flying and no_clip are both on.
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
        // Every row gets a fixture of its own, so the mode and the flight of one row cannot reach
        // the next.
        GameFixture f;
        start_connection(f.game, "h", 1);
        f.game.game_mode = c.before;
        f.game.player.flying = c.flying_before;
        // Opened in every row, so that the check below shows it closing: it may stay open in mode
        // 1 alone.
        f.game.screens->creative_open = true;
        f.feed(M{M::GameModeChanged{c.byte}});
        EXPECT_EQ(f.game.game_mode, c.mode);
        EXPECT_EQ(f.game.player.flying, c.flying);
        EXPECT_EQ(f.game.player.no_clip, c.no_clip);
        // The mode from before the message is kept, also when the new byte was out of range.
        EXPECT_EQ(f.game.previous_game_mode, c.before);
        EXPECT_EQ(f.game.screens->creative_open, c.mode == 1);
        const char* names[] = {"survival", "creative", "adventure", "spectator"};
        EXPECT_EQ(f.log.back(), std::string("Spelmodus: ") + names[c.mode]);
    }
    GameFixture f;
    start_connection(f.game, "h", 1);
    f.feed(M{M::GameModeChanged{3}});
    // One of the two flags is false, yet flying and may_fly must both be true afterwards: the
    // spectator mode outweighs the message.
    f.feed(M{M::Abilities{true, false}});
    EXPECT_TRUE(f.game.player.flying);  // a spectator always flies
    EXPECT_TRUE(f.game.player.may_fly);
}

// Whether the player was in the game decides the title, and the prefix about the server closing
// the connection is cut from the message. The third row has another prefix, so its text stays
// whole.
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
        // Loaded in every row, also without a spawn, so there is a world that the disconnect has
        // to empty.
        f.feed(M{M::ChunkLoaded{stone_floor_chunk(0, 0)}});
        // The position is what puts the player in the game; without it the connection ends while
        // it is still being made.
        if (c.in_game) f.feed(M{M::PlayerPosition{0, 70, 0, 0, 0}});
        f.senders.back().send(M{M::Disconnected{c.text}});
        // The sender goes before the drain runs, so one drain meets both the closing message and
        // the end of the channel, as when a session's thread stops.
        f.senders.back().reset();
        f.drain();
        EXPECT_EQ(f.game.title_menu->screen, (MenuScreen{MenuScreen::Message{c.title, c.message}}));
        // The window title takes the whole text, while the menu's message above has lost the
        // prefix.
        EXPECT_EQ(f.game.window_title_extra, std::string(" | ") + c.text);
        EXPECT_EQ(f.log.back(), c.text);
        // The title keeps the reason while the message shows, and loses it after "Terug".
        EXPECT_TRUE(lifecycle_menu_requests(f.game));
        EXPECT_EQ(f.game.window_title_extra, std::string(" | ") + c.text);
        // Stands for the button. Changing the screen does not clear the title by itself; the next
        // lifecycle_menu_requests sees that the message is gone and does it.
        title_menu_set_screen(*f.game.title_menu, MenuScreen{MenuScreen::Multiplayer{}});
        EXPECT_TRUE(lifecycle_menu_requests(f.game));
        EXPECT_EQ(f.game.window_title_extra, "");
        // One expression for four flags: a single one still set makes the test fail.
        EXPECT_FALSE(f.game.play_sender || f.game.in_game || f.game.spawned || f.game.mouse_grabbed);
        EXPECT_FALSE(world_get_block(f.game.world, 0, 0, 0).has_value());
        // The channel has no sender left: the drain ends at once from now on.
        EXPECT_TRUE(std::holds_alternative<ChannelEmpty>(f.game.game_events.try_receive()));
    }
    // A reason with controls reaches the title as the log shows it.
    {
        GameFixture f;
        start_connection(f.game, "h", 1);
        // The literal is split because a hex escape takes every hex digit that follows: "\x07"
        // directly before "b" would be read as one number. Escape, bell, backspace, carriage
        // return, delete and the two-byte control C2 9B disappear, and the newline becomes a
        // space.
        f.feed(M{M::Disconnected{"Verbinding gesloten door de server: a\x1b]0;x\x07" "b\bc\rd\x7f" "\xc2\x9b" "e\nf"}});
        EXPECT_EQ(f.game.window_title_extra, " | Verbinding gesloten door de server: a]0;xbcde f");
        // Skips the three characters " | ", which the log line does not have.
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
    // The game's copy of the handles shares this counter, so the test can read here what the drain
    // does to it.
    handles.pending_teleports->store(1);
    f.feed(M{M::Connected{handles}});
    // Set between two Connected messages to show that a new session starts its report without
    // flags from the old one.
    f.game.report.last_sprinting = true;
    f.game.report.input_sent = true;
    f.feed(M{M::Connected{handles}});
    EXPECT_FALSE(f.game.report.last_sprinting || f.game.report.input_sent);
    f.feed(M{M::PlayerPosition{0, 70, 0, 0, 0}});
    EXPECT_EQ(handles.pending_teleports->load(), 0u);
    // Nothing is waiting any more. The counter is unsigned, so taking one off 0 would wrap to a
    // huge number.
    f.feed(M{M::PlayerPosition{0, 70, 0, 0, 0}});
    EXPECT_EQ(handles.pending_teleports->load(), 0u);
}

TEST(GameDrain, BlockChangeAtAPredictedCellUpdatesThePredictionOnly) {
    GameFixture f;
    start_connection(f.game, "h", 1);
    f.feed(M{M::ChunkLoaded{stone_floor_chunk(0, 0)}});
    // A prediction that waits for the server at one cell. The second change below goes to a cell
    // without one, for comparison.
    f.game.block_predictions[BlockPosition{1, -60, 1}] = BlockPrediction{4, 1};
    // The state is kept to its low 16 bits: 0x10009 becomes 9.
    f.feed(M{M::BlocksChanged{{BlockChange{1, -60, 1, 0x10009}, BlockChange{2, -60, 2, 0}}}});
    EXPECT_EQ(world_get_block(f.game.world, 1, -60, 1), 1);  // still the prediction's
    // The server's state is stored as the one to go back to, while the world still shows the
    // predicted block.
    EXPECT_EQ(f.game.block_predictions[(BlockPosition{1, -60, 1})].previous_state, 9);
    EXPECT_EQ(world_get_block(f.game.world, 2, -60, 2), 0);
}

TEST(GameDrain, LocalHurtAndLightningFlash) {
    GameFixture f;
    start_connection(f.game, "h", 1);
    // The hurt packet names an entity. It counts for the player because its id equals the one
    // given here.
    f.feed(M{M::LocalEntityId{17}});
    EntityPacket hurt;
    // The direction travels as the raw bits of the float, so it must come back as exactly 45.
    hurt.value = EntityPacket::Hurt{17, std::bit_cast<uint32_t>(45.0f)};
    f.feed(M{M::EntityUpdate{hurt}});
    EXPECT_EQ(f.game.hurt_time, 10);
    EXPECT_EQ(f.game.hurt_direction, 45.0f);
    // The type in a spawn packet is an index into this table. Looking it up by name keeps the test
    // free of a fixed number, and -1 means that the name is missing.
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
    // The flash comes in addition to the entity itself, which is stored like any other.
    EXPECT_TRUE(f.game.entities.entities.contains(40));
}

// The sounds the game makes itself for entity news, with their place, volume, pitch
// range and category; the broken item's fragments only with the item in its slot.
TEST(GameDrain, BrokenItemsPickupsAndLightningSound) {
    GameFixture f;
    start_connection(f.game, "h", 1);
    std::vector<SoundRequest> heard;
    // Records each request in the order it was made. The list is captured by reference and lives
    // as long as the test.
    f.game.sounds.play_event = [&heard](const SoundRequest& request) { heard.push_back(request); };
    f.game.blocks = std::make_shared<const BlockStateTable>(block_table_fallback());
    f.feed(M{M::LocalEntityId{17}});
    // Set directly and not by a message, so no spawn takes place; the break sounds must come from
    // this point.
    f.game.player.x = 1, f.game.player.y = 64, f.game.player.z = 2;
    const auto kind_of = [&f](std::string_view name) {
        for (size_t i = 0; i < f.game.entities.types.size(); ++i)
            if (f.game.entities.types[i].name == name) return int32_t(i);
        return -1;
    };
    // Every entity stands at y 70 and z 0, so x alone tells them apart in the checks on position.
    const auto spawn = [&f](int32_t id, int32_t kind, double x) {
        EntityPacket packet;
        packet.value = EntityPacket::Spawn{};
        auto& s = std::get<EntityPacket::Spawn>(packet.value);
        s.entity_id = id, s.entity_type = kind, s.x = x, s.y = 70, s.z = 0;
        f.feed(M{M::EntityUpdate{packet}});
    };
    const auto status = [&f](int32_t id, uint8_t value) {
        EntityPacket packet;
        packet.value = EntityPacket::Event{id, value};
        f.feed(M{M::EntityUpdate{packet}});
    };

    // The main hand (47) with a stack: the sound and five fragments; the chest (50)
    // empty: the sound alone; another entity's status or 53: nothing.
    // The fragments show the item's own sprite.
    f.game.particles.item_sprites.resize(6);
    f.game.particles.item_sprites[5].present = true;
    ItemStack sword;
    sword.empty = false, sword.item_id = 5, sword.count = 1;
    // The main hand is inventory index 36 plus the selected slot. The break looks the item up
    // there, so the stack must be in place before the status arrives.
    f.game.server_hud->inventory[36 + f.game.server_hud->selected_slot] = sword;
    status(17, 47);
    EXPECT_EQ(f.game.particles.particles.size(), 5u);
    status(17, 50);
    status(18, 47);
    status(17, 53);
    // Of the four statuses, 47 and 50 for entity 17 are heard. Entity 18 is not the player, and 53
    // is no break.
    ASSERT_EQ(heard.size(), 2u);
    for (const SoundRequest& r : heard) {
        EXPECT_EQ(r.event, "entity.item.break");
        EXPECT_EQ(r.position, (Vec3d{1, 64, 2}));
        EXPECT_FLOAT_EQ(r.volume, 0.8f);
        // The pitch is drawn at random, so a range is checked and not one value.
        EXPECT_TRUE(r.pitch >= 0.8f && r.pitch < 1.2f) << r.pitch;
        EXPECT_EQ(r.category, sound_category::kPlayer);
    }
    // Still the five from the sword: the second sound came from an empty slot and added no
    // fragments.
    EXPECT_EQ(f.game.particles.particles.size(), 5u);

    // Picked up: an orb and an item, each at its own place; an unknown id is silent.
    heard.clear();
    spawn(30, kind_of("experience_orb"), 5);
    spawn(31, kind_of("item"), 6);
    // 99 was not spawned, so there is no place to play its sound and the count below stays at two.
    for (const int32_t id : {30, 31, 99}) {
        EntityPacket take;
        take.value = EntityPacket::TakeItem{id, 17, 1};
        f.feed(M{M::EntityUpdate{take}});
    }
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].event, "entity.experience_orb.pickup");
    EXPECT_EQ(heard[0].position, (Vec3d{5, 70, 0}));
    EXPECT_FLOAT_EQ(heard[0].volume, 0.1f);
    // From 0.55 to 1.25, centred on 0.9. The item below has a much wider range, from 0.6 to 3.4
    // around 2.
    EXPECT_TRUE(heard[0].pitch > 0.9f - 0.35f && heard[0].pitch < 0.9f + 0.35f) << heard[0].pitch;
    EXPECT_EQ(heard[1].event, "entity.item.pickup");
    EXPECT_EQ(heard[1].position, (Vec3d{6, 70, 0}));
    EXPECT_FLOAT_EQ(heard[1].volume, 0.2f);
    EXPECT_TRUE(heard[1].pitch > 0.6f && heard[1].pitch < 3.4f) << heard[1].pitch;

    // Lightning: the thunder far and wide, then the impact, both weather.
    heard.clear();
    spawn(40, kind_of("lightning_bolt"), 9);
    // A single spawn packet gives both sounds, and the checks by index also fix their order.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].event, "entity.lightning_bolt.thunder");
    EXPECT_FLOAT_EQ(heard[0].volume, 10000.0f);
    EXPECT_TRUE(heard[0].pitch >= 0.8f && heard[0].pitch < 1.0f);
    EXPECT_EQ(heard[1].event, "entity.lightning_bolt.impact");
    EXPECT_FLOAT_EQ(heard[1].volume, 2.0f);
    EXPECT_TRUE(heard[1].pitch >= 0.5f && heard[1].pitch < 0.7f);
    for (const SoundRequest& r : heard) {
        // The place of the bolt, not of the player at 1, 64, 2.
        EXPECT_EQ(r.position, (Vec3d{9, 70, 0}));
        EXPECT_EQ(r.category, sound_category::kWeather);
    }
}

}  // namespace
