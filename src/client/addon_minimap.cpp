/*
 * Feeds the minimap from the live game and runs its settings page. Once a frame addon_minimap_step
 * updates the tiles around the player and hands the rebuilt chunks to its caller, while
 * addon_minimap_view gathers player, settings, waypoints and radar entries into the one structure
 * that both the HUD element and the page preview draw from. The server's allowances are read again
 * at each use and override the user's settings for cave view and radar. Tiles, settings and page
 * state all live in game.addons, so a change made on the page shows in the next view built.
 */
#include "client/addon_minimap.h"

#include <cmath>

#include "addons/minimap_page.h"
#include "client/addon_pages.h"
#include "client/addon_world_map.h"
#include "client/frame_loop.h"
#include "client/game_state.h"
#include "client/input_receivers.h"
#include "client/input_routing.h"
#include "client/name_tags.h"
#include "foundation/formatting_codes.h"
#include "platform/window.h"
#include "render/chunk_mesh_sink.h"
#include "ui/sprite_atlas.h"
#include "world/float_cast.h"
#include "world/mob_category.h"
#include "addons/server_rules.h"
#include "menu/in_game_menu.h"

namespace {

// Side of the square in which the HUD map is laid out, before scaling to its box.
constexpr float kHudMinimapSide = 176;


MinimapAllowances allowances(const GameState& game) { return minimap_server_allowances(*game.server_rules); }


// Called after each accepted change, including the mouse moves of a range drag that change the
// value.
void save_minimap_settings(const GameState& game) {
    minimap_settings_save(game.addons->minimap.settings, game.addons->minimap_file);
}

}  // namespace

bool addon_minimap_shows(const GameState& game) {
    return game.spawned && game_addon_active(game, addon_index::kMinimap) && !game.in_game_menu->open() &&
           !game_screens_open(game) && !addon_pages_open(game.addons->pages) && !game.addons->waypoints.map_view.open;
}

// The server's cave allowance beats everything, even CaveMode::Always. While the page is open its
// preview switch replaces the saved mode. The remaining mode decides by surroundings: the column's
// height must lie more than 2 above the player and the light must be low.
bool addon_minimap_cave_view(const GameState& game) {
    const MinimapAllowances allow = allowances(game);
    if (game.addons->pages.minimap_page.open) return game.addons->pages.minimap_page.preview_cave && allow.cave;
    if (!allow.cave) return false;
    switch (game.addons->minimap.settings.cave) {
        case CaveMode::Off: return false;
        case CaveMode::Always: return true;
        default: break;
    }
    const int32_t x = floor_to_i32_saturating(game.player.x), y = floor_to_i32_saturating(game.player.y), z = floor_to_i32_saturating(game.player.z);
    const std::optional<int32_t> height = world_get_height(game.world, x, z);
    // Widened to 64 bits so that y + 2 cannot overflow at the saturated maximum. A column without
    // a known height counts as open ground. With y = 40, a height of 42 gives no cave view and 43
    // goes on to the light test.
    if (!height || int64_t{*height} <= int64_t{y} + 2) return false;
    // Light is read one block above the player's position, and the guard keeps y + 1 from
    // overflowing. Only the high four bits count: 0x3F gives 3 and selects the cave view, 0x40
    // gives 4 and does not.
    const uint8_t light = world_get_light(game.world, x, y == INT32_MAX ? y : y + 1, z);
    return (light >> 4) < 4;
}

std::vector<RebuiltChunk> addon_minimap_step(GameState& game, uint64_t now_nanos) {
    Minimap& minimap = game.addons->minimap;
    const bool page_open = game.addons->pages.minimap_page.open;
    const bool wanted = game.spawned && (game_addon_active(game, addon_index::kMinimap) ||
                                         game_addon_active(game, addon_index::kWorldmap) || page_open);
    if (!wanted) return {};
    // The table is built on the first wanted frame and kept. The fallback holds one entry rather
    // than none, since an empty table would be built again every frame.
    if (minimap.tiles.colours.empty()) {
        // A game without block data (as in tests) maps every state to nothing.
        minimap.tiles.colours =
            game.blocks ? minimap_colour_table(*game.blocks) : std::vector<MinimapBlockColour>(1);
        minimap.tiles.last_composed = now_nanos;
    }
    // The cave choice is made afresh each frame, so walking under a roof or toggling the page's
    // preview reaches the tiles on the next step.
    minimap_update_tiles(minimap, game.world, game.renderer->biome_tints(), floor_to_i32_saturating(game.player.x),
                         floor_to_i32_saturating(game.player.z), addon_minimap_cave_view(game), floor_to_i32_saturating(game.player.y), now_nanos);
    // A new image is sent only where it is seen; one made while hidden waits in the flag.
    if (minimap.tiles.upload && (addon_minimap_shows(game) || page_open)) {
        // Clearing the flag here means each new image raises the stale mark once; several images
        // made while hidden leave a single pending upload.
        minimap.tiles.upload = false;
        game.addons->minimap_texture_stale = true;
    }
    std::vector<RebuiltChunk> rebuilt;
    // The swap empties the outbox, so a rebuilt chunk is handed out once and the caller must use
    // the list it gets.
    rebuilt.swap(minimap.tiles.outbox);
    return rebuilt;
}

MinimapView addon_minimap_view(const GameState& game) {
    const Minimap& minimap = game.addons->minimap;
    const MinimapSettings& s = minimap.settings;
    MinimapView view;
    view.x = game.player.x;
    view.y = game.player.y;
    view.z = game.player.z;
    view.yaw = game.yaw;
    // The centre comes from the tile state, not from the player's position above, because the
    // image may have been composed before the player's latest move.
    view.centre_x = minimap.tiles.image_x;
    view.centre_z = minimap.tiles.image_z;
    view.cave = minimap.tiles.image_cave;
    view.range = s.range;
    view.round = s.round;
    view.north_up = s.north_up;
    view.coords = s.coords;
    view.names = s.names;
    view.waypoints = addon_minimap_waypoints(game);
    const MinimapAllowances allow = allowances(game);
    // The reach is a square around the player, tested per axis and without height: a range of 64
    // keeps entities up to 68 blocks away in x and in z.
    const double reach = static_cast<double>(s.range) + 4;
    for (const auto& [id, entity] : game.entities.entities) {
        if (game.entities.local_player_id && id == *game.entities.local_player_id) continue;
        if (entity.died_at) continue;
        const double dx = entity.pos.x - game.player.x, dz = entity.pos.z - game.player.z;
        // Written as a negated "within reach" so that a NaN position, for which both comparisons
        // are false, is skipped too.
        if (!(std::fabs(dx) <= reach && std::fabs(dz) <= reach)) continue;
        RadarMarker marker{std::nullopt, dx, dz, RadarKind::Player};
        // Each kind needs both the server's allowance and the user's own switch. Hostile and
        // passive mobs share one allowance but have separate switches.
        if (entity.type_name == "player") {
            if (!allow.players || !s.players) continue;
            marker.name = entity.name;
        } else {
            if (entity.type_name == "item") {
                if (!allow.items || !s.items) continue;
                marker.kind = RadarKind::Item;
            } else if (mob_is_hostile(entity.type_name)) {
                if (!allow.mobs || !s.hostile) continue;
                marker.kind = RadarKind::Hostile;
            } else if (mob_is_passive(entity.type_name)) {
                if (!allow.mobs || !s.passive) continue;
                marker.kind = RadarKind::Passive;
            } else {
                // An entity that none of the tests recognises gets no marker.
                continue;
            }
            // Items and mobs carry a label only when they have a custom name; otherwise the name
            // stays unset.
            if (const std::string* name = entity_custom_name(entity)) marker.name = strip_formatting_codes(*name);
        }
        view.markers.push_back(std::move(marker));
    }
    return view;
}

void addon_minimap_draw(const GameState& game, UiDrawList& list, float width, float height) {
    const AddonPages& pages = game.addons->pages;
    if (pages.minimap_page.open) {
        // Before the player has spawned there is no position to show, so the page draws with a
        // default view.
        const MinimapView view = game.spawned ? addon_minimap_view(game) : MinimapView{};
        minimap_draw_settings_page(pages.minimap_page.preview_cave, list, width, height, game.input.mouse_x,
                                   game.input.mouse_y, game.addons->minimap.settings, allowances(game), view);
        return;
    }
}

void addon_minimap_draw_in(const GameState& game, UiDrawList& list, const UiRect& box) {
    AddonUi ui;
    ui.list = &list;
    // The scale follows the width alone, so the box should be square: a box 264 pixels wide gives
    // 264 / 176 = 1.5.
    ui.scale = box.width / kHudMinimapSide;
    ui.x0 = box.x;
    ui.y0 = box.y;
    minimap_draw(ui, addon_minimap_view(game), {0, 0, kHudMinimapSide, kHudMinimapSide}, 1.0f);
}

Routed addon_minimap_page_event(FrameState& state, GameState& game, const WindowEvent& event) {
    MinimapPageState& page = game.addons->pages.minimap_page;
    switch (event.tag) {
        case WindowEventTag::Key:
            if (event.flag != 0 && event.a == kVkEscape) {
                page.open = false;
                page.dragging_range = false;
                addon_mod_menu_open(game);
            }
            return Routed::Taken;
        // A click can change a setting, start a range drag or leave the page, and the action
        // returned tells which follow-up is needed.
        case WindowEventTag::LeftDown: {
            // The choice buttons are measured with the interface's text; a run without
            // one measures with a list of its own.
            static UiDrawList measuring = ui_draw_list_from_atlas(sprite_atlas_build({}));
            UiDrawList& list = state.interface_list ? *state.interface_list : measuring;
            const MinimapPageAction action =
                minimap_settings_click(page, list, static_cast<float>(state.width), static_cast<float>(state.height),
                                       game.input.mouse_x, game.input.mouse_y, game.addons->minimap.settings,
                                       allowances(game));
            switch (action) {
                case MinimapPageAction::Changed:
                    save_minimap_settings(game);
                    sound_play_click(game.sounds);
                    break;
                // The page is not closed here because addon_mod_menu_open clears its open flag and
                // any drag.
                case MinimapPageAction::Back:
                    sound_play_click(game.sounds);
                    addon_mod_menu_open(game);
                    break;
                case MinimapPageAction::Move:
                    // The HUD editor places the minimap: it opens with the minimap chosen.
                    sound_play_click(game.sounds);
                    page.open = false;
                    addon_hud_open_editor(game, true);
                    break;
                // Closing needs no step here: addon_pages_route calls back_to_game after each
                // event of this page, which takes the mouse back once no page is open.
                case MinimapPageAction::Close:
                case MinimapPageAction::None: break;
            }
            return Routed::Taken;
        }
        case WindowEventTag::LeftUp:
            // The release is taken by the page, so the attack button is let go here; otherwise the
            // game could go on attacking after the page closes.
            game.input.attack_held = false;
            page.dragging_range = false;
            return Routed::Taken;
        case WindowEventTag::MiddleDown:
            return Routed::Passed;
        default:
            return Routed::Taken;
    }
}

void addon_minimap_page_mouse_move(GameState& game, float width, float height) {
    if (minimap_drag_range_slider(game.addons->pages.minimap_page, width, height, game.input.mouse_x,
                                  game.addons->minimap.settings))
        save_minimap_settings(game);
}
