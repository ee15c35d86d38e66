/*
 * Joins the block table's texture layers into one byte buffer, with the tints, rotation sets and
 * animations beside it, and turns decoded images into the sky's image type. Both functions only
 * read their input.
 */
#include "render/world_renderer_data.h"

static_assert(kTextureLayerBytes == kBlockLayerBytes, "the block table's layers are the renderer's layers");

WorldRendererData world_renderer_data_from_blocks(const BlockStateTable& blocks) {
    WorldRendererData data;
    // Counts one layer even for an empty table, so the white fallback below fits the reserved
    // space too.
    data.block_layers.reserve(std::max<size_t>(blocks.texture_layers.size(), 1) * kBlockLayerBytes);
    for (const TextureLayer& layer : blocks.texture_layers)
        data.block_layers.insert(data.block_layers.end(), layer.begin(), layer.end());
    // A table that never got its base entries still needs the white layer plain colours tint.
    if (data.block_layers.empty()) data.block_layers.assign(kBlockLayerBytes, 255);
    data.tints = blocks.tint_colours;
    data.variant_families = blocks.rotation_sets;
    data.animations = blocks.texture_animations;
    return data;
}

std::vector<SkyImage> sky_images_from_png(std::span<const PngImage> images) {
    std::vector<SkyImage> out;
    out.reserve(images.size());
    for (const PngImage& image : images) {
        out.push_back({image.width, image.height, image.rgba});
    }
    return out;
}
