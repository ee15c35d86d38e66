/*
 * Edits a line of UTF-8 through references to the field's own text, cursor and anchor, so changes
 * made on a TextEdit passed by value reach the field. Key presses enter through text_edit_key,
 * which hands them to the move, delete and clipboard operations. Typing, deleting, cutting and
 * pasting all end in text_edit_insert, the one place that changes the text. Positions are
 * character counts, turned into byte offsets just before the string is cut or replaced.
 */
#include "ui/text_editor.h"

#include <algorithm>
#include <vector>

#include "base/utf8.h"

namespace {

namespace key {
inline constexpr uint32_t kBackspace = 8, kEnd = 35, kHome = 36, kLeft = 37, kRight = 39, kDelete = 46, kA = 65,
                          kC = 67, kV = 86, kX = 88;
}

bool kept_in_line(char32_t c, bool section_sign) {
    return c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && (section_sign || c != 0xA7);
}

// The code point of every character of the text, for the word walks.
void collapse_or_keep(TextEdit edit, size_t cursor, bool shift) {
    const size_t length = utf8_char_count(edit.text);
    // The anchor is clamped even when Shift keeps it, since it may still be SIZE_MAX or lie past a
    // text that has become shorter.
    edit.anchor = std::min(edit.anchor, length);
    edit.cursor = std::min(cursor, length);
    if (!shift) edit.anchor = edit.cursor;
}

}  // namespace

std::string text_edit_filtered(std::string_view text, size_t max_chars, bool section_sign) {
    std::string out;
    size_t kept = 0;
    for (size_t i = 0; i < text.size() && kept < max_chars;) {
        const Utf8Char c = utf8_decode(text, i);
        i += c.length;
        // Dropped characters do not count towards the limit: with max_chars 2, "a", line feed, "b"
        // gives "ab".
        if (!kept_in_line(c.code_point, section_sign)) continue;
        utf8_append(out, c.code_point);
        ++kept;
    }
    return out;
}

size_t text_byte_offset(std::string_view text, size_t chars) {
    size_t i = 0;
    for (size_t n = 0; n < chars && i < text.size(); ++n) i += utf8_char_length(text, i);
    return i;
}

size_t text_word_boundary(std::string_view text, size_t position, bool forward) {
    const std::vector<char32_t> c = utf8_code_points(text);
    const size_t n = c.size();
    if (forward) {
        if (position >= n) return position;
        size_t p = position;
        while (p < n && c[p] != U' ') ++p;
        while (p < n && c[p] == U' ') ++p;
        return p;
    }
    // Backward skips the blanks first, then the word, the reverse of forward. In "ab  cd",
    // position 4 goes back to 0 and position 5 to 4, while forward from 0 stops at 4.
    size_t p = std::min(position, n);
    while (p > 0 && c[p - 1] == U' ') --p;
    while (p > 0 && c[p - 1] != U' ') --p;
    return p;
}

void text_edit_clamp(TextEdit edit) {
    const size_t length = utf8_char_count(edit.text);
    edit.cursor = std::min(edit.cursor, length);
    edit.anchor = std::min(edit.anchor, length);
}

void text_edit_insert(TextEdit edit, std::string_view text) {
    const size_t length = utf8_char_count(edit.text);
    const size_t lo = std::min({edit.cursor, edit.anchor, length});
    const size_t hi = std::min(std::max(edit.cursor, edit.anchor), length);
    const size_t remaining = length - (hi - lo);
    const size_t max = edit.rules.max_chars;
    // A text already over the limit gets no room instead of a wrapped-around subtraction; its
    // selection can still be removed. With 10 characters, 3 of them selected, and a limit of 12, 7
    // remain and 5 may come in.
    const size_t room = remaining <= max ? max - remaining : 0;
    const std::string kept = text_edit_filtered(text, room, edit.rules.section_sign);
    const size_t from = text_byte_offset(edit.text, lo);
    const size_t to = text_byte_offset(edit.text, hi);
    edit.text.replace(from, to - from, kept);
    edit.cursor = edit.anchor = lo + utf8_char_count(kept);
}

void text_edit_delete(TextEdit edit, bool forward, bool ctrl) {
    text_edit_clamp(edit);
    // Without a selection, the anchor is moved to make one, and the empty insert below removes it.
    // At the end of the text that it deletes towards, both ends stay equal and nothing goes.
    if (edit.cursor == edit.anchor) {
        const size_t length = utf8_char_count(edit.text);
        if (ctrl) {
            edit.anchor = text_word_boundary(edit.text, edit.cursor, forward);
        } else if (forward) {
            edit.anchor = std::min(edit.cursor + 1, length);
        } else {
            edit.anchor = edit.cursor > 0 ? edit.cursor - 1 : 0;
        }
    }
    text_edit_insert(edit, "");
}

void text_edit_left(TextEdit edit, bool ctrl, bool shift) {
    text_edit_clamp(edit);
    const size_t to = ctrl ? text_word_boundary(edit.text, edit.cursor, false) : (edit.cursor > 0 ? edit.cursor - 1 : 0);
    collapse_or_keep(edit, to, shift);
}

void text_edit_right(TextEdit edit, bool ctrl, bool shift) {
    // Clamping comes first because a cursor of SIZE_MAX plus one would wrap to 0 and jump to the
    // start. One step past the end is cut back by collapse_or_keep.
    text_edit_clamp(edit);
    const size_t to = ctrl ? text_word_boundary(edit.text, edit.cursor, true) : edit.cursor + 1;
    collapse_or_keep(edit, to, shift);
}

void text_edit_home_end(TextEdit edit, size_t position, bool shift) { collapse_or_keep(edit, position, shift); }

void text_edit_select_all(TextEdit edit) {
    edit.anchor = 0;
    edit.cursor = utf8_char_count(edit.text);
}

std::string text_edit_selection(std::string_view text, size_t cursor, size_t anchor) {
    const size_t lo = std::min(cursor, anchor), hi = std::max(cursor, anchor);
    const size_t from = text_byte_offset(text, lo);
    return std::string(text.substr(from, text_byte_offset(text, hi) - from));
}

bool text_edit_key(TextEdit edit, uint32_t code, TextKeyMods mods, const TextClipboard& clipboard) {
    switch (code) {
        case key::kBackspace: text_edit_delete(edit, false, mods.ctrl); return true;
        case key::kDelete: text_edit_delete(edit, true, mods.ctrl); return true;
        case key::kHome: text_edit_home_end(edit, 0, mods.shift); return true;
        case key::kEnd: text_edit_home_end(edit, SIZE_MAX, mods.shift); return true;
        case key::kLeft: text_edit_left(edit, mods.ctrl, mods.shift); return true;
        case key::kRight: text_edit_right(edit, mods.ctrl, mods.shift); return true;
        default: break;
    }
    // The keys above work with or without Ctrl; a plain letter returns false here, so the caller
    // can tell it was not used.
    if (!mods.ctrl) return false;
    switch (code) {
        case key::kA: text_edit_select_all(edit); return true;
        case key::kC:
        case key::kX:
            text_edit_clamp(edit);
            if (clipboard.set) clipboard.set(text_edit_selection(edit.text, edit.cursor, edit.anchor));
            if (code == key::kX) text_edit_insert(edit, "");
            return true;
        case key::kV:
            if (clipboard.get) {
                // No value from the clipboard leaves the selection alone, while an empty string
                // replaces it with nothing.
                if (const std::optional<std::string> pasted = clipboard.get()) text_edit_insert(edit, *pasted);
            }
            return true;
        default: return false;
    }
}
