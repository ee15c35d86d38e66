/*
 * Turns biome records into ready tint colours. For each biome a fixed colour wins over the
 * colormap pixel chosen by climate, and the colormap wins over the built-in default; water has no
 * colormap. Grass then passes through its modifier, and all three colours are converted to floats.
 * Readers index the table by biome id and get the default entry when the id is out of range.
 */
#include "world/biome_colours.h"

#include <algorithm>
#include <cmath>

#include "world/float_cast.h"

namespace {


uint32_t grass_with_modifier(uint32_t colour, GrassColourModifier modifier) {
    switch (modifier) {
        case GrassColourModifier::Swamp: return kSwampGrassColour;
        // Averages each channel with 0x28340A. Clearing the low bits first keeps the shift from
        // moving a bit into the channel below: 0x91BD59 becomes 0x90BC58, the sum is 0xB8F062 and
        // the result 0x5C7831.
        case GrassColourModifier::DarkForest: return ((colour & 0xFEFEFE) + 0x28340A) >> 1;
        case GrassColourModifier::None: break;
    }
    return colour;
}

BiomeColourEntry default_entry() {
    return {biome_colour_rgba(kDefaultGrassColour), biome_colour_rgba(kDefaultFoliageColour),
            biome_colour_rgba(kDefaultWaterColour)};
}

}  // namespace

Rgba biome_colour_rgba(uint32_t rgb) {
    return {static_cast<float>((rgb >> 16) & 255) / 255.0f, static_cast<float>((rgb >> 8) & 255) / 255.0f,
            static_cast<float>(rgb & 255) / 255.0f, 1.0f};
}

uint32_t colormap_lookup(const PngImage* colormap, float temperature, float downfall, uint32_t fallback) {
    // x and y below can reach 255, so both sides need at least 256 pixels.
    if (!colormap || colormap->width <= 255 || colormap->height <= 255) return fallback;
    float t = unit_clamped(temperature);
    // Scaling by temperature keeps d <= t, so lookups stay in the triangle where y >= x.
    float d = unit_clamped(downfall) * t;
    // Both stay within 0..255 after the clamps; the saturating cast only guards NaN.
    auto x = static_cast<uint64_t>(std::max(float_to_i32_saturating((1.0f - t) * 255.0f), 0));
    auto y = static_cast<uint64_t>(std::max(float_to_i32_saturating((1.0f - d) * 255.0f), 0));
    // Four bytes per pixel, row by row: temperature 1 and downfall 0 give x = 0, y = 255, and in a
    // map 256 wide byte 261120.
    uint64_t at = (x + uint64_t{colormap->width} * y) * 4;
    if (at + 3 > colormap->rgba.size()) return fallback;  // an image whose pixels do not match its size
    const uint8_t* p = colormap->rgba.data() + at;
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

BiomeColours biome_build_colour_table(std::span<const BiomeEntry> biomes, const PngImage* grass_colormap,
                                      const PngImage* foliage_colormap) {
    BiomeColours table;
    table.entries.reserve(biomes.size());
    for (const BiomeEntry& biome : biomes) {
        uint32_t grass = biome.grass_colour.value_or(0);
        if (!biome.grass_colour)
            grass = colormap_lookup(grass_colormap, biome.temperature, biome.downfall, kDefaultGrassColour);
        // The modifier applies to fixed and looked-up grass alike, so a swamp ignores both.
        grass = grass_with_modifier(grass, biome.grass_colour_modifier);
        uint32_t foliage = biome.foliage_colour
                               ? *biome.foliage_colour
                               : colormap_lookup(foliage_colormap, biome.temperature, biome.downfall, kDefaultFoliageColour);
        uint32_t water = biome.water_colour.value_or(kDefaultWaterColour);
        // One entry per biome, in order; skipping one would shift the ids of those after it.
        table.entries.push_back({biome_colour_rgba(grass), biome_colour_rgba(foliage), biome_colour_rgba(water)});
    }
    return table;
}

BiomeColours biome_default_colour_table() {
    BiomeColours table;
    table.entries.push_back(default_entry());
    return table;
}

BiomeColourEntry biome_colours_for(const BiomeColours& table, size_t biome_id) {
    if (biome_id < table.entries.size()) return table.entries[biome_id];
    return default_entry();
}
