// Weighted block-model variants against the separate java.util.Random of the test
// tree, at ordinary, negative and far positions, and the guards on the weights.
#include <gtest/gtest.h>

#include <vector>

#include "render/java_random.h"
#include "render/mesh_fixture.h"
#include "render/mesh_variant.h"

namespace {

// Walks the weights with one draw r in [0, total): each weight is subtracted in turn and the entry
// that takes r below zero wins. For weights 1, 2, 3, r = 0 gives entry 0, r = 1 or 2 entry 1, and
// r = 3 to 5 entry 2. An entry of weight 0 cannot win, since subtracting it leaves r where it was.
// The total must fit a signed 32-bit int.
size_t java_pick(const std::vector<ModelChoice>& choices, int32_t x, int32_t y, int32_t z) {
    int32_t total = 0;
    for (const ModelChoice& c : choices) total += static_cast<int32_t>(c.weight);
    if (choices.size() == 1 || total == 0) return 0;
    JavaRandom random(java_position_seed(x, y, z));
    int32_t r = random.next_int(total);
    for (size_t i = 0; i < choices.size(); ++i) {
        r -= static_cast<int32_t>(choices[i].weight);
        if (r < 0) return i;
    }
    return 0;
}

// The seed is compared apart from the pick, so a failure shows whether the position hash or the
// draw went astray. The INT32_MIN and INT32_MAX rows push the hash through its wrapping
// arithmetic.
TEST(MeshVariant, PicksLikeJavaRandom) {
    const std::vector<std::vector<ModelChoice>> lists = {
        {{1, 1}, {2, 2}, {3, 3}},            // total 6
        {{1, 1}, {2, 1}, {3, 1}, {4, 1}},    // a power of two
        {{1, 10}, {2, 0}, {3, 90}},          // a zero weight in the middle
        {{1, 1}, {2, 2000000000}},           // a large bound: the rejection loop runs
        {{1, 0x7FFFFFFEu}, {2, 1}},          // the largest total the draw takes
    };
    const int32_t far = 30000000;
    const int32_t positions[][3] = {{0, 0, 0},         {1, 64, -1},        {-1, -64, -1},   {far, 70, far},
                                    {-far, 70, -far},  {far, -64, -far},   {-far, 319, far}, {123456, 5, -654321},
                                    {INT32_MIN, 0, INT32_MAX}, {INT32_MAX, INT32_MIN, INT32_MIN}};
    for (const auto& list : lists)
        for (const auto& p : positions) {
            EXPECT_EQ(variant_position_seed(p[0], p[1], p[2]), java_position_seed(p[0], p[1], p[2]));
            EXPECT_EQ(variant_pick(list, p[0], p[1], p[2]), java_pick(list, p[0], p[1], p[2]))
                << list.size() << " at " << p[0] << " " << p[1] << " " << p[2];
        }
    // Over a stretch of positions every entry of the 1:2:3 list turns up.
    std::array<int, 3> seen{};
    // 40 x 40 = 1600 positions, so about 267 picks of entry 0 and 800 of entry 2 are expected. The
    // bounds below are loose, and the seeds are fixed by position, so the counts are the same on
    // every run.
    for (int x = -20; x < 20; ++x)
        for (int z = -20; z < 20; ++z) {
            const size_t pick = variant_pick(lists[0], x, 64, z);
            EXPECT_EQ(pick, java_pick(lists[0], x, 64, z));
            ++seen[pick];
        }
    EXPECT_GT(seen[0], 100);
    EXPECT_GT(seen[2], seen[0]);
}

// The expected index is a literal 0, as java_pick cannot sum these totals. The wrapping rows
// matter most: 0xFFFFFFFF + 3 is 2 in 32 bits, which would pass for a valid bound if the sum were
// kept that narrow.
TEST(MeshVariant, WeightsPastTheDrawsBoundTakeEntryZero) {
    struct Case {
        const char* name;
        std::vector<ModelChoice> list;
    };
    const Case cases[] = {
        {"one entry", {{5, 3}}},
        {"weights adding up to 0", {{1, 0}, {2, 0}}},
        {"a total of 2^31", {{1, 0x80000000u}, {2, 0}}},
        {"a total that wraps 32 bits to 0", {{1, 0xFFFFFFFFu}, {2, 1}}},
        {"a total that wraps to a small number", {{1, 0xFFFFFFFFu}, {2, 3}}},
        {"many large weights", std::vector<ModelChoice>(64, ModelChoice{1, 0xFFFFFFFFu})},
    };
    for (const Case& c : cases)
        for (int32_t x : {0, 7, -30000000}) EXPECT_EQ(variant_pick(c.list, x, 3, x), 0u) << c.name;
}

TEST(MeshVariant, ModelOfACellFollowsItsWorldPosition) {
    using namespace mesh_fixture;
    const auto table = mesh_fixture::table();
    // Chunk (-1875000, 3) and section y -4: world positions far out and below zero.
    Patch patch(1, -4);
    // All the columns move together, so the neighbours still surround the centre. -1875000 * 16 =
    // -30000000 and 3 * 16 = 48 are the world offsets used in the check below.
    for (auto& column : patch.columns) {
        column->x -= 1875000;
        column->z += 3;
    }
    patch.fill(0, -64, 0, 15, -64, 15, Flower);
    MeshJob job = patch.job();
    job.x = -1875000;
    job.z = 3;
    auto scratch = mesh_scratch_new();
    const ChunkMesh m = mesh_column_with(job, *scratch, *table, false);
    const auto v = vertices_of(m, false);
    ASSERT_EQ(v.size(), 256u * 6);
    // Each flower gives six vertices in a row, and flowers come out with x running fastest, so
    // cell (x, z) starts at (z * 16 + x) * 6. Its first vertex is enough to tell which model was
    // chosen.
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x) {
            const size_t pick = java_pick(table->state_model_choices[Flower], -30000000 + x, -64, 48 + z);
            EXPECT_EQ(v[size_t(z * 16 + x) * 6].layer, 70 + pick) << x << " " << z;
        }
}

}  // namespace
