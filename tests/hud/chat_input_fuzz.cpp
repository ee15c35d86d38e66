// The chat line under any sequence of typed characters, pastes, edits, history steps,
// Tab over player names and server replies with any numbers: the line stays well-formed
// UTF-8 of at most 256 characters without control characters or the section sign, and
// the cursor, the selection and a list's range stay inside it.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "support/fuzz_bytes.h"
#include "base/utf8.h"
#include "hud/chat_suggestions.h"

namespace {

// Aborts on the first broken rule, which the fuzzer records as a crash. The UTF-8 test has to come
// first, since counting and decoding the characters below rely on well-formed text.
void check(const ChatInput& input) {
    const std::string& t = input.text;
    if (!text_is_utf8(t)) std::abort();
    const size_t n = utf8_char_count(t);
    // Cursor and anchor count characters, not bytes, and may equal n, the place after the last
    // character.
    if (n > kChatInputMaxChars || input.cursor > n || input.anchor > n) std::abort();
    for (size_t i = 0; i < t.size();) {
        const Utf8Char c = utf8_decode(t, i);
        if (c.code_point < 0x20 || (c.code_point >= 0x7F && c.code_point <= 0x9F) || c.code_point == 0xA7) std::abort();
        i += c.length;
    }
    if (input.suggestions) {
        const ChatSuggestions& s = *input.suggestions;
        // A list without items must be absent rather than empty, because selected and window_start
        // have to point at an item.
        if (s.items.empty() || s.selected >= s.items.size() || s.window_start >= s.items.size()) std::abort();
        // The range belongs to the text the list was made for. After an edit a stale list may
        // remain, and its range says nothing about the new line.
        if (s.made_for == t && (s.start > s.end || s.end > n)) std::abort();
    }
}

}  // namespace

// Each step takes one byte as an operation: the low four bits choose it, 0x40 is ctrl and 0x80 is
// shift. Byte 0xC2, for example, is case 2 with both held.
int chat_input_fuzz_one_input(const uint8_t* data, size_t size) {
    FuzzBytes in{std::span(data, size)};
    ChatInput input;
    chat_input_open(input, "");
    // Names with a section sign, a control character and more characters than the line may hold,
    // so completion has to filter and cut as typing does.
    const std::vector<std::string> names = {"Steve", "st\xC2\xA7" "4an", "s\x01t", std::string(300, 's')};
    const CommandTree tree;
    // The step limit bounds the time a long input can take.
    for (int step = 0; step < 4000 && !in.rest.empty(); ++step) {
        const uint8_t op = in.byte();
        const bool ctrl = (op & 0x40) != 0, shift = (op & 0x80) != 0;
        switch (op % 16) {
            case 0: {
                std::string c;
                // The remainder covers 0 to 0x10FFFF, surrogates included, which are not valid
                // characters on their own.
                utf8_append(c, in.u32() % 0x110000);
                chat_input_insert(input, c);
                break;
            }
            case 1: chat_input_insert(input, in.text()); break;
            case 2: chat_input_delete(input, shift, ctrl); break;
            case 3: chat_input_cursor_left(input, ctrl, shift); break;
            case 4: chat_input_cursor_right(input, ctrl, shift); break;
            case 5: chat_input_home_end(input, ctrl ? SIZE_MAX : in.u32(), shift); break;
            case 6: chat_input_select_all(input); break;
            case 7: chat_input_history_step(input, shift ? 1 : -1); break;
            case 8: chat_history_push(input, input.text); break;
            case 9:
                if (!input.suggestions && !input.text.starts_with('/')) chat_complete_player_name(input, names);
                chat_input_tab(input, shift);
                break;
            case 10: {
                CommandSuggestions reply;
                // Without ctrl the reply carries the id of the latest request, so that it does not
                // depend on a lucky 32-bit guess to match.
                reply.transaction_id = ctrl ? static_cast<int32_t>(in.u32()) : static_cast<int32_t>(input.request_id);
                // The mask keeps start and length from being negative, yet both can lie far past
                // the end of the line.
                reply.start = in.u32() & 0x7FFFFFFF;
                reply.length = in.u32() & 0x7FFFFFFF;
                for (int i = in.byte() % 8; i > 0; --i) reply.matches.push_back(in.text());
                chat_apply_server_suggestions(input, reply);
                break;
            }
            case 11: (void)chat_input_suggestion_query(input); break;
            case 12:
                if (input.suggestions) chat_suggestion_cycle(*input.suggestions, shift ? -1 : 1);
                break;
            case 13:
                if (input.suggestions) chat_suggestion_scroll(*input.suggestions, shift ? -1 : 1);
                break;
            case 14: chat_input_parse_command(input, tree); break;
            default: chat_input_open(input, shift ? "/" : ""); break;
        }
        (void)chat_suggestion_ghost_text(input);
        check(input);
    }
    return 0;
}
