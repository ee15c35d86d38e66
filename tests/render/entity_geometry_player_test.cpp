// The converter reproduces the built-in player family from geometry of the player's
// shape in the vendor's published format (written here from the player's measures,
// both arm widths), read back through the model text parser.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "gamedata/entity_geometry.h"
#include "gamedata/entity_models_setup.h"
#include "render/model_store.h"
#include "render/player_front_probes.h"
#include "render/player_models.h"

namespace {
namespace entity_geometry_player_test {

// The head as a box with per-face UV when asked: each face's rectangle where the box
// layout would put it, so the same skin regions must land on the same faces.
std::string player_geometry(bool slim, bool per_face_head = false) {
    const std::string w = slim ? "3" : "4", arm_y = slim ? "21.5" : "22", arm_low = slim ? "11.5" : "12";
    const std::string right_x = slim ? "-7" : "-8";
    // A limb and its outer layer, a child bone with the same box inflated.
    auto limb = [](const std::string& name, const std::string& outer, const std::string& parent,
                   const std::string& pivot, const std::string& origin, const std::string& size, const std::string& uv,
                   const std::string& outer_uv) {
        const std::string box = R"({"origin":[)" + origin + R"(],"size":[)" + size + R"(],"uv":[)";
        return R"({"name":")" + name + R"(","parent":")" + parent + R"(","pivot":[)" + pivot + R"(],"cubes":[)" + box +
               uv + R"(]}]},{"name":")" + outer + R"(","parent":")" + name + R"(","pivot":[)" + pivot +
               R"(],"cubes":[)" + box + outer_uv + R"(],"inflate":0.25}]})";
    };
    const std::string head_uv =
        per_face_head ? R"({"north":{"uv":[8,8],"uv_size":[8,8]},"south":{"uv":[24,8],"uv_size":[8,8]},)"
                        R"("east":{"uv":[0,8],"uv_size":[8,8]},"west":{"uv":[16,8],"uv_size":[8,8]},)"
                        R"("up":{"uv":[8,0],"uv_size":[8,8]},"down":{"uv":[16,0],"uv_size":[8,8]}})"
                      : "[0,0]";
    return R"({"format_version":"1.12.0","minecraft:geometry":[{"description":{"identifier":"geometry.player_like",)"
           R"("texture_width":64,"texture_height":64},"bones":[{"name":"waist","pivot":[0,12,0]},)" +
           limb("body", "jacket", "waist", "0,24,0", "-4,12,-2", "8,12,4", "16,16", "16,32") + "," +
           R"({"name":"head","parent":"body","pivot":[0,24,0],"cubes":[{"origin":[-4,24,-4],"size":[8,8,8],"uv":)" +
           head_uv + R"(}]},)" +
           R"({"name":"hat","parent":"head","pivot":[0,24,0],"cubes":[{"origin":[-4,24,-4],"size":[8,8,8],"uv":[32,0],"inflate":0.5}]},)" +
           limb("rightArm", "rightSleeve", "body", "-5," + arm_y + ",0", right_x + "," + arm_low + ",-2", w + ",12,4",
                "40,16", "40,32") +
           "," +
           limb("leftArm", "leftSleeve", "body", "5," + arm_y + ",0", "4," + arm_low + ",-2", w + ",12,4", "32,48",
                "48,48") +
           "," + limb("rightLeg", "rightPants", "", "-1.9,12,0", "-3.9,0,-2", "4,12,4", "0,16", "0,32") + "," +
           limb("leftLeg", "leftPants", "", "1.9,12,0", "-0.1,0,-2", "4,12,4", "16,48", "0,48") + "," +
           R"({"name":"rightItem","parent":"rightArm","pivot":[-6,15,1]}]}]})";
}

// One layer's lines of the built-in model text, its comment lines left out.
std::string builtin_layer_text(std::string_view name) {
    const std::string_view text = model_text_builtin();
    const size_t start = text.find("\nm " + std::string(name) + " ");
    if (start == std::string_view::npos) return {};
    std::string out;
    size_t at = start + 1;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        if (line.starts_with("m ") && at != start + 1) break;
        if (!line.starts_with("#")) out += std::string(line) + "\n";
        at = end + 1;
    }
    return out;
}

bool near(const Vec3& a, const Vec3& b) {
    return std::abs(a[0] - b[0]) < 1e-4f && std::abs(a[1] - b[1]) < 1e-4f && std::abs(a[2] - b[2]) < 1e-4f;
}

void expect_same_part(const ModelPart& built_in, const ModelPart& converted) {
    SCOPED_TRACE(built_in.name);
    EXPECT_TRUE(near(built_in.pivot, converted.pivot));
    EXPECT_TRUE(near(built_in.rotation, converted.rotation));
    EXPECT_EQ(built_in.limb, converted.limb);
    ASSERT_EQ(built_in.cubes.size(), converted.cubes.size());
    for (size_t i = 0; i < built_in.cubes.size(); ++i) {
        const ModelCube &a = built_in.cubes[i], &b = converted.cubes[i];
        EXPECT_EQ(a.u, b.u);
        EXPECT_EQ(a.v, b.v);
        EXPECT_TRUE(near(a.origin, b.origin));
        EXPECT_TRUE(near(a.size, b.size));
        EXPECT_TRUE(near(a.inflate, b.inflate));
        EXPECT_EQ(a.mirror, b.mirror);
        EXPECT_EQ(a.faces, b.faces);
    }
    ASSERT_EQ(built_in.children.size(), converted.children.size());
    for (const ModelPart& child : built_in.children) {
        const auto match = std::find_if(converted.children.begin(), converted.children.end(),
                                        [&](const ModelPart& p) { return p.name == child.name; });
        ASSERT_NE(match, converted.children.end()) << child.name;
        expect_same_part(child, *match);
    }
}

TEST(EntityGeometryPlayer, ConvertedPlayerShapeIsTheBuiltInPlayerFamily) {
    for (const bool slim : {false, true}) {
        const std::string name = slim ? "player_slim#main" : "player#main";
        SCOPED_TRACE(name);
        auto parsed = geometry_file_parse(player_geometry(slim));
        ASSERT_TRUE(parsed.ok()) << parsed.error().message;
        const std::string text = geometry_layer_text(parsed->front(), name, {}, {});
        // Line for line the built-in text of the family.
        EXPECT_EQ(text, builtin_layer_text(name));
        // And the tree the code builds for skins, outer boxes apart.
        const ModelStore store = model_text_parse(text);
        ModelPart flattened = store.at(name).root;
        for (ModelPart& part : flattened.children) {
            for (ModelPart& outer : part.children)
                if (outer.name != "hat") part.cubes.insert(part.cubes.end(), outer.cubes.begin(), outer.cubes.end());
            std::erase_if(part.children, [](const ModelPart& outer) { return outer.name != "hat"; });
        }
        expect_same_part(player_model_geometry(slim).root, flattened);
    }
}

// The entity pass draws the converted shape, its per-face head included, from the
// data folder's model file, with the coded skin on a real driver: every front shows
// its own skin region. Six per-face boxes draw what one box would, so the store the
// rest of the program sees keeps drawing the same player.
TEST(EntityGeometryPlayer, ConvertedShapeDrawsEachTextureRegionOnItsFace) {
    auto parsed = geometry_file_parse(player_geometry(false, true));
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "zarn_entity_models_drawn";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "entity-models.txt")
        << kEntityModelsHeader << "test\n" << geometry_layer_text(parsed->front(), "player#main", {}, {})
        << kEntityModelsEnd << "\n";
    EXPECT_EQ(model_layers_init(folder.string()), std::nullopt);
    const ModelLayer* drawn = model_layer_get("player#main");
    ASSERT_NE(drawn, nullptr);
    const auto head = std::find_if(drawn->root.children.begin(), drawn->root.children.end(),
                                   [](const ModelPart& p) { return p.name == "head"; });
    ASSERT_NE(head, drawn->root.children.end());
    if (head->cubes.size() != 6)
        GTEST_SKIP() << "the model store was built before this test (ctest runs this suite in a process of its own)";

    const Uuid uuid{3, 4};
    EntityTextures textures = coded_skin_textures(uuid);
    expect_player_fronts(textures, uuid);
    std::filesystem::remove_all(folder);
}

// What set-up writes is laid over the stand-ins only when it is whole: a file cut
// short (no end mark) leaves every stand-in and says so in one log line.
TEST(EntityGeometryPlayer, AConvertedFileCutShortLeavesTheStandIns) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "zarn_entity_models_cut";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string layer = "m cow#main 64 64\np 0 root 0 0 0 0 0 0 1 1 1\np 1 only 0 0 0 0 0 0 1 1 1\n";
    const size_t stand_in_parts = model_text_parse(model_text_builtin()).at("cow#main").root.children.size();

    std::ofstream(folder / "entity-models.txt") << kEntityModelsHeader << "abc\n" << layer << kEntityModelsEnd << "\n";
    LoadedModels whole = model_store_load(folder.string());
    EXPECT_FALSE(whole.log_line);
    ASSERT_EQ(whole.store.at("cow#main").root.children.size(), 1u);
    EXPECT_EQ(whole.store.at("cow#main").root.children[0].name, "only");

    std::ofstream(folder / "entity-models.txt") << kEntityModelsHeader << "abc\n" << layer;
    LoadedModels cut = model_store_load(folder.string());
    EXPECT_EQ(cut.log_line, "Modellen uit entity-models.txt niet gelezen: het bestand is afgebroken");
    EXPECT_EQ(cut.store.size(), 361u);
    EXPECT_EQ(cut.store.at("cow#main").root.children.size(), stand_in_parts);
    std::filesystem::remove_all(folder);
}

}  // namespace entity_geometry_player_test
}  // namespace
