// The chat's one-line text field: the line being typed with its cursor and selection,
// the lines sent before, and the state of the command suggestions that belong to the
// line. Positions count characters, never bytes; the line always holds well-formed
// UTF-8 of at most 256 characters without control characters or the section sign,
// because every change goes through chat_input_insert.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/command_tree.h"
#include "ui/text_editor.h"

inline constexpr size_t kChatInputMaxChars = 256;
inline constexpr size_t kChatHistoryMax = 100;

// A list of completions for a part of the line.
struct ChatSuggestions {
    std::vector<std::string> items;  // never empty
    std::string made_for;            // the line the list belongs to
    size_t start = 0;                // characters start..end of the line are replaced
    size_t end = 0;
    size_t selected = 0;
    size_t window_start = 0;         // the first of the at most 10 items shown
    bool applied = false;            // Tab has put an item into the line
};

struct ChatInput {
    std::optional<size_t> history_pos;  // the history entry shown; none for the unsent line
    CommandParseResult parse;
    std::string text;
    std::vector<std::string> history;   // oldest first
    std::string unsent_text;            // the line typed before stepping into the history
    std::string last_request_text;
    std::optional<ChatSuggestions> suggestions;
    std::optional<std::string> dismissed_text;  // the line whose list Escape closed
    size_t cursor = 0;
    size_t anchor = 0;                  // the selection's other end
    uint32_t request_id = 0;
};

// The text with what the line never holds left out: control characters (C0, DEL, C1)
// and the section sign; broken UTF-8 becomes U+FFFD. Stops after max_chars characters.
std::string chat_text_filtered(std::string_view text, size_t max_chars);

// The text with A-Z made a-z, as names and mentions are compared.
std::string chat_lower_ascii(std::string_view text);

// Byte offset of character position `chars` in a text, clamped to its end.
size_t chat_byte_offset(std::string_view text, size_t chars);

// The line as the shared text editor works on it: at most 256 characters, no section sign.
TextEdit chat_edit(ChatInput& input);

// A fresh field holding the initial text, cursor at its end, list and history step gone.
void chat_input_open(ChatInput& input, std::string_view initial);
// Replaces the selection by the filtered text, cut to the room left under 256.
void chat_input_insert(ChatInput& input, std::string_view text);
void chat_input_delete(ChatInput& input, bool forward, bool ctrl);
void chat_input_cursor_left(ChatInput& input, bool ctrl, bool shift);
void chat_input_cursor_right(ChatInput& input, bool ctrl, bool shift);
// Home passes 0, End SIZE_MAX.
void chat_input_home_end(ChatInput& input, size_t position, bool shift);
void chat_input_select_all(ChatInput& input);
// Where a Ctrl move from the position goes: the start of the next word forward, the
// start of this or the previous word backward. Only U+0020 separates words.
size_t chat_word_boundary(std::string_view text, size_t position, bool forward);
// -1 an older sent line, +1 a newer one or back to the line being typed.
void chat_input_history_step(ChatInput& input, int delta);
// Keeps a sent line unless it is empty or repeats the newest; the newest 100 stay.
void chat_history_push(ChatInput& input, std::string_view text);
// The selected characters.
std::string chat_input_selection(const ChatInput& input);
