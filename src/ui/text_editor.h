// The one-line text editor every text field shares (the chat line, the server and
// world forms, the waypoint name): a cursor and a selection over a line of UTF-8, the
// editing keys and the clipboard. The field keeps its own text and caret; the editor
// works on them in place, so each field stores them where it already keeps its state.
// Positions count characters, never bytes, and are held to the line's length, so a
// caret of SIZE_MAX means "at the end" (a field opened with text in it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct TextCaret {
    size_t cursor = SIZE_MAX;
    size_t anchor = SIZE_MAX;  // the selection's other end
    bool operator==(const TextCaret&) const = default;
};

// What a field lets in beside its length: the chat never holds the section sign.
struct TextFieldRules {
    size_t max_chars = 256;
    bool section_sign = true;
};

// A field's text and caret, edited in place.
struct TextEdit {
    std::string& text;
    size_t& cursor;
    size_t& anchor;
    TextFieldRules rules;
};

inline TextEdit text_edit(std::string& text, TextCaret& caret, TextFieldRules rules) {
    return {text, caret.cursor, caret.anchor, rules};
}

struct TextClipboard {
    std::function<void(const std::string&)> set;
    std::function<std::optional<std::string>()> get;
};

// The text with what a line never holds left out: control characters (C0, DEL, C1),
// and the section sign unless the rules allow it; broken UTF-8 becomes U+FFFD. Stops
// after max_chars characters.
std::string text_edit_filtered(std::string_view text, size_t max_chars, bool section_sign);

// Byte offset of character position `chars` in a text, clamped to its end.
size_t text_byte_offset(std::string_view text, size_t chars);

// Where a Ctrl move from the position goes: the start of the next word forward, the
// start of this or the previous word backward. Only U+0020 separates words.
size_t text_word_boundary(std::string_view text, size_t position, bool forward);

// The caret held to the text: both ends at most its length.
void text_edit_clamp(TextEdit edit);
// Replaces the selection by the filtered text, cut to the room left under the limit.
void text_edit_insert(TextEdit edit, std::string_view text);
// Backspace (backward) or Delete (forward): the selection, else one character, or with
// Ctrl up to the word boundary.
void text_edit_delete(TextEdit edit, bool forward, bool ctrl);
void text_edit_left(TextEdit edit, bool ctrl, bool shift);
void text_edit_right(TextEdit edit, bool ctrl, bool shift);
// Home passes 0, End SIZE_MAX.
void text_edit_home_end(TextEdit edit, size_t position, bool shift);
void text_edit_select_all(TextEdit edit);
// The selected characters.
std::string text_edit_selection(std::string_view text, size_t cursor, size_t anchor);

struct TextKeyMods {
    bool ctrl = false;
    bool shift = false;
};

// The editing keys by Windows virtual-key code: Backspace, Delete, Home, End, Left,
// Right, and with Ctrl A (select all), C (copy), X (cut) and V (paste). True when the
// key was one of them; a missing clipboard function leaves that key doing nothing.
bool text_edit_key(TextEdit edit, uint32_t key, TextKeyMods mods, const TextClipboard& clipboard);
