// Item icons rendered on the CPU into one RGBA image of square cells: flat items from
// their layers, block items in 3-D with their gui transform, a depth buffer and side
// lighting. Rendered only when the icon size changes; the upload to the GPU belongs to
// the interface's renderer.
#pragma once

#include <cstdint>
#include <vector>

#include "gamedata/item_models.h"

struct ItemIconAtlas {
    uint32_t side = 0;       // S: the image is S x S pixels
    uint32_t per_row = 0;    // P: cells per row and per column
    uint32_t icon_size = 0;  // n: a cell is n x n pixels
    uint32_t drawn = 0;      // cells drawn: min(P x P, icon entries)
    std::vector<uint8_t> rgba;  // S x S x 4 bytes, rows from the top, transparent black where empty
};

inline constexpr uint32_t kIconAtlasMaxSide = 8192;

// n = round(max(scale, 1) x 16), saturating.
uint32_t icon_size_for_scale(float gui_scale);

// The smallest side from 256 (powers of two up to 8192) whose cells hold every icon entry.
void icon_atlas_layout(uint32_t icon_size, uint32_t entries, uint32_t& side, uint32_t& per_row);

// The whole atlas in one image: for tests and tools. The interface renders only the
// cells it shows, one at a time (icons_render_cell).
ItemIconAtlas icons_render_atlas(const ItemModels& models, uint32_t icon_size);

// The atlas's side, cells per row and drawn cell count, without its image.
ItemIconAtlas icons_plan_atlas(const ItemModels& models, uint32_t icon_size);

// Icon `g` alone into `cell`: n x n RGBA pixels, cleared first and resized when
// needed; the same pixels as its cell of the whole atlas.
void icons_render_cell(const ItemModels& models, uint32_t icon_size, uint32_t g, std::vector<uint8_t>& cell);

// One icon into an n x n RGBA cell at (x0, y0) of an image `stride` pixels wide.
void icons_draw_layers(const ItemModels& models, const ItemModelEntry& entry, uint32_t icon_size, uint8_t* image,
                       uint32_t stride);
void icons_draw_quads(const ItemModels& models, const ItemModelEntry& entry, uint32_t icon_size, uint8_t* image,
                      uint32_t stride);

// The light factor of a quad whose rotated corners are given (side lighting).
float icon_side_light(const std::array<std::array<float, 3>, 4>& rotated_corners);
