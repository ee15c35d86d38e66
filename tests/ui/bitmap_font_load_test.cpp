// The bitmap font from a font description: cells, ink widths and metrics of each
// provider, which provider keeps a code point, and the providers that must be passed
// over because their cells would be empty or too large for the glyph's byte sizes.
#include "ui/bitmap_font_load.h"

#include <gtest/gtest.h>

#include <map>

#include "base/utf8.h"

namespace {

// A page of transparent pixels with one opaque pixel per listed cell: cell n of a grid
// `columns` wide gets its ink in column inked[n] - 1 of its top row.
PngImage page(uint32_t width, uint32_t height, uint32_t cell_w = 1, uint32_t cell_h = 1, uint32_t columns = 1,
              std::map<uint32_t, uint32_t> inked = {}) {
    PngImage image{std::vector<uint8_t>(size_t{width} * height * 4, 0), width, height};
    for (const auto& [n, ink] : inked) {
        const uint32_t x = (n % columns) * cell_w + ink - 1, y = (n / columns) * cell_h;
        image.rgba[(size_t{y} * width + x) * 4 + 3] = 255;
    }
    return image;
}

struct Pages {
    std::map<std::string, PngImage, std::less<>> files;
    std::vector<std::string> asked;
    BitmapFontPageReader reader() {
        return [this](std::string_view path) -> std::optional<PngImage> {
            asked.emplace_back(path);
            auto found = files.find(path);
            if (found == files.end()) return std::nullopt;
            return found->second;
        };
    }
};

// Consecutive code points as a JSON string.
std::string row_of(char32_t first, size_t count) {
    std::string row, quoted;
    for (size_t i = 0; i < count; ++i) utf8_append(row, first + char32_t(i));
    json_write_string(row, quoted);
    return quoted;
}

TEST(BitmapFontBuild, CellsMetricsAndTheFirstProviderOfACodePoint) {
    Pages pages;
    // 128 x 128 in 16 rows of 16: 8 x 8 cells. 'E' (cell 4) inked up to column 4.
    pages.files["font/ascii.png"] = page(128, 128, 8, 8, 16, {{4, 5}, {1, 8}});
    // 256 x 256 in 16 rows of 16: 16 x 16 cells at height 8. 'B' again, and U+4E00 in
    // the second row with ink width 10.
    pages.files["font/big.png"] = page(256, 256, 16, 16, 16, {{1, 3}, {17, 10}});
    std::string ascii_rows, big_rows;
    for (char32_t r = 0; r < 16; ++r) ascii_rows += row_of(U'A' + r * 16, 16) + ",";
    big_rows = row_of(U'A', 16) + "," + row_of(0x4DFF, 16);
    for (int r = 2; r < 16; ++r) big_rows += "," + row_of(0x5000 + r * 16, 16);
    const std::string description = R"({"providers":[
        {"type":"space","advances":{" ":4}},
        {"type":"bitmap","file":"minecraft:font/ascii.png","ascent":7,"chars":[)" + ascii_rows.substr(0, ascii_rows.size() - 1) + R"(]},
        {"type":"bitmap","file":"font/big.png","height":8,"ascent":10,"chars":[)" + big_rows + R"(]}]})";
    const BitmapFontBuild build = bitmap_font_build_from_text(description, pages.reader());

    ASSERT_EQ(build.font.page_names, (std::vector<std::string>{"font/ascii", "font/big"}));
    ASSERT_EQ(build.pages.size(), 2u);
    EXPECT_EQ(build.pages[1].name, "font/big");
    EXPECT_EQ(build.pages[1].width, 256u);
    EXPECT_EQ(build.pages[1].pixels.size(), 256u * 256 * 4);

    const BitmapGlyph e = build.font.glyphs.at(U'E');
    EXPECT_EQ(e.scale, 1.0f);
    EXPECT_EQ(e.width, 5);
    EXPECT_EQ(e.advance, 6.0f);
    EXPECT_EQ(e.y_offset, 0.0f);
    EXPECT_EQ(e.u, 32);
    EXPECT_EQ(e.v, 0);
    EXPECT_EQ(e.height, 8);
    EXPECT_EQ(e.page, 0);
    // Listed by both: the first provider's glyph.
    EXPECT_EQ(build.font.glyphs.at(U'B').width, 8);
    EXPECT_EQ(build.font.glyphs.at(U'B').page, 0);
    // A blank cell is there with width 0.
    EXPECT_EQ(build.font.glyphs.at(U'C').width, 0);
    EXPECT_EQ(build.font.glyphs.at(U'C').advance, 1.0f);

    const BitmapGlyph wide = build.font.glyphs.at(0x4E00);
    EXPECT_EQ(wide.scale, 0.5f);
    EXPECT_EQ(wide.width, 10);
    EXPECT_EQ(wide.advance, 6.0f);  // floor(5.5) + 1
    EXPECT_EQ(wide.y_offset, 3.0f);
    EXPECT_EQ(wide.u, 16);
    EXPECT_EQ(wide.v, 16);
    EXPECT_EQ(wide.height, 16);
    EXPECT_EQ(wide.page, 1);

    // No provider lists a space: it is added.
    const BitmapGlyph space = build.font.glyphs.at(U' ');
    EXPECT_EQ(space.advance, 4.0f);
    EXPECT_EQ(space.width, 0);
    EXPECT_EQ(space.height, 8);
    EXPECT_EQ(space.scale, 1.0f);
    EXPECT_EQ(pages.asked, (std::vector<std::string>{"font/ascii.png", "font/big.png"}));
}

TEST(BitmapFontBuild, ProvidersThatCannotGiveGlyphsArePassedOver) {
    struct Case {
        const char* what;
        PngImage page;
        std::string provider;  // its fields after "type" and "file"
        size_t glyphs;         // besides the space
    };
    const Case cases[] = {
        {"more rows than pixels", page(8, 1), R"("chars":["a","b"])", 0},
        {"more columns than pixels", page(1, 8), R"("chars":["ab"])", 0},
        {"a 4096 x 1 page in one row of 16: cells 256 wide", page(4096, 1), R"("chars":[)" + row_of(U'a', 16) + "]", 0},
        {"one row of a page 256 high", page(16, 256), R"("chars":["a"])", 0},
        {"a 4096 x 1 page in one row of 4096", page(4096, 1), R"("chars":[)" + row_of(0x1000, 4096) + "]", 4096},
        {"rows that are no strings", page(8, 8), R"("chars":[1,null,["a"]])", 0},
        {"no chars", page(8, 8), "", 0},
        {"an empty first row", page(8, 8), R"("chars":["","ab"])", 0},
        {"non-strings among the rows are left out", page(8, 8), R"("chars":[7,"a"])", 1},
        {"a row longer than the first: the cells past the edge are left out", page(16, 16),
         R"("chars":["ab","cdef"])", 4},
        {"U+0000 marks an unused cell", page(16, 8), R"("chars":["\u0000b"])", 1},
    };
    for (const Case& c : cases) {
        Pages pages;
        pages.files["font/p.png"] = c.page;
        const std::string description = R"({"providers":[{"type":"bitmap","file":"font/p.png")" +
                                        (c.provider.empty() ? "" : "," + c.provider) + "}]}";
        const BitmapFontBuild build = bitmap_font_build_from_text(description, pages.reader());
        EXPECT_EQ(build.font.glyphs.size(), c.glyphs + 1) << c.what;
        EXPECT_EQ(build.pages.size(), c.glyphs > 0 ? 1u : 0u) << c.what;
        for (const auto& [code_point, glyph] : build.font.glyphs) {
            if (code_point == U' ') continue;
            EXPECT_LE(glyph.u + glyph.width, c.page.width) << c.what;
            EXPECT_LE(glyph.v + glyph.height, c.page.height) << c.what;
        }
    }
}

TEST(BitmapFontBuild, DescriptionsWithoutUsableProviders) {
    Pages pages;
    pages.files["font/p.png"] = page(8, 8);
    // Not JSON: nothing at all, not even the space.
    for (const char* text : {"", "{ kapot", "\xFF"}) {
        const BitmapFontBuild build = bitmap_font_build_from_text(text, pages.reader());
        EXPECT_TRUE(build.font.glyphs.empty()) << text;
        EXPECT_TRUE(build.font.page_names.empty()) << text;
    }
    // JSON without bitmap providers that read: only the space.
    for (const char* text : {"[]", "{}", R"({"providers":7})", R"({"providers":[1,{"type":"bitmap"}]})",
                             R"({"providers":[{"type":"bitmap","file":"font/absent.png","chars":["a"]}]})",
                             R"({"providers":[{"type":"ttf","file":"font/p.png","chars":["a"]}]})"}) {
        const BitmapFontBuild build = bitmap_font_build_from_text(text, pages.reader());
        ASSERT_EQ(build.font.glyphs.size(), 1u) << text;
        EXPECT_EQ(build.font.glyphs.at(U' ').advance, 4.0f) << text;
        EXPECT_TRUE(build.pages.empty()) << text;
    }
}

TEST(BitmapFontBuild, PageNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"font/ascii.png", "font/ascii"},
        {"font/sub/accented.png", "font/sub/accented"},
        {"misc/other.png", "font/"},
        {"a/font/b/font/c.png", "font/b/font/c"},
        {"font/odd.png.png", "font/odd.png"},
        {"font/no_extension", "font/no_extension"},
    };
    for (const auto& [file, name] : cases) EXPECT_EQ(bitmap_font_page_name(file), name) << file;
}

}  // namespace
