#include "client/interface_frame.h"

#include "client/addon_dragonfight.h"
#include "client/addon_pages.h"
#include "client/game_state.h"
#include "client/player_list_rows.h"
#include "hud/gui_draw.h"
#include "client/boss_bar_table.h"
#include "client/scoreboard.h"
#include "menu/in_game_menu.h"

namespace {

constexpr uint8_t kAirIndex = 1;  // the entity's synced air supply, in ticks
constexpr uint64_t kDeathScreenLiveNanos = 1'200'000'000;
constexpr uint32_t kTabKey = 9;

// The local player's air as the server last synced it; full air until it does.
int32_t local_air(const GameState& game) {
    if (!game.entities.local_player_id) return 300;
    const auto found = game.entities.entities.find(*game.entities.local_player_id);
    if (found == game.entities.entities.end()) return 300;
    const auto value = found->second.data.find(kAirIndex);
    if (value == found->second.data.end()) return 300;
    if (const auto* air = std::get_if<EntityDataValue::Int>(&value->second.value)) return air->value;
    return 300;
}

}  // namespace

bool death_screen_waking(const InGameMenu& menu, Instant now) {
    return menu.page == InGamePage::DeathScreen && (now < menu.died_at || now - menu.died_at < kDeathScreenLiveNanos);
}

void interface_frame_sync(GameState& game, InterfaceRebuild& rebuild, Instant now, float frame_delta) {
    GuiState& gui = game.gui;
    gui.game_mode = game.game_mode;
    gui.eyes_in_water = game.player.eye_in_water;
    gui.air = local_air(game);
    gui.third_person = game.third_person;
    gui.menu_open = game.in_game_menu->open();
    gui.mouse_x = game.input.mouse_x;
    gui.mouse_y = game.input.mouse_y;
    if (boss_bars_ease(game.boss_bars, frame_delta)) {
        gui.boss_bars = boss_bar_views(game.boss_bars);
        game.ui_dirty = true;
    }
    // Rebuilt while shown, and once more as it goes, so the last frame drops it.
    const bool list_shown = game.spawned && game.mouse_grabbed && game.input.held_keys[kTabKey];
    if (list_shown || gui.player_list_shown) {
        gui.player_list = player_list_rows(game.entities.players, *game.scoreboard);
        game.ui_dirty = true;
    }
    gui.player_list_shown = list_shown;
    const bool animating =
        gui_is_animating(gui, now) || death_screen_waking(*game.in_game_menu, now) || addon_notice_showing(game);
    if (animating || rebuild.was_animating) game.ui_dirty = true;
    rebuild.was_animating = animating;
}

bool interface_frame_wants_rebuild(const GameState& game, const InterfaceRebuild& rebuild, uint32_t width,
                                   uint32_t height) {
    return game.ui_dirty || rebuild.rebuilds == 0 || width != rebuild.width || height != rebuild.height;
}

void interface_frame_debug_axes(GameState& game, bool overlay_shown) {
    std::optional<DebugCrosshair> axes;
    if (overlay_shown) axes = DebugCrosshair{game.camera.view.yaw, game.camera.view.pitch, game.camera.view.fov};
    if (axes != game.gui.debug_crosshair) {
        game.gui.debug_crosshair = axes;
        game.ui_dirty = true;
    }
}

void interface_frame_rebuild(GameState& game, const GameOptions& options, InterfaceRebuild& rebuild, UiDrawList& list,
                             uint32_t width, uint32_t height, Instant now, std::span<const DebugLine> debug_lines) {
    // The effects belong to the world's record; the HUD draws the copy it is given.
    game.gui.effects = game.effects;
    // The HUD elements lie under the chat: typing must never be hidden by the keystrokes.
    gui_draw(game.gui, list, *game.items, width, height, now, debug_lines, [&](UiDrawList& under_chat) {
        addon_hud_draw(game, under_chat, static_cast<float>(width), static_cast<float>(height));
    });
    dragonfight_draw_cards(game, list, width, height);
    addon_waypoints_draw(game, list, static_cast<float>(width), static_cast<float>(height));
    // The menu lies over everything else of the interface.
    game.in_game_menu->info_line = game.status_line;
    menu_draw(*game.in_game_menu, list, options, MenuPointer{game.input.mouse_x, game.input.mouse_y, width, height, now});
    // The addon pages lie over the menu, the rules notice over the HUD.
    addon_pages_draw(game, list, static_cast<float>(width), static_cast<float>(height));
    game.ui_dirty = false;
    ++rebuild.rebuilds;
    rebuild.last_rebuild = now;
    rebuild.width = width;
    rebuild.height = height;
}
