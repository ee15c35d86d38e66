// Biome colours: where the colormap is read for a temperature and downfall, the
// grass modifiers, explicit colours and missing colormaps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "world/biome_colours.h"

namespace {

// A colormap whose pixel (x, y) has red x and green y, so a lookup shows its coordinates.
PngImage coordinate_map(uint32_t width = 256, uint32_t height = 256) {
    PngImage image;
    image.width = width;
    image.height = height;
    image.rgba.resize(size_t{width} * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &image.rgba[(size_t{y} * width + x) * 4];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 7;
            p[3] = 255;
        }
    return image;
}

uint32_t rgb_of(const Rgba& c) {
    auto byte = [](float v) { return static_cast<uint32_t>(std::lround(v * 255.0f)); };
    return byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}

TEST(BiomeColours, ColormapCoordinates) {
    PngImage map = coordinate_map();
    struct Case {
        float temperature, downfall;
        uint32_t x, y;
    };
    const Case cases[] = {
        {0.8f, 0.4f, 50, 173},  // in f32, (1 - 0.8) x 255 is just below 51
        {2.0f, 0.5f, 0, 127},   {0.5f, -1.0f, 127, 255}, {0.0f, 1.0f, 255, 255},
        {1.0f, 1.0f, 0, 0},     {NAN, NAN, 255, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colormap_lookup(&map, c.temperature, c.downfall, 0), c.x << 16 | c.y << 8 | 7)
            << c.temperature << " " << c.downfall;

    PngImage narrow = coordinate_map(255, 256);
    EXPECT_EQ(colormap_lookup(&narrow, 0.8f, 0.4f, 0x123456), 0x123456u);
    EXPECT_EQ(colormap_lookup(nullptr, 0.8f, 0.4f, 0x123456), 0x123456u);
    PngImage lying = coordinate_map();
    lying.rgba.resize(16);  // claims 256 x 256, holds four pixels
    EXPECT_EQ(colormap_lookup(&lying, 0.8f, 0.4f, 0xABCDEF), 0xABCDEFu);
}

TEST(BiomeColours, TableFromBiomes) {
    std::vector<BiomeEntry> biomes(5);
    // 0: plain, no colours. 1: dark forest. 2: swamp with explicit grass and foliage.
    // 3: explicit water. 4: dark forest with an explicit grass colour.
    biomes[1].grass_colour_modifier = GrassColourModifier::DarkForest;
    biomes[2].grass_colour_modifier = GrassColourModifier::Swamp;
    biomes[2].grass_colour = 0x112233;
    biomes[2].foliage_colour = 0x445566;
    biomes[3].water_colour = 0x010203;
    biomes[4].grass_colour_modifier = GrassColourModifier::DarkForest;
    biomes[4].grass_colour = 0xFFFFFF;

    BiomeColours plain = biome_build_colour_table(biomes, nullptr, nullptr);
    ASSERT_EQ(plain.entries.size(), 5u);
    EXPECT_EQ(rgb_of(plain.entries[0].grass), kDefaultGrassColour);
    EXPECT_EQ(rgb_of(plain.entries[0].foliage), kDefaultFoliageColour);
    EXPECT_EQ(rgb_of(plain.entries[0].water), kDefaultWaterColour);
    EXPECT_EQ(plain.entries[0].water[3], 1.0f);
    EXPECT_EQ(rgb_of(plain.entries[1].grass), 0x5C7831u);
    EXPECT_EQ(rgb_of(plain.entries[2].grass), kSwampGrassColour);
    EXPECT_EQ(rgb_of(plain.entries[2].foliage), 0x445566u);
    EXPECT_EQ(rgb_of(plain.entries[3].water), 0x010203u);
    EXPECT_EQ(rgb_of(plain.entries[4].grass), ((0xFEFEFEu) + 0x28340A) >> 1);

    PngImage map = coordinate_map();
    BiomeColours mapped = biome_build_colour_table(biomes, &map, &map);
    EXPECT_EQ(rgb_of(mapped.entries[0].grass), 50u << 16 | 173u << 8 | 7);
    EXPECT_EQ(rgb_of(mapped.entries[0].foliage), 50u << 16 | 173u << 8 | 7);
    EXPECT_EQ(rgb_of(mapped.entries[2].grass), kSwampGrassColour);  // the modifier wins over the map
}

TEST(BiomeColours, IdsOutsideTheTable) {
    BiomeColours table = biome_default_colour_table();
    ASSERT_EQ(table.entries.size(), 1u);
    EXPECT_EQ(rgb_of(biome_colours_for(table, 0).grass), kDefaultGrassColour);
    EXPECT_EQ(rgb_of(biome_colours_for(table, 9999).foliage), kDefaultFoliageColour);
    EXPECT_TRUE(biome_build_colour_table({}, nullptr, nullptr).entries.empty());
}

}  // namespace
