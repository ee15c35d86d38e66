#include <gtest/gtest.h>

#include "gamedata/block_tint_kind.h"
#include "support/test_jar.h"

namespace {

TEST(BlockTintKind, ByNameAgeAndPower) {
    struct Case {
        const char* block;
        const char* key;
        const char* value;
        TintKind kind;
    };
    const Case cases[] = {
        {"grass_block", "", "", 1},         {"potted_fern", "", "", 1},        {"potted_dead_bush", "", "", 0},
        {"minecraft:grass_block", "", "", 0}, {"cherry_leaves", "", "", 0},  {"pale_oak_leaves", "", "", 0},
        {"oak_leaves", "", "", 2},          {"birch_leaves", "", "", 3},       {"spruce_leaves", "", "", 4},
        {"water_cauldron", "", "", 5},      {"lily_pad", "", "", 6},           {"attached_pumpkin_stem", "", "", 7},
        {"melon_stem", "age", "3", 35},     {"melon_stem", "age", "9", 39},    {"melon_stem", "age", "x", 32},
        {"pumpkin_stem", "", "", 32},       {"redstone_wire", "power", "15", 55}, {"redstone_wire", "power", "+7", 47},
        {"redstone_wire", "power", "300", 40}, {"redstone_wire", "power", "-1", 40}, {"redstone_wire", "power", "+", 40},
    };
    for (const Case& c : cases) {
        std::vector<BlockProperty> properties;
        if (*c.key) properties.push_back({c.key, c.value});
        EXPECT_EQ(blocks_tint_kind(c.block, properties), c.kind) << c.block << " " << c.value;
    }
}

TEST(BlockColormap, LoadedOrAbsent) {
    const std::filesystem::path path = TestJar{}.texture("colormap/grass", test_png_filled(4, 2, 1, 2, 3))
                                           .texture("colormap/foliage", std::vector<uint8_t>{0})
                                           .write(test_scratch_dir("colormap") / "client.jar");
    ZipArchive jar = MUST(zip_open(path.string()));
    std::optional<PngImage> grass = blocks_load_colormap(jar, "grass");
    ASSERT_TRUE(grass);
    EXPECT_EQ(grass->width, 4u);
    EXPECT_FALSE(blocks_load_colormap(jar, "foliage"));
    EXPECT_FALSE(blocks_load_colormap(jar, "dry_foliage"));
}

}  // namespace
