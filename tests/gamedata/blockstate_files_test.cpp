// Selecting the models of a block state from variants and multipart cases.
#include <gtest/gtest.h>

#include "gamedata/blockstate_files.h"
#include "support/test_jar.h"

namespace {

std::vector<BlockProperty> props(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    std::vector<BlockProperty> out;
    for (auto [k, v] : pairs) out.push_back({k, v});
    return out;
}

class BlockstateFiles : public ::testing::Test {
protected:
    // Models named by the state, as "model x y" texts; "none" for none.
    std::string models_of(std::string_view file, const std::vector<BlockProperty>& properties) {
        // Each call writes a jar holding just the file under test, as block "b", the name
        // StateProperties asks for below. The cache is new each time too, so no result of an
        // earlier call can answer for this one.
        const std::filesystem::path path =
            TestJar{}.blockstate("b", file).write(test_scratch_dir("blockstates") / "client.jar");
        ZipArchive jar = MUST(zip_open(path.string()));
        AssetCache cache = asset_cache_new(jar);
        auto refs = assets_read_blockstate(cache, StateProperties{"b", properties});
        // A missing result becomes "none", while a present but empty list would give an empty
        // text, so the expectations tell the two apart.
        if (!refs) return "none";
        std::string out;
        for (const ModelRef& r : *refs)
            out += (out.empty() ? "" : ";") + r.model + " " + std::to_string(r.x) + " " + std::to_string(r.y);
        return out;
    }
};

// "facing=east" is a prefix of "facing=east,half=top" and sorts before it, so it wins although it
// is written second and both match. Rotations come back as quarter turns from 0 to 3: 270 gives 3,
// -90 wraps to 3 and 450 wraps to 1.
TEST_F(BlockstateFiles, VariantKeysTriedInByteOrder) {
    const char* file = R"({"variants":{"facing=east,half=top":{"model":"long"},"facing=east":{"model":"minecraft:block/oak_stairs","x":270,"y":-90},
        "facing=north|south":{"model":"either"},"facing=west,":{"model":"trailing"},"shape":{"model":"no_equals"},
        "color=red":{"model":"absent_property"}}})";
    EXPECT_EQ(models_of(file, props({{"facing", "east"}, {"half", "top"}})), "block/oak_stairs 3 3");
    EXPECT_EQ(models_of(file, props({{"facing", "south"}})), "either 0 0");
    EXPECT_EQ(models_of(file, props({{"facing", "north"}})), "either 0 0");
    EXPECT_EQ(models_of(file, props({{"facing", "west"}})), "trailing 0 0");
    // No key fits: "shape" has no equals sign and fails although the state has that property, and
    // "color=red" names a property the state lacks.
    EXPECT_EQ(models_of(file, props({{"facing", "up"}, {"shape", ""}})), "none");
    EXPECT_EQ(models_of(R"({"variants":{"":{"model":"all"},"a=1":{"model":"later"}}})", props({{"a", "1"}})), "all 0 0");
    // Only the first of a weighted list; an empty list gives none.
    EXPECT_EQ(models_of(R"({"variants":{"":[{"model":"one","y":450},{"model":"two"},{"model":"three"}]}})", {}), "one 0 1");
    EXPECT_EQ(models_of(R"({"variants":{"":[]}})", {}), "none");
    // A rotation given as text, or one that is no multiple of 90, counts as 0 and does not discard
    // the model.
    EXPECT_EQ(models_of(R"({"variants":{"":{"model":"m","y":"90","x":45}}})", {}), "m 0 0");
    // "variants" decides alone, even when nothing matches and a multipart is present.
    EXPECT_EQ(models_of(R"({"variants":{"a=2":{"model":"v"}},"multipart":[{"apply":{"model":"p"}}]})", props({{"a", "1"}})), "none");
}

TEST_F(BlockstateFiles, MultipartCasesAndConditions) {
    // Cases add their models in file order, and one without "when" applies to any state. An empty
    // OR fails while an empty AND holds. Booleans and numbers are compared by their text, so 3
    // matches "3"; null matches nothing, and an entry that is no object is skipped.
    const char* fence = R"({"multipart":[
        {"apply":{"model":"post"}},
        {"when":{"north":"true"},"apply":{"model":"side"}},
        {"when":{"east":"true"},"apply":{"model":"side","y":90}},
        {"when":{"OR":[{"south":"true"},{"west":"true"}]},"apply":[{"model":"other"},{"model":"ignored"}]},
        {"when":{"OR":[]},"apply":{"model":"never"}},
        {"when":{"AND":[]},"apply":{"model":"always"}},
        {"when":{"AND":[{"north":"true"},{"east":"false|true"}]},"apply":{"model":"both"}},
        "not an object",
        {"when":{"lit":true,"level":3},"apply":{"model":"typed"}},
        {"when":{"level":null},"apply":{"model":"null_never"}},
        {"when":{"level":0.5},"apply":{"model":"half"}}]})";
    EXPECT_EQ(models_of(fence, props({{"north", "true"}, {"east", "true"}, {"south", "false"}, {"west", "false"}})),
              "post 0 0;side 0 0;side 0 1;always 0 0;both 0 0");
    // West alone satisfies the OR, whose case gives the first model of its list. "both" needs
    // north to be true and so drops out.
    EXPECT_EQ(models_of(fence, props({{"north", "false"}, {"west", "true"}})), "post 0 0;other 0 0;always 0 0");
    EXPECT_EQ(models_of(fence, props({{"lit", "true"}, {"level", "3"}})), "post 0 0;always 0 0;typed 0 0");
    EXPECT_EQ(models_of(fence, props({{"level", "0.5"}})), "post 0 0;always 0 0;half 0 0");
    // A later case with an empty list voids what earlier cases gave.
    EXPECT_EQ(models_of(R"({"multipart":[{"apply":{"model":"a"}},{"apply":{"model":"b"}},{"apply":[]}]})", {}), "none");
    EXPECT_EQ(models_of(R"({"multipart":[{"apply":{"nomodel":1}}]})", {}), "none");
    EXPECT_EQ(models_of(R"([1,2])", {}), "none");
    EXPECT_EQ(models_of(R"({"variants":)", {}), "none");
}

TEST(BlockstateValue, AlternativesAndAbsentProperties) {
    const auto p = props({{"facing", "north"}, {"empty", ""}});
    EXPECT_TRUE(blockstate_value_matches(p, "facing", "south|north"));
    // Alternatives are compared whole, so a prefix of the value is no match.
    EXPECT_FALSE(blockstate_value_matches(p, "facing", "south|nort"));
    EXPECT_TRUE(blockstate_value_matches(p, "empty", "x|"));
    EXPECT_FALSE(blockstate_value_matches(p, "missing", "north"));
}

TEST(BlockstateFile, MissingFileIsReadOnce) {
    const std::filesystem::path path = TestJar{}.write(test_scratch_dir("blockstates-missing") / "client.jar");
    ZipArchive jar = MUST(zip_open(path.string()));
    AssetCache cache = asset_cache_new(jar);
    EXPECT_EQ(assets_load_blockstate_json(cache, "stone"), nullptr);
    // The failed lookup leaves an entry of its own, and the read below finds it instead of adding
    // a second.
    EXPECT_EQ(cache.blockstate_files.size(), 1u);
    EXPECT_FALSE(assets_read_blockstate(cache, StateProperties{"stone", {}}));
    EXPECT_EQ(cache.blockstate_files.size(), 1u);
}

}  // namespace
