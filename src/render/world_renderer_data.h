// What the world renderer is built from, taken out of the block table (its texture
// layers, tint colours and variant families) and the celestial images of the game
// data, so the hand-over from the boot builds the renderer in one step.
#pragma once

#include <span>
#include <vector>

#include "foundation/png.h"
#include "gamedata/block_state_table.h"
#include "render/sky_pass.h"
#include "render/world_renderer.h"

// The table's layers in order (at least the white layer 0), its tints and its
// rotation sets as the variant families.
WorldRendererData world_renderer_data_from_blocks(const BlockStateTable& blocks);

// The decoded images as the sky takes them (the sky skips a layer whose pixels do not
// fill its size).
std::vector<SkyImage> sky_images_from_png(std::span<const PngImage> images);
