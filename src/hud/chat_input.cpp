/*
 * Keeps the chat line's text, cursor, selection and history. Editing calls pass a TextEdit built
 * from the input to the shared text editor, while opening and history steps replace the whole text
 * here and put the cursor at its end. Cursor and anchor count characters, not bytes, so they are
 * set with utf8_char_count after each replacement.
 */
#include "hud/chat_input.h"

#include <algorithm>

#include "base/utf8.h"
#include "ui/text_editor.h"

TextEdit chat_edit(ChatInput& input) { return {input.text, input.cursor, input.anchor, {kChatInputMaxChars, false}}; }

std::string chat_text_filtered(std::string_view text, size_t max_chars) {
    return text_edit_filtered(text, max_chars, false);
}

std::string chat_lower_ascii(std::string_view text) {
    std::string out(text);
    // Only ASCII capitals change, so the length stays the same and byte offsets into the original
    // fit the result.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

size_t chat_byte_offset(std::string_view text, size_t chars) { return text_byte_offset(text, chars); }

void chat_input_open(ChatInput& input, std::string_view initial) {
    input.text = chat_text_filtered(initial, kChatInputMaxChars);
    // Counted on the filtered text, as filtering may have shortened it. Sent history and the saved
    // unsent text are left alone.
    input.cursor = input.anchor = utf8_char_count(input.text);
    input.history_pos.reset();
    input.suggestions.reset();
    input.dismissed_text.reset();
    input.last_request_text.clear();
}

void chat_input_insert(ChatInput& input, std::string_view text) { text_edit_insert(chat_edit(input), text); }

void chat_input_delete(ChatInput& input, bool forward, bool ctrl) { text_edit_delete(chat_edit(input), forward, ctrl); }

void chat_input_cursor_left(ChatInput& input, bool ctrl, bool shift) { text_edit_left(chat_edit(input), ctrl, shift); }

void chat_input_cursor_right(ChatInput& input, bool ctrl, bool shift) {
    text_edit_right(chat_edit(input), ctrl, shift);
}

void chat_input_home_end(ChatInput& input, size_t position, bool shift) {
    text_edit_home_end(chat_edit(input), position, shift);
}

void chat_input_select_all(ChatInput& input) { text_edit_select_all(chat_edit(input)); }

size_t chat_word_boundary(std::string_view text, size_t position, bool forward) {
    return text_word_boundary(text, position, forward);
}

// Position n, one past the newest entry, stands for the unsent line. Only the sign of delta
// matters. With 3 entries, a first step back saves the typed text and shows entry 2; a step
// forward restores it.
void chat_input_history_step(ChatInput& input, int delta) {
    const size_t n = input.history.size();
    const size_t current = input.history_pos.value_or(n);
    size_t next = current;
    if (delta < 0 && current > 0) next = current - 1;
    if (delta > 0 && current < n) next = current + 1;
    if (next == current) return;
    // Saved only on leaving the unsent line, so changes made to a recalled entry are dropped at
    // the next step.
    if (current == n) input.unsent_text = input.text;
    if (next == n) {
        input.text = input.unsent_text;
        input.history_pos.reset();
    } else {
        input.text = input.history[next];
        input.history_pos = next;
    }
    input.cursor = input.anchor = utf8_char_count(input.text);
    input.suggestions.reset();
}

void chat_history_push(ChatInput& input, std::string_view text) {
    // Only a repeat of the newest entry is skipped; the same text further back is stored again.
    if (text.empty() || (!input.history.empty() && input.history.back() == text)) return;
    input.history.emplace_back(text);
    // Drops from the front, so the oldest entries go first.
    if (input.history.size() > kChatHistoryMax)
        input.history.erase(input.history.begin(),
                            input.history.begin() + static_cast<std::ptrdiff_t>(input.history.size() - kChatHistoryMax));
}

std::string chat_input_selection(const ChatInput& input) {
    return text_edit_selection(input.text, input.cursor, input.anchor);
}

