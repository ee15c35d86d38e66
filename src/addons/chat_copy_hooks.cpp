// The chat addon's "chat.copy": a press on a line of the open chat copies it; a press
// beside every line is taken and does nothing. False with the setting off.
#include "addons/addon_hooks.h"
#include "addons/addon_state.h"
#include "hud/chat_screen.h"
#include "hud/gui_state.h"
#include "hud/server_hud.h"
#include "ui/text_editor.h"

namespace {

bool chat_copy_press(const AddonInputContext& c) {
    const AddonSwitches on = addon_switches_of(c.scene);
    if (!addon_on(on, addon_index::kChat) || !addon_value_on(on, "chat.copy")) return false;
    const std::optional<std::string> line =
        chat_line_at(c.gui.chat, c.width, c.height, c.gui.gui_scale, c.mouse_x, c.mouse_y);
    if (!line) return true;
    if (c.clipboard.set) c.clipboard.set(*line);
    addon_request_click(c.requests);
    hud_set_action_bar(c.server_hud, "Gekopieerd", c.scene.now_nanos);
    return true;
}

}  // namespace

void chat_copy_hooks(AddonHooks& hooks) { hooks.chat_press.push_back(chat_copy_press); }
