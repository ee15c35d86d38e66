/*
 * Turns a JSON font description into a glyph map and the page images its glyphs point into. Each
 * provider goes through add_provider, which checks the page and its cell grid before it changes
 * the build, so a skipped provider leaves nothing behind and uses up no page index. Glyphs take
 * the index their page is about to get, and the page is appended after them; page_names and pages
 * must therefore grow together.
 */
#include "ui/bitmap_font_load.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/utf8.h"

namespace {

constexpr std::string_view kNamespace = "minecraft:";
constexpr uint32_t kMaxCellSide = 255;
constexpr uint32_t kMaxPageSide = 65535;  // glyph positions are 16-bit

// A JSON number as a float; values beyond the float range stay at its ends.
float to_float(double value) {
    // Clamped first because converting a double outside the float range is undefined.
    return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

void add_provider(BitmapFontBuild& build, const JsonValue& provider, const BitmapFontPageReader& read_page) {
    // Checked before the page is read. With at most 255 pages present here, the new index still
    // fits the glyph's byte.
    if (build.pages.size() >= kBitmapFontMaxPages) return;
    const std::string* type = provider["type"].as_string();
    const std::string* file_value = provider["file"].as_string();
    if (!type || *type != "bitmap" || !file_value) return;
    std::string_view file = *file_value;
    if (file.starts_with(kNamespace)) file.remove_prefix(kNamespace.size());
    std::optional<PngImage> page = read_page(file);
    if (!page || page->width > kMaxPageSide || page->height > kMaxPageSide) return;

    std::vector<std::vector<char32_t>> rows;
    if (const JsonArray* chars = provider["chars"].as_array())
        for (const JsonValue& row : *chars)
            if (const std::string* text = row.as_string()) rows.push_back(utf8_code_points(*text));
    if (rows.empty() || rows.front().empty()) return;
    // Integer division: more cells than pixels give an empty cell, and the glyph keeps
    // its sizes in bytes, so both ends are refused rather than divided by or wrapped.
    const uint64_t cell_width = page->width / rows.front().size();
    const uint64_t cell_height = page->height / rows.size();
    if (cell_width == 0 || cell_height == 0 || cell_width > kMaxCellSide || cell_height > kMaxCellSide) return;

    const JsonValue& height_value = provider["height"];
    const float height = height_value.is_number() ? to_float(*height_value.as_number()) : 8.0f;
    // Font units per page pixel: a cell 16 pixels high with height 8 gives 0.5, so the glyph is
    // drawn 8 units tall.
    const float scale = height / static_cast<float>(cell_height);
    const JsonValue& ascent = provider["ascent"];
    // An ascent of 7 is the neutral position, the same as giving none. A larger one raises the
    // glyph, since drawing subtracts this offset from y.
    const float y_offset = ascent.is_number() ? to_float(*ascent.as_number()) - 7.0f : 0.0f;
    const auto page_index = static_cast<uint8_t>(build.pages.size());

    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t k = 0; k < rows[r].size(); ++k) {
            const char32_t c = rows[r][k];
            // U+0000 leaves its cell without a glyph, though the cell still counts towards the
            // column. The lookup makes the first definition win, within a page as well as across
            // providers.
            if (c == 0 || build.font.glyphs.contains(c)) continue;
            // The cell width comes from the first row alone, so a longer row can run off the page:
            // with 8-pixel cells on a 128-pixel page, k = 16 stops here. This also keeps the ink
            // scan inside the image.
            if ((k + 1) * cell_width > page->width) break;
            BitmapGlyph glyph;
            glyph.scale = scale;
            glyph.y_offset = y_offset;
            glyph.u = static_cast<uint16_t>(k * cell_width);
            glyph.v = static_cast<uint16_t>(r * cell_height);
            glyph.width = static_cast<uint8_t>(bitmap_font_ink_width(*page, glyph.u, glyph.v,
                                                                     static_cast<uint32_t>(cell_width),
                                                                     static_cast<uint32_t>(cell_height)));
            // The scaled ink is rounded to the nearest unit, plus one unit of gap: 11 pixels at
            // scale 0.5 give floor(6.0) + 1 = 7. A space without ink would come out as 1, hence
            // its fixed 4.
            glyph.advance = c == U' ' ? 4.0f : std::floor(scale * glyph.width + 0.5f) + 1.0f;
            glyph.page = page_index;
            glyph.height = static_cast<uint8_t>(cell_height);
            build.font.glyphs.emplace(c, glyph);
        }
    }
    build.font.page_names.push_back(bitmap_font_page_name(file));
    // The pixels are moved out only now, because the loop above measures ink in them.
    build.pages.push_back(GuiSprite{build.font.page_names.back(), std::move(page->rgba), page->width, page->height});
}

}  // namespace

std::string bitmap_font_page_name(std::string_view file) {
    const size_t font = file.find("font/");
    std::string_view rest = font == std::string_view::npos ? std::string_view() : file.substr(font + 5);
    if (rest.ends_with(".png")) rest.remove_suffix(4);
    return "font/" + std::string(rest);
}

uint32_t bitmap_font_ink_width(const PngImage& page, uint32_t x, uint32_t y, uint32_t cell_width,
                               uint32_t cell_height) {
    // Scans from the right, so the first inked column settles the width. The test before the
    // decrement lets the unsigned counter reach column 0 and stop without wrapping.
    for (uint32_t column = cell_width; column-- > 0;) {
        for (uint32_t row = 0; row < cell_height; ++row) {
            const size_t alpha = (size_t{y + row} * page.width + x + column) * 4 + 3;
            if (page.rgba[alpha] != 0) return column + 1;
        }
    }
    return 0;
}

BitmapFontBuild bitmap_font_build(const JsonValue& description, const BitmapFontPageReader& read_page) {
    BitmapFontBuild build;
    if (const JsonArray* providers = description["providers"].as_array())
        for (const JsonValue& provider : *providers) add_provider(build, provider, read_page);
    // Runs after the providers so that a space of theirs wins. A parsed description thus has at
    // least this glyph, even if no provider was usable.
    if (!build.font.glyphs.contains(U' ')) {
        BitmapGlyph space;
        space.advance = 4;
        space.height = 8;
        build.font.glyphs.emplace(U' ', space);
    }
    return build;
}

BitmapFontBuild bitmap_font_build_from_text(std::string_view description, const BitmapFontPageReader& read_page) {
    auto parsed = json_parse(description);
    // The empty glyph map makes ui_set_bitmap_font leave the list's font as it is.
    if (!parsed) return {};
    return bitmap_font_build(*parsed, read_page);
}
