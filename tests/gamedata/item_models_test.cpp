// The item model table against small hand-made jars: layers, block items with quads,
// entity items, the separate in-hand entries, display transforms along parent chains
// and the textures behind them.
#include <gtest/gtest.h>

#include "gamedata/item_models.h"
#include "support/test_jar.h"

namespace {
namespace item_models_test {

// The node is spliced in as raw JSON, so it must be a complete object. plain, below, adds the
// quotes itself and takes a bare model name.
std::string item(std::string_view model_node) { return std::string(R"({"model":)") + std::string(model_node) + "}"; }
std::string plain(std::string_view model) { return item(R"({"type":"model","model":")" + std::string(model) + R"("})"); }

// up has a tintindex and north has none, so one model covers both cases. The tests expect up at
// quad 0 and north at quad 1; adding a face can shift those positions.
constexpr const char* kCube = R"({"elements":[{"from":[0,0,0],"to":[16,16,16],"faces":{
  "up":{"texture":"#top","tintindex":1},"north":{"texture":"#side"}}}],
  "textures":{"top":"block/top","side":"block/side","particle":"block/side"}})";

// A test fills jar first and then calls load, which writes, opens and reads it. Files added after
// load do not reach the table.
class ItemModelsTest : public ::testing::Test {
protected:
    TestJar jar;

    void SetUp() override {
        // The ground scale of 2 differs from the defaults the tests expect, 0.25 for blocks and
        // 0.5 for items, so an inherited transform can be told from a default.
        jar.model("item/generated", R"({"parent":"builtin/generated","display":{"ground":{"scale":[2,2,2]}}})");
        for (const char* name : {"item/a", "item/c", "block/top", "block/side"})
            jar.texture(name, test_png_filled(16, 16, 10, 20, 30));
        // item/b has its own colour because a test recognises it by its red byte, 40 instead of
        // 10.
        jar.texture("item/b", test_png_filled(16, 16, 40, 50, 60));
    }
    // The position of a name in names is the index of its entry, so tests address items by the
    // order they pass.
    ItemModels load(const std::vector<std::string>& names) {
        path_ = jar.write(test_scratch_dir("item-models") / "client.jar");
        archive_ = std::make_unique<ZipArchive>(MUST(zip_open(path_.string())));
        return assets_load_item_models(names, *archive_, nullptr);
    }
    void item_def(const std::string& name, const std::string& text) {
        jar.add("assets/minecraft/items/" + name + ".json", text);
    }

    std::filesystem::path path_;
    std::unique_ptr<ZipArchive> archive_;
};

TEST_F(ItemModelsTest, EntryOrderFramesAndAbsentItems) {
    item_def("stick", plain("item/stick"));
    jar.model("item/stick", R"({"parent":"item/generated","textures":{"layer0":"minecraft:item/a"}})");
    item_def("ghost", plain("item/ghost"));  // no model file: nothing to draw
    item_def("broken", "{not json");
    jar.model("block/item_frame", R"({"textures":{"particle":"block/side"}})");
    const ItemModels models = load({"stick", "ghost", "", "broken", "nodefinition"});
    // Five requested names plus four fixed entries after them, the first being block/item_frame. A
    // name that cannot be drawn, even an empty one, keeps its slot, so later indices do not move.
    ASSERT_EQ(models.entries.size(), 9u);
    EXPECT_EQ(models.icon_entry_count, 9u);
    ASSERT_TRUE(models.entries[0]);
    EXPECT_EQ(models.entries[0]->kind, ItemModelKind::Layers);
    for (int i : {1, 2, 3, 4}) EXPECT_FALSE(models.entries[i]) << i;
    ASSERT_TRUE(models.entries[5]);  // block/item_frame, drawn by its particle texture
    EXPECT_EQ(models.entries[5]->layers.size(), 1u);
    for (int i : {6, 7, 8}) EXPECT_FALSE(models.entries[i]) << i;
    EXPECT_TRUE(models.in_hand.empty());
}

// A missing key and a missing file differ. gap has no layer1, so reading ends there and its layer2
// is ignored. failed does name layer1, but the texture is not in the jar, so that layer is dropped
// and layer2 still loads.
TEST_F(ItemModelsTest, LayersStopAtTheFirstMissingKeyAndSkipFailedTextures) {
    item_def("gap", plain("item/gap"));
    jar.model("item/gap", R"({"parent":"item/generated","textures":{"layer0":"item/a","layer2":"item/b"}})");
    // Tints are packed RGB in decimal: 255 is 0x0000FF, blue; 65280 is 0x00FF00, green; 16711680
    // is 0xFF0000, red. Distinct colours show whether the surviving third layer keeps red or
    // slides down to green.
    item_def("failed", item(R"({"type":"model","model":"item/failed","tints":[{"value":255},{"value":65280},{"value":16711680}]})"));
    jar.model("item/failed", R"({"parent":"item/generated","textures":{"layer0":"item/a","layer1":"item/missing","layer2":"item/b"}})");
    const ItemModels models = load({"gap", "failed"});
    ASSERT_TRUE(models.entries[0] && models.entries[1]);
    EXPECT_EQ(models.entries[0]->layers.size(), 1u);
    const auto& layers = models.entries[1]->layers;
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].tint, (ItemTint{0, 0, 1}));
    EXPECT_EQ(layers[1].tint, (ItemTint{1, 0, 0}));  // layer 2 keeps tint colour 2
    // Each texture is loaded once and shared.
    EXPECT_EQ(models.textures.size(), 2u);
    EXPECT_EQ(layers[0].texture, models.entries[0]->layers[0].texture);
}

TEST_F(ItemModelsTest, BlockItemsTakeTheFirstTintForEveryTintedFace) {
    jar.model("block/grass", kCube);
    // Green on any face would show that the second tint was used. The other item gives no tints,
    // so its tinted face is expected to be white.
    item_def("grass", item(R"({"type":"model","model":"block/grass","tints":[{"value":255},{"value":65280}]})"));
    item_def("plain", plain("block/grass"));
    const ItemModels models = load({"grass", "plain"});
    for (int i : {0, 1}) {
        ASSERT_TRUE(models.entries[i]);
        const ItemModelEntry& entry = *models.entries[i];
        ASSERT_EQ(entry.kind, ItemModelKind::Quads);
        ASSERT_EQ(entry.quads.size(), 2u);
        EXPECT_EQ(entry.quads[0].tint, (i == 0 ? ItemTint{0, 0, 1} : ItemTint{1, 1, 1})) << i;
        EXPECT_EQ(entry.quads[1].tint, (ItemTint{1, 1, 1}));  // the untinted face
        EXPECT_TRUE(entry.gui_light_side);
        EXPECT_EQ(entry.gui_transform, DisplayTransform{});
        EXPECT_FLOAT_EQ(entry.transforms[size_t(DisplayContext::Ground)].scale[0], 0.25f);  // block default
    }
}

TEST_F(ItemModelsTest, QuadsWhoseTexturesAllFailLeaveNoEntry) {
    // layer0 names a texture that does exist, to show that a model with elements does not fall
    // back to flat layers when its faces cannot be textured.
    jar.model("block/bare", R"({"elements":[{"from":[0,0,0],"to":[16,16,16],"faces":{"up":{"texture":"#x"}}}],
        "textures":{"x":"block/nothing","layer0":"item/a"}})");
    item_def("bare", plain("block/bare"));
    EXPECT_FALSE(load({"bare"}).entries[0]);
}

TEST_F(ItemModelsTest, DisplayAndLightFollowTheNearestModel) {
    jar.model("block/base", std::string(R"({"parent":"block/cube","gui_light":"side","display":{
        "gui":{"rotation":[30,225,0]},"ground":{"translation":[0,3.2,0]}}})"));
    jar.model("block/cube", kCube);
    // A context comes whole from the nearest model that sets it. This gui therefore keeps nothing
    // of the rotation in block/base, while ground, not set here, still comes from there: 3.2 / 16
    // = 0.2.
    jar.model("block/child", R"({"parent":"block/base","gui_light":"front","display":{"gui":{"scale":[0.5,0.5,0.5]}}})");
    item_def("child", plain("block/child"));
    item_def("base", plain("block/base"));
    const ItemModels models = load({"child", "base"});
    ASSERT_TRUE(models.entries[0] && models.entries[1]);
    const ItemModelEntry& child = *models.entries[0];
    EXPECT_EQ(child.gui_transform.scale, (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(child.gui_transform.rotation, (std::array<float, 3>{0, 0, 0}));  // own gui, whole
    EXPECT_FLOAT_EQ(child.transforms[size_t(DisplayContext::Ground)].translation[1], 0.2f);  // parent's ground
    EXPECT_FALSE(child.gui_light_side);
    EXPECT_TRUE(models.entries[1]->gui_light_side);
}

TEST_F(ItemModelsTest, ItemDefaultsFillContextsNoModelSet) {
    item_def("stick", plain("item/stick"));
    jar.model("item/stick", R"({"parent":"item/generated","textures":{"layer0":"item/a"}})");
    const ItemModels models = load({"stick"});
    ASSERT_TRUE(models.entries[0]);
    const auto& t = models.entries[0]->transforms;
    EXPECT_EQ(t[size_t(DisplayContext::Ground)].scale, (std::array<float, 3>{2, 2, 2}));  // from item/generated
    // Neither item/stick nor item/generated sets this context or the head, so the item defaults
    // apply; the head's 0.4375 is 7 / 16.
    EXPECT_EQ(t[size_t(DisplayContext::FirstPersonRightHand)].rotation, (std::array<float, 3>{0, -90, 25}));
    EXPECT_FLOAT_EQ(t[size_t(DisplayContext::Head)].translation[2], 0.4375f);
}

// Translations are divided by 16 and held to 5 either way: 100 / 16 = 6.25 becomes 5, while 8 / 16
// stays 0.5. Scales are held to 4 either way, so -9 becomes -4. Rotations pass unchanged, even
// 720. A member that is not exactly three numbers keeps its default.
TEST(DisplayTransformParse, ClampsScalesAndIgnoresMalformedMembers) {
    struct Case {
        const char* json;
        DisplayTransform expected;
    } cases[] = {
        {R"({"translation":[100,-100,8]})", {{0, 0, 0}, {5, -5, 0.5f}, {1, 1, 1}}},
        {R"({"scale":[6,1,-9]})", {{0, 0, 0}, {0, 0, 0}, {4, 1, -4}}},
        {R"({"rotation":[10,20]})", {}},
        {R"({"rotation":[10,20,"x"],"scale":[1,2,3,4]})", {}},
        {R"({"rotation":[-30,720,5]})", {{-30, 720, 5}, {0, 0, 0}, {1, 1, 1}}},
        {R"([1,2,3])", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(display_transform_parse(MUST(json_parse(c.json))), c.expected) << c.json;
}

TEST_F(ItemModelsTest, AnimationStripsKeepTheirTopSquare) {
    std::vector<uint8_t> strip;
    // The red byte is the frame number: pixels 0 to 255 give 0, the next 256 give 1, and so on up
    // to 3. A crop taken from a lower frame would show in the colour check.
    for (int i = 0; i < 16 * 64; ++i) strip.insert(strip.end(), {uint8_t(i / (16 * 16)), 0, 0, 255});
    jar.texture("item/strip", test_png(16, 64, strip));
    jar.texture("item/wide", test_png_filled(32, 16, 1, 2, 3));
    item_def("strip", plain("item/strip"));
    jar.model("item/strip", R"({"parent":"item/generated","textures":{"layer0":"item/strip","layer1":"item/wide"}})");
    const ItemModels models = load({"strip"});
    ASSERT_EQ(models.textures.size(), 2u);
    EXPECT_EQ(models.textures[0].width, 16u);
    EXPECT_EQ(models.textures[0].height, 16u);
    EXPECT_EQ(models.textures[0].rgba.size(), 16u * 16 * 4);
    EXPECT_EQ(models.textures[0].rgba[16 * 16 * 4 - 4], 0);  // the first frame's colour
    EXPECT_EQ(models.textures[1].width, 32u);
    EXPECT_EQ(models.textures[1].height, 16u);
}

TEST_F(ItemModelsTest, InHandEntriesAndTheirTransforms) {
    jar.model("item/trident", R"({"parent":"item/generated","textures":{"layer0":"item/a"}})");
    jar.model("item/flat", R"({"parent":"item/generated","textures":{"layer0":"item/b"}})");
    jar.model("item/held", R"({"parent":"item/generated","textures":{"layer0":"item/missing"},
        "display":{"thirdperson_righthand":{"scale":[3,3,3]}}})");
    // gui and ground select the flat model; the hand contexts reach the fallback, an entity model.
    // when may be a list, as here, or a single string, as in the next two items.
    const char* by_context = R"({"type":"select","property":"display_context","cases":[
        {"when":["gui","ground"],"model":{"type":"model","model":"item/trident"}}],
        "fallback":{"type":"special","base":"item/trident","model":{"type":"minecraft:trident"}}})";
    item_def("trident", item(by_context));
    // Both branches name item/flat and differ only in the tint. That does not earn an in-hand
    // entry, so index 1 is not in in_hand.
    item_def("same", item(R"({"type":"select","property":"display_context","cases":[
        {"when":"gui","model":{"type":"model","model":"item/flat","tints":[{"value":1}]}}],
        "fallback":{"type":"model","model":"item/flat"}})"));
    // The fallback's texture is missing. The item still gets an in-hand entry, an empty one, which
    // must not be mistaken for having none and drawing the gui model instead.
    item_def("spyglass", item(R"({"type":"select","property":"display_context","cases":[
        {"when":"gui","model":{"type":"model","model":"item/flat"}}],"fallback":{"type":"model","model":"item/held"}})"));
    const ItemModels models = load({"trident", "same", "spyglass"});
    // Three names, four fixed entries, then two in-hand entries. in_hand maps an item's index to
    // that of its in-hand entry, so the first one lands at 3 + 4 = 7.
    ASSERT_EQ(models.entries.size(), 3u + 4 + 2);
    EXPECT_EQ(models.in_hand.size(), 2u);
    EXPECT_EQ(models.in_hand.at(0), 7u);
    EXPECT_EQ(models.in_hand.at(2), 8u);

    // The trident: flat in the interface, the entity model in the hand.
    auto gui = item_model_display_transform(models, 0, DisplayContext::Gui);
    ASSERT_TRUE(gui);
    EXPECT_EQ(gui->kind, ItemModelKind::Layers);
    EXPECT_EQ(gui->transform, DisplayTransform{});
    auto hand = item_model_display_transform(models, 0, DisplayContext::ThirdPersonRightHand);
    ASSERT_TRUE(hand);
    EXPECT_EQ(hand->kind, ItemModelKind::Entity);
    EXPECT_STREQ(hand->entry->model_key, "trident#main");
    EXPECT_STREQ(hand->entry->texture_path, "entity/trident/trident");
    EXPECT_EQ(item_model_display_transform(models, 0, DisplayContext::Ground)->kind, ItemModelKind::Layers);

    // The spyglass's hand model has no texture: nothing in the hand, no fall back.
    EXPECT_FALSE(item_model_display_transform(models, 2, DisplayContext::FirstPersonRightHand));
    // Fixed is not a hand context, so the main entry with item/flat answers.
    EXPECT_TRUE(item_model_display_transform(models, 2, DisplayContext::Fixed));
    EXPECT_FALSE(item_model_display_transform(models, 99, DisplayContext::Gui));
}

TEST_F(ItemModelsTest, EntityItemsAndOtherSpecialKinds) {
    // The particle texture does load, so the check on kind shows that the entity model is
    // preferred to a flat layer.
    jar.model("item/shield", R"({"textures":{"particle":"block/side"},"display":{"head":{"scale":[0.5,0.5,0.5]}}})");
    jar.model("item/chest", R"({"textures":{"particle":"block/top"}})");
    item_def("shield", item(R"({"type":"special","base":"item/shield","model":{"type":"minecraft:shield"}})"));
    item_def("chest", item(R"({"type":"special","base":"item/chest","model":{"type":"minecraft:chest"}})"));
    const ItemModels models = load({"shield", "chest"});
    ASSERT_TRUE(models.entries[0] && models.entries[1]);
    EXPECT_EQ(models.entries[0]->kind, ItemModelKind::Entity);
    EXPECT_STREQ(models.entries[0]->model_key, "shield#main");
    EXPECT_FLOAT_EQ(models.entries[0]->transforms[size_t(DisplayContext::Head)].scale[0], 0.5f);
    EXPECT_FLOAT_EQ(models.entries[0]->transforms[size_t(DisplayContext::Ground)].scale[0], 0.5f);  // item default
    // The shield draws its entity model in every context, so it has no separate hand entry.
    EXPECT_EQ(models.in_hand.size(), 1u);
    EXPECT_EQ(models.entries[1]->kind, ItemModelKind::Layers);  // a chest draws its particle texture
}

TEST_F(ItemModelsTest, ParentChainsAreCutAfterSixteenModelsAndCycles) {
    // m0 -> m1 -> ... -> m19; only m0..m15 are read, so m16's texture is never reached.
    for (int i = 0; i < 20; ++i)
        jar.model("item/m" + std::to_string(i), i == 16 ? R"({"textures":{"layer0":"item/a"}})"
                                                        : R"({"parent":"item/m)" + std::to_string(i + 1) + "\"}");
    // This definition has to replace the one from the loop. It is the last of the sixteen models
    // read and gives the chain something to draw.
    jar.model("item/m15", R"({"parent":"item/m16","textures":{"particle":"item/b"}})");
    // The two models are each other's parent, one named with the namespace and one without.
    // Loading must end, with loop_a's own layer0 intact.
    jar.model("item/loop_a", R"({"parent":"minecraft:item/loop_b","textures":{"layer0":"item/c"}})");
    jar.model("item/loop_b", R"({"parent":"item/loop_a"})");
    item_def("long", plain("item/m0"));
    item_def("loop", plain("item/loop_a"));
    const ItemModels models = load({"long", "loop"});
    ASSERT_TRUE(models.entries[0] && models.entries[1]);
    ASSERT_EQ(models.entries[0]->layers.size(), 1u);
    // m15's particle (item/b) is drawn: m16's layer0 (item/a) lies beyond the bound.
    EXPECT_EQ(models.textures[models.entries[0]->layers[0].texture].rgba[0], 40);
    EXPECT_EQ(models.entries[1]->layers.size(), 1u);
}

}  // namespace item_models_test
}  // namespace
