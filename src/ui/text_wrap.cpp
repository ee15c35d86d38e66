#include "ui/text_wrap.h"

#include <algorithm>

#include "base/utf8.h"
#include "base/white_space.h"
#include "foundation/formatting_codes.h"
#include "ui/section_codes.h"

namespace {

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
        if (utf8_is_white_space(c.code_point)) {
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

// One round of breaking a line that is too wide, measured as it is walked: the width
// of every prefix grows by one glyph a step, so a line of any length costs one pass up
// to the break instead of a measure of every prefix and of the whole rest each round.
// The line is the carried codes (codes only) followed by the rest of the text.
struct BreakScan {
    bool too_wide = false;     // the line is wider than the maximum
    bool two_visible = false;  // it holds at least two visible characters
    size_t take_bytes = 0;     // bytes of the rest that go into the head
};

BreakScan scan_break(const BitmapFont& font, std::string_view carried, std::string_view rest, float max_width) {
    BreakScan scan;
    const bool fixed = font.glyphs.empty();
    float sum = 0;
    bool bold = false, fitting = true;
    size_t visible = 0, chars = 0;
    size_t least_bytes = 0, fit_bytes = 0;  // through the first visible character; the longest fitting head
    auto walk = [&](std::string_view part, bool in_rest) {
        size_t code_end = 0;
        for (size_t i = 0; i < part.size();) {
            const Utf8Char c = utf8_decode(part, i);
            if (i >= code_end && is_section_sign_at(part, i)) {
                const SectionCode code = read_section_code(part, i);
                code_end = code.next;
                if (code.kind == SectionCodeKind::Style && code.style == 'l') bold = true;
                if (code.kind == SectionCodeKind::Colour || code.kind == SectionCodeKind::Reset) bold = false;
            } else if (i >= code_end) {
                if (fixed) {
                    sum += 6.0f;
                } else if (const std::optional<BitmapGlyph> g = bitmap_font_glyph(font, c.code_point)) {
                    sum += g->advance + (bold ? 1.0f : 0.0f);
                }
                if (++visible == 1) least_bytes = in_rest ? i + c.length : 0;
            }
            i += c.length;
            ++chars;
            const bool fits = (fixed ? sum : std::max(sum - 1.0f, 0.0f)) <= max_width;
            if (fitting && fits && chars >= 2) fit_bytes = in_rest ? i : 0;
            if (!fits) fitting = false;
            scan.too_wide = scan.too_wide || !fits;
            scan.two_visible = visible >= 2;
            // Past the break only whether two characters show was open, and that is known.
            if (scan.too_wide && scan.two_visible) return;
        }
    };
    walk(carried, false);
    if (!(scan.too_wide && scan.two_visible)) walk(rest, true);
    scan.take_bytes = std::max(fit_bytes, std::max<size_t>(least_bytes, rest.empty() ? 0 : utf8_char_length(rest, 0)));
    return scan;
}

bool only_white_space(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const Utf8Char c = utf8_decode(text, i);
        if (!utf8_is_white_space(c.code_point)) return false;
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

std::vector<std::string> ui_wrap_text_breaking_words(const BitmapFont& font, std::string_view text, float scale,
                                                     float max_width) {
    std::vector<std::string> lines;
    for (std::string& line : ui_wrap_text(font, text, scale, max_width)) {
        if (bitmap_font_text_width(font, line, scale) <= max_width) {
            lines.push_back(std::move(line));
            continue;
        }
        // Each piece is measured whole as it grows: a piece holds at most a line's worth
        // of characters, so a word of any length costs its length times a line's.
        std::string piece;
        for (size_t i = 0; i < line.size();) {
            const size_t length = std::min(utf8_char_length(line, i), line.size() - i);
            const std::string_view c = std::string_view(line).substr(i, length);
            if (!piece.empty() && bitmap_font_text_width(font, piece + std::string(c), scale) > max_width) {
                lines.push_back(std::move(piece));
                piece.clear();
            }
            piece.append(c);
            i += length;
        }
        lines.push_back(std::move(piece));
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
        // visible character, so a maximum narrower than a glyph still ends. The rest
        // stays a position in `current` instead of a copy made every round.
        std::string carried;
        size_t pos = 0;
        for (;;) {
            const std::string_view rest = std::string_view(current).substr(pos);
            const BreakScan scan = scan_break(font, carried, rest, max_width);
            if (!scan.too_wide || !scan.two_visible) break;
            std::string head = carried + std::string(rest.substr(0, scan.take_bytes));
            carried = font_active_codes(head);
            lines.push_back(std::move(head));
            pos += scan.take_bytes;
        }
        if (pos > 0 || !carried.empty()) current = carried + current.substr(pos);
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

std::vector<std::string> ui_wrap_formatted(const BitmapFont& font, std::string_view text, float scale, float max_width) {
    std::vector<std::string> lines;
    std::string carried;
    const float width = scale > 0 ? max_width / scale : max_width;
    for (std::string_view piece : split_lines(text)) {
        const std::string line = carried + std::string(piece);
        for (std::string& wrapped : chat_wrap_message(font, line, width)) lines.push_back(std::move(wrapped));
        carried = font_active_codes(line);
    }
    return lines;
}
