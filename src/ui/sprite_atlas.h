// The sprite atlas: the interface sprites packed in shelves into one square RGBA
// image below 64 reserved rows that hold the built-in font. The side is the smallest
// of 1024, 2048 and 4096 that a dry run of the packing accepts; sprites go tallest
// first, those of one height in their given order, so the same list always packs the
// same way. Only the rows down to the
// last shelf (with the one-row gap below it), rounded up to a power of two, are made
// and uploaded: sprite coordinates stay fractions of the side, and the shader stretches
// them by side / rows, a power of two, so every sample lands on the same texel.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ui/draw_list.h"

struct GuiSprite {
    std::string name;
    std::vector<uint8_t> pixels;  // RGBA rows, top row first, width * height * 4 bytes
    uint64_t width = 0;
    uint64_t height = 0;
};

inline constexpr uint64_t kSpriteAtlasFirstRow = 64;

struct SpriteAtlas {
    uint64_t side = 1024;
    uint64_t rows = 1024;         // a power of two from 64 to side
    std::vector<uint8_t> pixels;  // side * rows * 4
    UiSpriteMap sprites;
};

// The side the sprites are packed into.
uint64_t sprite_atlas_side(std::span<const GuiSprite> sprites);

// Packs the sprites (a sprite that does not fit is left out) and draws the font.
SpriteAtlas sprite_atlas_pack(std::span<const GuiSprite> sprites);
inline SpriteAtlas sprite_atlas_build(const std::vector<GuiSprite>& sprites) { return sprite_atlas_pack(sprites); }

// A list over a built atlas, with no GPU objects yet: what the renderer starts from,
// and all that measuring, layout and the CPU tests need.
UiDrawList ui_draw_list_from_atlas(const SpriteAtlas& atlas);
