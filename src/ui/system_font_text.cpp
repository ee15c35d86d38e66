/*
 * Turns a line of UTF-8 text into glyph quads, or only measures it, with a glyph cache shared by
 * both. For each character the lookup tries the cache, then rasterizes an icon or a font outline,
 * stores the coverage in the text atlas and remembers its place. Drawing and measuring add up the
 * same advances, so a measured width agrees with the drawn one up to float rounding. When the
 * regular face is missing, both switch to the bitmap font before any glyph lookup.
 */
#include "ui/system_font_text.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "ui/bitmap_font.h"
#include "ui/bitmap_text.h"
#include "ui/glyph_raster.h"
#include "ui/ui_icons.h"

namespace {

// True for 0xF000 to 0xF1FF: the mask drops the low nine bits, so 0xF1A3 passes and 0xF200 does
// not.
bool is_icon(uint32_t code_point) { return (code_point & 0x1FFE00u) == 0xF000u; }

// An empty or out-of-range slot falls back to the regular face. Face 3 does not, so ordinary
// characters asked for in it have no glyph.
const TtfFace* face_for(const SystemFonts& fonts, uint8_t face) {
    if (face < fonts.faces.size() && fonts.faces[face]) return &*fonts.faces[face];
    if (face == 3 || !fonts.faces[0]) return nullptr;
    return &*fonts.faces[0];
}

// A character the face lacks is drawn as '?'. The coverage goes out through bitmap, and the atlas
// position is left for place_glyph to fill in.
std::optional<UiGlyph> text_glyph(const TtfFace& face, uint32_t code_point, float px, GlyphBitmap& bitmap) {
    if (face.cmap.empty()) return std::nullopt;
    auto it = face.cmap.find(code_point);
    if (it == face.cmap.end()) it = face.cmap.find('?');
    if (it == face.cmap.end()) return std::nullopt;
    uint16_t glyph_index = it->second;
    float s = px / face.units_per_em;
    // Kept with its memory for the next glyph; rasterizing empties it.
    thread_local std::vector<TtfContour> contours;
    // Needed because a failed outline returns before the rasterizing that would empty the vector.
    contours.clear();
    // The negative vertical scale turns the font's upward axis into downward pixel rows. At 16 px
    // and 2048 units per em, s is 1/128, so a point 1024 units up lands at -8.
    if (!ttf_glyph_outline(face, glyph_index, 0, contours, {s, 0, 0, -s, 0, 0})) return std::nullopt;
    auto placed = rasterize_outline(contours);
    if (!placed) return std::nullopt;
    bitmap = std::move(*placed);
    UiGlyph glyph;
    glyph.advance = px * float(ttf_advance_width(face, glyph_index).value_or(0)) / face.units_per_em;
    glyph.width = uint16_t(bitmap.width);
    glyph.height = uint16_t(bitmap.height);
    glyph.offset_x = int16_t(bitmap.origin_x);
    glyph.offset_y = int16_t(bitmap.origin_y);
    return glyph;
}

// Into the atlas and the cache. A full atlas takes nothing until the frame is over:
// the glyph then is not drawn and not cached, but its advance still moves the pen.
UiGlyph place_glyph(UiTextAtlas& atlas, const UiGlyphKey& key, UiGlyph glyph, const uint8_t* coverage) {
    std::optional<UiAtlasPlace> place = ui_text_atlas_put(atlas, coverage, glyph.width, glyph.height);
    // The zero width tells ui_draw_text_with to skip the quad.
    if (!place) return UiGlyph{.advance = glyph.advance};
    glyph.atlas_x = place->x;
    glyph.atlas_y = place->y;
    // The cached glyph holds atlas coordinates, so the cache is only valid as long as the atlas
    // pixels are; ui_text_atlas_clear_if_full drops both together.
    atlas.glyphs[key] = glyph;
    return glyph;
}

}  // namespace

// A size of 13.3 gives 26.6, hence key 27, and is rasterized at 13.5 px. NaN is replaced first,
// because clamp would let it through to the integer conversion.
uint16_t ui_text_size_key(float size) {
    float key = std::round(2 * size);
    return uint16_t(std::clamp(std::isnan(key) ? 4.0f : key, 4.0f, 400.0f));
}

// The key holds the requested face but not the font set, so one atlas must be used with one
// SystemFonts only. Two sizes that round to the same key share a glyph.
std::optional<UiGlyph> ui_text_glyph_from(UiTextAtlas& atlas, const SystemFonts& fonts, uint8_t face,
                                          uint32_t code_point, float size) {
    uint16_t key = ui_text_size_key(size);
    float px = float(key) / 2;
    UiGlyphKey cache_key{code_point, face, key};
    if (auto it = atlas.glyphs.find(cache_key); it != atlas.glyphs.end()) return it->second;
    // Icons are recognised before a face is chosen, so they come out the same in any face, though
    // each face caches its own copy.
    if (is_icon(code_point)) {
        auto icon = ui_icon_bitmap(code_point, px);
        if (!icon) return std::nullopt;
        // At 16 px the pen advances 16, and the quad starts one pixel left of the pen and 17 above
        // the baseline.
        UiGlyph glyph{px, 0, 0, uint16_t(icon->side), uint16_t(icon->side), -1, int16_t(-std::lround(px) - 1)};
        return place_glyph(atlas, cache_key, glyph, icon->coverage.data());
    }
    const TtfFace* ttf = face_for(fonts, face);
    if (!ttf) return std::nullopt;
    GlyphBitmap bitmap;
    auto glyph = text_glyph(*ttf, code_point, px, bitmap);
    if (!glyph) return std::nullopt;
    return place_glyph(atlas, cache_key, *glyph, bitmap.coverage.data());
}

std::optional<UiGlyph> ui_text_glyph(UiTextAtlas& atlas, uint8_t face, uint32_t code_point, float size) {
    return ui_text_glyph_from(atlas, system_fonts_init(), face, code_point, size);
}

// The quad is as large in pixels as the glyph is in texels, so whole-number positions keep the two
// aligned.
void ui_push_glyph_quad(UiDrawList& list, const UiGlyph& g, float left, float top, UiColor color) {
    const float side = float(kUiTextAtlasSide);
    float u0 = g.atlas_x / side, v0 = g.atlas_y / side;
    float u1 = (g.atlas_x + g.width) / side, v1 = (g.atlas_y + g.height) / side;
    float right = left + g.width, bottom = top + g.height;
    ui_append_quad(list, {left, top, u0, v0, color}, {right, top, u1, v0, color}, {left, bottom, u0, v1, color},
                   {right, bottom, u1, v1, color}, UiVertexKind::Text);
}

float ui_draw_text_with(UiDrawList& list, const SystemFonts& fonts, float x, float y, float size, uint8_t face,
                        UiColor color, std::string_view text) {
    if (!fonts.faces[0]) {
        float scale = std::max(size / 8, 1.0f);
        // Centres the bitmap text, 8 * scale high, in a line of 1.25 * size: at size 16 the scale
        // is 2 and the text starts 2 pixels below y.
        return ui_draw_bitmap_text(list, x, y + (1.25f * size - 8 * scale) / 2, scale, color, text, false);
    }
    const TtfFace& regular = *fonts.faces[0];
    // Taken from the regular face whatever face is drawn, so pieces in different weights at the
    // same y and size share a baseline.
    float baseline = std::round(y + size * regular.ascender / regular.units_per_em);
    float pen = x;
    for (size_t pos = 0; pos < text.size();) {
        Utf8Char c = utf8_decode(text, pos);
        pos += c.length;
        auto glyph = ui_text_glyph_from(list.text_atlas, fonts, face, uint32_t(c.code_point), size);
        if (!glyph) continue;
        // Only the quad's position is rounded; the pen keeps its fraction, so rounding errors do
        // not pile up along the line.
        if (glyph->width != 0)
            ui_push_glyph_quad(list, *glyph, std::round(pen + glyph->offset_x), baseline + glyph->offset_y, color);
        pen += glyph->advance;
    }
    return pen - x;
}

float ui_draw_text(UiDrawList& list, float x, float y, float size, uint8_t face, UiColor color, std::string_view text) {
    return ui_draw_text_with(list, system_fonts_init(), x, y, size, face, color, text);
}

// Measuring rasterizes uncached glyphs into the list's atlas, so it can fill the atlas just as
// drawing does.
float ui_text_width_with(UiDrawList& list, const SystemFonts& fonts, float size, uint8_t face, std::string_view text) {
    if (!fonts.faces[0]) return bitmap_font_text_width(ui_bitmap_font(list), text, std::max(size / 8, 1.0f));
    float width = 0;
    for (size_t pos = 0; pos < text.size();) {
        Utf8Char c = utf8_decode(text, pos);
        pos += c.length;
        if (auto glyph = ui_text_glyph_from(list.text_atlas, fonts, face, uint32_t(c.code_point), size))
            width += glyph->advance;
    }
    return width;
}

float ui_text_width(UiDrawList& list, float size, uint8_t face, std::string_view text) {
    return ui_text_width_with(list, system_fonts_init(), size, face, text);
}
