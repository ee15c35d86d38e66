#include "ui/sprite_atlas.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "ui/builtin_font.h"

namespace {

// Walks the shelves for one side; calls place(sprite, x, y) for every sprite that
// fits, and says whether all of them did. A sprite wider than the side fits no shelf
// of it, so it fails the side rather than being dropped later.
template <class Place>
bool pack(std::span<const GuiSprite> sprites, uint64_t side, Place&& place) {
    // Tallest first: a shelf then holds sprites of about its height, which packs the
    // interface's sprites into half the rows of their given order.
    std::vector<size_t> order(sprites.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&sprites](size_t a, size_t b) { return sprites[a].height > sprites[b].height; });
    uint64_t x = 0, y = kSpriteAtlasFirstRow, shelf = 0;
    bool all_fit = true;
    for (size_t index : order) {
        const GuiSprite& s = sprites[index];
        if (x + s.width > side) {
            y += shelf + 1;
            x = 0;
            shelf = 0;
        }
        if (s.width > side || y + s.height > side) {
            all_fit = false;
            continue;
        }
        place(s, x, y);
        shelf = std::max(shelf, s.height);
        x += s.width + 1;
    }
    return all_fit;
}

}  // namespace

uint64_t sprite_atlas_side(std::span<const GuiSprite> sprites) {
    for (uint64_t side : {uint64_t{1024}, uint64_t{2048}})
        if (pack(sprites, side, [](const GuiSprite&, uint64_t, uint64_t) {})) return side;
    return 4096;
}

SpriteAtlas sprite_atlas_pack(std::span<const GuiSprite> sprites) {
    SpriteAtlas atlas;
    atlas.side = sprite_atlas_side(sprites);
    // The gap row below the lowest sprite stays held, so a sample that strays one row
    // past a sprite reads the same clear texel as in a fully cleared atlas.
    uint64_t end = kSpriteAtlasFirstRow;
    pack(sprites, atlas.side, [&](const GuiSprite& s, uint64_t, uint64_t y) { end = std::max(end, y + s.height + 1); });
    atlas.rows = std::min(std::bit_ceil(end), atlas.side);
    atlas.pixels.assign(atlas.side * atlas.rows * 4, 0);
    builtin_font_draw(atlas.pixels.data(), atlas.side);
    pack(sprites, atlas.side, [&](const GuiSprite& s, uint64_t x, uint64_t y) {
        const size_t row_bytes = s.width * 4;
        if (s.pixels.size() >= row_bytes * s.height) {
            for (uint64_t r = 0; r < s.height; ++r)
                std::memcpy(atlas.pixels.data() + ((y + r) * atlas.side + x) * 4, s.pixels.data() + r * row_bytes, row_bytes);
        }
        atlas.sprites.insert_or_assign(s.name, UiRect{static_cast<float>(x), static_cast<float>(y),
                                                      static_cast<float>(s.width), static_cast<float>(s.height)});
    });
    return atlas;
}

UiDrawList ui_draw_list_from_atlas(const SpriteAtlas& atlas) {
    UiDrawList list;
    list.text_atlas = ui_text_atlas_new();
    list.sprites = atlas.sprites;
    list.atlas_side = atlas.side;
    list.atlas_rows = atlas.rows;
    return list;
}
