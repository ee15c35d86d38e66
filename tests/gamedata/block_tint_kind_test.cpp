#include <gtest/gtest.h>

#include "gamedata/block_tint_kind.h"

#include <map>
#include <set>
#include <string>

#include "gamedata/block_list.h"
#include "gamedata/blockstate_files.h"
#include "gamedata/model_files.h"
#include "platform/files.h"
#include "support/gamedata_fixture.h"
#include "support/test_jar.h"

namespace {

// Against the client jar's own models (the game-data fixture): a block has a tint kind
// exactly when one of its states' models marks a face for tinting, but for the blocks
// whose marked faces the game gives no colour (they stay white). The models say which
// blocks are tinted, never which colour: that part stays in the table below.
TEST(BlockTintKind, TintedExactlyWhereTheModelsTint) {
    ZARN_SKIP_WITHOUT_GAMEDATA_FIXTURE();
    const std::filesystem::path dir = *gamedata_fixture_dir();
    const std::string list = MUST(file_read_all(dir / "blocks.txt"));
    ZipArchive jar = MUST(zip_open((dir / "client.jar").string()));
    AssetCache cache = asset_cache_new(jar);
    std::map<std::string, bool> model_tinted, kind_tinted;
    size_t blocks_with_models = 0;
    for (const BlockListLine& line : block_list_parse(list)) {
        std::optional<std::vector<ModelRef>> refs = assets_read_blockstate(cache, {line.name, line.properties});
        if (!refs) continue;  // a block newer than the npm assets: drawn in plain colour
        bool tinted = false;
        for (const ModelRef& ref : *refs) {
            std::shared_ptr<const ResolvedModel> model = assets_resolve_model(cache, ref);
            if (!model) continue;
            for (const ModelQuad& quad : model->quads) tinted = tinted || quad.tinted;
        }
        if (!model_tinted.contains(line.name)) ++blocks_with_models;
        model_tinted[line.name] = model_tinted[line.name] || tinted;
        kind_tinted[line.name] = kind_tinted[line.name] || blocks_tint_kind(line.name, line.properties) != kTintNone;
    }
    ASSERT_GT(blocks_with_models, 1000u);
    const std::set<std::string> marked_but_white = {"bamboo", "bamboo_sapling", "cherry_leaves", "pale_oak_leaves",
                                                    "lava_cauldron", "powder_snow_cauldron", "stonecutter"};
    for (const auto& [block, tinted] : model_tinted) {
        const bool expected = tinted && !marked_but_white.contains(block);
        EXPECT_EQ(kind_tinted[block], expected) << block << (tinted ? ": the model tints it" : ": no model tints it");
    }
    for (const std::string& block : marked_but_white) EXPECT_TRUE(model_tinted[block]) << block;
}

// The colour of each tinted family and the rules that read a state's properties.
TEST(BlockTintKind, ColourByFamilyAgeAndPower) {
    struct Case {
        const char* block;
        const char* key;
        const char* value;
        TintKind kind;
    };
    const Case cases[] = {
        {"grass_block", "", "", 1},         {"oak_leaves", "", "", 2},         {"birch_leaves", "", "", 3},
        {"spruce_leaves", "", "", 4},       {"water_cauldron", "", "", 5},     {"lily_pad", "", "", 6},
        {"attached_pumpkin_stem", "", "", 7},
        {"minecraft:grass_block", "", "", 0},  // names come without their namespace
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
