#include "client/interface_frame.h"

#include "client/addon_contexts.h"
#include "client/game_state.h"
#include "client/player_list_rows.h"
#include "hud/gui_draw.h"
#include "hud/world_screens.h"
#include "client/boss_bar_table.h"
#include "client/scoreboard.h"
#include "menu/in_game_menu.h"

namespace {

constexpr uint8_t kAirIndex = 1;  // the entity's synced air supply, in ticks
constexpr uint32_t kTabKey = 9;

// The local player's air as the server last synced it; full air until it does.
int32_t local_air(const EntityStore& entities) {
    if (!entities.local_player_id) return 300;
    const auto found = entities.entities.find(*entities.local_player_id);
    if (found == entities.entities.end()) return 300;
    const auto value = found->second.data.find(kAirIndex);
    if (value == found->second.data.end()) return 300;
    if (const auto* air = std::get_if<EntityDataValue::Int>(&value->second.value)) return air->value;
    return 300;
}

}  // namespace

void interface_frame_sync(const InterfaceSync& sync, float frame_delta) {
    GuiState& gui = sync.gui;
    ServerHud& server = sync.hud;
    server.game_mode = sync.game_mode;
    server.eyes_in_water = sync.player.eye_in_water;
    server.air = local_air(sync.entities);
    gui.third_person = sync.third_person;
    gui.menu_open = sync.menu.open();
    gui.mouse_x = sync.input.mouse_x;
    gui.mouse_y = sync.input.mouse_y;
    if (boss_bars_ease(sync.boss_bars, frame_delta)) server.boss_bars = boss_bar_views(sync.boss_bars);
    // Made while shown, and once more as it goes, so the last frame drops it.
    const bool list_shown = sync.spawned && sync.mouse_grabbed && sync.input.held_keys[kTabKey];
    bool& shown = sync.screens.player_list_shown;
    if (list_shown || shown) server.player_list = player_list_rows(sync.entities.players, sync.scoreboard);
    shown = list_shown;
}

void interface_frame_debug_axes(GuiState& gui, const CameraFrame& camera, bool overlay_shown) {
    gui.debug_crosshair.reset();
    if (overlay_shown) gui.debug_crosshair = DebugCrosshair{camera.view.yaw, camera.view.pitch, camera.view.fov};
}

void interface_frame_rebuild(GameState& game, const GameOptions& options, InterfaceRebuild& rebuild, UiDrawList& list,
                             uint32_t width, uint32_t height, Instant now, std::span<const DebugLine> debug_lines) {
    // The effects belong to the world's record; the HUD draws the copy it is given.
    game.server_hud->effects = game.effects;
    const AddonHooks& hooks = addon_hooks();
    AddonFrame frame;
    frame.now_nanos = now;
    frame.width = static_cast<float>(width);
    frame.height = static_cast<float>(height);
    gui_draw(game.gui, *game.server_hud, *game.screens, list, *game.items, width, height, now, debug_lines, [&](UiDrawList& under_chat) {
        addon_run_draw_hooks(game, frame, under_chat, hooks.under_chat);
    });
    addon_run_draw_hooks(game, frame, list, hooks.over_hud);
    // The menu lies over everything else of the interface but the addons' pages.
    game.in_game_menu->info_line = game.status_line;
    game.in_game_menu->local_world = game.local_server.has_value();
    menu_draw(*game.in_game_menu, list, options, MenuPointer{game.input.mouse_x, game.input.mouse_y, width, height, now});
    addon_run_draw_hooks(game, frame, list, hooks.over_menu);
    ++rebuild.rebuilds;
}
