/*
 * Turns the text in a sign's data into runs of world text, rebuilt on every call with nothing kept
 * from the last. The data is fetched once, the distance to the camera decides whether coloured
 * glow gets its outline, and each side then goes its own way. A side's messages become strings
 * with formatting codes; if one of them has visible text, the board's matrix and limits are worked
 * out, the colours chosen, and each line cut to width before it is centred by its measured size.
 */
#include "render/block_entity_sign.h"

#include <array>
#include <cctype>
#include <cmath>
#include <utility>

#include "base/utf8.h"
#include "foundation/formatting_codes.h"
#include "net/text_component.h"
#include "render/block_entity_draw.h"
#include "render/font_text.h"
#include "render/mat4_ops.h"

namespace {

constexpr std::array<std::pair<std::string_view, uint32_t>, 16> kDyeTextColours{{
    {"white", 0xFFFFFF},  {"orange", 0xFF681F}, {"magenta", 0xFF00FF}, {"light_blue", 0x9AC0CD},
    {"yellow", 0xFFFF00}, {"lime", 0xBFFF00},   {"pink", 0xFF69B4},    {"gray", 0x808080},
    {"light_gray", 0xD3D3D3}, {"cyan", 0x00FFFF}, {"purple", 0xA020F0}, {"blue", 0x0000FF},
    {"brown", 0x8B4513},  {"green", 0x00FF00},  {"red", 0xFF0000},     {"black", 0x000000},
}};
// Compared with decoded code points, not bytes, since it takes two bytes in UTF-8.
constexpr char32_t kSignSectionSign = 0xA7;

// The matrix takes font units to world space; the two limits are in font units, and hanging signs
// replace both defaults.
struct SignBoard {
    Mat4 matrix{};
    float line_height = 10;
    float max_width = 90;
};

// The scale darkens the colour but leaves alpha at 1: 0xFF681F at 0.4 gives a red of 0.4 and a
// green of about 0.163.
Rgba rgb_of(uint32_t colour, float scale) {
    return {float((colour >> 16) & 0xFF) / 255.0f * scale, float((colour >> 8) & 0xFF) / 255.0f * scale,
            float(colour & 0xFF) / 255.0f * scale, 1.0f};
}

// The half turn to the back, with the f32 sine of pi the game's turn has.
Mat4 sign_half_turn() { return {-1, 0, 8.742278e-8f, 0, 0, 1, 0, 0, -8.742278e-8f, 0, -1, 0, 0, 0, 0, 1}; }

// The order matters: turn with the sign, move a wall sign's board back to its wall, make the half
// turn for the back, and only then step out to the face. On an unturned wall sign the front text
// lies at z = 0.0625 + 0.0467 and the back at 0.0625 - 0.0467, on either side of the board.
SignBoard sign_board(const BlockEntityDraw& d, const BlockEntityKind& kind, bool back) {
    const float angle = kind.wall ? block_facing_angle(d.property("facing")) : block_rotation_angle(d.property("rotation"));
    SignBoard board;
    Mat4& m = board.matrix;
    m = d.base;
    float k = 0.010416667f;
    if (kind.hanging) {
        mat4_chain(m, mat4_translation(0.5f, 0.9375f, 0.5f));
        mat4_chain(m, mat4_rotation_y_radians(angle));
        mat4_chain(m, mat4_translation(0, -0.3125f, 0));
        if (back) mat4_chain(m, sign_half_turn());
        mat4_chain(m, mat4_translation(0, -0.32f, 0.073f));
        k = 0.0140625f;
        board.line_height = 9;
        board.max_width = 60;
    } else {
        mat4_chain(m, mat4_translation(0.5f, 0.5f, 0.5f));
        mat4_chain(m, mat4_rotation_y_radians(angle));
        if (kind.wall) mat4_chain(m, mat4_translation(0, -0.3125f, -0.4375f));
        if (back) mat4_chain(m, sign_half_turn());
        mat4_chain(m, mat4_translation(0, 0.33333334f, 0.046666667f));
    }
    // Font y grows downwards and world y upwards, hence the negative scale. At 1/96 of a block per
    // unit, 90 units span 0.9375 of a block.
    mat4_chain(m, mat4_scaling(k, -k, k));
    return board;
}

// Codes are stripped first, so a line holding nothing but colour codes counts as blank. The cast
// is needed because isspace is undefined for negative values.
bool is_blank(std::string_view line) {
    const std::string plain = strip_formatting_codes(line);
    for (char c : plain)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

void sign_side(const BlockEntityDraw& d, const BlockEntityKind& kind, const JsonValue& side, bool back, bool near) {
    const JsonArray* messages = side["messages"].as_array();
    if (!messages) return;
    std::array<std::string, 4> lines;
    const size_t count = std::min<size_t>(messages->size(), 4);
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
        lines[i] = text_component_to_legacy((*messages)[i]);
        if (!is_blank(lines[i])) any = true;
    }
    if (!any) return;
    const SignBoard board = sign_board(d, kind, back);
    const std::string* colour_name = side["color"].as_string();
    const std::string_view colour = colour_name ? std::string_view(*colour_name) : "black";
    const JsonValue& glow_value = side["has_glowing_text"];
    // The flag may come as a boolean or as a number, so both are accepted.
    const bool glowing = glow_value.bool_or(false) || glow_value.number_or(0) != 0;
    const uint32_t dye = sign_dye_colour(colour);
    WorldTextRun run;
    run.transform = board.matrix;
    // Plain text is darkened to 0.4 of the dye and takes the block's light; glowing text keeps the
    // full dye and ignores the light. Black glowing text has its pale outline at any distance,
    // other dyes only when near.
    if (!glowing) {
        run.colour = rgb_of(dye, 0.4f);
        run.multiplier = d.light;
    } else {
        run.multiplier = {1, 1, 1};
        run.colour = rgb_of(dye, 1.0f);
        if (dye == 0x000000) {
            run.glow = true;
            run.glow_colour = {240.0f / 255.0f, 235.0f / 255.0f, 204.0f / 255.0f, 1.0f};
        } else if (near) {
            run.glow = true;
            run.glow_colour = rgb_of(dye, 0.4f);
        }
    }
    static const BitmapGlyphMap no_glyphs;
    const BitmapGlyphMap& glyphs = d.frame.font ? *d.frame.font : no_glyphs;
    for (size_t i = 0; i < count; ++i) {
        run.text = sign_line_cut(d.frame.font, lines[i], board.max_width);
        run.x = -font_measure_text(glyphs, run.text) * 0.5f;
        // Places the four rows around the middle: with a line height of 10 they start at -20, -10,
        // 0 and 10. Blank lines keep their row.
        run.y = float(i) * board.line_height - 2.0f * board.line_height;
        d.texts.push_back(run);
    }
}

}  // namespace

uint32_t sign_dye_colour(std::string_view name) {
    for (const auto& [dye, colour] : kDyeTextColours)
        if (dye == name) return colour;
    return 0x000000;
}

std::string sign_line_cut(const BitmapGlyphMap* glyphs, std::string_view line, float max_width) {
    std::string out;
    float width = 0;
    bool bold = false;
    size_t pos = 0;
    while (pos < line.size()) {
        const Utf8Char c = utf8_decode(line, pos);
        if (c.code_point == kSignSectionSign) {
            if (pos + c.length >= line.size()) break;  // a lone sign at the end is dropped
            const Utf8Char code = utf8_decode(line, pos + c.length);
            char32_t lower = code.code_point;
            if (lower >= 'A' && lower <= 'Z') lower += 'a' - 'A';
            // Colour codes, '#' and reset end bold; other style codes leave it as it was.
            if (lower == 'l') bold = true;
            else if ((lower >= '0' && lower <= '9') || (lower >= 'a' && lower <= 'f') || lower == '#' || lower == 'r')
                bold = false;
            out.append(line.substr(pos, c.length + code.length));
            pos += c.length + code.length;
            continue;
        }
        float advance = 0;
        if (glyphs && !glyphs->empty()) {
            if (const auto glyph = font_glyph_lookup(*glyphs, uint32_t(c.code_point))) advance = glyph->advance;
        }
        width += advance + (bold ? 1.0f : 0.0f);
        // Exactly max_width still fits. With glyphs 6 wide and a limit of 90, 15 characters stay;
        // in bold each takes 7, so 12 stay.
        if (width > max_width) break;
        out.append(line.substr(pos, c.length));
        pos += c.length;
    }
    return out;
}

void draw_sign_text(const BlockEntityDraw& d, const BlockEntityKind& kind) {
    const JsonValue* data = d.data();
    if (!data) return;
    const BlockPosition& p = d.position;
    const double dx = d.frame.camera[0] - (p.x + 0.5), dy = d.frame.camera[1] - (p.y + 0.5),
                 dz = d.frame.camera[2] - (p.z + 0.5);
    // Nearer than 16 blocks to the block's centre, compared as squares to avoid a root.
    const bool near = dx * dx + dy * dy + dz * dz < 256.0;
    const JsonValue& front = (*data)["front_text"];
    if (front.is_object()) sign_side(d, kind, front, false, near);
    const JsonValue& back = (*data)["back_text"];
    if (back.is_object()) sign_side(d, kind, back, true, near);
}
