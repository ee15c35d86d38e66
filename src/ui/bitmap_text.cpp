/*
 * Turns text into quads on a draw list. ui_set_bitmap_font needs the list's sprites in place
 * first: it resolves page names to atlas origins, which emit_glyph later looks up by the glyph's
 * page index. ui_draw_bitmap_text then chooses the path, styled runs when the installed font has
 * glyphs and the built-in font otherwise. The styled path keeps its colour and style state within
 * one run, so the shadow and the text each read the codes afresh.
 */
#include "ui/bitmap_text.h"

#include <algorithm>
#include <string>

#include "base/utf8.h"
#include "foundation/formatting_codes.h"
#include "ui/builtin_font.h"
#include "ui/primitives.h"
#include "ui/section_codes.h"

void ui_set_bitmap_font(UiDrawList& list, const BitmapFontData& data) {
    list.font_page_origins.clear();
    bool all_found = true;
    for (const std::string& name : data.page_names) {
        auto found = list.sprites.find(name);
        if (found == list.sprites.end()) {
            // The placeholder keeps the origins in step with the page numbers; leaving it out
            // would shift the pages after it onto the wrong images.
            list.font_page_origins.push_back({-1, -1});
            all_found = false;
        } else {
            list.font_page_origins.push_back({found->second.x, found->second.y});
        }
    }
    if (!all_found || data.glyphs.empty()) return;
    // Built as a new object because copies of a draw list share the font pointer; they go on using
    // the old font undisturbed.
    auto font = std::make_shared<BitmapFont>();
    font->glyphs = data.glyphs;
    list.bitmap_font = std::move(font);
}

namespace {

UiColor rgb_colour(uint32_t rgb, float alpha) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}

// The glyph's quad with its left edge at the pen; bold draws it twice, italic slants it.
void emit_glyph(UiDrawList& list, const BitmapGlyph& g, float pen, float y, float scale, UiColor color, bool bold,
                bool italic) {
    // A glyph without ink, such as a space, needs no quad; the caller still moves the pen by its
    // advance.
    if (g.width == 0 || g.page >= list.font_page_origins.size()) return;
    const UiPoint origin = list.font_page_origins[g.page];
    const float src_left = origin.x + g.u, src_top = origin.y + g.v;
    const UiSourceRect src{src_left, src_top, src_left + g.width, src_top + g.height};
    // y grows downwards, so a positive offset raises the glyph: an offset of 3 at scale 2 puts its
    // top 6 pixels above y.
    const float top = y - g.y_offset * scale;
    const float bottom = top + g.height * g.scale * scale;
    const float left = pen;
    const float right = left + g.width * g.scale * scale;
    const float slant = italic ? scale : 0.0f;
    for (int copy = 0; copy < (bold ? 2 : 1); ++copy) {
        // The second copy sits one scale unit to the right, which is the extra unit that bold adds
        // to the advance.
        const float dx = copy * scale;
        ui_push_quad(list, {left + dx + slant, top}, {right + dx + slant, top}, {left + dx, bottom}, {right + dx, bottom},
                     src, color);
    }
}

}  // namespace

// The layout and the quads of a glyph depend only on what came before it, so each
// glyph is emitted as soon as it is laid out: one walk, no list of records.
float ui_draw_bitmap_text_run(UiDrawList& list, float x, float y, float scale, UiColor color, std::string_view text,
                              bool shadow) {
    const BitmapFont& font = ui_bitmap_font(list);
    const float darken = shadow ? 0.25f : 1.0f;
    bool has_override = false;
    uint32_t override_rgb = 0;
    bool bold = false, italic = false, underline = false, strikethrough = false;
    float pen = x;
    size_t i = 0;
    while (i < text.size()) {
        if (is_section_sign_at(text, i)) {
            const SectionCode code = read_section_code(text, i);
            i = code.next;
            switch (code.kind) {
            case SectionCodeKind::Colour:
                has_override = true;
                override_rgb = code.rgb;
                // A colour code also ends the styles, so a style has to follow the colour it goes
                // with. bitmap_font_text_width drops bold at the same point.
                bold = italic = underline = strikethrough = false;
                break;
            case SectionCodeKind::Reset:
                has_override = false;
                bold = italic = underline = strikethrough = false;
                break;
            case SectionCodeKind::Style:
                if (code.style == 'l') bold = true;
                if (code.style == 'm') strikethrough = true;
                if (code.style == 'n') underline = true;
                if (code.style == 'o') italic = true;
                break;
            case SectionCodeKind::Ignored:
            case SectionCodeKind::EndOfText:
                break;
            }
            continue;
        }
        const Utf8Char c = utf8_decode(text, i);
        i += c.length;
        const std::optional<BitmapGlyph> g = bitmap_font_glyph(font, c.code_point);
        // Neither the character nor a question mark has a glyph: it takes no room, just as in
        // measuring.
        if (!g) continue;
        // A colour code replaces red, green and blue but keeps the caller's alpha, so coloured
        // text fades with the rest. Darkening comes afterwards and so reaches code colours too: a
        // red of 1.0 becomes 0.25 in the shadow.
        const UiColor base = has_override ? rgb_colour(override_rgb, color.a) : color;
        const UiColor glyph_colour{base.r * darken, base.g * darken, base.b * darken, color.a};
        const float advance = (g->advance + (bold ? 1.0f : 0.0f)) * scale;
        emit_glyph(list, *g, pen, y, scale, glyph_colour, bold, italic);
        // The lines reach one scale unit left of the glyph, so those of neighbours join.
        if (underline) ui_fill_rect(list, pen - scale, y + 9 * scale, advance + scale, scale, glyph_colour);
        if (strikethrough) ui_fill_rect(list, pen - scale, y + 3.5f * scale, advance + scale, scale, glyph_colour);
        pen += advance;
    }
    // Drops the gap after the last glyph. One glyph of advance 6 at scale 2 moves the pen by 12
    // and returns 10.
    return std::max(pen - x - scale, 0.0f);
}

float ui_draw_bitmap_text(UiDrawList& list, float x, float y, float scale, UiColor color, std::string_view text,
                          bool shadow) {
    if (!ui_bitmap_font(list).glyphs.empty()) {
        // The shadow goes into the stream first so that the text covers it. Its width is ignored;
        // the returned one leaves out the shadow's offset.
        if (shadow) ui_draw_bitmap_text_run(list, x + scale, y + scale, scale, color, text, true);
        return ui_draw_bitmap_text_run(list, x, y, scale, color, text, false);
    }
    std::string plain = strip_formatting_codes(text);
    size_t characters = 0;
    for (size_t i = 0; i < plain.size(); i += utf8_char_length(plain, i)) ++characters;
    // Only ASCII letters change; the bytes of longer UTF-8 characters lie outside this range, so
    // the text stays valid.
    for (char& c : plain)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    ui_draw_builtin_text(list, x, y, scale, color.r, color.g, color.b, plain, color.a);
    // Keeps the gap after the last character, matching what bitmap_font_text_width gives for a
    // font without glyphs: three characters at scale 2 are 36 wide.
    return scale * 6.0f * static_cast<float>(characters);
}

void ui_draw_builtin_text(UiDrawList& list, float x, float y, float scale, float r, float g, float b,
                          std::string_view text, float a) {
    float pen = x;
    const float w = 5 * scale, h = 7 * scale;
    for (size_t i = 0; i < text.size();) {
        const Utf8Char c = utf8_decode(text, i);
        i += c.length;
        if (const std::optional<int> glyph = builtin_glyph_index(c.code_point)) {
            const float cx = static_cast<float>(builtin_cell_x(*glyph)), cy = static_cast<float>(builtin_cell_y(*glyph));
            const UiSourceRect src{cx, cy, cx + 5, cy + 7};
            // The shadow ends at pen + 6 * scale, exactly where the next glyph starts, so drawing
            // shadow and glyph in turn never darkens a neighbour.
            ui_push_quad_rect(list, pen + scale, y + scale, w, h, src, {0, 0, 0, 0.6f * a});
            ui_push_quad_rect(list, pen, y, w, h, src, {r, g, b, a});
        }
        // Outside the test above, so a character without a glyph still takes its 6 units.
        pen += 6 * scale;
    }
}
