#include "hud/chat_input.h"

#include <algorithm>

#include "base/utf8.h"

namespace {

bool kept_in_line(char32_t c) { return c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && c != 0xA7; }

size_t char_count(std::string_view text) { return utf8_char_count(text); }

void collapse_or_keep(ChatInput& input, size_t cursor, bool shift) {
    input.cursor = std::min(cursor, char_count(input.text));
    if (!shift) input.anchor = input.cursor;
}

// The code point of every character of the text, for the word walks.
std::vector<char32_t> code_points(std::string_view text) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        const Utf8Char c = utf8_decode(text, i);
        out.push_back(c.code_point);
        i += c.length;
    }
    return out;
}

}  // namespace

std::string chat_text_filtered(std::string_view text, size_t max_chars) {
    std::string out;
    size_t kept = 0;
    for (size_t i = 0; i < text.size() && kept < max_chars;) {
        const Utf8Char c = utf8_decode(text, i);
        i += c.length;
        if (!kept_in_line(c.code_point)) continue;
        utf8_append(out, c.code_point);
        ++kept;
    }
    return out;
}

std::string chat_lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

size_t chat_byte_offset(std::string_view text, size_t chars) {
    size_t i = 0;
    for (size_t n = 0; n < chars && i < text.size(); ++n) i += utf8_char_length(text, i);
    return i;
}

void chat_input_open(ChatInput& input, std::string_view initial) {
    input.text = chat_text_filtered(initial, kChatInputMaxChars);
    input.cursor = input.anchor = char_count(input.text);
    input.history_pos.reset();
    input.suggestions.reset();
    input.dismissed_text.reset();
    input.last_request_text.clear();
}

void chat_input_insert(ChatInput& input, std::string_view text) {
    const size_t length = char_count(input.text);
    const size_t lo = std::min({input.cursor, input.anchor, length});
    const size_t hi = std::min(std::max(input.cursor, input.anchor), length);
    const size_t remaining = length - (hi - lo);
    const size_t room = remaining <= kChatInputMaxChars ? kChatInputMaxChars - remaining : 0;
    const std::string kept = chat_text_filtered(text, room);
    const size_t from = chat_byte_offset(input.text, lo);
    const size_t to = chat_byte_offset(input.text, hi);
    input.text.replace(from, to - from, kept);
    input.cursor = input.anchor = lo + char_count(kept);
}

void chat_input_delete(ChatInput& input, bool forward, bool ctrl) {
    if (input.cursor == input.anchor) {
        const size_t length = char_count(input.text);
        if (ctrl) {
            input.anchor = chat_word_boundary(input.text, input.cursor, forward);
        } else if (forward) {
            input.anchor = std::min(input.cursor + 1, length);
        } else {
            input.anchor = input.cursor > 0 ? input.cursor - 1 : 0;
        }
    }
    chat_input_insert(input, "");
}

void chat_input_cursor_left(ChatInput& input, bool ctrl, bool shift) {
    const size_t to = ctrl ? chat_word_boundary(input.text, input.cursor, false) : (input.cursor > 0 ? input.cursor - 1 : 0);
    collapse_or_keep(input, to, shift);
}

void chat_input_cursor_right(ChatInput& input, bool ctrl, bool shift) {
    const size_t to = ctrl ? chat_word_boundary(input.text, input.cursor, true) : input.cursor + 1;
    collapse_or_keep(input, to, shift);
}

void chat_input_home_end(ChatInput& input, size_t position, bool shift) { collapse_or_keep(input, position, shift); }

void chat_input_select_all(ChatInput& input) {
    input.anchor = 0;
    input.cursor = char_count(input.text);
}

size_t chat_word_boundary(std::string_view text, size_t position, bool forward) {
    const std::vector<char32_t> c = code_points(text);
    const size_t n = c.size();
    if (forward) {
        if (position >= n) return position;
        size_t p = position;
        while (p < n && c[p] != U' ') ++p;
        while (p < n && c[p] == U' ') ++p;
        return p;
    }
    size_t p = std::min(position, n);
    while (p > 0 && c[p - 1] == U' ') --p;
    while (p > 0 && c[p - 1] != U' ') --p;
    return p;
}

void chat_input_history_step(ChatInput& input, int delta) {
    const size_t n = input.history.size();
    const size_t current = input.history_pos.value_or(n);
    size_t next = current;
    if (delta < 0 && current > 0) next = current - 1;
    if (delta > 0 && current < n) next = current + 1;
    if (next == current) return;
    if (current == n) input.unsent_text = input.text;
    if (next == n) {
        input.text = input.unsent_text;
        input.history_pos.reset();
    } else {
        input.text = input.history[next];
        input.history_pos = next;
    }
    input.cursor = input.anchor = char_count(input.text);
    input.suggestions.reset();
}

void chat_history_push(ChatInput& input, std::string_view text) {
    if (text.empty() || (!input.history.empty() && input.history.back() == text)) return;
    input.history.emplace_back(text);
    if (input.history.size() > kChatHistoryMax)
        input.history.erase(input.history.begin(),
                            input.history.begin() + static_cast<std::ptrdiff_t>(input.history.size() - kChatHistoryMax));
}

std::string chat_input_selection(const ChatInput& input) {
    const size_t lo = std::min(input.cursor, input.anchor), hi = std::max(input.cursor, input.anchor);
    const size_t from = chat_byte_offset(input.text, lo);
    return input.text.substr(from, chat_byte_offset(input.text, hi) - from);
}
