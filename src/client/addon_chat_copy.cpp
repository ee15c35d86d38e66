/*
 * Copies the chat line under the pointer, then confirms with a click sound and an action bar text.
 */
#include "client/addon_chat_copy.h"

#include "addons/addon_catalogue.h"
#include "client/addon_pages.h"
#include "client/frame_loop.h"
#include "client/game_sound.h"
#include "client/game_state.h"
#include "hud/chat_screen.h"
#include "hud/gui_state.h"

// The addon is checked before its setting, a float that counts as on from 0.5.
bool addon_chat_copy_press(FrameState& state, GameState& game) {
    if (!game_addon_active(game, addon_index::kChat) ||
        addon_setting_get(game.addons->settings, "chat.copy") < 0.5f)
        return false;
    const std::optional<std::string> line =
        chat_line_at(game.gui.chat, state.width, state.height, game.gui.gui_scale, game.input.mouse_x, game.input.mouse_y);
    if (!line) return true;
    // The clipboard function may be unset, so it is tested before the call.
    if (game.clipboard_set) game.clipboard_set(*line);
    sound_play_click(game.sounds);
    hud_set_action_bar(*game.server_hud, "Gekopieerd", game.now_nanos);
    return true;
}
