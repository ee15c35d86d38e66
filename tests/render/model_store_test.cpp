/*
 * Feeds small hand-written model texts to the parser and checks the tree of layers, parts and
 * cubes that comes back, with broken lines as the main subject. The texts are read line by line:
 * an "m" line opens a layer, a "p" line adds a part at a depth, and a "c" line adds a cube to the
 * part before it. Later tests run the built-in text, lay other text over a filled store and load a
 * folder from disk. The layer total 361 is repeated in several tests, so a layer added to the
 * built-in text changes them all.
 */
#include "render/model_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "render/model_render.h"

namespace {

// Lists direct children only, in stored order, so a comparison with a vector pins the order as
// well as the names.
std::vector<std::string> child_names(const ModelPart& part) {
    std::vector<std::string> names;
    for (const ModelPart& child : part.children) names.push_back(child.name);
    return names;
}

TEST(ModelText, LinesOutOfPlaceAreSkippedAndMissingFieldsReadZero) {
    // The "early" part comes before any "m" line and is lost too. The first part of a layer
    // becomes its root whatever its depth, here 1.
    const ModelStore store = model_text_parse(
        "p 0 early 1 1 1\n"
        "m a 64 32\n"
        "c 0 0 0 0 0 1 1 1 0 0 0 0 1 1 63\n"  // before any part: skipped
        "p 1.7 root 1 2 3 0.5 0 0\n"          // depth 1, scale missing -> 0
        "c 4 5 0 0 0 1 1 1\n"                 // nine fields
        "# a comment\n"
        "\n"
        "q 1 2 3\n");
    ASSERT_EQ(store.size(), 1u);
    const ModelLayer& a = store.at("a");
    EXPECT_EQ(a.texture_width, 64);
    EXPECT_EQ(a.texture_height, 32);
    EXPECT_EQ(a.base_texture_height, 32);
    EXPECT_EQ(a.root.name, "root");
    EXPECT_EQ(a.root.pivot, (Vec3{1, 2, 3}));
    EXPECT_EQ(a.root.scale, (Vec3{0, 0, 0}));
    ASSERT_EQ(a.root.cubes.size(), 1u);
    const ModelCube& cube = a.root.cubes[0];
    EXPECT_EQ(cube.u, 4);
    EXPECT_EQ(cube.size, (Vec3{1, 1, 1}));
    // A missing field reads as 0, not as a useful default: this cube ends after its size, so it
    // has no faces and a zero texture scale.
    EXPECT_EQ(cube.faces, 0);
    EXPECT_EQ(cube.u_scale, 0);
    EXPECT_FALSE(cube.mirror);
}

TEST(ModelText, NumbersAndDepthsReadAsTheFormatSays) {
    struct Case {
        const char* field;
        float number;
    };
    // A field counts only if all of it is a finite number that fits a float: "2x" gives 0 rather
    // than 2, and "1e50" gives 0 rather than infinity.
    for (const Case& c : {Case{"1.5", 1.5f}, Case{"-2e1", -20.0f}, Case{"+3", 3.0f}, Case{".5", 0.5f},
                          Case{"x", 0.0f}, Case{"nan", 0.0f}, Case{"inf", 0.0f}, Case{"1e50", 0.0f},
                          Case{"2x", 0.0f}, Case{"", 0.0f}}) {
        // The field under test sits in the pivot's x place. For the empty case the line holds two
        // blanks in a row, which still makes a field.
        const ModelStore store = model_text_parse(std::string("m a 1 1\np 0 root ") + c.field + " 0 0");
        EXPECT_EQ(store.at("a").root.pivot[0], c.number) << c.field;
    }
    // Depths 1.7 -> 1, -2 and "x" -> 0: both of those become roots of their own and drop.
    const ModelStore store = model_text_parse("m a 1 1\np 0 root\np 1.7 one\np -2 lost\np x lost2\n");
    EXPECT_EQ(child_names(store.at("a").root), std::vector<std::string>{"one"});
}

TEST(ModelText, TreeFollowsIndentationAndDropsWhatDoesNotFit) {
    // Going from depth 1 to depth 3 skips a level, and that ends the layer's tree: "floating" is
    // dropped, and so is "tail" after it, though its own depth would fit. The mixed line ends
    // check that a carriage return does not stick to a name.
    const ModelStore store = model_text_parse(
        "m a 1 1\r\n"
        "p 0 root\r\n"
        "p 1 body\r\n"
        "p 2 jacket\r\n"
        "p 1 head\r\n"
        "p 3 floating\r\n"
        "p 1 tail\r\n"
        "p 0 second_root\r\n"
        "p 1 its_child\r\n"
        "m empty 1 1\n"
        "m b 2 2\n"
        "p 0 old\n"
        "m b 3 3\n"
        "p 0 new\n");
    const ModelPart& root = store.at("a").root;
    EXPECT_EQ(child_names(root), (std::vector<std::string>{"body", "head"}));
    EXPECT_EQ(child_names(root.children[0]), std::vector<std::string>{"jacket"});
    EXPECT_TRUE(root.children[1].children.empty());
    // A layer without a single part is not stored at all.
    EXPECT_FALSE(store.contains("empty"));
    EXPECT_EQ(store.at("b").root.name, "new");  // the later layer wins
    EXPECT_EQ(store.at("b").texture_width, 3);
}

TEST(ModelText, TwoBlanksShiftTheFieldsAndLimbsComeFromNames) {
    // Each blank ends a field, so in the second part "right_arm" slides into pivot x, where it
    // reads as 0, and 5 slides into pivot y.
    const ModelStore store = model_text_parse("m a 1 1\np 0 root\np 1  right_arm 5\np 1 left_hind_leg\n");
    const ModelPart& root = store.at("a").root;
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].name, "");  // the empty field is the name
    EXPECT_EQ(root.children[0].pivot[0], 0);
    // Hind legs share the plain leg limbs, while front legs have limbs of their own.
    EXPECT_EQ(root.children[1].limb, PartLimb::LeftLeg);
    EXPECT_EQ(part_limb_of("right_front_leg"), PartLimb::RightFrontLeg);
    // Limb names are matched with their case.
    EXPECT_EQ(part_limb_of("Head"), PartLimb::None);
}

TEST(ModelText, DeepNestingIsCappedAndHugeInputStaysBounded) {
    std::string text = "m deep 1 1\n";
    for (int depth = 0; depth < 100000; ++depth) text += "p " + std::to_string(depth) + " n\nc 0 0 0 0 0 1 1 1 0 0 0 0 1 1 63\n";
    const ModelStore deep = model_text_parse(text);
    const ModelPart* part = &deep.at("deep").root;
    uint32_t depth = 0;
    // Walks down in a loop, as each part here has at most one child; the root counts as depth 0.
    while (!part->children.empty()) {
        part = &part->children[0];
        ++depth;
    }
    EXPECT_EQ(depth, kModelPartMaxDepth);
    // Cubes of the parts cut off below the cap must not pile up on the last part kept.
    EXPECT_EQ(part->cubes.size(), 1u);

    std::string many;
    // 1e30 fits a float, but a scale of 1e30 times a size of 1e30 does not, so drawing has to cope
    // with infinite positions.
    for (int i = 0; i < 100000; ++i) many += "m l" + std::to_string(i) + " 1 1\np 0 root 1e30 1e30 1e30 0 0 0 1e30 1 1\nc 0 0 1e30 0 0 1e30 1 1 0 0 0 0 1 1 63\n";
    const ModelStore store = model_text_parse(many);
    EXPECT_EQ(store.size(), 100000u);
    std::vector<EntityVertex> out;
    const Mat4 identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    model_render(store.at("l7"), identity, nullptr, 0, {1, 1}, 0xFFFFFFFFu, out);
    // Six faces of six vertices: overflowing positions drop none.
    EXPECT_EQ(out.size(), 36u);
}

TEST(ModelText, BuiltInTextHasEveryLayerAndThePlayerExactly) {
    const ModelStore store = model_text_parse(model_text_builtin());
    EXPECT_EQ(store.size(), 361u);
    for (const char* name : {"allay#main", "boat/oak#main", "zombie_baby#main", "warden#pulsating_spots",
                             "boat#water_patch", "zombified_piglin_baby#main"})
        EXPECT_TRUE(store.contains(name)) << name;
    for (const char* name : {"player#main", "player_slim#main"}) {
        const ModelLayer& player = store.at(name);
        EXPECT_EQ(player.texture_width, 64);
        // The hat is not in this list, yet it is found from the root below, so the search by name
        // goes deeper than direct children.
        EXPECT_EQ(child_names(player.root),
                  (std::vector<std::string>{"body", "head", "left_arm", "left_leg", "right_arm", "right_leg"}));
        const ModelPart& left_arm = *model_part_find("left_arm", player.root);
        EXPECT_EQ(left_arm.pivot, (Vec3{5, name == std::string("player#main") ? 2.0f : 2.5f, 0}));
        ASSERT_EQ(left_arm.cubes.size(), 1u);
        EXPECT_EQ(left_arm.cubes[0].u, 32);
        EXPECT_EQ(left_arm.cubes[0].v, 48);
        // The slim arm is one unit narrower: 3 instead of 4.
        EXPECT_EQ(left_arm.cubes[0].size[0], name == std::string("player#main") ? 4 : 3);
        EXPECT_EQ(model_part_find("left_sleeve", left_arm)->cubes[0].inflate, (Vec3{0.25f, 0.25f, 0.25f}));
        EXPECT_EQ(model_part_find("hat", player.root)->cubes[0].inflate, (Vec3{0.5f, 0.5f, 0.5f}));
        EXPECT_EQ(model_part_find("right_arm", player.root)->cubes[0].origin[0],
                  name == std::string("player#main") ? -3 : -2);
    }
}

TEST(ModelText, DataFileLayersReplaceTheirNamesakesOnly) {
    ModelStore store = model_text_parse(model_text_builtin());
    // A copy, not a reference, because the next call changes the store it would point into.
    const ModelLayer minecart_before = store.at("minecart#main");
    model_text_parse_into("m pig#main 32 32\np 0 root\np 1 head 0 12 -6\nc 0 0 -4 -4 -8 8 8 8 0 0 0 0 1 1 63\n", store);
    // The name was already there, so the layer is replaced whole and the total stays the same.
    EXPECT_EQ(store.size(), 361u);
    EXPECT_EQ(store.at("pig#main").texture_width, 32);
    EXPECT_EQ(child_names(store.at("pig#main").root), std::vector<std::string>{"head"});
    EXPECT_EQ(store.at("minecart#main").root.cubes.size(), minecart_before.root.cubes.size());
    EXPECT_EQ(store.at("minecart#main").root.cubes[0].size, minecart_before.root.cubes[0].size);
}

}  // namespace

namespace {

TEST(ModelText, DataFolderFileIsReadOrReportedOnce) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "zarn_model_file_test";
    // Clears what an earlier run may have left, so that the first load really finds no file.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    LoadedModels none = model_store_load(folder.string());
    EXPECT_FALSE(none.log_line);
    EXPECT_EQ(none.store.size(), 361u);

    // The unnamed stream is destroyed at the end of this statement, which writes the file out
    // before the load below.
    std::ofstream(folder / "entity-models.txt") << "m cow#main 64 64\np 0 root\np 1 head\n";
    LoadedModels with = model_store_load(folder.string());
    EXPECT_FALSE(with.log_line);
    EXPECT_EQ(child_names(with.store.at("cow#main").root), std::vector<std::string>{"head"});

    // The file has to go first, since a folder cannot be created under a name that a file holds.
    std::filesystem::remove(folder / "entity-models.txt");
    std::filesystem::create_directories(folder / "entity-models.txt");  // a folder: not readable as a file
    LoadedModels unreadable = model_store_load(folder.string());
    EXPECT_EQ(unreadable.store.size(), 361u);
    std::filesystem::remove_all(folder);
}

}  // namespace
