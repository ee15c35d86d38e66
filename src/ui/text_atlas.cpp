/*
 * Packs glyph coverage into one square texture image, shelf by shelf from the top, and tracks
 * which rows need uploading. Puts advance a cursor and widen the dirty range, which the uploader
 * then takes. The first glyph that finds no room sets the full flag, and further puts are refused
 * until the atlas is cleared.
 */
#include "ui/text_atlas.h"

#include <algorithm>
#include <cassert>
#include <cstring>

UiTextAtlas ui_text_atlas_new() { return UiTextAtlas{}; }

namespace {

// Keeps a single range, end exclusive: rows 1 to 20 and 50 to 60 merge into 1 to 60, including
// those between.
void mark_dirty(UiTextAtlas& atlas, uint64_t first, uint64_t end) {
    if (atlas.dirty_rows)
        atlas.dirty_rows = UiDirtyRows{std::min(atlas.dirty_rows->first, first), std::max(atlas.dirty_rows->end, end)};
    else
        atlas.dirty_rows = UiDirtyRows{first, end};
}

}  // namespace

std::optional<UiAtlasPlace> ui_text_atlas_put(UiTextAtlas& atlas, const uint8_t* coverage, uint32_t w, uint32_t h) {
    assert(w <= 1024 && h <= 1024);
    if (atlas.full) return std::nullopt;
    if (atlas.pixels.empty()) {
        // The first glyph: the texture was made without texels, so it gets all of them.
        atlas.pixels.assign(kUiTextAtlasSide * kUiTextAtlasRowBytes, 0);
        mark_dirty(atlas, 0, kUiTextAtlasSide);
    }
    // Worked on as copies, so a refused glyph leaves the cursor where it was.
    uint64_t x = atlas.cursor_x;
    uint64_t y = atlas.cursor_y;
    uint64_t shelf_height = atlas.row_height;
    // From cursor (1, 1), a 10 x 14 glyph moves the cursor to x 12; the next shelf would start at
    // y 16, leaving a one-texel gap.
    if (x + w >= kUiTextAtlasSide) {
        x = 1;
        y = atlas.cursor_y + atlas.row_height + 1;
        shelf_height = 0;
    }
    if (y + h >= kUiTextAtlasSide) {
        atlas.full = true;
        return std::nullopt;
    }
    for (uint32_t r = 0; r < h; ++r) {
        uint8_t* row = atlas.pixels.data() + (y + r) * kUiTextAtlasRowBytes + x * 4;
        for (uint32_t c = 0; c < w; ++c) {
            // White with the coverage as alpha, so the colour can come from the vertices.
            std::memset(row + c * 4, 255, 3);
            row[c * 4 + 3] = coverage[size_t{r} * w + c];
        }
    }
    mark_dirty(atlas, y, y + h);
    atlas.cursor_x = x + w + 1;
    atlas.cursor_y = y;
    atlas.row_height = std::max<uint64_t>(shelf_height, h);
    return UiAtlasPlace{static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
}

// Moves every glyph's place, so it must not run while quads built from the old places are still to
// be drawn.
void ui_text_atlas_clear_if_full(UiTextAtlas& atlas) {
    if (!atlas.full) return;
    atlas.glyphs.clear();
    std::fill(atlas.pixels.begin(), atlas.pixels.end(), uint8_t{0});
    atlas.dirty_rows = UiDirtyRows{0, kUiTextAtlasSide};
    atlas.cursor_x = 1;
    atlas.cursor_y = 1;
    atlas.row_height = 0;
    atlas.full = false;
}

std::optional<UiDirtyRows> ui_text_atlas_take_dirty_rows(UiTextAtlas& atlas) {
    std::optional<UiDirtyRows> rows = atlas.dirty_rows;
    atlas.dirty_rows.reset();
    if (!rows) return std::nullopt;
    rows->first = std::min(rows->first, kUiTextAtlasSide);
    rows->end = std::min(rows->end, kUiTextAtlasSide);
    // A glyph of zero height marks an empty range, which needs no upload.
    if (rows->first >= rows->end) return std::nullopt;
    return rows;
}
