// The minimap in the running game: the chunk hooks of the game channel, the tile step
// that runs only while the minimap or the world map wants it, the image uploaded only
// while the map shows, the radar's reach, and the page behind the mod menu's gear.
#include "client/addon_steps.h"

#include <gtest/gtest.h>

#include "client/addon_rig.h"
#include "client/connection.h"
#include "addons/map_texture.h"
#include "addons/server_rules.h"

namespace {
namespace addon_minimap_test {

using M = GameMessage;
using Tag = WindowEventTag;
constexpr uint64_t kMs = 1'000'000;

// A rig whose connection's channel the tests feed.
struct MinimapRig : AddonRig {
    MinimapRig() {
        connect_at_start(game, "127.0.0.1", 25565);
        game.in_game = game.spawned = true;
        game.mouse_grabbed = true;
    }
    std::string minimap_file() const { return file("zarn-minimap.txt"); }
};

TEST(AddonMinimapHooks, ChunksQueueDropAndClearTheTiles) {
    MinimapRig r;
    const MinimapTiles& tiles = r.game.addons->minimap.tiles;
    r.f.feed(M{M::ChunkLoaded{stone_floor_chunk(0, 0)}});
    r.f.feed(M{M::ChunkLoaded{stone_floor_chunk(1, 0)}});
    ASSERT_EQ(tiles.queue.size(), 2u);
    // Three changes in two chunks: the new one queued once, the queued one not again.
    r.f.feed(M{M::BlocksChanged{{{1, 5, 1, 1}, {2, 5, 2, 1}, {-3, 5, 1, 1}}}});
    ASSERT_EQ(tiles.queue.size(), 3u);
    EXPECT_EQ(tiles.queue.back().x, -1);

    const std::vector<RebuiltChunk> rebuilt = addon_steps::minimap_step(r.game, 0);
    EXPECT_EQ(rebuilt.size(), 2u);  // the chunk at x -1 is not loaded
    EXPECT_TRUE(tiles.surface.contains(ChunkPos{1, 0}));
    r.f.feed(M{M::ChunkUnloaded{1, 0}});
    EXPECT_FALSE(tiles.surface.contains(ChunkPos{1, 0}));
    r.f.feed(M{M::ChunkLoaded{stone_floor_chunk(3, 3)}});
    r.f.feed(M{M::WorldJoined{}});
    EXPECT_TRUE(tiles.queue.empty());
    EXPECT_TRUE(tiles.surface.empty());
}

TEST(AddonMinimapHooks, TheStepRunsForEitherMapAndUploadsOnlyWhileTheMinimapShows) {
    MinimapRig r;
    addons_set_enabled(r.game.addons->enabled, addon_index::kMinimap, false);
    addons_set_enabled(r.game.addons->enabled, addon_index::kWorldmap, false);
    r.f.feed(M{M::ChunkLoaded{stone_floor_chunk(0, 0)}});
    EXPECT_TRUE(addon_steps::minimap_step(r.game, 0).empty());
    EXPECT_EQ(r.game.addons->minimap.tiles.queue.size(), 1u);  // waits for a map that wants it

    // The world map alone: its tiles come, the minimap's image is never uploaded.
    addons_set_enabled(r.game.addons->enabled, addon_index::kWorldmap, true);
    EXPECT_EQ(addon_steps::minimap_step(r.game, 0).size(), 1u);
    (void)addon_steps::minimap_step(r.game, 100 * kMs);
    EXPECT_FALSE(r.game.addons->minimap_texture_stale);
    EXPECT_TRUE(addon_minimap_take_upload(*r.game.addons).empty());

    // The minimap on: the image made while it was hidden goes up now, once.
    addons_set_enabled(r.game.addons->enabled, addon_index::kMinimap, true);
    (void)addon_steps::minimap_step(r.game, 110 * kMs);
    EXPECT_EQ(addon_minimap_take_upload(*r.game.addons).size(), kMinimapImageBytes);
    EXPECT_TRUE(addon_minimap_take_upload(*r.game.addons).empty());
    // Nothing changed: no new image.
    (void)addon_steps::minimap_step(r.game, 300 * kMs);
    EXPECT_FALSE(r.game.addons->minimap_texture_stale);
    // Hidden under the mod menu, a moved player's image waits.
    r.game.addons->pages.mod_menu.open = true;
    r.game.player.x += 1;
    (void)addon_steps::minimap_step(r.game, 400 * kMs);
    EXPECT_FALSE(r.game.addons->minimap_texture_stale);
    r.game.addons->pages.mod_menu.open = false;
    (void)addon_steps::minimap_step(r.game, 410 * kMs);
    EXPECT_TRUE(r.game.addons->minimap_texture_stale);
}

TEST(AddonMinimapHooks, RadarReachesRangePlusFour) {
    MinimapRig r;
    r.game.player.x = 0, r.game.player.z = 0;
    r.game.entities.local_player_id = 1;
    auto add = [&](int32_t id, const char* type, double x, double z) {
        Entity e;
        e.id = id;
        e.type_name = type;
        e.pos = {x, 64, z};
        r.game.entities.entities[id] = e;
    };
    add(1, "player", 0, 0);  // the local player
    add(2, "zombie", 68, 68);
    add(3, "zombie", 69, 0);
    add(4, "cow", -10, 5);
    add(5, "item", 3, 3);
    add(6, "player", 5, 5);  // players are off by default
    MinimapView view = addon_steps::minimap_view(r.game);
    ASSERT_EQ(view.markers.size(), 3u);
    *r.game.server_rules = server_rules_disabled_set({"radar_mobs"});
    view = addon_steps::minimap_view(r.game);
    ASSERT_EQ(view.markers.size(), 1u);
    EXPECT_EQ(view.markers[0].kind, RadarKind::Item);
}

TEST(AddonMinimapHooks, ThePageSavesItsChangesAndEscapeGoesBackToTheMenu) {
    MinimapRig r;
    addon_steps::open_mod_menu(r.state, r.game);
    r.click_at(370 + 290, 191 + 20);  // the minimap card's gear
    ASSERT_TRUE(r.game.addons->pages.minimap_page.open);
    r.click_at(700, 221);  // hostile mobs off, saved at once
    EXPECT_NE(r.minimap_file().find("hostile=false\n"), std::string::npos) << r.minimap_file();
    r.click_at(950, 90);  // Standaard
    EXPECT_NE(r.minimap_file().find("hostile=true\n"), std::string::npos);
    // The range knob dragged to the track's start.
    r.click_at(944, 389);
    r.run({WindowEvent::floats(Tag::MouseMove, 854, 389)});
    EXPECT_EQ(r.game.addons->minimap.settings.range, 16u);
    EXPECT_NE(r.minimap_file().find("range=16\n"), std::string::npos);
    r.run({WindowEvent::plain(Tag::LeftUp)});
    r.run({WindowEvent::plain(Tag::Key, 1, 27)});
    EXPECT_FALSE(r.game.addons->pages.minimap_page.open);
    EXPECT_TRUE(r.game.addons->pages.mod_menu.open);
}

TEST(AddonMinimapHooks, MoveOpensTheHudEditorWithTheMinimapChosen) {
    MinimapRig r;
    addon_steps::open_mod_menu(r.state, r.game);
    r.click_at(370 + 290, 191 + 20);  // the minimap card's gear
    ASSERT_TRUE(r.game.addons->pages.minimap_page.open);
    r.click_at(1050, 90);  // Verplaatsen
    EXPECT_FALSE(r.game.addons->pages.minimap_page.open);
    EXPECT_TRUE(r.game.addons->pages.hud_editor.open);
    EXPECT_EQ(r.game.addons->pages.hud_editor.selection, std::optional<uint8_t>(0));
    EXPECT_FALSE(r.game.mouse_grabbed);
}

TEST(AddonMinimapHooks, FocusLossClosesThePageAndTheHudEditorTakesEventsFirst) {
    MinimapRig r;
    addon_steps::open_mod_menu(r.state, r.game);
    r.click_at(370 + 290, 191 + 20);  // the minimap card's gear
    ASSERT_TRUE(r.game.addons->pages.minimap_page.open);
    r.run({WindowEvent::plain(Tag::Focus, 0, 0)});
    EXPECT_FALSE(r.game.addons->pages.minimap_page.open);
    EXPECT_TRUE(r.game.receivers.receivers.size() == input_resident_receivers().receivers.size());

    // Both open at once: Escape belongs to the HUD editor, which closes; the page stays.
    r.game.addons->pages.minimap_page.open = true;
    r.game.addons->pages.hud_editor.open = true;
    addon_steps::pages_closed(r.state, r.game);  // the page receiver for the two
    r.run({WindowEvent::plain(Tag::Key, 1, 27)});
    EXPECT_FALSE(r.game.addons->pages.hud_editor.open);
    EXPECT_TRUE(r.game.addons->pages.minimap_page.open);
}

}  // namespace addon_minimap_test
}  // namespace
