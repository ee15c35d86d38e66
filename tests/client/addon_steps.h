// The addons' steps run one at a time on the game's state, the way the frame, the
// interface and the input run their hook lists: each with the context the game builds,
// and what it asked (sounds, chat lines, the pointer, the pages' receivers) done after.
#pragma once

#include <cstdint>
#include <vector>

#include "addons/addon_glue.h"
#include "addons/addon_state.h"
#include "client/addon_contexts.h"
#include "client/frame_loop.h"
#include "client/game_state.h"
#include "ui/draw_list.h"

namespace addon_steps {

inline bool active(const GameState& game, uint8_t addon_index) { return addon_on(addon_switches(game), addon_index); }

inline void hud_frame(GameState& game, float fps, uint64_t now) {
    addon_run_frame_hooks(game, AddonFrame{now, 1280, 720, fps, 0}, {addon_hud_frame});
}

inline void hud_draw(GameState& game, UiDrawList& list, float width, float height) {
    addon_run_draw_hooks(game, AddonFrame{game.now_nanos, width, height, 0, 0}, list, {addon_hud_draw});
}

inline void durability(GameState& game, uint64_t now) {
    addon_run_frame_hooks(game, AddonFrame{now, 1280, 720, 0, 0}, {durability_frame_step});
}

inline std::vector<RebuiltChunk> minimap_step(GameState& game, uint64_t now) {
    AddonRequests requests;
    const AddonFrame frame{now, 1280, 720, 0, 0};
    std::vector<RebuiltChunk> rebuilt = addon_minimap_step(addon_frame_context(game, frame, requests));
    addon_requests_apply(game, requests);
    return rebuilt;
}

inline MinimapView minimap_view(GameState& game) { return addon_minimap_view(addon_scene(game), game.entities); }

// The waypoints' frame, then the minimap's tiles into the world map, as the interface step runs them.
inline void waypoints_frame(GameState& game, float width, float height) {
    AddonRequests requests;
    const AddonFrame frame{game.now_nanos, width, height, 0, 0};
    const AddonFrameContext c = addon_frame_context(game, frame, requests);
    addon_waypoints_frame(c);
    addon_world_map_frame(c, addon_minimap_step(c));
    addon_requests_apply(game, requests);
}

inline void screenshots_frame(GameState& game) {
    addon_run_frame_hooks(game, AddonFrame{game.now_nanos, 1280, 720, 0, 0}, {addon_screenshots_frame});
}

inline void open_mod_menu(FrameState& state, GameState& game) {
    addon_input_run(state, game, [](const AddonInputContext& c) {
        addon_mod_menu_open(c);
        return false;
    });
}

inline void pages_closed(FrameState& state, GameState& game) {
    addon_input_run(state, game, [](const AddonInputContext& c) {
        addon_pages_closed(c);
        return false;
    });
}

}  // namespace addon_steps
