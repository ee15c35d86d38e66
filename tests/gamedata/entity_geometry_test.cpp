// The converter from the vendor's published geometry to our model text, on small
// geometry files written here from the published format (no vendor file is used).
#include "gamedata/entity_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "gamedata/entity_geometry_recipes.h"
#include "gamedata/entity_models_setup.h"

namespace {
namespace entity_geometry_test {

// Splits on line feeds and drops them. A final line feed adds no empty last element, so the
// expected lists below need no closing "", and empty text gives an empty vector.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A file of the current layout holding one geometry with the given bones.
std::string file_with(const std::string& bones, int width = 64, int height = 64) {
    // The identifier is fixed at geometry.test, which the facts in the layer test further down
    // refer to. The bones text goes in between the brackets as it is, so callers write the commas
    // between bones themselves. Width and height land in the header of the model text unless a
    // recipe sets its own size.
    return R"({"format_version":"1.12.0","minecraft:geometry":[{"description":{"identifier":"geometry.test",)"
           R"("texture_width":)" +
           std::to_string(width) + R"(,"texture_height":)" + std::to_string(height) + R"(},"bones":[)" + bones + "]}]}";
}

// Runs parse and layer text in one go on the first geometry of the file. A failed parse is
// recorded with EXPECT, since ASSERT cannot be used in a function that returns a value, and then
// gives an empty list; callers must therefore check the size before they index.
std::vector<std::string> convert(const std::string& bones, const BoneNames& names = {}, const LayerRecipe& recipe = {}) {
    auto parsed = geometry_file_parse(file_with(bones));
    EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error().message);
    if (!parsed.ok() || parsed->empty()) return {};
    return lines_of(geometry_layer_text(parsed->front(), "test#main", names, recipe));
}

// One row of the rule table: the label shown on failure, the bones in the published format, and
// the lines they must give.
struct Case {
    const char* what;
    std::string bones;
    std::vector<std::string> expected;  // lines after "m" and the root part
};

// A "p" line holds depth, name, position and rotation; a "c" line holds UV, corner, size, three
// inflate values, the mirror flag and, as its last number, a mask with one bit per face, 63 being
// all six.
TEST(EntityGeometry, EveryTransformRuleGivesTheLinesOurModelTextHolds) {
    // Published y runs up from the feet and ours runs down from 24, so a root pivot at y 20
    // becomes 24 - 20 = 4. A box hangs from its top edge relative to the pivot: origin y 20 with
    // height 6 gives 20 - (20 + 6) = -6, while x is just -3 - 1 = -4. A child part counts from its
    // parent's pivot, so a cube pivot at 6 under a body pivot at 10 gives 10 - 6 = 4.
    const std::vector<Case> cases = {
        {"pivot turned over at the feet, box relative to its pivot",
         R"({"name":"head","pivot":[1,20,-2],"cubes":[{"origin":[-3,20,-5],"size":[8,6,4],"uv":[3,7]}]})",
         {"p 1 head 1 4 -2 0 0 0 1 1 1", "c 3 7 -4 -6 -3 8 6 4 0 0 0 0 1 1 63"}},
        {"rotation keeps its sign on every axis, degrees to radians",
         R"({"name":"tail","pivot":[0,24,0],"rotation":[10,-20,30],"cubes":[{"origin":[0,0,0],"size":[1,1,1],"uv":[0,0]}]})",
         {"p 1 tail 0 0 0 0.1745 -0.3491 0.5236 1 1 1", "c 0 0 0 23 0 1 1 1 0 0 0 0 1 1 63"}},
        {"inflate and mirror of the cube win over the bone's",
         R"({"name":"fin","pivot":[0,24,0],"inflate":0.5,"mirror":true,"cubes":[)"
         R"({"origin":[0,24,0],"size":[2,2,2],"uv":[0,0],"inflate":0.25,"mirror":false},)"
         R"({"origin":[0,24,0],"size":[2,2,2],"uv":[8,0]}]})",
         {"p 1 fin 0 0 0 0 0 0 1 1 1", "c 0 0 0 -2 0 2 2 2 0.25 0.25 0.25 0 1 1 63",
          "c 8 0 0 -2 0 2 2 2 0.5 0.5 0.5 1 1 1 63"}},
        {"a cube with its own rotation becomes a child part at the cube's pivot",
         R"({"name":"body","pivot":[0,10,0],"cubes":[{"origin":[-1,4,-1],"size":[2,4,2],"uv":[0,0],)"
         R"("pivot":[0,6,0],"rotation":[45,0,0]}]})",
         {"p 1 body 0 14 0 0 0 0 1 1 1", "p 2 body_r0 0 4 0 0.7854 0 0 1 1 1", "c 0 0 -1 -2 -1 2 4 2 0 0 0 0 1 1 63"}},
        {"per-face UV: each face a box of its own on the face's slot, east on the minus-x slot, in a box's face order",
         R"({"name":"cap","pivot":[0,24,0],"cubes":[{"origin":[0,24,0],"size":[2,3,4],"uv":{)"
         R"("north":{"uv":[10,20],"uv_size":[2,3]},"east":{"uv":[30,40],"uv_size":[4,3]},)"
         R"("up":{"uv":[50,60],"uv_size":[2,4]},"south":{"uv":[5,6],"uv_size":[1,3]}}}]})",
         {"p 1 cap 0 0 0 0 0 0 1 1 1",
          // up: bit 0 at (U+d, V)
          "c 46 60 0 -3 0 2 3 4 0 0 0 0 1 1 1",
          // east: bit 4 at (U, V+d)
          "c 30 36 0 -3 0 2 3 4 0 0 0 0 1 1 16",
          // north: bit 2 at (U+d, V+d)
          "c 6 16 0 -3 0 2 3 4 0 0 0 0 1 1 4",
          // south, 1 wide on a 2-wide box: the spare half goes into inflate along x
          "c -4 2 0.5 -3 0 1 3 4 0.5 0 0 0 1 1 8"}},
        {"the waist and item bones go; head, body, arms and legs hang from the root, sorted by name",
         R"({"name":"waist","pivot":[0,12,0]},)"
         R"({"name":"body","parent":"waist","pivot":[0,24,0],"cubes":[{"origin":[0,0,0],"size":[1,1,1],"uv":[0,0]}]},)"
         R"({"name":"head","parent":"body","pivot":[0,24,0],"cubes":[{"origin":[0,0,0],"size":[1,1,1],"uv":[0,0]}]},)"
         R"({"name":"hat","parent":"head","pivot":[0,20,0],"cubes":[{"origin":[0,0,0],"size":[1,1,1],"uv":[0,0]}]},)"
         R"({"name":"rightItem","parent":"head","pivot":[0,20,0],"cubes":[{"origin":[0,0,0],"size":[1,1,1],"uv":[0,0]}]},)"
         R"({"name":"empty","pivot":[0,20,0]})",
         {"p 1 body 0 0 0 0 0 0 1 1 1", "c 0 0 0 23 0 1 1 1 0 0 0 0 1 1 63", "p 1 head 0 0 0 0 0 0 1 1 1",
          "c 0 0 0 23 0 1 1 1 0 0 0 0 1 1 63", "p 2 hat 0 4 0 0 0 0 1 1 1", "c 0 0 0 19 0 1 1 1 0 0 0 0 1 1 63"}},
        {"positional legs by count, the side from where the box sits",
         R"({"name":"leg0","pivot":[-3,6,7],"cubes":[{"origin":[-5,0,5],"size":[4,6,4],"uv":[0,16]}]},)"
         R"({"name":"leg1","pivot":[3,6,7],"cubes":[{"origin":[1,0,5],"size":[4,6,4],"uv":[0,16]}]},)"
         R"({"name":"leg2","pivot":[3,6,-5],"cubes":[{"origin":[1,0,-7],"size":[4,6,4],"uv":[0,16]}]},)"
         R"({"name":"leg3","pivot":[3,6,-5],"cubes":[{"origin":[-5,0,-7],"size":[4,6,4],"uv":[0,16]}]})",
         // leg2 and leg3 sit on the sides opposite their places in the order (and both
         // pivots on the left): where the box sits names them
         {"p 1 left_front_leg 3 18 -5 0 0 0 1 1 1", "c 0 16 -2 0 -2 4 6 4 0 0 0 0 1 1 63",
          "p 1 left_hind_leg 3 18 7 0 0 0 1 1 1", "c 0 16 -2 0 -2 4 6 4 0 0 0 0 1 1 63",
          "p 1 right_front_leg 3 18 -5 0 0 0 1 1 1", "c 0 16 -8 0 -2 4 6 4 0 0 0 0 1 1 63",
          "p 1 right_hind_leg -3 18 7 0 0 0 1 1 1", "c 0 16 -2 0 -2 4 6 4 0 0 0 0 1 1 63"}},
        {"a blank or line break in a bone name cannot split the line",
         "{\"name\":\"a b\\nc\",\"pivot\":[0,24,0],\"cubes\":[{\"origin\":[0,24,0],\"size\":[1,1,1],\"uv\":[0,0]}]}",
         {"p 1 a_b_c 0 0 0 0 0 0 1 1 1", "c 0 0 0 -1 0 1 1 1 0 0 0 0 1 1 63"}},
        {"camelCase becomes snake_case; the rest pose kept as the bind pose is the rotation",
         R"({"name":"upperBody","pivot":[0,24,0],"bind_pose_rotation":[90,0,0],)"
         R"("cubes":[{"origin":[0,24,0],"size":[1,1,1],"uv":[0,0]}]})",
         {"p 1 upper_body 0 0 0 1.5708 0 0 1 1 1", "c 0 0 0 -1 0 1 1 1 0 0 0 0 1 1 63"}},
    };
    // Each row goes through the same steps, with its label on every check, because the failing
    // line number is the same for all rows.
    for (const Case& c : cases) {
        const std::vector<std::string> lines = convert(c.bones);
        // The header and the root part must be there before lines[0], lines[1] and begin() + 2 are
        // used; a failed parse gives an empty list and would make those reads invalid.
        ASSERT_GE(lines.size(), 2u) << c.what;
        EXPECT_EQ(lines[0], "m test#main 64 64") << c.what;
        // The root part sits at the origin without rotation whatever the bones are, which is why
        // the table leaves it out.
        EXPECT_EQ(lines[1], "p 0 root 0 0 0 0 0 0 1 1 1") << c.what;
        // Compares the whole remainder, so an extra, missing or reordered line fails too, not only
        // a wrong number.
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), c.expected) << c.what;
    }
}

// Covers what the caller passes in beside the geometry: renamed bones, bones left out or picked
// out, a texture size that overrides the file's, and a divisor for geometry stored too large.
TEST(EntityGeometry, RenameTablesRecipesAndScaleShapeTheLayer) {
    // All lengths of the tentacle are multiples of 4.5, so the division gives whole numbers: pivot
    // (9, 4.5) becomes (2, 1), and y is then turned over to 24 - 1 = 23. The saddle is there only
    // to be left out or picked.
    const std::string bones =
        R"({"name":"tentacle1","pivot":[9,4.5,0],"cubes":[{"origin":[4.5,-9,-4.5],"size":[9,13.5,9],"uv":{)"
        R"("north":{"uv":[0,0],"uv_size":[1,3]}}}]},)"
        R"({"name":"Saddle","pivot":[0,24,0],"cubes":[{"origin":[0,24,0],"size":[1,1,1],"uv":[0,0]}]})";
    BoneNames names;
    // Pairs run from the published name to ours. The rename lands on the "p" line as tentacle0.
    names.renames = {{"tentacle1", "tentacle0"}};
    LayerRecipe recipe;
    recipe.scale_divisor = 4.5;
    // Bones are picked by their published spelling, capital included, not by the snake_case name
    // that reaches the text.
    recipe.left_out = {"Saddle"};
    recipe.texture_width = 64;
    // The file says 64 by 64, so the 32 in the expected header can only come from the recipe.
    recipe.texture_height = 32;
    // Traced for the north face: the scaled box runs from x 1 to 3 with the pivot at 2, so its
    // corner is at -1. The UV is 1 wide on a 2-wide box, so the width becomes 1, inflate takes 0.5
    // on each side and the corner moves to -0.5. The UV start is (0 - 2, 0 - 2), as the north face
    // lies one depth in and one depth down.
    const std::vector<std::string> lines = convert(bones, names, recipe);
    // Geometry stored 4.5 times larger comes back at its drawn size (2 x 3 x 2); the UV
    // size (1 x 3) is the box size and the rest of the width is inflate.
    EXPECT_EQ(lines, (std::vector<std::string>{"m test#main 64 32", "p 0 root 0 0 0 0 0 0 1 1 1",
                                               "p 1 tentacle0 2 23 0 0 0 0 1 1 1",
                                               "c -2 -2 -0.5 0 -1 1 3 2 0.5 0 0 0 1 1 4"}));

    // With a pick list, other bones drop out, so the saddle is the first part after the root. The
    // lookup with at() throws instead of reading past the end if the layer came out short.
    LayerRecipe only;
    only.only = {"Saddle"};
    EXPECT_EQ(convert(bones, names, only).at(2), "p 1 saddle 0 0 0 0 0 0 1 1 1");
    // A pick list that matches no bone gives no text at all, not a header with a bare root, so the
    // caller can tell that there is nothing to draw.
    LayerRecipe none;
    none.only = {"nothing"};
    EXPECT_TRUE(convert(bones, names, none).empty());
}

// In this layout each geometry is a key of the top object, and "child:parent" in that key names
// the one it builds on.
TEST(EntityGeometry, TheOlderLayoutInheritsItsParentsBones) {
    // The child gives no texture size and only a head. Its size and its body must therefore come
    // from the base, while the head's UV of 32 against the base's 0 shows which head was kept.
    const std::string file =
        R"({"format_version":"1.8.0","geometry.base":{"texturewidth":64,"textureheight":32,"bones":[)"
        R"({"name":"head","pivot":[0,24,0],"cubes":[{"origin":[-4,24,-4],"size":[8,8,8],"uv":[0,0]}]},)"
        R"({"name":"body","pivot":[0,24,0],"cubes":[{"origin":[-4,12,-2],"size":[8,12,4],"uv":[16,16]}]}]},)"
        R"("geometry.child:geometry.base":{"bones":[{"name":"head","pivot":[0,24,0],"cubes":[)"
        R"({"origin":[-4,24,-4],"size":[8,8,8],"uv":[32,0],"inflate":1}]}]}})";
    auto parsed = geometry_file_parse(file);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    ASSERT_EQ(parsed->size(), 2u);
    // Looks the child up by its id, so the test does not depend on the order in which the parser
    // returns geometries. The size check above makes at(1) valid.
    const Geometry& child = parsed->at(0).id == "geometry.child" ? parsed->at(0) : parsed->at(1);
    EXPECT_EQ(child.id, "geometry.child");
    EXPECT_EQ(child.texture_height, 32);
    // Two and not three: a bone with a name the parent already has takes that bone's place instead
    // of being added behind it.
    ASSERT_EQ(child.bones.size(), 2u);
    EXPECT_EQ(child.bones[0].cubes[0].u, 32);  // replaced by name
    EXPECT_EQ(child.bones[1].name, "body");    // kept from the parent

    // Comments, as the vendor's game allows them, outside strings only.
    auto commented = geometry_file_parse("// a file\n{\"geometry.c\":{/* no bones */\"texturewidth\":16,"
                                         "\"bones\":[{\"name\":\"a//b/*c\"}]}}");
    ASSERT_TRUE(commented.ok()) << commented.error().message;
    EXPECT_EQ(commented->front().texture_width, 16);
    // The comment marks inside the quoted name must survive; a stripper that ignores strings would
    // cut the name and break the JSON after it.
    EXPECT_EQ(commented->front().bones.at(0).name, "a//b/*c");

    // Empty input, an array at the top, no geometry at all, a geometry that is its own parent and
    // a parent that does not exist. Each must give an error; the self-parent must not send the
    // parser round in circles.
    for (const char* bad : {"", "[]", "{}", R"({"geometry.a:geometry.a":{}})", R"({"geometry.a:geometry.none":{}})"})
        EXPECT_FALSE(geometry_file_parse(bad).ok()) << bad;
}

TEST(EntityGeometry, LayersWithoutAFileOrGradedNoneStayStandInsAndThePlayerStaysBuiltIn) {
    const std::string bones = R"({"name":"head","pivot":[0,24,0],"cubes":[{"origin":[0,24,0],"size":[1,1,1],"uv":[0,0]}]})";
    // An "f" line lists a file with its size and SHA-1, an "l" line ties a layer to a file, a
    // geometry, a grade and a texture size, and an "n" line renames a bone of one geometry. The
    // size of 10 does not match the text passed in below, and the conversion still succeeds: it
    // takes the text as given.
    GeometryFacts facts = geometry_facts_parse(
        "commit abc\n"
        "f a/test.geo.json 10 0123456789012345678901234567890123456789\n"
        "l cow#main a/test.geo.json geometry.test likely 64 64\n"
        "l cow#saddle a/test.geo.json geometry.other partial 64 64\n"
        "l boat#main - - none 128 64\n"
        "l pig#main a/missing.geo.json geometry.test likely 64 64\n"
        "l player#main a/test.geo.json geometry.test exact 64 64\n"
        "n geometry.test head skull\n");
    ASSERT_EQ(facts.files.size(), 1u);
    ASSERT_EQ(facts.layers.size(), 5u);
    const ConvertedModels models = entity_models_convert(facts, {{"a/test.geo.json", file_with(bones)}});
    EXPECT_EQ(models.converted, std::vector<std::string>{"cow#main"});
    EXPECT_EQ(models.stand_ins, (std::vector<std::string>{"cow#saddle", "boat#main", "pig#main"}));
    // The player has an exact grade and a file that is present, yet stays out of the converted
    // text.
    EXPECT_EQ(models.built_in, std::vector<std::string>{"player#main"});
    // Only converted layers appear in the text. The first line carries the commit and the last is
    // the end mark; the head comes out as skull through the "n" line.
    EXPECT_EQ(models.text,
              "# zarn entity-models abc\nm cow#main 64 64\np 0 root 0 0 0 0 0 0 1 1 1\np 1 skull 0 0 0 0 0 0 1 1 1\n"
              "c 0 0 0 -1 0 1 1 1 0 0 0 0 1 1 63\n# einde\n");
}

// Runs on the real built-in facts, so a change to a rename or recipe for these layers shows up
// here.
TEST(EntityGeometry, RecipesCutLayersFromLargerGeometryAndFixRestPoses) {
    const GeometryFacts& facts = geometry_facts_builtin();
    // A name missing from the facts is reported and gives an empty recipe, so the checks that
    // follow fail in the ordinary way instead of reading through a null pointer.
    auto recipe_of = [&](std::string_view name) {
        const GeometryLayerFact* layer = geometry_layer_fact(facts, name);
        EXPECT_NE(layer, nullptr) << name;
        return layer ? layer_recipe(*layer, facts) : LayerRecipe{};
    };
    // Compares whole names with capitals, so these checks use the published bone names.
    auto has = [](const std::vector<std::string>& list, std::string_view name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    // The tack of the shared horse geometry: the saddle layer alone, left out of the body.
    EXPECT_TRUE(has(recipe_of("horse#saddle").only, "Saddle"));
    EXPECT_TRUE(has(recipe_of("horse#main").left_out, "Saddle"));
    EXPECT_TRUE(has(recipe_of("horse#main").left_out, "BagL"));
    // Donkeys keep their chests and long ears, under our names.
    const LayerRecipe donkey = recipe_of("donkey#main");
    EXPECT_FALSE(has(donkey.left_out, "BagL"));
    EXPECT_TRUE(has(donkey.left_out, "EarL"));
    // Renames are searched as whole pairs: both the published name and our name have to match.
    EXPECT_TRUE(std::find(donkey.renames.begin(), donkey.renames.end(),
                          std::pair<std::string, std::string>{"BagL", "left_chest"}) != donkey.renames.end());
    // The drowned's outer layer from its jacket and sleeves; hatless villagers.
    EXPECT_TRUE(has(recipe_of("drowned#outer").only, "jacket"));
    EXPECT_TRUE(has(recipe_of("zombie_villager_no_hat#main").left_out, "brim"));
    // Scaled geometry and lying bodies.
    EXPECT_EQ(recipe_of("ghast#main").scale_divisor, 4.5);
    EXPECT_EQ(recipe_of("happy_ghast_harness#main").scale_divisor, 4);
    EXPECT_EQ(recipe_of("wolf#main").body_turn, (Geo3{90, 0, 0}));
    // The pup shares no turn with the grown wolf; a rule that went by the start of the name would
    // lay it down as well.
    EXPECT_EQ(recipe_of("wolf_baby#main").body_turn, Geo3{});
    // Boxes laid out on the game's texture: its size, not the vendor's.
    EXPECT_EQ(recipe_of("zombie#main").texture_height, 64);
}

// Guards the table as a whole. The counts are fixed on purpose, so adding or removing a layer
// means changing them here too.
TEST(EntityGeometry, TheBuiltInFactsCoverEveryLayerAndFile) {
    const GeometryFacts& facts = geometry_facts_builtin();
    // A full commit id in hex is 40 characters.
    EXPECT_EQ(facts.commit.size(), 40u);
    EXPECT_EQ(facts.layers.size(), 361u);
    EXPECT_GE(facts.files.size(), 136u);
    size_t none = 0;
    for (const GeometryLayerFact& layer : facts.layers) {
        if (layer.grade == "none") {
            ++none;
            continue;
        }
        // Every graded layer must point at a file in the list, as a path without an "f" line has
        // no size or SHA-1 to check it against. Layers graded none carry no file and are only
        // counted.
        EXPECT_TRUE(std::any_of(facts.files.begin(), facts.files.end(),
                                [&](const GeometryFileFact& f) { return f.path == layer.path; }))
            << layer.layer;
    }
    // Of the 361 layers, 44 have no geometry, which leaves 317 that went through the path check
    // above.
    EXPECT_EQ(none, 44u);
    // The commit is part of the address, so the files fetched belong to the same state as the
    // listed sizes and hashes.
    EXPECT_EQ(geometry_default_source(facts),
              "https://raw.githubusercontent.com/Mojang/bedrock-samples/" + facts.commit + "/");
}

}  // namespace entity_geometry_test
}  // namespace
