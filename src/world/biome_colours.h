// Grass, foliage and water colours per biome, for tinting chunk meshes. Built again
// whenever the server's biome registry arrives.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "foundation/png.h"
#include "net/biome.h"
#include "net/registry.h"

inline constexpr uint32_t kDefaultGrassColour = 0x91BD59;
inline constexpr uint32_t kDefaultFoliageColour = 0x77AB2F;
inline constexpr uint32_t kDefaultWaterColour = 0x3F76E4;
inline constexpr uint32_t kSwampGrassColour = 0x6A7039;

struct BiomeColourEntry {
    Rgba grass{};
    Rgba foliage{};
    Rgba water{};
};

// Entry i belongs to biome id i.
struct BiomeColours {
    std::vector<BiomeColourEntry> entries;
};

// A colormap is a null pointer when the game data has none.
BiomeColours biome_build_colour_table(std::span<const BiomeEntry> biomes, const PngImage* grass_colormap,
                                      const PngImage* foliage_colormap);

// The same with the colormaps as the block state table keeps them.
inline BiomeColours biome_build_colour_table(std::span<const BiomeEntry> biomes,
                                             const std::optional<PngImage>& grass_colormap,
                                             const std::optional<PngImage>& foliage_colormap) {
    return biome_build_colour_table(biomes, grass_colormap ? &*grass_colormap : nullptr,
                                    foliage_colormap ? &*foliage_colormap : nullptr);
}

// The colormap's pixel for a temperature and downfall as 0xRRGGBB; the fallback when
// the map is missing or smaller than 256 x 256.
uint32_t colormap_lookup(const PngImage* colormap, float temperature, float downfall, uint32_t fallback);

// The table the renderer uses before any biome list arrives: one default biome.
BiomeColours biome_default_colour_table();

// The colours of a biome id, the default biome for an id outside the table.
BiomeColourEntry biome_colours_for(const BiomeColours& table, size_t biome_id);

Rgba biome_colour_rgba(uint32_t rgb);
