// The block state table builder and loader on small hand-made jars: each test shows
// one path of the pass (full cubes, turns, rotations, the model path, shapes, fluids)
// or one failure of loading.
#include <gtest/gtest.h>

#include <fstream>

#include "gamedata/block_model_bake.h"
#include "gamedata/block_table_build.h"
#include "platform/env.h"
#include "support/test_jar.h"

namespace {

constexpr const char* kCubeModel = R"({"elements":[{"from":[0,0,0],"to":[16,16,16],"faces":{
  "down":{"texture":"#down"},"up":{"texture":"#up","tintindex":0},"north":{"texture":"#north"},
  "south":{"texture":"#south"},"west":{"texture":"#west"},"east":{"texture":"#east"}}}]})";

// Six textures named after their faces, each its own colour.
TestJar cube_jar() {
    TestJar jar;
    jar.model("block/cube", kCubeModel);
    jar.model("block/faces", R"({"parent":"minecraft:block/cube","textures":{"down":"block/d","up":"block/u",
        "north":"block/n","south":"block/s","west":"block/w","east":"block/e"}})");
    const char* names[] = {"d", "u", "n", "s", "w", "e"};
    for (int i = 0; i < 6; ++i) jar.texture(std::string("block/") + names[i], test_png_filled(16, 16, static_cast<uint8_t>(10 * i), 0, 0));
    return jar;
}

std::vector<BlockListLine> lines_of(std::string_view text) {
    return block_list_parse("tovi-blocks 1 26.3\n" + std::string(text));
}

class BlocksBuild : public ::testing::Test {
protected:
    const BlockStateTable& build(const TestJar& jar, std::string_view lines) {
        const std::filesystem::path path = jar.write(test_scratch_dir("blocks-build") / "client.jar");
        ZipArchive archive = MUST(zip_open(path.string()));
        table_ = blocks_build_state_table(lines_of(lines), archive);
        return table_;
    }
    // The colour byte of a face's layer (each test texture has its own red value).
    uint8_t red_of(uint16_t state, int face) const {
        return table_.texture_layers[table_.states[state].face_layers[face]][0];
    }
    BlockStateTable table_;
};

TEST_F(BlocksBuild, FullCubeFacesTurnWithTheVariant) {
    TestJar jar = cube_jar();
    jar.blockstate("box", R"({"variants":{"turn=none":{"model":"block/faces"},"turn=x":{"model":"block/faces","x":90},
        "turn=y":{"model":"minecraft:block/faces","y":90},"turn=half":{"model":"block/faces","x":45}}})");
    build(jar, "1\tbox\tturn=none\n2\tbox\tturn=x\n3\tbox\tturn=y\n4\tbox\tturn=half\n");
    // Red values: down 0, up 10, north 20, south 30, west 40, east 50.
    EXPECT_EQ(table_.states[1].render_kind, RenderKind::OpaqueCube);
    EXPECT_EQ(table_.states[1].collision_shape, 1);
    EXPECT_EQ(red_of(1, 3), 10);
    EXPECT_EQ(table_.states[1].face_tints[3], 0);  // tinted face, but the block has no tint kind
    EXPECT_EQ(red_of(2, 4), 10);  // x 90: what was up is drawn on north
    EXPECT_EQ(red_of(2, 5), 0);   // and down on south
    EXPECT_EQ(red_of(3, 1), 20);  // y 90: what was north is drawn on east
    EXPECT_EQ(red_of(3, 0), 30);
    EXPECT_EQ(red_of(4, 3), 10);  // x 45 turns nothing
    EXPECT_EQ(table_.cube_face_textures.at("box").layer, table_.states[1].face_layers[5]);
    EXPECT_EQ(table_.state_particle[1], (ParticleTexture{table_.states[1].face_layers[5], 0}));
    EXPECT_EQ(table_.summary, "4 blok-toestanden: 4 zichtbaar, 0 onzichtbaar; 0 modellen, 2 botsvormen, 6 texturen");
}

TEST_F(BlocksBuild, FullCubeFailuresFallToTheModelPathOrThePlainColour) {
    TestJar jar = cube_jar();
    jar.model("block/undefined_ref", R"({"parent":"block/cube","textures":{"up":"block/u"}})");
    jar.model("block/no_texture", R"({"parent":"block/faces","textures":{"west":"block/lost"}})");
    jar.model("block/cube_first", R"({"parent":"block/faces","elements":[{"from":[0,0,0],"to":[16,16,16],"faces":{
        "down":{"texture":"#down"},"up":{"texture":"#up"},"north":{"texture":"#north"},"south":{"texture":"#south"},
        "west":{"texture":"#west"},"east":{"texture":"#east"}}},{"from":[4,16,4],"to":[12,20,12]}]})");
    jar.blockstate("refs", R"({"variants":{"":{"model":"block/undefined_ref"}}})");
    jar.blockstate("lost", R"({"variants":{"":{"model":"block/no_texture"}}})");
    jar.blockstate("first", R"({"variants":{"":{"model":"block/cube_first"}}})");
    build(jar, "1\trefs\t\n2\tlost\t\n3\tfirst\t\n4\tunknown_block\t\n5\tlost\t\n");
    // A reference to an undefined entry is no full cube: the model path draws its one face.
    EXPECT_EQ(table_.states[1].render_kind, RenderKind::Model);
    EXPECT_EQ(table_.models[table_.states[1].model].size(), 1u);
    // A cube whose texture file is absent, and a block without blockstate file: plain colours.
    EXPECT_EQ(table_.states[2].render_kind, RenderKind::OpaqueCube);
    EXPECT_EQ(table_.states[2].face_tints[0], plain_colour_index(2));
    EXPECT_EQ(table_.states[2].face_layers[0], 0);
    EXPECT_EQ(table_.states[4].face_tints[5], plain_colour_index(4));
    EXPECT_EQ(table_.states[4].collision_shape, 1);
    // A full cube first: later elements are not looked at.
    EXPECT_EQ(table_.states[3].render_kind, RenderKind::OpaqueCube);
    EXPECT_TRUE(table_.summary.ends_with("; zonder textuur (2): lost, unknown_block")) << table_.summary;
}

TEST_F(BlocksBuild, RandomRotationSets) {
    TestJar jar = cube_jar();
    jar.model("block/same", R"({"parent":"block/cube","textures":{"down":"block/d","up":"block/d","north":"block/d",
        "south":"block/d","west":"block/d","east":"block/d"}})");
    jar.blockstate("even", R"({"variants":{"":[{"model":"block/same"},{"model":"block/same","y":90},
        {"model":"block/same","y":180},{"model":"block/same","y":270}]}})");
    jar.blockstate("weighted", R"({"variants":{"":[{"model":"block/same","y":90},{"model":"block/same","y":180,"weight":1},
        {"model":"block/same","weight":2},{"model":"block/same","y":270,"weight":2}]}})");
    jar.blockstate("three", R"({"variants":{"":[{"model":"block/same","y":90},{"model":"block/same"},{"model":"block/same"}]}})");
    jar.blockstate("locked", R"({"variants":{"":[{"model":"block/same","y":90,"uvlock":true},{"model":"block/same"}]}})");
    jar.blockstate("mixed", R"({"variants":{"":[{"model":"block/same","y":90},{"model":"block/faces"}]}})");
    jar.blockstate("plain", R"({"variants":{"":[{"model":"block/same"},{"model":"block/same"}]}})");
    build(jar, "1\teven\t\n2\tweighted\t\n3\tthree\t\n4\tlocked\t\n5\tmixed\t\n6\tplain\t\n7\teven\t\n");
    ASSERT_EQ(table_.state_rotation_set[1], 1);
    ASSERT_EQ(table_.rotation_sets[0].size(), 4u);
    const std::array<uint8_t, 6> turned = table_.rotation_sets[0][1];
    EXPECT_EQ(turned[0], 0);
    EXPECT_NE(turned[3], 0);
    // Unequal weights, or three alternatives: only the first element's codes.
    ASSERT_EQ(table_.state_rotation_set[2], 2);
    EXPECT_EQ(table_.rotation_sets[1], (std::vector<std::array<uint8_t, 6>>{turned}));
    EXPECT_EQ(table_.state_rotation_set[3], 2);  // the same set is found again
    EXPECT_EQ(table_.state_rotation_set[4], 0);
    EXPECT_EQ(table_.state_rotation_set[5], 0);
    EXPECT_EQ(table_.state_rotation_set[6], 0);  // all codes 0
    EXPECT_EQ(table_.state_rotation_set[7], 1);
}

TEST_F(BlocksBuild, AtMostSixtyThreeRotationSets) {
    TestJar jar = cube_jar();
    std::string lines;
    // Block i turns the UVs of its six faces by the base-4 digits of i + 1: every set
    // differs, each a single alternative.
    for (int i = 0; i < 64; ++i) {
        std::string faces;
        const char* names[] = {"west", "east", "down", "up", "north", "south"};
        for (int f = 0, digits = i + 1; f < 6; ++f, digits /= 4)
            faces += std::string(f ? "," : "") + "\"" + names[f] + "\":{\"texture\":\"block/d\",\"rotation\":" +
                     std::to_string(digits % 4 * 90) + "}";
        const std::string name = "r" + std::to_string(i);
        jar.model("block/" + name, R"({"elements":[{"from":[0,0,0],"to":[16,16,16],"faces":{)" + faces + "}}]}");
        jar.blockstate(name, R"({"variants":{"":{"model":"block/)" + name + "\"}}}");
        lines += std::to_string(i + 1) + "\t" + name + "\t\n";
    }
    build(jar, lines);
    EXPECT_EQ(table_.rotation_sets.size(), 63u);
    EXPECT_EQ(table_.state_rotation_set[63], 63);
    EXPECT_EQ(table_.state_rotation_set[64], 0);
    EXPECT_EQ(table_.states[64].render_kind, RenderKind::OpaqueCube);
}

TEST_F(BlocksBuild, ModelPathModelsChoicesAndCollision) {
    TestJar jar = cube_jar();
    jar.model("block/post", R"({"textures":{"t":"block/d"},"elements":[{"from":[6,0,6],"to":[10,16,10],"faces":{"up":{"texture":"#t","tintindex":0}}}]})");
    jar.model("block/plate", R"({"textures":{"t":"block/d"},"elements":[{"from":[1,0,1],"to":[15,1,15],"faces":{"up":{"texture":"#t"}}}]})");
    std::string many = R"({"textures":{"t":"block/d"},"elements":[)";
    for (int i = 0; i < 20; ++i) many += std::string(i ? "," : "") + "{\"from\":[0,0,0],\"to\":[16," + std::to_string(2 + i % 14) + ",16],\"faces\":{\"up\":{\"texture\":\"#t\"}}}";
    jar.model("block/many", many + "]}");
    jar.model("block/empty", R"({"elements":[]})");
    for (const char* block : {"oak_fence", "oak_fence_gate", "white_carpet", "stone_pressure_plate", "torch", "oak_sign", "many", "empty"})
        jar.blockstate(block, std::string(R"({"variants":{"":{"model":"block/)") +
                                  (std::string_view(block) == "white_carpet" ? "plate" : std::string_view(block) == "many" ? "many" : std::string_view(block) == "empty" ? "empty" : "post") +
                                  R"("}}})");
    jar.blockstate("stone_pressure_plate", R"({"variants":{"":{"model":"block/plate"}}})");
    jar.blockstate("vine", R"({"variants":{"age=1":{"model":"block/post"},"age=2":[{"model":"block/post","weight":3},{"model":"block/plate"},{"model":"block/post","y":90,"weight":0}]}})");
    jar.blockstate("melon_stem", R"({"variants":{"":{"model":"block/post"}}})");
    build(jar,
          "1\toak_fence\t\n2\toak_fence_gate\topen=false\n3\toak_fence_gate\topen=true\n4\twhite_carpet\t\n"
          "5\tstone_pressure_plate\t\n6\ttorch\t\n7\toak_sign\t\n8\tmany\t\n9\tvine\tage=1\n10\tvine\tage=2\n"
          "11\tvine\tage=3\n12\tmelon_stem\tage=0\n13\tmelon_stem\tage=5\n14\tempty\t\n");
    const auto shape = [&](uint16_t state) { return table_.shapes[table_.states[state].collision_shape]; };
    // The fence post keeps its width and is raised to 1.5; open gates let through.
    ASSERT_EQ(shape(1).size(), 1u);
    EXPECT_EQ(shape(1)[0], (ModelBox{0.375f, 0, 0.375f, 0.625f, 1.5f, 0.625f}));
    EXPECT_EQ(table_.states[2].collision_shape, table_.states[1].collision_shape);
    EXPECT_EQ(table_.states[3].collision_shape, 0);
    EXPECT_EQ(shape(4).size(), 1u);                // a carpet keeps its thin box
    EXPECT_EQ(table_.states[5].collision_shape, 0);  // a plate's box is too thin
    EXPECT_EQ(table_.states[6].collision_shape, 0);
    EXPECT_EQ(table_.states[7].collision_shape, 0);
    EXPECT_EQ(table_.states[6].render_kind, RenderKind::Model);
    EXPECT_EQ(shape(8).size(), 16u);
    // Weighted alternatives: three choices; a single object gives none.
    EXPECT_TRUE(table_.state_model_choices[9].empty());
    ASSERT_EQ(table_.state_model_choices[10].size(), 3u);
    EXPECT_EQ(table_.state_model_choices[10][0].weight, 3u);
    EXPECT_EQ(table_.state_model_choices[10][2].weight, 0u);
    EXPECT_EQ(table_.state_model_choices[10][0].model, table_.states[9].model);  // same key: same model
    EXPECT_NE(table_.state_model_choices[10][2].model, table_.states[9].model);
    // A blockstate file without a variant for the state: hidden. Tints make separate models.
    EXPECT_EQ(table_.states[11].render_kind, RenderKind::Hidden);
    EXPECT_NE(table_.states[12].model, table_.states[13].model);
    const BakedQuad& stem = table_.models[table_.states[13].model][0];
    EXPECT_EQ((stem.corner_words[0] >> 16) & 0xFF, 37u);
    EXPECT_EQ(stem.corner_words[0] >> 24, 255u);  // an up face: full brightness
    EXPECT_EQ(table_.state_particle[13].tint, 0);  // no "particle" entry: the south face, which is 0
    EXPECT_EQ(table_.states[14].render_kind, RenderKind::Hidden);
    EXPECT_EQ(table_.model_face_textures.at("vine").tint, 2);  // the post's tinted face
    // The empty box list was appended once, as a shape of its own; states with it get 0.
    size_t empty_shapes = 0;
    for (size_t i = 2; i < table_.shapes.size(); ++i) empty_shapes += table_.shapes[i].empty();
    EXPECT_EQ(empty_shapes, 1u);
}

TEST(BlockModelKey, KeysOfReferencesAndBoxes) {
    const ModelRef refs[] = {{"block/oak_fence_post", 0, 0}, {"block/oak_fence_side", 0, 1}};
    EXPECT_EQ(block_model_key(refs, 0), "block/oak_fence_post/0/0;block/oak_fence_side/0/1;tint0");
    const ModelBox boxes[] = {{0.0004f, -0.0005f, 1e20f, -1e20f, 0.5f, 1}};
    EXPECT_EQ(block_box_key(boxes), (BoxKey{{0, -1, INT32_MAX, INT32_MIN, 512, 1024}}));
}

// Writes a data folder; an empty text leaves the file out.
std::filesystem::path data_folder(std::string_view blocks, std::string_view client_jar) {
    const std::filesystem::path dir = test_scratch_dir("blocks-load");
    if (!blocks.empty()) std::ofstream(dir / "blocks.txt") << blocks;
    if (!client_jar.empty()) std::ofstream(dir / "client-jar.txt") << client_jar;
    return dir;
}

TEST(BlocksLoad, ErrorsOfTheDataFolder) {
    const std::filesystem::path missing = data_folder("", "");
    Result<BlockStateTable> result = blocks_load(missing);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, (missing / "blocks.txt").string() + " ontbreekt");

    for (const char* blocks : {"tovi-blocks 1 26.3\n", "tovi-blocks 1 26.3\n1 stone\nno tab here\n"}) {
        const std::filesystem::path empty = data_folder(blocks, "x");
        result = blocks_load(empty);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, (empty / "blocks.txt").string() + " is leeg");
    }

    result = blocks_load(data_folder("tovi-blocks 1 26.3\n1\tstone\t\n", ""));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "client-jar.txt ontbreekt");

    const std::filesystem::path not_zip = test_scratch_dir("not-a-zip") / "client.jar";
    std::ofstream(not_zip) << "this is not a zip archive";
    result = blocks_load(data_folder("tovi-blocks 1 26.3\n1\tstone\t\n", "  " + not_zip.string() + "\r\n"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "kan " + not_zip.string() + " niet openen: geen geldig zip-bestand");

    const BlockStateTable fallback = block_table_fallback();
    EXPECT_EQ(fallback.summary, "geen spelbestanden: effen kleuren");
}

TEST(BlocksLoad, CyclicParentsAndUnknownModelsDoNotStopTheLoad) {
    const std::filesystem::path jar = test_scratch_dir("blocks-load-jar") / "client.jar";
    TestJar{}
        .model("block/a", R"({"parent":"block/b","textures":{"all":"block/x"}})")
        .model("block/b", R"({"parent":"minecraft:block/a","elements":[{"from":[0,0,0],"to":[16,16,16],"faces":{"up":{"texture":"#all"}}}]})")
        .texture("block/x", test_png_filled(16, 16, 1, 2, 3))
        .blockstate("loop", R"({"variants":{"":{"model":"block/a"}}})")
        .blockstate("ghost", R"({"variants":{"":{"model":"block/does_not_exist"}}})")
        .write(jar);
    Result<BlockStateTable> result =
        blocks_load(data_folder("tovi-blocks 1 26.3\n0\tair\t\n1\tloop\t\n2\tghost\t\n", jar.string()));
    ASSERT_TRUE(result) << result.error().message;
    // The cycle ends after sixteen files, with what the chain met: b's element, a's texture.
    EXPECT_EQ(result->states[1].render_kind, RenderKind::Model);
    ASSERT_EQ(result->models[result->states[1].model].size(), 1u);
    // The unknown model bakes to nothing: hidden.
    EXPECT_EQ(result->states[2].render_kind, RenderKind::Hidden);
    EXPECT_EQ(result->summary, "3 blok-toestanden: 1 zichtbaar, 2 onzichtbaar; 2 modellen, 3 botsvormen, 1 texturen");
}

// A list with as many states as the built-in shape table: its shapes apply by state id,
// unless ZARN_MODEL_SHAPES is set (even empty) or the count differs.
TEST(BlocksLoad, BuiltinShapesApplyOnlyToAListOfTheirSize) {
    const std::filesystem::path jar = TestJar{}.write(test_scratch_dir("builtin-shapes") / "client.jar");
    ZipArchive archive = MUST(zip_open(jar.string()));
    auto build = [&](size_t count) {
        std::string text = "tovi-blocks 1 26.3\n";
        for (size_t i = 0; i < count; ++i) text += std::to_string(i) + "\tstone\t\n";
        return blocks_build_state_table(block_list_parse(text), archive);
    };
    ASSERT_TRUE(env_unset("ZARN_MODEL_SHAPES"));
    BlockStateTable table = build(35723);
    const std::vector<ModelBox>& stair = table.shapes[table.states[5473].collision_shape];
    EXPECT_EQ(stair.size(), 2u);
    EXPECT_EQ(table.state_outline_shape[5473], table.states[5473].collision_shape);
    EXPECT_EQ(table.states[89].collision_shape, 0);  // water
    EXPECT_EQ(table.states[1].collision_shape, 1);

    table = build(35722);
    EXPECT_EQ(table.states[5473].collision_shape, 1);
    EXPECT_EQ(table.state_outline_shape[5473], 1);

    ASSERT_TRUE(env_set("ZARN_MODEL_SHAPES", ""));
    table = build(35723);
    EXPECT_EQ(table.states[5473].collision_shape, 1);
    EXPECT_EQ(table.state_outline_shape[89], 1);
    ASSERT_TRUE(env_unset("ZARN_MODEL_SHAPES"));
}

}  // namespace
