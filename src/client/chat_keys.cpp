/*
 * Turns keys, characters, the wheel and clicks into changes of the GUI's chat state, and sends
 * what results: finished lines, leaving the bed and suggestion requests. After the text may have
 * changed it is parsed again against the command tree, and chat_frame, run once a frame, asks the
 * server for suggestions from that state. chat_frame also opens and ends bed mode, in which the
 * chat is the sleeping player's screen. Without a play sender nothing goes out, but the local
 * state still changes.
 */
#include "client/chat_keys.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/utf8.h"
#include "client/game_sound.h"
#include "client/game_state.h"
#include "client/input_state.h"
#include "hud/chat_screen.h"
#include "hud/gui_scale.h"
#include "hud/gui_state.h"
#include "hud/chat_suggestions.h"
#include "hud/world_screens.h"
#include "net/play_send.h"
#include "net/session_handles.h"
#include "platform/clock.h"
#include "menu/in_game_menu.h"
#include "world/entity_store.h"

namespace {

namespace vk {
inline constexpr uint32_t kTab = 9, kEnter = 13, kEscape = 27, kPageUp = 33, kPageDown = 34, kUp = 38, kDown = 40;
}

constexpr size_t kPageLines = 19;
constexpr size_t kWheelLines = 7;
constexpr uint8_t kLeaveBed = 0;

std::optional<PlaySender> chat_sender(const ChatContext& c) {
    if (!c.play_sender) return std::nullopt;
    return play_sender_of(*c.play_sender);
}

// Text of nothing but white space gives an empty string. For "  hi " first is 2 and last is 3, so
// two characters are kept.
std::string trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r\n\f\v");
    return std::string(text.substr(first, last - first + 1));
}

// Leaves the input line and bed_mode alone; a caller that wants an empty line reopens the input
// itself, as send_line does.
void close_chat(ChatState& chat) {
    chat.open = false;
    chat.scroll = 0;
}

void send_line(const ChatContext& c) {
    ChatInput& input = c.gui.chat.input;
    // Copied out first, because reopening the input below empties the text. If the player is still
    // asleep, chat_frame opens the chat again on its next run.
    const std::string line = trimmed(input.text);
    chat_history_push(input, line);
    if (const std::optional<PlaySender> sender = chat_sender(c)) (void)send_chat(*sender, line);
    close_chat(c.gui.chat);
    chat_input_open(input, "");
}

// Only asks the server. The chat stays open until chat_frame sees that the player no longer
// sleeps. Without a local player id there is nobody to name, so nothing is sent.
void leave_bed(const ChatContext& c) {
    const std::optional<PlaySender> sender = chat_sender(c);
    if (sender && c.entities.local_player_id) (void)send_player_command(*sender, *c.entities.local_player_id, kLeaveBed);
}

// Each press undoes one layer: first the suggestion list, then the bed, and only outside the bed
// the chat itself.
void escape(const ChatContext& c) {
    ChatState& chat = c.gui.chat;
    if (chat.input.suggestions) {
        chat.input.suggestions.reset();
        // Remembers which text the list was closed for; Tab on a command line clears it again.
        chat.input.dismissed_text = chat.input.text;
        return;
    }
    if (chat.bed_mode) {
        leave_bed(c);
        return;
    }
    close_chat(chat);
}

void tab(const ChatContext& c, bool shift) {
    ChatInput& input = c.gui.chat.input;
    if (!input.suggestions) {
        // Forgets the dismissed text and the last request, so the next chat_frame runs its
        // suggestion query with neither in place. Other text completes player names from the
        // entities at once, without asking the server.
        if (input.text.starts_with('/')) {
            input.dismissed_text.reset();
            input.last_request_text.clear();
        } else {
            chat_complete_player_name(input, chat_player_names(c.entities));
        }
    }
    chat_input_tab(input, shift);
}

void edit_key(const ChatContext& c, uint32_t code) {
    ChatState& chat = c.gui.chat;
    ChatInput& input = chat.input;
    const bool ctrl = c.input.ctrl_held, shift = c.input.shift_held;
    switch (code) {
        case vk::kTab: tab(c, shift); return;
        case vk::kPageUp: chat.scroll = chat.scroll + kPageLines; return;
        // Stops at 0, the newest lines: the count is unsigned, so 10 - 19 would wrap to a huge
        // scroll.
        case vk::kPageDown: chat.scroll = chat.scroll > kPageLines ? chat.scroll - kPageLines : 0; return;
        case vk::kUp:
        case vk::kDown: {
            const int delta = code == vk::kUp ? -1 : 1;
            // An open suggestion list takes the arrows; only without one do they step through the
            // history.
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
    text_edit_key(chat_edit(input), code, {ctrl, shift}, text_clipboard_of(c.clipboard));
}

}  // namespace

TextKeyMods game_text_key_mods(const InputState& input) { return {input.ctrl_held, input.shift_held}; }

void chat_open(const ChatContext& c, std::string_view initial) {
    c.gui.chat.open = true;
    chat_input_open(c.gui.chat.input, initial);
    chat_input_parse_command(c.gui.chat.input, c.command_tree);
    // A movement key held while the chat opens would otherwise go on acting in the world.
    c.input.held_keys.fill(false);
}

// Enter and Escape return early; after any other key the line is parsed again, since the key may
// have changed it.
void chat_key(const ChatContext& c, uint32_t code) {
    if (code == vk::kEnter) {
        send_line(c);
        return;
    }
    if (code == vk::kEscape) {
        escape(c);
        return;
    }
    edit_key(c, code);
    chat_input_parse_command(c.gui.chat.input, c.command_tree);
}

bool chat_char(const ChatContext& c, char32_t typed) {
    if (!c.gui.chat.open) {
        // The slash opens the chat only in play: spawned, no screen over the world and the mouse
        // grabbed. Otherwise false leaves the character to the caller.
        if (typed != U'/' || !c.spawned || world_screen_open(c.screens) || !c.grab.grabbed) return false;
        chat_open(c, "/");
        return true;
    }
    // A one-time flag: it drops a single character, which still counts as taken, and clears
    // itself.
    if (c.input.swallow_next_char) {
        c.input.swallow_next_char = false;
        return true;
    }
    // Control characters, surrogates and values past the end of Unicode never enter the line, but
    // still count as taken so that nothing else acts on them.
    if (typed < 0x20 || (typed >= 0x7F && typed <= 0x9F) || typed > 0x10FFFF || (typed >= 0xD800 && typed <= 0xDFFF))
        return true;
    std::string encoded;
    utf8_append(encoded, typed);
    chat_input_insert(c.gui.chat.input, encoded);
    chat_input_parse_command(c.gui.chat.input, c.command_tree);
    return true;
}

void chat_wheel(GuiState& gui, const InputState& input, float delta) {
    ChatState& chat = gui.chat;
    // While suggestions show, the wheel moves their list and the chat's lines stay put.
    if (chat.input.suggestions) {
        chat_suggestion_scroll(*chat.input.suggestions, delta > 0 ? -1 : 1);
        return;
    }
    const size_t lines = input.shift_held ? 1 : kWheelLines;
    if (delta > 0) {
        chat.scroll += lines;
    } else {
        // Unsigned as well: from 5, a step of 7 has to end at 0 rather than wrap.
        chat.scroll = chat.scroll > lines ? chat.scroll - lines : 0;
    }
}

void chat_bed_press(const ChatContext& c, uint32_t width, uint32_t height) {
    const uint32_t k = gui_scale_rule(width, height, c.gui.gui_scale);
    const float w = static_cast<float>(gui_units(width, k)), h = static_cast<float>(gui_units(height, k));
    const UiRect button = chat_bed_button(w, h);
    // The mouse is in pixels and the button in GUI units: at scale 2, pixel 300 is unit 150. The
    // button's left and top edges count as inside, its right and bottom edges do not.
    const float x = c.input.mouse_x / static_cast<float>(k), y = c.input.mouse_y / static_cast<float>(k);
    if (x >= button.x && x < button.x + button.width && y >= button.y && y < button.y + button.height) {
        sound_play_click(c.sounds);
        leave_bed(c);
    }
}

void chat_frame(const ChatContext& c, bool sleeping) {
    ChatState& chat = c.gui.chat;
    // Runs only while the chat is closed, so a line already being typed is not cleared when sleep
    // begins; once bed mode has opened the chat, this does not repeat each frame.
    if (sleeping && !chat.open && !world_screen_open(c.screens) && !c.in_game_menu.open()) {
        chat.open = chat.bed_mode = true;
        chat_input_open(chat.input, "");
        chat_input_parse_command(chat.input, c.command_tree);
        // The leave-bed button takes a click.
        pointer_grab_set(c.grab, false);
    } else if (!sleeping && chat.bed_mode) {
        chat.bed_mode = false;
        // A line begun in bed survives waking as ordinary chat with the pointer still free; only
        // an empty one closes and grabs the mouse again.
        if (chat.input.text.empty()) {
            close_chat(chat);
            pointer_grab_set(c.grab, true);
        }
    }
    if (!chat.open) return;
    if (const auto request = chat_input_suggestion_query(chat.input)) {
        if (const std::optional<PlaySender> sender = chat_sender(c))
            (void)send_command_suggestion_request(*sender, static_cast<int32_t>(request->first), request->second);
    }
}

void chat_add_line(ProcessState& process, std::string_view text) {
    const LocalTime wall = clock_local_now();
    chat_add_message(process.gui.chat, text, process.now_nanos, {wall.hour, wall.minute});
}

void chat_take_command_tree(CommandTree& held, ChatInput& input, CommandTree tree) {
    // Stored before parsing, because the parse reads the held tree and the line's earlier result
    // came from the old one.
    held = std::move(tree);
    chat_input_parse_command(input, held);
}
