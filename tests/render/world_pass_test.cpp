// The section walk that builds the frame's indirect draw commands, without a driver:
// which ranges face the camera, how far columns reach, long ranges split at the size
// of the shared index pattern, and the far-to-near order of the translucent lists.
#include <gtest/gtest.h>

#include "render/world_pass.h"

namespace {

// Planes that let every box through.
FrustumPlanes open_frustum() {
    FrustumPlanes planes{};
    for (auto& p : planes) p = {0, 0, 0, 1};
    return planes;
}

SectionDrawRanges section_at(int32_t y) {
    SectionDrawRanges s;
    s.section_y = y;
    return s;
}

ChunkGpu column(std::vector<SectionDrawRanges> sections, uint32_t quad_offset = 0, uint32_t model_offset = 0) {
    ChunkGpu c;
    c.sections = std::move(sections);
    c.quad_offset = quad_offset;
    c.model_offset = model_offset;
    return c;
}

SectionWalkFrame frame_at(std::array<int64_t, 3> block, std::array<float, 3> eye = {0.5f, 0.5f, 0.5f}) {
    SectionWalkFrame f;
    f.planes = open_frustum();
    f.camera_block = block;
    f.eye = eye;
    return f;
}

struct Command {
    uint32_t words[5];
};

std::vector<Command> commands_of(const WorldRenderer& r, int list) {
    std::vector<Command> out;
    for (size_t i = 0; i + 5 <= r.pass_commands[list].size(); i += 5) {
        Command c;
        std::copy_n(r.pass_commands[list].begin() + ptrdiff_t(i), 5, c.words);
        out.push_back(c);
    }
    return out;
}

TEST(WorldPassWalk, BackFacingOpaqueGroupsAreLeftOutButTranslucentOnesStay) {
    WorldRenderer r;
    r.fade_in = false;
    SectionDrawRanges s = section_at(0);
    for (int range = 0; range < quad_list_count; ++range) s.quad_ranges[range] = {uint32_t(range * 10), 1};
    // Camera in chunk 0 at block (2, 8, 8), the column of chunk x = 1 lies wholly east.
    r.chunks[{1, 0}] = column({s}, 1000);
    WorldPassStats stats;
    world_pass_walk(r, frame_at({2, 8, 8}), stats);
    // Faces by range: 0 -X, 1 +X, 2 -Y, 3 +Y, 4 -Z, 5 +Z. East of the camera: no +X;
    // the camera's y and z lie inside the section, so every other direction shows.
    const std::vector<uint32_t> expect_opaque_starts = {0, 20, 30, 40, 50};
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<uint32_t> starts;
        for (const Command& c : commands_of(r, pass)) starts.push_back(c.words[3] / 4 - 1000 - uint32_t(pass * 60));
        EXPECT_EQ(starts, expect_opaque_starts) << "pass " << pass;
    }
    EXPECT_EQ(commands_of(r, 2).size(), 6u) << "translucent faces are drawn from both sides";
    EXPECT_EQ(stats.sections_drawn, 1u);
    EXPECT_EQ(stats.faces_drawn, 16u);
    // Every command draws its quads' six indices from base vertex 4 x quad.
    for (const Command& c : commands_of(r, 0)) {
        EXPECT_EQ(c.words[0], 6u);
        EXPECT_EQ(c.words[1], 1u);
        EXPECT_EQ(c.words[2], 0u);
        EXPECT_EQ(c.words[4], 0u);
    }
    // The origin: the section corner relative to the camera block, fade 1.
    EXPECT_EQ(r.pass_origins[0], (std::vector<float>{14, -8, -8, 1, 14, -8, -8, 1, 14, -8, -8, 1, 14, -8, -8, 1,
                                                     14, -8, -8, 1}));
}

TEST(WorldPassWalk, AQuadRangeLongerThanTheIndexPatternIsSplit) {
    WorldRenderer r;
    r.fade_in = false;
    SectionDrawRanges s = section_at(2);
    s.quad_ranges[2 * 6 + 3] = {7, 5000};  // translucent +Y: more than 4096 quads
    s.model_a = {12, 6 * 9000};           // model ranges have no pattern to outgrow
    r.chunks[{0, 0}] = column({s}, 100, 40);
    WorldPassStats stats;
    world_pass_walk(r, frame_at({8, 40, 8}), stats);
    const auto translucent = commands_of(r, 2);
    ASSERT_EQ(translucent.size(), 2u);
    EXPECT_EQ(translucent[0].words[0], 6u * 4096);
    EXPECT_EQ(translucent[0].words[3], 4u * (100 + 7));
    EXPECT_EQ(translucent[1].words[0], 6u * (5000 - 4096));
    EXPECT_EQ(translucent[1].words[3], 4u * (100 + 7 + 4096));
    EXPECT_EQ(r.pass_origins[2].size(), 8u) << "one origin per command";
    const auto models = commands_of(r, 3);
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].words[0], 6u * 9000);
    EXPECT_EQ(models[0].words[2], 40u + 12);
    EXPECT_EQ(stats.faces_drawn, 5000u + 9000);
}

TEST(WorldPassWalk, ColumnsReachTwentyFourBlocksPastTheRenderDistance) {
    struct Case {
        int32_t chunk_x;
        bool walked;
    };
    // Camera at block 0: the column of chunk x starts at 16x; its distance is 16x.
    // Render distance 32 + 24 = 56: chunk 3 (48) and a square at exactly 56 are in.
    for (const Case c : {Case{3, true}, Case{4, false}}) {
        WorldRenderer r;
        r.render_distance = 32;
        SectionDrawRanges s = section_at(0);
        s.quad_ranges[0] = {0, 1};
        r.chunks[{c.chunk_x, 0}] = column({s});
        WorldPassStats stats;
        world_pass_walk(r, frame_at({0, 8, 8}), stats);
        EXPECT_EQ(stats.sections_drawn, c.walked ? 1u : 0u) << c.chunk_x;
    }
    // The edge case by blocks: 24 beyond is walked, 25 is not.
    for (const auto& [block_x, walked] : {std::pair{-40, true}, std::pair{-41, false}}) {
        WorldRenderer r;
        r.render_distance = 16;
        SectionDrawRanges s = section_at(0);
        s.quad_ranges[0] = {0, 1};
        r.chunks[{0, 0}] = column({s});
        WorldPassStats stats;
        world_pass_walk(r, frame_at({block_x, 8, 8}), stats);
        EXPECT_EQ(stats.sections_drawn, walked ? 1u : 0u) << block_x;
    }
}

TEST(WorldPassWalk, HiddenSectionsOfTheVisibilityGridAreSkippedAndTranslucentListsRunFarToNear) {
    WorldRenderer r;
    r.fade_in = false;
    for (int32_t x : {0, 1, 2}) {
        SectionDrawRanges low = section_at(0), high = section_at(1);
        low.quad_ranges[12 + 3] = {0, 1};
        high.quad_ranges[12 + 3] = {1, 1};
        r.chunks[{x, 0}] = column({low, high}, uint32_t(x) * 100);
    }
    r.visibility.all_visible = 0;
    r.visibility.origin_x = 0;
    r.visibility.origin_y = 0;
    r.visibility.origin_z = 0;
    r.visibility.size_x = 2;  // chunk 2 lies outside the grid: visible
    r.visibility.size_y = 2;
    r.visibility.size_z = 1;
    r.visibility.visited = {1, 1, 1, 0};  // (x 1, y 1) cannot be seen
    WorldPassStats stats;
    world_pass_walk(r, frame_at({8, 8, 8}), stats);
    EXPECT_EQ(stats.sections_drawn, 5u);
    std::vector<uint32_t> walked;
    for (const Command& c : commands_of(r, 2)) walked.push_back(c.words[3] / 4);
    EXPECT_EQ(walked, (std::vector<uint32_t>{0, 1, 100, 200, 201})) << "nearest column first";
    world_pass_join(r);
    std::vector<uint32_t> joined;
    for (size_t i = 0; i < r.frame_commands.size(); i += 5) joined.push_back(r.frame_commands[i + 3] / 4);
    EXPECT_EQ(joined, (std::vector<uint32_t>{201, 200, 100, 1, 0}));
    EXPECT_EQ(r.frame_origins[0], 32.0f - 8.0f) << "origins travel with their commands";
}

TEST(WorldFrustum, PlanesOfAProjectionKeepWhatIsInFront) {
    const Mat4 view_proj = world_projection(70, 1, 192, 128);  // looking down -Z
    const FrustumPlanes planes = frustum_planes_from_matrix(view_proj);
    EXPECT_TRUE(frustum_test_box(planes, {-1, -1, -10}, {1, 1, -9}));
    EXPECT_FALSE(frustum_test_box(planes, {-1, -1, 5}, {1, 1, 6})) << "behind the camera";
    EXPECT_FALSE(frustum_test_box(planes, {100, -1, -10}, {101, 1, -9})) << "far to the side";
    EXPECT_FALSE(frustum_test_box(planes, {-1, -1, -500}, {1, 1, -449})) << "beyond the far plane 448";
}

TEST(VariantTable, BitsFollowTheVariantCountCappedAtFour) {
    std::vector<std::vector<std::array<uint8_t, 6>>> families(3);
    families[0].assign(6, {1, 2, 3, 4, 5, 6});
    families[1].assign(20, {7, 7, 7, 7, 7, 7});
    families[2].assign(32, {});
    const std::vector<uint32_t> words = variant_table_words(families, false);
    ASSERT_EQ(words.size(), 1088u);
    EXPECT_EQ(words[0], 0u) << "family 0 is none";
    EXPECT_EQ(words[1], 1u) << "six variants: one trailing zero bit";
    EXPECT_EQ(words[2], 2u);
    EXPECT_EQ(words[3], 4u) << "32 variants: capped at four bits";
    EXPECT_EQ(words[64 + 16 + 5], 1u | 2u << 3 | 3u << 6 | 4u << 9 | 5u << 12 | 6u << 15);
    EXPECT_EQ(words[64 + 32 + 15], 0x3FFFFu) << "the sixteenth word of the 20-variant family";
    EXPECT_EQ(words[64 + 48], 0u);
    const std::vector<uint32_t> off = variant_table_words(families, true);
    EXPECT_TRUE(std::all_of(off.begin(), off.end(), [](uint32_t w) { return w == 0; }));
}

}  // namespace
