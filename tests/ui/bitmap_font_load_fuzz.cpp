// Reads arbitrary bytes as a font description, with pages made up from the names the
// providers ask for (each name gives its own small page, up to 64 x 64 pixels, with
// scattered ink): nothing may crash, every glyph must lie inside its page and every
// page must be named.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "support/fuzz_agree.h"
#include "ui/bitmap_font_load.h"

namespace {

uint32_t mix(uint32_t h, uint32_t v) { return (h ^ v) * 16777619u; }

std::optional<PngImage> made_up_page(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = mix(h, static_cast<uint8_t>(c));
    if (h % 7 == 0) return std::nullopt;  // a page that does not read
    PngImage page;
    page.width = 1 + (h >> 3) % 64;
    page.height = 1 + (h >> 9) % 64;
    page.rgba.assign(size_t{page.width} * page.height * 4, 0);
    for (size_t i = 3; i < page.rgba.size(); i += 4) {
        h = mix(h, static_cast<uint32_t>(i));
        page.rgba[i] = (h & 3) == 0 ? 255 : 0;
    }
    return page;
}

}  // namespace

int bitmap_font_load_fuzz_one_input(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const BitmapFontBuild build = bitmap_font_build_from_text(text, made_up_page);
    agree(build.pages.size() == build.font.page_names.size());
    agree(build.pages.size() <= kBitmapFontMaxPages);
    for (size_t i = 0; i < build.pages.size(); ++i) {
        agree(build.pages[i].name == build.font.page_names[i]);
        agree(build.pages[i].pixels.size() == build.pages[i].width * build.pages[i].height * 4);
    }
    for (const auto& [code_point, glyph] : build.font.glyphs) {
        agree(code_point != 0);
        // The space that stands in when no provider has one draws nothing and lies on
        // no page.
        if (code_point == U' ' && glyph.width == 0 && glyph.advance == 4.0f) continue;
        agree(glyph.page < build.pages.size());
        const GuiSprite& page = build.pages[glyph.page];
        agree(glyph.height > 0);
        agree(glyph.u + uint64_t{glyph.width} <= page.width);
        agree(glyph.v + uint64_t{glyph.height} <= page.height);
        agree(glyph.advance >= 1.0f || code_point == U' ' || !(glyph.scale >= 0));  // ink widens, never narrows
    }
    return 0;
}
