// The waypoints and the world map in the running game, without a window: B with a name
// and Enter writes the file, a death records its point, M opens the map whose menu
// leads to the editor, the mod menu's gear opens the list page, the server's dimension
// reaches the addon, and leaving a world saves the map.
#include "client/addon_waypoints.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "client/addon_pages.h"
#include "client/connection.h"
#include "client/frame_loop.h"
#include "client/game_fixture.h"
#include "client/input_routing.h"
#include "platform/window.h"

namespace {

using Tag = WindowEventTag;
constexpr uint64_t kMs = 1'000'000;

struct WaypointRig {
    GameFixture f;
    FrameState state;
    GameState& game = f.game;
    WaypointsAddon& addon = f.game.addons.waypoints;
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zarn-waypoint-hooks-" + std::to_string(std::random_device{}()));

    WaypointRig() {
        std::filesystem::create_directories(folder);
        game.addons.enabled_file = (folder / "zarn-addons.txt").string();
        game.addons.settings_file = (folder / "zarn-instellingen.txt").string();
        addon.waypoints.file = (folder / "zarn-waypoints.txt").string();
        addon.map.maps_dir = folder / "maps";
        state.game = &game;
        state.width = 1280, state.height = 720;
        game.in_game = game.spawned = true;
        game.mouse_grabbed = true;
        game.last_server = ServerAddressPair{"127.0.0.1", 25565};
        apply_game_message(game, GameMessage{GameMessage::WorldJoined{0, std::nullopt, {}, {}, "minecraft:overworld"}});
        game.spawned = true;
        game.player.x = 10.7, game.player.y = 64, game.player.z = -3.2;
        game.now_nanos = 1000 * kMs;
        frame();
    }
    ~WaypointRig() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // The frame's start as far as the addons read it.
    void frame() {
        game.input.waypoints_active = game.spawned && game_addon_active(game, addon_index::kWaypoints);
        game.input.worldmap_active = game.spawned && game_addon_active(game, addon_index::kWorldmap);
        addon_waypoints_frame(game, 1280, 720);
    }
    void run(std::vector<WindowEvent> events) {
        state.events = std::move(events);
        ASSERT_TRUE(input_drain_events(state, game.now_nanos));
    }
    void click_at(float x, float y, Tag button = Tag::LeftDown) {
        run({WindowEvent::floats(Tag::MouseMove, x, y), WindowEvent::plain(button)});
    }
    void type(std::string_view text) {
        for (char c : text) run({WindowEvent::plain(Tag::Char, 0, static_cast<uint8_t>(c))});
    }
    std::string file() const {
        std::ifstream in(folder / "zarn-waypoints.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool only_resident_receivers() const {
        return game.receivers.receivers.size() == input_resident_receivers().receivers.size();
    }
};

WindowEvent key(uint32_t code, bool down = true) { return WindowEvent::plain(Tag::Key, down ? 1 : 0, code); }

}  // namespace

TEST(WaypointHooks, BANameAndEnterWriteALineOfThisServer) {
    WaypointRig r;
    EXPECT_EQ(r.addon.world_key, "mp:127.0.0.1:25565");
    r.game.input.held_keys['W'] = true;
    r.run({key('B'), WindowEvent::plain(Tag::Char, 0, 'b')});
    ASSERT_TRUE(r.addon.editor.open);
    EXPECT_EQ(r.addon.editor.name, "Waypoint 1");  // the b of the key is not typed
    EXPECT_FALSE(r.game.mouse_grabbed);
    EXPECT_FALSE(r.game.input.held_keys['W']);
    r.game.input.ctrl_held = true;
    r.run({key(8)});
    r.game.input.ctrl_held = false;
    r.type("Huis");
    r.run({key(13)});
    EXPECT_FALSE(r.addon.editor.open);
    EXPECT_TRUE(r.game.mouse_grabbed);
    EXPECT_TRUE(r.only_resident_receivers());
    EXPECT_EQ(r.file(), "mp:127.0.0.1:25565\tminecraft:overworld\tHuis\t10\t64\t-4\t0\t1\t0\n");

    // Without the addon B does nothing.
    addons_set_enabled(r.game.addons.enabled, addon_index::kWaypoints, false);
    r.frame();
    r.run({key('B', false), key('B')});
    EXPECT_FALSE(r.addon.editor.open);
}

TEST(WaypointHooks, ADeathRecordsItsPointInTheFile) {
    WaypointRig r;
    r.game.last_server.reset();
    r.game.player.x = -0.5;
    apply_game_message(r.game, GameMessage{GameMessage::Death{"dood"}});
    EXPECT_EQ(r.file(), "");  // in no world: nothing recorded
    r.game.last_server = ServerAddressPair{"localhost", 25566};
    apply_game_message(r.game, GameMessage{GameMessage::Death{"dood"}});
    EXPECT_EQ(r.file(), "mp:localhost:25566\tminecraft:overworld\tLaatste dood\t-1\t64\t-4\t1\t1\t1\n");
}

TEST(WaypointHooks, TheMapOpensWithMAndItsMenuLeadsToTheEditor) {
    WaypointRig r;
    r.run({key('M')});
    ASSERT_TRUE(r.addon.map_view.open);
    EXPECT_DOUBLE_EQ(r.addon.map_view.centre_x, 10.7);
    EXPECT_FALSE(r.game.mouse_grabbed);
    r.frame();
    EXPECT_TRUE(r.addon.map_view.image_valid);
    r.run({key('M')});
    EXPECT_FALSE(r.addon.map_view.open);
    EXPECT_TRUE(r.game.mouse_grabbed);
    EXPECT_TRUE(r.only_resident_receivers());

    r.run({key('M', false), key('M')});
    r.click_at(640 + 20, 360 - 10, Tag::RightDown);  // at zoom 2: block (20, -9)
    ASSERT_TRUE(r.addon.map_view.menu_open);
    r.click_at(640 + 20 + 30, 360 - 10 + 20);
    EXPECT_FALSE(r.addon.map_view.open);
    ASSERT_TRUE(r.addon.editor.open);
    EXPECT_EQ(r.addon.editor.x, 20);
    EXPECT_EQ(r.addon.editor.z, -9);
    EXPECT_EQ(r.addon.editor.y, 64);  // no map there: the player's height
    r.run({key(27)});
    EXPECT_FALSE(r.addon.editor.open);
    EXPECT_TRUE(r.game.mouse_grabbed);
}

TEST(WaypointHooks, TheGearOpensTheListPageWhichReturnsToTheMenu) {
    WaypointRig r;
    r.run({key(kVkRightShift)});
    ASSERT_TRUE(r.game.addons.pages.mod_menu.open);
    // The waypoints are the third card: row 2, left; its gear at the card's right.
    r.click_at(370 + 290, 191 + 68 + 20);
    ASSERT_TRUE(r.addon.list_open);
    EXPECT_FALSE(r.game.addons.pages.mod_menu.open);
    EXPECT_FALSE(r.game.mouse_grabbed);
    r.click_at(900, 90);  // "Nieuw waypoint"
    ASSERT_TRUE(r.addon.editor.open);
    EXPECT_FALSE(r.addon.list_open);
    r.click_at(770, 470);  // "Opslaan"
    EXPECT_NE(r.file().find("\tWaypoint 1\t10\t64\t-4\t0\t1\t0\n"), std::string::npos);
    EXPECT_TRUE(r.game.mouse_grabbed);

    r.run({key(kVkRightShift)});
    r.click_at(370 + 290, 191 + 68 + 20);
    r.click_at(990, 144 + 20);  // the first row's switch
    EXPECT_TRUE(r.addon.list_open);
    EXPECT_NE(r.file().find("\tWaypoint 1\t10\t64\t-4\t0\t0\t0\n"), std::string::npos);
    r.run({key(27)});
    EXPECT_FALSE(r.addon.list_open);
    EXPECT_TRUE(r.game.addons.pages.mod_menu.open);
}

TEST(WaypointHooks, TheDimensionOfTheServerAndTheMapSavedOnLeaving) {
    WaypointRig r;
    apply_game_message(r.game, GameMessage{GameMessage::WorldJoined{0, std::nullopt, {}, {}, "minecraft:the_nether"}});
    r.game.spawned = true;
    EXPECT_EQ(r.addon.dimension, "minecraft:the_nether");
    r.frame();
    worldmap_put_chunk(r.addon.map, 0, 0, WorldMapTile{});
    clear_connection_state(r.game);
    EXPECT_TRUE(std::filesystem::is_regular_file(r.folder / "maps" / "mp_127.0.0.1_25565" / "minecraft_the_nether" /
                                                 "r.0.0.bin"));
    // The 30-second save.
    worldmap_put_chunk(r.addon.map, 40, 0, WorldMapTile{});
    r.game.now_nanos += 29'000 * kMs;
    r.frame();
    EXPECT_FALSE(r.addon.map.dirty_regions.empty());
    r.game.now_nanos += 1'000 * kMs;
    r.frame();
    EXPECT_TRUE(r.addon.map.dirty_regions.empty());
}
