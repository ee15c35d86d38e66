// Paintings: the quads of each cell, the picture's mapping across cells, the shade
// of each face and the light of each cell.
#include <gtest/gtest.h>

#include <set>

#include "render/painting_mesh.h"

namespace {

struct PaintingScene {
    EntityTextures textures = entity_textures_new();
    std::vector<EntityVertex> out;
    std::vector<std::array<int32_t, 3>> lit;

    PaintingScene() {
        textures.texture_cache["painting/kebab"] = EntityTextureRef{2, {0.5f, 0.25f}};
        textures.texture_cache["painting/back"] = EntityTextureRef{9, {0.0625f, 0.0625f}};
    }

    size_t draw(int32_t facing, int32_t w, int32_t h, std::string_view id = "kebab") {
        out.clear();
        lit.clear();
        PaintingPlacement placement;
        placement.position = {10.5, 64.5, -3.5};
        placement.relative = {0.5f, 0.5f, 0.5f};
        placement.facing = facing;
        placement.width = w;
        placement.height = h;
        paintings_render(textures, placement, id, [this](int32_t x, int32_t y, int32_t z) {
            lit.push_back({x, y, z});
            return std::array<float, 3>{1, 1, 1};
        }, out);
        return out.size();
    }
};

TEST(PaintingMesh, QuadCountsFollowTheBorder) {
    PaintingScene s;
    for (const auto& [w, h, count] : {std::tuple{1, 1, 36u}, {4, 3, 228u}, {16, 16, 6u * (512 + 64)}, {20, 0, 396u}})
        EXPECT_EQ(s.draw(2, w, h), count) << w << "x" << h;
    EXPECT_EQ(s.draw(2, 1, 1, "painting/kebab"), 36u);
    EXPECT_EQ(s.draw(2, 1, 1, "painting/"), 0u);  // the front "painting/" is not there
    s.textures.texture_cache["painting/back"] = std::nullopt;
    EXPECT_EQ(s.draw(2, 1, 1), 0u);
}

TEST(PaintingMesh, FrontIsShadedAndMappedRightToLeft) {
    PaintingScene s;
    s.draw(2, 2, 1);
    // Cell 0's front comes first: its texture runs from u 1/2 to 1 of the picture.
    const EntityVertex& a = s.out[0];
    EXPECT_EQ(a.layer, 2);
    EXPECT_FLOAT_EQ(a.u, 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(s.out[1].u, 1.0f * 0.5f);
    EXPECT_FLOAT_EQ(a.position[2], 0.5f - 1.0f / 32);
    // Facing north the front looks to -z: shade 0.5659165 * 0.6 + 0.4.
    EXPECT_EQ(a.colour & 0xFF, uint32_t(0.7395499f * 255));
    EXPECT_EQ(a.colour >> 24, 0xFFu);
    // The top edge faces straight up: full brightness.
    std::set<uint32_t> reds;
    for (const EntityVertex& v : s.out) reds.insert(v.colour & 0xFF);
    EXPECT_TRUE(reds.count(255));
}

TEST(PaintingMesh, CellLightFollowsTheFacing) {
    PaintingScene s;
    // Two wide, one high: column offsets -0.5 and +0.5 from the centre.
    s.draw(2, 2, 1);
    EXPECT_EQ(s.lit, (std::vector<std::array<int32_t, 3>>{{10, 64, -4}, {11, 64, -4}}));
    s.draw(3, 2, 1);
    EXPECT_EQ(s.lit, (std::vector<std::array<int32_t, 3>>{{11, 64, -4}, {10, 64, -4}}));
    s.draw(4, 2, 1);
    EXPECT_EQ(s.lit, (std::vector<std::array<int32_t, 3>>{{10, 64, -3}, {10, 64, -4}}));
    s.draw(0, 2, 1);  // down and up are drawn as east
    EXPECT_EQ(s.lit, (std::vector<std::array<int32_t, 3>>{{10, 64, -4}, {10, 64, -3}}));
}

}  // namespace
