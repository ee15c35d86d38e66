#include "client/chat_keys.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/utf8.h"
#include "client/addon_contexts.h"
#include "client/connection.h"
#include "client/frame_loop.h"
#include "client/game_state.h"
#include "hud/chat_screen.h"
#include "hud/gui_scale.h"
#include "hud/chat_suggestions.h"
#include "hud/world_screens.h"
#include "net/play_send.h"
#include "platform/clock.h"
#include "menu/in_game_menu.h"

namespace {

namespace vk {
inline constexpr uint32_t kTab = 9, kEnter = 13, kEscape = 27, kPageUp = 33, kPageDown = 34, kUp = 38, kDown = 40;
}

constexpr size_t kPageLines = 19;
constexpr size_t kWheelLines = 7;
constexpr uint8_t kLeaveBed = 0;

std::optional<PlaySender> chat_sender(const GameState& game) {
    if (!game.play_sender) return std::nullopt;
    return play_sender_of(*game.play_sender);
}

std::string trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r\n\f\v");
    return std::string(text.substr(first, last - first + 1));
}

void close_chat(GameState& game) {
    game.gui.chat.open = false;
    game.gui.chat.scroll = 0;
}

void send_line(GameState& game) {
    ChatInput& input = game.gui.chat.input;
    const std::string line = trimmed(input.text);
    chat_history_push(input, line);
    if (const std::optional<PlaySender> sender = chat_sender(game)) (void)send_chat(*sender, line);
    close_chat(game);
    chat_input_open(input, "");
}

void leave_bed(GameState& game) {
    const std::optional<PlaySender> sender = chat_sender(game);
    if (sender && game.entities.local_player_id) (void)send_player_command(*sender, *game.entities.local_player_id, kLeaveBed);
}

void escape(GameState& game) {
    ChatState& chat = game.gui.chat;
    if (chat.input.suggestions) {
        chat.input.suggestions.reset();
        chat.input.dismissed_text = chat.input.text;
        return;
    }
    if (chat.bed_mode) {
        leave_bed(game);
        return;
    }
    close_chat(game);
}

void tab(GameState& game, bool shift) {
    ChatInput& input = game.gui.chat.input;
    if (!input.suggestions) {
        if (input.text.starts_with('/')) {
            input.dismissed_text.reset();
            input.last_request_text.clear();
        } else {
            chat_complete_player_name(input, chat_player_names(game.entities));
        }
    }
    chat_input_tab(input, shift);
}

void edit_key(GameState& game, uint32_t code) {
    ChatState& chat = game.gui.chat;
    ChatInput& input = chat.input;
    const bool ctrl = game.input.ctrl_held, shift = game.input.shift_held;
    switch (code) {
        case vk::kTab: tab(game, shift); return;
        case vk::kPageUp: chat.scroll = chat.scroll + kPageLines; return;
        case vk::kPageDown: chat.scroll = chat.scroll > kPageLines ? chat.scroll - kPageLines : 0; return;
        case vk::kUp:
        case vk::kDown: {
            const int delta = code == vk::kUp ? -1 : 1;
            if (input.suggestions) {
                chat_suggestion_cycle(*input.suggestions, delta);
            } else {
                chat_input_history_step(input, delta);
            }
            return;
        }
        default: break;
    }
    // The line's own editing keys are every text field's.
    text_edit_key(chat_edit(input), code, {ctrl, shift}, game_text_clipboard(game));
}

}  // namespace

TextClipboard game_text_clipboard(GameState& game) {
    TextClipboard clipboard;
    if (game.clipboard_set) clipboard.set = [&game](const std::string& text) { game.clipboard_set(text); };
    if (game.clipboard_get) clipboard.get = [&game] { return game.clipboard_get(); };
    return clipboard;
}

TextKeyMods game_text_key_mods(const GameState& game) { return {game.input.ctrl_held, game.input.shift_held}; }

void chat_open(GameState& game, std::string_view initial) {
    game.gui.chat.open = true;
    chat_input_open(game.gui.chat.input, initial);
    chat_input_parse_command(game.gui.chat.input, game.command_tree);
    game.input.held_keys.fill(false);
}

void chat_key(FrameState&, GameState& game, uint32_t code) {
    if (code == vk::kEnter) {
        send_line(game);
        return;
    }
    if (code == vk::kEscape) {
        escape(game);
        return;
    }
    edit_key(game, code);
    chat_input_parse_command(game.gui.chat.input, game.command_tree);
}

bool chat_char(GameState& game, char32_t c) {
    if (!game.gui.chat.open) {
        if (c != U'/' || !game.spawned || world_screen_open(*game.screens) || !game.mouse_grabbed)
            return false;
        chat_open(game, "/");
        return true;
    }
    if (game.input.swallow_next_char) {
        game.input.swallow_next_char = false;
        return true;
    }
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return true;
    std::string encoded;
    utf8_append(encoded, c);
    chat_input_insert(game.gui.chat.input, encoded);
    chat_input_parse_command(game.gui.chat.input, game.command_tree);
    return true;
}

void chat_wheel(GameState& game, float delta) {
    ChatState& chat = game.gui.chat;
    if (chat.input.suggestions) {
        chat_suggestion_scroll(*chat.input.suggestions, delta > 0 ? -1 : 1);
        return;
    }
    const size_t lines = game.input.shift_held ? 1 : kWheelLines;
    if (delta > 0) {
        chat.scroll += lines;
    } else {
        chat.scroll = chat.scroll > lines ? chat.scroll - lines : 0;
    }
}

bool chat_left_press(FrameState& state, GameState& game) {
    if (!game.gui.chat.bed_mode) {
        // Outside the bed the chat's lines take a press only for the addons.
        return addon_input_run(state, game, [](const AddonInputContext& c) {
            for (auto hook : addon_hooks().chat_press)
                if (hook(c)) return true;
            return false;
        });
    }
    const uint32_t k = gui_scale_rule(state.width, state.height, game.gui.gui_scale);
    const float w = static_cast<float>(gui_units(state.width, k)), h = static_cast<float>(gui_units(state.height, k));
    const UiRect button = chat_bed_button(w, h);
    const float x = game.input.mouse_x / static_cast<float>(k), y = game.input.mouse_y / static_cast<float>(k);
    if (x >= button.x && x < button.x + button.width && y >= button.y && y < button.y + button.height) {
        sound_play_click(game.sounds);
        leave_bed(game);
    }
    return true;
}

void chat_frame(GameState& game, bool sleeping) {
    ChatState& chat = game.gui.chat;
    if (sleeping && !chat.open && !world_screen_open(*game.screens) && !game.in_game_menu->open()) {
        chat.open = chat.bed_mode = true;
        chat_input_open(chat.input, "");
        chat_input_parse_command(chat.input, game.command_tree);
        // The leave-bed button takes a click.
        game_grab_mouse(game, false);
    } else if (!sleeping && chat.bed_mode) {
        chat.bed_mode = false;
        if (chat.input.text.empty()) {
            close_chat(game);
            game_grab_mouse(game, true);
        }
    }
    if (!chat.open) return;
    if (const auto request = chat_input_suggestion_query(chat.input)) {
        if (const std::optional<PlaySender> sender = chat_sender(game))
            (void)send_command_suggestion_request(*sender, static_cast<int32_t>(request->first), request->second);
    }
}

void chat_add_line(GameState& game, std::string_view text) {
    const LocalTime wall = clock_local_now();
    chat_add_message(game.gui.chat, text, game.now_nanos, {wall.hour, wall.minute});
}

void chat_take_command_tree(GameState& game, CommandTree tree) {
    game.command_tree = std::move(tree);
    chat_input_parse_command(game.gui.chat.input, game.command_tree);
}
