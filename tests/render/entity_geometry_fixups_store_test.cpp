// Converted layers with their fix-ups, written as set-up writes them and read back by
// the model store: the trees the renderers see hold the fixed values. The geometry is
// written here from the published format (no vendor file is used).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "gamedata/entity_models_setup.h"
#include "render/model_store.h"

namespace {
namespace entity_geometry_fixups_store_test {

std::string geometry_file(const std::string& id, const std::string& bones) {
    return R"({"format_version":"1.12.0","minecraft:geometry":[{"description":{"identifier":")" + id +
           R"(","texture_width":32,"texture_height":32},"bones":[)" + bones + "]}]}";
}

const ModelPart* child_named(const ModelPart& part, std::string_view name) {
    for (const ModelPart& child : part.children)
        if (child.name == name) return &child;
    return nullptr;
}

TEST(EntityGeometryFixupsStore, TheStoreHoldsTheFixedTrees) {
    const std::string allay = geometry_file(
        "geometry.allay",
        R"({"name":"root","pivot":[0,1,0]},)"
        R"({"name":"body","parent":"root","pivot":[0,5,0],"cubes":[{"origin":[-1.5,0,-1],"size":[3,4,2],"uv":[0,10]}]},)"
        R"({"name":"head","parent":"body","pivot":[0,4,0],"cubes":[{"origin":[-2.5,4,-2.5],"size":[5,5,5],"uv":[0,0]}]})");
    const std::string swirl = geometry_file(
        "geometry.swirl",
        R"({"name":"box0","pivot":[0,24,0],"cubes":[{"origin":[-8,-8,-8],"size":[16,32,16],"uv":[0,0]}]},)"
        R"({"name":"box1","pivot":[0,24,0],"cubes":[{"origin":[-8,-8,-8],"size":[16,32,16],"uv":[0,0]}]})");
    const GeometryFacts facts = geometry_facts_parse(
        "commit abc\n"
        "l allay#main a/allay.geo.json geometry.allay likely 32 32\n"
        "l spin_attack#main a/swirl.geo.json geometry.swirl partial 64 64\n");
    const ConvertedModels models =
        entity_models_convert(facts, {{"a/allay.geo.json", allay}, {"a/swirl.geo.json", swirl}});

    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "zarn_entity_models_fixed";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "entity-models.txt", std::ios::binary) << models.text;
    const LoadedModels loaded = model_store_load(folder.string());
    std::filesystem::remove_all(folder);
    EXPECT_FALSE(loaded.log_line) << loaded.log_line.value_or("");

    // "allay#main": a root whose single child is another root at (0, 23.5, 0) holding
    // the body and the head.
    const ModelPart& allay_root = loaded.store.at("allay#main").root;
    EXPECT_EQ(allay_root.name, "root");
    ASSERT_EQ(allay_root.children.size(), 1u);
    const ModelPart& inner = allay_root.children[0];
    EXPECT_EQ(inner.name, "root");
    EXPECT_EQ(inner.pivot, (Vec3{0, 23.5f, 0}));
    EXPECT_NE(child_named(inner, "body"), nullptr);
    EXPECT_NE(child_named(inner, "head"), nullptr);

    const ModelPart& swirl_root = loaded.store.at("spin_attack#main").root;
    const ModelPart* box0 = child_named(swirl_root, "box0");
    const ModelPart* box1 = child_named(swirl_root, "box1");
    ASSERT_TRUE(box0 && box1);
    EXPECT_EQ(box0->scale, (Vec3{0.75f, 0.75f, 0.75f}));
    EXPECT_EQ(box1->scale, (Vec3{1.5f, 1.5f, 1.5f}));
}

}  // namespace entity_geometry_fixups_store_test
}  // namespace
