// The waypoints and the world map in the running game, without a window: B with a name
// and Enter writes the file, a death records its point, M opens the map whose menu
// leads to the editor, the mod menu's gear opens the list page, the server's dimension
// reaches the addon, and leaving a world saves the map.
#include "client/addon_steps.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "addons/map_texture.h"
#include "client/addon_rig.h"
#include "client/connection.h"
#include "client/frame_loop.h"
#include "client/game_fixture.h"
#include "client/input_routing.h"
#include "menu/in_game_menu.h"
#include "platform/window.h"

namespace {

using Tag = WindowEventTag;
constexpr uint64_t kWaypointMs = 1'000'000;

struct WaypointRig : AddonRig {
    WaypointsAddon& addon = f.game.addons->waypoints;

    WaypointRig() {
        addon.waypoints.file = (folder / "zarn-waypoints.txt").string();
        addon.map.maps_dir = folder / "maps";
        game.last_server = ServerAddressPair{"127.0.0.1", 25565};
        apply_game_message(game, GameMessage{GameMessage::WorldJoined{0, std::nullopt, {}, {}, "minecraft:overworld"}});
        game.spawned = true;
        game.player.x = 10.7, game.player.y = 64, game.player.z = -3.2;
        game.now_nanos = 1000 * kWaypointMs;
        frame();
    }
    // The frame's start as far as the addons read it, and its map step.
    void frame() {
        game.addons->waypoints.waypoints_active = game.spawned && addon_steps::active(game, addon_index::kWaypoints);
        game.addons->waypoints.worldmap_active = game.spawned && addon_steps::active(game, addon_index::kWorldmap);
        addon_steps::waypoints_frame(game, 1280, 720);
    }
    void click_at(float x, float y, Tag button = Tag::LeftDown) {
        run({WindowEvent::floats(Tag::MouseMove, x, y), WindowEvent::plain(button)});
    }
    void type(std::string_view text) {
        for (char c : text) run({WindowEvent::plain(Tag::Char, 0, static_cast<uint8_t>(c))});
    }
    std::string file() const { return AddonRig::file("zarn-waypoints.txt"); }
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
    addons_set_enabled(r.game.addons->enabled, addon_index::kWaypoints, false);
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
    worldmap_wait_loaded(r.addon.map);  // no files coming in to change the image later
    r.frame();
    EXPECT_TRUE(r.addon.map_view.image_valid);
    // At zoom 2 the window shows 640 x 360 blocks: one pixel a block, one more each way.
    const WorldMapUpload upload = addon_world_map_take_upload(*r.game.addons);
    EXPECT_EQ(upload.width, 641u);
    EXPECT_EQ(upload.height, 361u);
    EXPECT_EQ(upload.pixels.size(), 641u * 361u * 4u);
    // An unchanged view is neither rendered nor uploaded again.
    r.frame();
    EXPECT_TRUE(addon_world_map_take_upload(*r.game.addons).pixels.empty());
    r.game.addons->minimap_texture_stale = true;
    EXPECT_TRUE(addon_minimap_take_upload(*r.game.addons).empty()) << "the minimap's image over the open map";
    r.game.addons->minimap_texture_stale = false;
    r.run({key('M')});
    EXPECT_FALSE(r.addon.map_view.open);
    EXPECT_TRUE(r.game.mouse_grabbed);
    EXPECT_TRUE(r.only_resident_receivers());
    EXPECT_TRUE(r.game.addons->minimap_texture_stale);  // the shared texture is the minimap's again

    // Losing the focus closes the map and gives the texture back to the minimap too.
    r.run({key('M', false), key('M')});
    ASSERT_TRUE(r.addon.map_view.open);
    r.game.addons->minimap_texture_stale = false;
    r.run({WindowEvent::plain(Tag::Focus, 0, 0)});
    EXPECT_FALSE(r.addon.map_view.open);
    EXPECT_TRUE(r.game.addons->minimap_texture_stale);
    r.game.mouse_grabbed = true;
    *r.game.in_game_menu = {};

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
    ASSERT_TRUE(r.game.addons->pages.mod_menu.open);
    // The waypoints are the third card: row 2, left; its gear at the card's right.
    r.click_at(370 + 290, 191 + 68 + 20);
    ASSERT_TRUE(r.addon.list_open);
    EXPECT_FALSE(r.game.addons->pages.mod_menu.open);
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
    EXPECT_TRUE(r.game.addons->pages.mod_menu.open);
}

TEST(WaypointHooks, TheDimensionOfTheServerAndTheMapSavedOnLeaving) {
    WaypointRig r;
    apply_game_message(r.game, GameMessage{GameMessage::WorldJoined{0, std::nullopt, {}, {}, "minecraft:the_nether"}});
    r.game.spawned = true;
    EXPECT_EQ(r.addon.dimension, "minecraft:the_nether");
    r.frame();
    worldmap_put_chunk(r.addon.map, 0, 0, WorldMapTile{});
    clear_connection_state(r.game);
    ASSERT_TRUE(worldmap_wait_saved(r.addon.map, 60'000));
    EXPECT_TRUE(std::filesystem::is_regular_file(r.folder / "maps" / "mp_127.0.0.1_25565" / "minecraft_the_nether" /
                                                 "r.0.0.bin"));
    // Back in the world, what was saved comes back, and the 30-second save.
    r.game.spawned = true;
    r.frame();
    worldmap_wait_loaded(r.addon.map);
    EXPECT_NE(worldmap_tile(r.addon.map, 0, 0), nullptr);
    worldmap_put_chunk(r.addon.map, 40, 0, WorldMapTile{});
    r.game.now_nanos += 29'000 * kWaypointMs;
    r.frame();
    EXPECT_FALSE(r.addon.map.dirty_regions.empty());
    r.game.now_nanos += 1'000 * kWaypointMs;
    r.frame();
    EXPECT_TRUE(r.addon.map.dirty_regions.empty());
}

// The frame's map step: the chunks the minimap's tile step rebuilt go to this world's
// map (and show in its image), and the visible waypoints of this world and dimension
// are the minimap's dots.
TEST(WaypointHooks, RebuiltMinimapTilesReachTheMapAndWaypointsTheMinimap) {
    WaypointRig r;
    apply_game_message(r.game, GameMessage{GameMessage::ChunkLoaded{stone_floor_chunk(0, -1)}});
    r.frame();
    ASSERT_NE(worldmap_tile(r.addon.map, 0, -1), nullptr);
    EXPECT_TRUE(r.addon.map.dirty_regions.contains(worldmap_key(0, -1)));
    EXPECT_EQ(worldmap_tile(r.addon.map, 1, -1), nullptr);  // never loaded

    // The open map's image: the player stands at (10.7, -3.2), and a tile of one colour
    // fills the chunk of block (10, -4); the next chunk east was never seen.
    WorldMapTile known;
    known.colours.fill(0x336699);
    known.heights.fill(64);
    worldmap_wait_loaded(r.addon.map);
    worldmap_put_chunk(r.addon.map, 0, -1, known);
    r.run({key('M')});
    r.frame();
    const WorldMapView& view = r.addon.map_view;
    const auto pixel_of = [&](int32_t bx, int32_t bz) {
        const size_t at = (static_cast<size_t>(bz - view.origin_z) * view.image_width +
                           static_cast<size_t>(bx - view.origin_x)) * 4;
        return std::array<uint8_t, 3>{view.pixels[at], view.pixels[at + 1], view.pixels[at + 2]};
    };
    EXPECT_EQ(pixel_of(10, -4), (std::array<uint8_t, 3>{0x99, 0x66, 0x33}));
    EXPECT_EQ(pixel_of(20, -4), (std::array<uint8_t, 3>{0x11, 0x13, 0x17}));  // unexplored
    EXPECT_EQ(addon_world_map_take_upload(*r.game.addons).pixels.size(), view.pixels.size());
    r.run({key('M', false), key('M')});

    const std::string world = r.addon.world_key;
    r.addon.waypoints.list = {
        {world, "minecraft:overworld", "Huis", 3, 20, 64, -8, true, false},
        {world, "minecraft:overworld", "Verborgen", 0, 0, 64, 0, false, false},
        {world, "minecraft:the_nether", "Elders", 0, 0, 64, 0, true, false},
        {"mp:elders:25565", "minecraft:overworld", "Ander", 0, 0, 64, 0, true, false},
    };
    const MinimapView minimap = addon_steps::minimap_view(r.game);
    ASSERT_EQ(minimap.waypoints.size(), 1u);
    EXPECT_DOUBLE_EQ(minimap.waypoints[0].dx, 20.5 - 10.7);
    EXPECT_DOUBLE_EQ(minimap.waypoints[0].dz, -7.5 - -3.2);
    const UiColor wanted = waypoint_palette(3), got = minimap.waypoints[0].colour;
    EXPECT_EQ((std::array<float, 4>{got.r, got.g, got.b, got.a}), (std::array<float, 4>{wanted.r, wanted.g, wanted.b, wanted.a}));
    addons_set_enabled(r.game.addons->enabled, addon_index::kWaypoints, false);
    r.frame();
    EXPECT_TRUE(addon_steps::minimap_view(r.game).waypoints.empty());
}
