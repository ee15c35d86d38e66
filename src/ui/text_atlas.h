// The glyph atlas of TrueType text and vector icons: one 2048 x 2048 RGBA image per
// draw list, filled in shelves as glyphs are first asked for and uploaded only in the
// rows that changed. Its 16 MiB are made with the first glyph, and uploaded whole then:
// a list that never draws text (the crosshair, the loading logo) holds none. When a
// glyph no longer fits, the whole atlas starts over at the next frame; nothing smaller
// is ever evicted, which keeps the cache and the pixels trivially in step. The clear
// waits for the frame's end because quads pushed earlier in the frame still point at
// the old texels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

inline constexpr uint64_t kUiTextAtlasSide = 2048;
inline constexpr size_t kUiTextAtlasRowBytes = kUiTextAtlasSide * 4;

struct UiGlyphKey {
    uint32_t code_point = 0;
    uint8_t face = 0;  // 0 regular, 1 semibold, 2 bold, 3 icons
    uint16_t size_key = 0;
    bool operator==(const UiGlyphKey&) const = default;
};

struct UiGlyphKeyHash {
    size_t operator()(const UiGlyphKey& k) const {
        const uint64_t word = (uint64_t{k.code_point} << 24) | (uint64_t{k.face} << 16) | k.size_key;
        return std::hash<uint64_t>{}(word);
    }
};

struct UiGlyph {
    float advance = 0;
    uint16_t atlas_x = 0;
    uint16_t atlas_y = 0;
    uint16_t width = 0;  // 0: nothing to draw
    uint16_t height = 0;
    int16_t offset_x = 0;  // bitmap left edge from the pen
    int16_t offset_y = 0;  // bitmap top edge from the baseline, negative above it
};

// Rows [first, end) changed since the last upload.
struct UiDirtyRows {
    uint64_t first = 0;
    uint64_t end = 0;
};

struct UiTextAtlas {
    std::optional<UiDirtyRows> dirty_rows;
    std::vector<uint8_t> pixels;  // row-major RGBA, kUiTextAtlasRowBytes a row; empty before the first glyph
    std::unordered_map<UiGlyphKey, UiGlyph, UiGlyphKeyHash> glyphs;
    uint64_t cursor_x = 1;
    uint64_t cursor_y = 1;
    uint64_t row_height = 0;
    bool full = false;  // a glyph did not fit: clear before the next frame's first glyph
};

UiTextAtlas ui_text_atlas_new();

struct UiAtlasPlace {
    uint16_t x = 0;
    uint16_t y = 0;
};

// Copies a coverage bitmap (w x h bytes, row after row) into the atlas as white
// texels with the coverage in alpha, and says where it went. The first one makes the
// atlas's pixels, all zero, and marks every row dirty. When it does not fit
// below the last shelf, nothing is copied, the atlas is marked full and every further
// glyph is refused until ui_text_atlas_clear_if_full runs between frames. Bitmaps are
// at most 1024 on a side, so one always fits into an empty atlas.
std::optional<UiAtlasPlace> ui_text_atlas_put(UiTextAtlas& atlas, const uint8_t* coverage, uint32_t w, uint32_t h);

// Between frames: a full atlas loses every glyph and pixel and starts again from the
// top, all rows dirty. Does nothing to an atlas that is not full.
void ui_text_atlas_clear_if_full(UiTextAtlas& atlas);

// The rows to upload, clamped to the atlas, and none left dirty afterwards. Empty
// when nothing changed or the range holds no row.
std::optional<UiDirtyRows> ui_text_atlas_take_dirty_rows(UiTextAtlas& atlas);
