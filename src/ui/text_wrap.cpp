#include "ui/text_wrap.h"

#include <algorithm>

#include "base/utf8.h"
#include "foundation/formatting_codes.h"
#include "ui/section_codes.h"

namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (size_t at; (at = text.find('\n', start)) != std::string_view::npos; start = at + 1)
        pieces.push_back(text.substr(start, at - start));
    pieces.push_back(text.substr(start));
    return pieces;
}

std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    size_t word_start = std::string_view::npos;
    size_t i = 0;
    while (i < text.size()) {
        const Utf8Char c = utf8_decode(text, i);
        if (is_white_space(c.code_point)) {
            if (word_start != std::string_view::npos) words.push_back(text.substr(word_start, i - word_start));
            word_start = std::string_view::npos;
        } else if (word_start == std::string_view::npos) {
            word_start = i;
        }
        i += c.length;
    }
    if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
    return words;
}

// Byte offsets of the character boundaries: offsets[k] is where character k starts,
// the last entry the text's end.
std::vector<size_t> character_offsets(std::string_view text) {
    std::vector<size_t> offsets;
    for (size_t i = 0; i < text.size(); i += utf8_char_length(text, i)) offsets.push_back(i);
    offsets.push_back(text.size());
    return offsets;
}

// How many characters the leading formatting codes and the first visible character
// take: the least a broken line must hold to make progress.
size_t characters_to_first_visible(std::string_view text, const std::vector<size_t>& offsets) {
    size_t i = 0;
    while (i < text.size() && is_section_sign_at(text, i)) i = read_section_code(text, i).next;
    if (i < text.size()) i += utf8_char_length(text, i);
    return static_cast<size_t>(std::lower_bound(offsets.begin(), offsets.end(), i) - offsets.begin());
}

bool only_white_space(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const Utf8Char c = utf8_decode(text, i);
        if (!is_white_space(c.code_point)) return false;
        i += c.length;
    }
    return true;
}

}  // namespace

std::vector<std::string> ui_wrap_text(const BitmapFont& font, std::string_view text, float scale, float max_width) {
    std::vector<std::string> lines;
    for (std::string_view paragraph : split_lines(text)) {
        std::string line;
        for (std::string_view word : words_of(paragraph)) {
            std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
            if (bitmap_font_text_width(font, candidate, scale) > max_width && !line.empty()) {
                lines.push_back(std::move(line));
                line = std::string(word);
            } else {
                line = std::move(candidate);
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> chat_wrap_message(const BitmapFont& font, std::string_view text, float max_width) {
    // Pieces end after each blank, which they keep.
    std::vector<std::string_view> pieces;
    for (size_t start = 0; start < text.size();) {
        const size_t blank = text.find(' ', start);
        const size_t end = blank == std::string_view::npos ? text.size() : blank + 1;
        pieces.push_back(text.substr(start, end - start));
        start = end;
    }
    auto width = [&](std::string_view s) { return bitmap_font_text_width(font, s, 1.0f); };
    std::vector<std::string> lines;
    std::string current;
    for (std::string_view piece : pieces) {
        if (current.empty()) {
            current = piece;
        } else {
            std::string joined = current + std::string(piece);
            if (width(joined) <= max_width) {
                current = std::move(joined);
                continue;
            }
            std::string carried = font_active_codes(current);
            lines.push_back(std::move(current));
            current = carried + std::string(piece);
        }
        // Break what is still too wide at characters; each round takes at least one
        // visible character, so a maximum narrower than a glyph still ends.
        while (width(current) > max_width && utf8_char_count(strip_formatting_codes(current)) >= 2) {
            const std::vector<size_t> offsets = character_offsets(current);
            const size_t total = offsets.size() - 1;
            const size_t least = std::max<size_t>(characters_to_first_visible(current, offsets), 1);
            size_t take = least;
            // A prefix only grows wider as it grows, so the first one too wide ends it.
            for (size_t j = std::max<size_t>(least, 2); j <= total; ++j) {
                if (width(std::string_view(current).substr(0, offsets[j])) > max_width) break;
                take = j;
            }
            std::string head = current.substr(0, offsets[take]);
            std::string rest = font_active_codes(head) + current.substr(offsets[take]);
            lines.push_back(std::move(head));
            current = std::move(rest);
        }
    }
    if (!only_white_space(current) || lines.empty()) lines.push_back(std::move(current));
    return lines;
}

std::vector<std::string> wrap_text_lines(const BitmapFont& font, std::string_view text, float width) {
    std::vector<std::string> out;
    for (std::string_view piece : split_lines(text)) {
        std::vector<std::string> lines = chat_wrap_message(font, piece, width - 50);
        out.insert(out.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    }
    return out;
}
