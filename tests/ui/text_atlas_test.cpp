#include "ui/text_atlas.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint8_t> coverage(uint32_t w, uint32_t h, uint8_t value) { return std::vector<uint8_t>(size_t{w} * h, value); }

std::optional<UiAtlasPlace> put(UiTextAtlas& atlas, uint32_t w, uint32_t h, uint8_t value = 7) {
    const std::vector<uint8_t> c = coverage(w, h, value);
    return ui_text_atlas_put(atlas, c.data(), w, h);
}

TEST(TextAtlas, ShelvesAndDirtyRows) {
    UiTextAtlas atlas = ui_text_atlas_new();
    EXPECT_EQ(ui_text_atlas_take_dirty_rows(atlas), std::nullopt);
    EXPECT_TRUE(atlas.pixels.empty());
    UiAtlasPlace p = *put(atlas, 10, 12, 200);
    EXPECT_EQ((std::pair{p.x, p.y}), (std::pair<uint16_t, uint16_t>{1, 1}));
    ASSERT_EQ(atlas.pixels.size(), kUiTextAtlasSide * kUiTextAtlasRowBytes);
    const uint8_t* texel = atlas.pixels.data() + 1 * kUiTextAtlasRowBytes + 1 * 4;
    EXPECT_EQ((std::vector<uint8_t>(texel, texel + 4)), (std::vector<uint8_t>{255, 255, 255, 200}));
    EXPECT_EQ(texel[-1], 0);  // the column left free before the glyph
    // The first glyph brings the whole atlas, as the texture has no texels before it.
    std::optional<UiDirtyRows> rows = ui_text_atlas_take_dirty_rows(atlas);
    ASSERT_TRUE(rows);
    EXPECT_EQ((std::pair{rows->first, rows->end}), (std::pair<uint64_t, uint64_t>{0, 2048}));
    p = *put(atlas, 5, 20);
    EXPECT_EQ((std::pair{p.x, p.y}), (std::pair<uint16_t, uint16_t>{12, 1}));
    // An empty bitmap takes a column and still marks a row range.
    p = *put(atlas, 0, 0);
    EXPECT_EQ(p.x, 18);
    EXPECT_EQ(atlas.cursor_x, 19u);
    rows = ui_text_atlas_take_dirty_rows(atlas);
    ASSERT_TRUE(rows);
    EXPECT_EQ((std::pair{rows->first, rows->end}), (std::pair<uint64_t, uint64_t>{1, 21}));
    EXPECT_EQ(ui_text_atlas_take_dirty_rows(atlas), std::nullopt);

    // A glyph that would end exactly at column 2048 starts a new shelf below the
    // tallest glyph of this one.
    atlas.cursor_x = 2048 - 30;
    p = *put(atlas, 30, 4);
    EXPECT_EQ((std::pair{p.x, p.y}), (std::pair<uint16_t, uint16_t>{1, 22}));
    rows = ui_text_atlas_take_dirty_rows(atlas);
    EXPECT_EQ((std::pair{rows->first, rows->end}), (std::pair<uint64_t, uint64_t>{22, 26}));
    p = *put(atlas, 29, 4);
    EXPECT_EQ((std::pair{p.x, p.y}), (std::pair<uint16_t, uint16_t>{32, 22}));
}

TEST(TextAtlas, AFullAtlasRefusesGlyphsUntilTheFrameIsOver) {
    UiTextAtlas atlas = ui_text_atlas_new();
    atlas.glyphs[{65, 0, 20}] = UiGlyph{};
    put(atlas, 4, 4, 9);
    ui_text_atlas_take_dirty_rows(atlas);
    atlas.cursor_y = 2000;
    atlas.row_height = 40;
    atlas.cursor_x = 2040;  // forces a new shelf at 2041, which has no room for 10 rows
    EXPECT_EQ(put(atlas, 10, 10, 5), std::nullopt);
    // Until the clear, the earlier glyph's texels and cache entry stay, and even a
    // glyph that would still fit is refused, so no quad of this frame changes meaning.
    EXPECT_TRUE(atlas.full);
    EXPECT_EQ(put(atlas, 1, 1), std::nullopt);
    EXPECT_EQ(atlas.glyphs.size(), 1u);
    EXPECT_EQ(atlas.pixels[1 * kUiTextAtlasRowBytes + 1 * 4 + 3], 9);
    EXPECT_EQ(ui_text_atlas_take_dirty_rows(atlas), std::nullopt);

    ui_text_atlas_clear_if_full(atlas);
    EXPECT_FALSE(atlas.full);
    EXPECT_TRUE(atlas.glyphs.empty());
    EXPECT_EQ(atlas.pixels[1 * kUiTextAtlasRowBytes + 1 * 4 + 3], 0);
    const std::optional<UiDirtyRows> rows = ui_text_atlas_take_dirty_rows(atlas);
    EXPECT_EQ((std::pair{rows->first, rows->end}), (std::pair<uint64_t, uint64_t>{0, 2048}));
    const UiAtlasPlace p = *put(atlas, 10, 10, 5);
    EXPECT_EQ((std::pair{p.x, p.y}), (std::pair<uint16_t, uint16_t>{1, 1}));
    EXPECT_EQ(atlas.cursor_x, 12u);
    EXPECT_EQ(atlas.row_height, 10u);
    // An atlas that is not full is left alone.
    ui_text_atlas_clear_if_full(atlas);
    EXPECT_EQ(atlas.pixels[1 * kUiTextAtlasRowBytes + 1 * 4 + 3], 5);
}

TEST(TextAtlas, DirtyRowsAreClampedToTheAtlas) {
    UiTextAtlas atlas = ui_text_atlas_new();
    atlas.dirty_rows = UiDirtyRows{2040, 3000};
    const std::optional<UiDirtyRows> rows = ui_text_atlas_take_dirty_rows(atlas);
    EXPECT_EQ((std::pair{rows->first, rows->end}), (std::pair<uint64_t, uint64_t>{2040, 2048}));
    atlas.dirty_rows = UiDirtyRows{3000, 4000};
    EXPECT_EQ(ui_text_atlas_take_dirty_rows(atlas), std::nullopt);
    EXPECT_EQ(atlas.dirty_rows, std::nullopt);
}

}  // namespace
