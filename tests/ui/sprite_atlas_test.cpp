/*
 * Checks how the sprite atlas is laid out and filled. The built-in font takes the reserved rows at
 * the top, and its texels are compared with a separately typed table that font_table parses.
 * Sprites go below it on shelves, tallest first and one texel apart. The remaining tests follow
 * that packing through its results: the side chosen, the place of each sprite, the number of rows
 * kept, and what happens to sprites that do not fit or share a name. Most sprites are filled with
 * a distinct byte, so a single texel tells which one was copied there.
 */
#include "ui/sprite_atlas.h"

#include <sstream>

#include "ui/builtin_font.h"
#include "ui_test_support.h"

namespace {

// The built-in font as its table reads: glyph index, character and seven row bytes.
// Typed from the table, not from the code, so a wrong byte in either shows up.
const char* const kFontTable = R"(
0 0 0E 11 13 15 19 11 0E|1 1 04 0C 04 04 04 04 0E|2 2 0E 11 01 02 04 08 1F|3 3 1F 02 04 02 01 11 0E
4 4 02 06 0A 12 1F 02 02|5 5 1F 10 1E 01 01 11 0E|6 6 06 08 10 1E 11 11 0E|7 7 1F 01 02 04 08 08 08
8 8 0E 11 11 0E 11 11 0E|9 9 0E 11 11 0F 01 02 0C|10 A 0E 11 11 1F 11 11 11|11 B 1E 11 11 1E 11 11 1E
12 C 0E 11 10 10 10 11 0E|13 D 1C 12 11 11 11 12 1C|14 E 1F 10 10 1E 10 10 1F|15 F 1F 10 10 1E 10 10 10
16 G 0E 11 10 17 11 11 0F|17 H 11 11 11 1F 11 11 11|18 I 0E 04 04 04 04 04 0E|19 J 07 02 02 02 02 12 0C
20 K 11 12 14 18 14 12 11|21 L 10 10 10 10 10 10 1F|22 M 11 1B 15 15 11 11 11|23 N 11 11 19 15 13 11 11
24 O 0E 11 11 11 11 11 0E|25 P 1E 11 11 1E 10 10 10|26 Q 0E 11 11 11 15 12 0D|27 R 1E 11 11 1E 14 12 11
28 S 0F 10 10 0E 01 01 1E|29 T 1F 04 04 04 04 04 04|30 U 11 11 11 11 11 11 0E|31 V 11 11 11 11 11 0A 04
32 W 11 11 11 15 15 15 0A|33 X 11 11 0A 04 0A 11 11|34 Y 11 11 11 0A 04 04 04|35 Z 1F 01 02 04 08 10 1F
36 . 00 00 00 00 00 0C 0C|37 , 00 00 00 00 0C 04 08|38 : 00 0C 0C 00 0C 0C 00|39 / 01 02 02 04 08 08 10
40 - 00 00 00 1F 00 00 00|41 + 00 04 04 1F 04 04 00|42 % 18 19 02 04 08 13 03|43 ( 02 04 08 08 08 04 02
44 ) 08 04 02 02 02 04 08|45 7C 04 04 04 04 04 04 04|46 5F 00 00 00 00 00 00 1F|47 = 00 00 1F 00 1F 00 00
48 ! 04 04 04 04 04 00 04|49 ? 0E 11 01 02 04 00 04|50 27 04 04 08 00 00 00 00|51 22 0A 0A 00 00 00 00 00
52 3C 02 04 08 10 08 04 02|53 3E 08 04 02 01 02 04 08|54 5B 0E 08 08 08 08 08 0E|55 5D 0E 02 02 02 02 02 0E
56 # 0A 0A 1F 0A 1F 0A 0A|57 2A 00 15 0E 1F 0E 15 00|58 ; 00 0C 0C 00 0C 04 08|59 40 0E 11 17 15 17 10 0E
60 & 0C 12 14 08 15 12 0D|61 7F 1F 1F 1F 1F 1F 1F 1F
)";

struct TableGlyph {
    int index;
    char32_t character;
    // Top row first, five bits to a row; 0x10 is the leftmost column.
    int rows[7];
};

std::vector<TableGlyph> font_table() {
    std::string text = kFontTable;
    // Glyphs are split at "|", so the character "|" itself cannot stand in the table and is
    // written as 7C.
    for (char& c : text)
        if (c == '|') c = '\n';
    std::istringstream in(text);
    std::vector<TableGlyph> out;
    std::string line;
    while (std::getline(in, line)) {
        // The raw string starts with a line break, which gives one empty line before the first
        // glyph.
        if (line.empty()) continue;
        std::istringstream fields(line);
        TableGlyph g{};
        std::string ch;
        fields >> g.index >> ch;
        // A single character stands for itself, digits included; anything longer is a code point
        // in hexadecimal, so 5F is the underscore.
        g.character = ch.size() == 1 ? static_cast<char32_t>(ch[0]) : static_cast<char32_t>(std::stoi(ch, nullptr, 16));
        // The index was read before this as decimal. std::hex stays set on the stream, and the
        // fresh stream for each line puts the next index back to decimal.
        for (int& r : g.rows) fields >> std::hex >> r;
        out.push_back(g);
    }
    return out;
}

bool texel_set(const SpriteAtlas& atlas, uint64_t x, uint64_t y) {
    const uint8_t* p = atlas.pixels.data() + (y * atlas.side + x) * 4;
    // A font texel is either white with full alpha or zero in all four channels. The AND is 255
    // only if every channel is 255, and the OR is 0 only if every channel is 0.
    EXPECT_TRUE((p[0] & p[1] & p[2] & p[3]) == 255 || (p[0] | p[1] | p[2] | p[3]) == 0) << x << "," << y;
    return p[3] == 255;
}

TEST(BuiltinFont, EveryGlyphIsInItsCellTexelForTexel) {
    const SpriteAtlas atlas = sprite_atlas_build({});
    const std::vector<TableGlyph> table = font_table();
    ASSERT_EQ(table.size(), 62u);
    for (const TableGlyph& g : table) {
        EXPECT_EQ(builtin_glyph_index(g.character), g.index) << g.index;
        // Cells are 8 x 8 texels, 16 to a row: glyph 61 is in column 13 of cell row 3, at (104,
        // 24).
        const uint64_t cx = (g.index % 16) * 8, cy = (g.index / 16) * 8;
        for (uint64_t r = 0; r < 8; ++r)
            for (uint64_t c = 0; c < 8; ++c) {
                // Glyphs are 5 x 7, so the last three columns and the last row of a cell must be
                // empty. The test r < 7 comes first because rows has no eighth entry.
                const bool want = r < 7 && c < 5 && (g.rows[r] & (0x10 >> c));
                EXPECT_EQ(texel_set(atlas, cx + c, cy + r), want) << "glyph " << g.index << " row " << r << " col " << c;
            }
    }
    // Nothing outside the 62 cells in the reserved rows, and the solid patch is white.
    size_t set = 0;
    for (uint64_t y = 0; y < kSpriteAtlasFirstRow; ++y)
        for (uint64_t x = 0; x < atlas.side; ++x) set += texel_set(atlas, x, y);
    size_t want = 0;
    for (const TableGlyph& g : table)
        for (int r : g.rows) want += static_cast<size_t>(__builtin_popcount(static_cast<unsigned>(r)));
    // The cells already match texel for texel, so equal totals leave no room for a stray texel
    // elsewhere in the reserved rows.
    EXPECT_EQ(set, want);
    // The texels that ui_fill_rect samples, one in from each edge of glyph 61.
    for (uint64_t y = 25; y < 30; ++y)
        for (uint64_t x = 105; x < 108; ++x) EXPECT_TRUE(texel_set(atlas, x, y));
    // The table has no lower-case letters; they share the glyph of their capital. A character
    // without a glyph gives no index.
    EXPECT_EQ(builtin_glyph_index(U'q'), builtin_glyph_index(U'Q'));
    EXPECT_EQ(builtin_glyph_index(U'$'), std::nullopt);
}

TEST(SpriteAtlas, SideIsTheSmallestTheDryRunAccepts) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint64_t, uint64_t>> sizes;
        uint64_t side;
    };
    // Shelves start at row 64 and are one pixel apart: a shelf of height h at row y
    // ends at y + h.
    const Case cases[] = {
        {"no sprites", {}, 1024},
        {"one shelf ending exactly at the edge", {{100, 960}}, 1024},
        {"one row more", {{100, 961}}, 2048},
        {"two shelves filling the side", {{1024, 479}, {1024, 480}}, 1024},
        {"a sprite as wide as the side", {{1024, 10}}, 1024},
        {"wider than 1024 fits 2048", {{1500, 10}}, 2048},
        {"wider than 2048 needs 4096", {{3000, 10}}, 4096},
        {"taller than 2048", {{10, 3000}}, 4096},
        {"too big for any side still picks 4096", {{10, 5000}}, 4096},
    };
    for (const Case& c : cases) {
        std::vector<GuiSprite> sprites;
        // Numbered names keep the sprites of a case apart.
        for (auto [w, h] : c.sizes) sprites.push_back(test_sprite("s" + std::to_string(sprites.size()), w, h));
        EXPECT_EQ(sprite_atlas_side(sprites), c.side) << c.what;
    }
}

TEST(SpriteAtlas, PlacesTallestFirstInShelvesAndCopiesPixels) {
    // The last argument is the byte that fills the sprite, which the pixel checks below look for.
    std::vector<GuiSprite> sprites = {test_sprite("a", 10, 4, 1), test_sprite("b", 1000, 6, 2),
                                      test_sprite("c", 1024, 3, 3), test_sprite("d", 5, 5, 4),
                                      test_sprite("e", 2, 4, 5)};
    const SpriteAtlas atlas = sprite_atlas_build(sprites);
    ASSERT_EQ(atlas.side, 1024u);
    auto rect = [&](const char* name) {
        const UiRect r = atlas.sprites.at(name);
        return std::vector<float>{r.x, r.y, r.width, r.height};
    };
    // By height: b, d, then a and e (4 rows each) in their given order, then c.
    EXPECT_EQ(rect("b"), (std::vector<float>{0, 64, 1000, 6}));
    EXPECT_EQ(rect("d"), (std::vector<float>{1001, 64, 5, 5}));
    EXPECT_EQ(rect("a"), (std::vector<float>{1007, 64, 10, 4}));
    EXPECT_EQ(rect("e"), (std::vector<float>{1018, 64, 2, 4}));
    // As wide as the side: a new shelf at x 0 below the tallest of the first.
    EXPECT_EQ(rect("c"), (std::vector<float>{0, 71, 1024, 3}));
    // Reads the first of a texel's four channels.
    auto pixel = [&](uint64_t x, uint64_t y) { return atlas.pixels[(y * atlas.side + x) * 4]; };
    EXPECT_EQ(pixel(0, 64), 2);
    // The last texel of "b", as (0, 64) was its first; checking opposite corners shows that the
    // rows were copied with the right stride.
    EXPECT_EQ(pixel(999, 69), 2);
    EXPECT_EQ(pixel(1000, 64), 0);  // the gap
    EXPECT_EQ(pixel(1001, 64), 4);
    EXPECT_EQ(pixel(1005, 68), 4);
    EXPECT_EQ(pixel(1016, 67), 1);
    EXPECT_EQ(pixel(1019, 67), 5);
    EXPECT_EQ(pixel(0, 70), 0);  // the row between the shelves
    EXPECT_EQ(pixel(1023, 73), 3);
    EXPECT_EQ(pixel(0, 74), 0);
}

TEST(SpriteAtlas, HoldsTheRowsDownToTheGapBelowTheLastShelfAsAPowerOfTwo) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint64_t, uint64_t>> sizes;
        uint64_t side, rows;
    };
    // A shelf of height h at row 64 ends at 64 + h, its gap row at 64 + h.
    const Case cases[] = {
        {"no sprites: the font's rows", {}, 1024, 64},
        {"a shelf whose gap is the last of 128 rows", {{10, 63}}, 1024, 128},
        {"one row more", {{10, 64}}, 1024, 256},
        {"a shelf to the edge", {{100, 960}}, 1024, 1024},
        {"wide sprites in few rows", {{3000, 100}}, 4096, 256},
    };
    for (const Case& c : cases) {
        std::vector<GuiSprite> sprites;
        for (auto [w, h] : c.sizes) sprites.push_back(test_sprite("s" + std::to_string(sprites.size()), w, h, 7));
        const SpriteAtlas atlas = sprite_atlas_build(sprites);
        EXPECT_EQ(atlas.side, c.side) << c.what;
        EXPECT_EQ(atlas.rows, c.rows) << c.what;
        // Only the kept rows are stored, four bytes to a texel. A wrong size must end the test
        // here, before the pixel lookup below.
        ASSERT_EQ(atlas.pixels.size(), atlas.side * atlas.rows * 4) << c.what;
        EXPECT_EQ(ui_draw_list_from_atlas(atlas).atlas_rows, c.rows) << c.what;
        if (!sprites.empty()) {
            // The last row of the sprite's shelf, to show that cutting the rows short loses no
            // sprite texels.
            const uint64_t last = 64 + c.sizes.back().second - 1;
            EXPECT_EQ(atlas.pixels[last * atlas.side * 4], 7) << c.what;
        }
    }
}

TEST(SpriteAtlas, SpritesThatDoNotFitAreLeftOutAndLaterOnesPlaced) {
    // A shelf of 4000 rows leaves 31 below it; a 100-row sprite cannot go there, an
    // 8-row one can, in the same new shelf.
    std::vector<GuiSprite> sprites = {test_sprite("wide", 4096, 4000), test_sprite("too tall", 10, 100),
                                      test_sprite("small", 8, 8), test_sprite("too wide", 5000, 1)};
    const SpriteAtlas atlas = sprite_atlas_build(sprites);
    ASSERT_EQ(atlas.side, 4096u);
    EXPECT_EQ(atlas.sprites.count("too tall"), 0u);
    EXPECT_EQ(atlas.sprites.count("too wide"), 0u);
    ASSERT_EQ(atlas.sprites.count("small"), 1u);
    // Column 0 shows that the sprite left out before it used up no space on the shelf.
    EXPECT_EQ(atlas.sprites.at("small").x, 0);
    EXPECT_EQ(atlas.sprites.at("small").y, 64 + 4000 + 1);
}

TEST(SpriteAtlas, TheLastSpriteOfANameWins) {
    const SpriteAtlas atlas = sprite_atlas_build({test_sprite("x", 4, 4), test_sprite("x", 6, 2)});
    const UiRect r = atlas.sprites.at("x");
    // Both sprites get a place: the first takes columns 0 to 3 and the second starts after the gap
    // at 5. The name leads to the second one.
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.width, 6);
    EXPECT_EQ(r.height, 2);
}

}  // namespace
