/*
 * Measures and lays out text that carries section-sign codes, reading one code point at a time.
 * Measuring keeps its parser state in FontMeasure so that a text can arrive in pieces, while
 * layout walks a whole run with CodePointWalk and a SectionStyle. Both parsers must consume codes
 * in the same way and add the same bold advance, or measured widths stop matching the drawn text.
 * Layout sends glyphs and lines alike through world_quad_push, which appends transformed vertices
 * to the caller's list.
 */
#include "render/font_text.h"

#include "base/utf8.h"

namespace {

constexpr char32_t kSectionSign = 0x00A7;

// Indexed by the code's hexadecimal digit: "a" is entry 10, 0x55FF55.
constexpr std::array<uint32_t, 16> kCodeColours{0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                                0xFFAA00, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                                0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Steps through a text by characters, at most kWorldTextCharLimit of them.
struct CodePointWalk {
    std::string_view text;
    size_t pos = 0;
    size_t taken = 0;
    std::optional<char32_t> next() {
        // Section signs and code characters count towards the limit too, not just visible glyphs.
        if (pos >= text.size() || taken >= kWorldTextCharLimit) return std::nullopt;
        const Utf8Char c = utf8_decode(text, pos);
        pos += c.length;
        ++taken;
        return c.code_point;
    }
};

char32_t fold_lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Expects a character already folded to lower case; an upper-case "A" would give -1.
int code_colour_index(char32_t c) {
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'a' && c <= 'f') return int(c - 'a') + 10;
    return -1;
}

// The value after a "#" code: up to six characters, an optional "+", then one or
// more hexadecimal digits; none when they are anything else.
std::optional<uint32_t> take_hex_colour(CodePointWalk& walk) {
    char32_t taken[6];
    size_t n = 0;
    // The characters are consumed even if they turn out not to be a colour, so a bad value is
    // swallowed rather than drawn. The measuring parser does the same.
    while (n < 6) {
        const auto c = walk.next();
        if (!c) break;
        taken[n++] = *c;
    }
    // The plus sign takes one of the six places: "+12345" gives 0x012345, while a lone "+" has no
    // digits and gives none.
    size_t i = (n > 0 && taken[0] == '+') ? 1 : 0;
    if (i == n) return std::nullopt;
    uint32_t value = 0;
    for (; i < n; ++i) {
        const char32_t c = fold_lower(taken[i]);
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

Rgba rgb_bytes(uint32_t v) {
    return {float((v >> 16) & 255) / 255.0f, float((v >> 8) & 255) / 255.0f, float(v & 255) / 255.0f, 1.0f};
}

struct SectionStyle {
    std::optional<Rgba> code_colour;
    bool bold = false, italic = false, underline = false, strikethrough = false;
    void plain() { bold = italic = underline = strikethrough = false; }
};

// Applies the code after a section sign; false when the text ends there.
bool apply_code(CodePointWalk& walk, SectionStyle& style) {
    // Whatever follows the sign is consumed, and an unknown code changes nothing. A second section
    // sign is therefore eaten as an unknown code and does not start a new one.
    const auto code = walk.next();
    if (!code) return false;
    const char32_t c = fold_lower(*code);
    if (const int index = code_colour_index(c); index >= 0) {
        style.code_colour = rgb_bytes(kCodeColours[size_t(index)]);
        // A colour also clears the styles, so order matters: "l" then "c" gives plain red text,
        // "c" then "l" gives bold red text.
        style.plain();
    } else if (c == 'r') {
        style.code_colour.reset();
        style.plain();
    } else if (c == 'l') {
        style.bold = true;
    } else if (c == 'm') {
        style.strikethrough = true;
    } else if (c == 'n') {
        style.underline = true;
    } else if (c == 'o') {
        style.italic = true;
    } else if (c == '#') {
        // An invalid value leaves both the earlier colour and the styles in place.
        if (const auto v = take_hex_colour(walk)) {
            style.code_colour = rgb_bytes(*v);
            style.plain();
        }
    }
    return true;
}

// Treats the point as (x, y, 0, 1) with a column-major matrix, so the third column drops out. The
// w result is not computed, so the matrix must be affine.
std::array<float, 3> transform_point(const Mat4& m, float x, float y) {
    return {m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13], m[2] * x + m[6] * y + m[14]};
}

void push_vertex(std::vector<float>& out, const std::array<float, 3>& p, float u, float v, const Rgba& colour) {
    // The order and count must match kTextVertexFloats: three position, two uv and four colour
    // floats.
    out.insert(out.end(), {p[0], p[1], p[2], u, v, colour[0], colour[1], colour[2], colour[3]});
}

}  // namespace

std::optional<BitmapGlyph> font_glyph_lookup(const BitmapGlyphMap& glyphs, uint32_t code_point) {
    if (auto it = glyphs.find(code_point); it != glyphs.end()) return it->second;
    if (auto it = glyphs.find(uint32_t{'?'}); it != glyphs.end()) return it->second;
    return std::nullopt;
}

float font_measure_text(const BitmapGlyphMap& glyphs, std::string_view text) {
    FontMeasure measure;
    font_measure_feed(glyphs, measure, text);
    return measure.width;
}

// The limit and any half-read code carry over between calls through the state. An incomplete UTF-8
// sequence does not, so pieces must be split between characters.
void font_measure_feed(const BitmapGlyphMap& glyphs, FontMeasure& m, std::string_view text) {
    size_t pos = 0;
    while (pos < text.size() && m.taken < kWorldTextCharLimit) {
        const Utf8Char decoded = utf8_decode(text, pos);
        pos += decoded.length;
        ++m.taken;
        const char32_t c = decoded.code_point;
        if (m.code == 1) {
            const char32_t k = fold_lower(c);
            m.code = 0;
            // Only bold affects the width, so the other style codes are consumed without being
            // recorded.
            if (code_colour_index(k) >= 0 || k == 'r') {
                m.bold = false;
            } else if (k == 'l') {
                m.bold = true;
            } else if (k == '#') {
                m.code = 2;
                m.hex_taken = m.hex_digits = 0;
                m.hex_bad = false;
            }
            continue;
        }
        if (m.code == 2) {
            // The colour takes the next six characters whatever they are; only a valid
            // one resets the styles.
            const char32_t k = fold_lower(c);
            if (m.hex_taken == 0 && k == '+') {
            } else if ((k >= '0' && k <= '9') || (k >= 'a' && k <= 'f')) {
                ++m.hex_digits;
            } else {
                m.hex_bad = true;
            }
            // Six characters end the colour, valid or not. If the text stops earlier the state
            // stays at 2, and the next piece continues the colour.
            if (++m.hex_taken == 6) {
                if (!m.hex_bad && m.hex_digits > 0) m.bold = false;
                m.code = 0;
            }
            continue;
        }
        if (c == kSectionSign) {
            m.code = 1;
            continue;
        }
        // With an advance of 6, a bold glyph adds 7. A character with neither its own glyph nor a
        // question mark to stand in adds nothing, just as layout skips it.
        if (const auto g = font_glyph_lookup(glyphs, c)) m.width += g->advance + (m.bold ? 1.0f : 0.0f);
    }
}

void world_quad_push(float atlas_width, float atlas_height, std::vector<float>& out, const Mat4& transform,
                     const QuadCorners& corners, const std::array<float, 4>& texels, const Rgba& colour) {
    // Texel positions become 0 to 1 texture coordinates, so both atlas sizes must be non-zero.
    const float u0 = texels[0] / atlas_width, v0 = texels[1] / atlas_height;
    const float u1 = texels[2] / atlas_width, v1 = texels[3] / atlas_height;
    const auto tl = transform_point(transform, corners.top_left[0], corners.top_left[1]);
    const auto tr = transform_point(transform, corners.top_right[0], corners.top_right[1]);
    const auto bl = transform_point(transform, corners.bottom_left[0], corners.bottom_left[1]);
    const auto br = transform_point(transform, corners.bottom_right[0], corners.bottom_right[1]);
    // Two triangles sharing the edge from top right to bottom left: six vertices, 54 floats for
    // each quad.
    push_vertex(out, tl, u0, v0, colour);
    push_vertex(out, tr, u1, v0, colour);
    push_vertex(out, bl, u0, v1, colour);
    push_vertex(out, tr, u1, v0, colour);
    push_vertex(out, br, u1, v1, colour);
    push_vertex(out, bl, u0, v1, colour);
}

// The pen position stays in the context, so a second call continues where the first ended, but
// colour codes and styles start afresh with each call.
void font_layout_text_3d(std::string_view text, TextLayoutContext& cx) {
    if (cx.atlas == nullptr || cx.out == nullptr) return;
    const TextAtlasLayout& atlas = *cx.atlas;
    const auto solid = [&](float left, float top, float right, float bottom, const Rgba& colour) {
        // Sampling the white texel leaves the vertex colour as it is, so lines can share the
        // glyphs' texture and vertex list.
        const std::array<float, 4> white{atlas.white_texel[0], atlas.white_texel[1], atlas.white_texel[0] + 1,
                                         atlas.white_texel[1] + 1};
        world_quad_push(atlas.atlas_width, atlas.atlas_height, *cx.out, cx.transform,
                        {{left, top}, {right, top}, {left, bottom}, {right, bottom}}, white, colour);
    };
    CodePointWalk walk{text};
    SectionStyle style;
    while (const auto c = walk.next()) {
        if (*c == kSectionSign) {
            if (!apply_code(walk, style)) break;
            continue;
        }
        const auto g = font_glyph_lookup(atlas.glyphs, *c);
        if (!g) continue;
        Rgba colour = cx.override_colour ? *cx.override_colour
                                         : (style.code_colour ? *style.code_colour : cx.base_colour);
        // An override brings its own alpha. Code colours are built with alpha 1, so they take the
        // base colour's alpha here to fade with the rest of the text.
        if (!cx.override_colour) colour[3] = cx.base_colour[3];
        // The multiplier applies to override colours as well, but leaves alpha alone.
        for (int k = 0; k < 3; ++k) colour[size_t(k)] *= cx.multiplier[size_t(k)];
        // A glyph whose page is not in the atlas draws nothing but still advances.
        if (g->width != 0 && g->page < atlas.page_origins.size()) {
            const std::array<float, 2> origin = atlas.page_origins[g->page];
            const std::array<float, 4> texels{origin[0] + float(g->u), origin[1] + float(g->v),
                                              origin[0] + float(g->u) + float(g->width),
                                              origin[1] + float(g->v) + float(g->height)};
            // Y grows downwards in text space: a larger y_offset raises the glyph, and the bottom
            // has the larger y.
            const float top = cx.pen_y - g->y_offset, bottom = top + g->scale * float(g->height);
            // Italic slants the glyph by moving only its top corners one unit right; the advance
            // is unchanged.
            const float shift = style.italic ? 1.0f : 0.0f;
            // Bold draws the glyph a second time one unit to the right, which is the extra unit in
            // the advance.
            for (int o = 0; o < (style.bold ? 2 : 1); ++o) {
                const float x0 = cx.pen_x + float(o), x1 = x0 + g->scale * float(g->width);
                world_quad_push(atlas.atlas_width, atlas.atlas_height, *cx.out, cx.transform,
                                {{x0 + shift, top}, {x1 + shift, top}, {x0, bottom}, {x1, bottom}}, texels, colour);
            }
        }
        const float advance = g->advance + (style.bold ? 1.0f : 0.0f);
        // The line starts one unit left of the pen, so the lines of neighbouring glyphs overlap
        // without a gap.
        if (style.underline) solid(cx.pen_x - 1, cx.pen_y + 9, cx.pen_x + advance, cx.pen_y + 10, colour);
        if (style.strikethrough) solid(cx.pen_x - 1, cx.pen_y + 3.5f, cx.pen_x + advance, cx.pen_y + 4.5f, colour);
        cx.pen_x += advance;
    }
}
