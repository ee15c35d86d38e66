// Converted layers with their fix-ups, written as set-up writes them and read back by
// the model store: the trees the renderers see hold the fixed values. The geometry is
// written here from the published format (no vendor file is used).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "gamedata/entity_models_setup.h"
#include "render/model_store.h"
#include "support/fixup_geometry.h"

namespace {
namespace entity_geometry_fixups_store_test {

const ModelPart* child_named(const ModelPart& part, std::string_view name) {
    for (const ModelPart& child : part.children)
        if (child.name == name) return &child;
    return nullptr;
}

TEST(EntityGeometryFixupsStore, TheStoreHoldsTheFixedTrees) {
    const GeometryFacts facts = geometry_facts_parse(
        "commit abc\n"
        "l allay#main a/allay.geo.json geometry.allay likely 32 32\n"
        "l spin_attack#main a/swirl.geo.json geometry.swirl partial 64 64\n");
    const ConvertedModels models = entity_models_convert(
        facts, {{"a/allay.geo.json", fixup_allay_geometry()}, {"a/swirl.geo.json", fixup_swirl_geometry()}});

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
