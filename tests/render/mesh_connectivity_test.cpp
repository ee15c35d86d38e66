// The connectivity flood fill: two sealed pockets stay apart, and on random sections
// the mask equals a brute-force one that joins every pair of open face cells by a
// walk of its own.
#include <gtest/gtest.h>

#include <random>

#include "render/mesh_connectivity.h"
#include "render/mesh_fixture.h"

namespace {

std::array<uint8_t, 4096> all(uint8_t cls) {
    std::array<uint8_t, 4096> c;
    c.fill(cls);
    return c;
}

// Faces reachable from each open cell by repeated relaxation, no stack.
SectionConnectivity brute_force(const std::array<uint8_t, 4096>& classes) {
    std::array<int, 4096> label;
    for (int i = 0; i < 4096; ++i) label[size_t(i)] = classes[size_t(i)] == 1 ? -1 : i;
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < 4096; ++i) {
            if (label[size_t(i)] < 0) continue;
            const int x = i & 15, y = i >> 8, z = (i >> 4) & 15;
            const int around[6][3] = {{x - 1, y, z}, {x + 1, y, z}, {x, y - 1, z}, {x, y + 1, z}, {x, y, z - 1}, {x, y, z + 1}};
            for (const auto& n : around) {
                if (n[0] < 0 || n[0] > 15 || n[1] < 0 || n[1] > 15 || n[2] < 0 || n[2] > 15) continue;
                const int j = n[1] << 8 | n[2] << 4 | n[0];
                if (label[size_t(j)] >= 0 && label[size_t(j)] < label[size_t(i)]) {
                    label[size_t(i)] = label[size_t(j)];
                    changed = true;
                }
            }
        }
    }
    std::array<uint32_t, 4096> faces{};
    for (int i = 0; i < 4096; ++i) {
        if (label[size_t(i)] < 0) continue;
        const int x = i & 15, y = i >> 8, z = (i >> 4) & 15;
        faces[size_t(label[size_t(i)])] |= (x == 0) | (x == 15) << 1 | (y == 0) << 2 | (y == 15) << 3 |
                                           (z == 0) << 4 | (z == 15) << 5;
    }
    SectionConnectivity mask = 0;
    for (uint32_t f : faces)
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j)
                if ((f >> i & 1) && (f >> j & 1)) mask |= SectionConnectivity{1} << (6 * i + j);
    return mask;
}

TEST(MeshConnectivity, TwoPocketsStayApart) {
    auto classes = all(1);
    for (int z = 4; z < 8; ++z)
        for (int x = 4; x < 8; ++x) {
            classes[section_cell_index(x, 0, z)] = 0;   // touches only -Y
            classes[section_cell_index(x, 15, z)] = 4;  // a model cell is open too: only +Y
        }
    const SectionConnectivity mask = section_connectivity_of(classes);
    EXPECT_EQ(mask, (SectionConnectivity{1} << 14) | (SectionConnectivity{1} << 21));
    EXPECT_EQ(section_connectivity_of(all(1)), connectivity_closed);
    EXPECT_EQ(section_connectivity_of(all(0)), connectivity_all_joined);
    EXPECT_EQ(section_connectivity_of(all(2)), connectivity_all_joined);
    // One open cell in the middle touches nothing.
    auto one = all(1);
    one[section_cell_index(8, 8, 8)] = 0;
    EXPECT_EQ(section_connectivity_of(one), 0u);
    // A tunnel along x joins -X and +X only.
    auto tunnel = all(1);
    for (int x = 0; x < 16; ++x) tunnel[section_cell_index(x, 5, 5)] = 0;
    EXPECT_EQ(section_connectivity_of(tunnel), SectionConnectivity{1} << 0 | SectionConnectivity{1} << 1 |
                                                   SectionConnectivity{1} << 6 | SectionConnectivity{1} << 7);
}

TEST(MeshConnectivity, EqualsABruteForceReference) {
    std::mt19937 random(99);
    for (int round = 0; round < 60; ++round) {
        std::array<uint8_t, 4096> classes;
        // From nearly all open to nearly all closed, so both early stops and sealed
        // regions occur.
        const unsigned closed_percent = 40 + unsigned(round) % 8 * 8;
        for (auto& c : classes) c = random() % 100 < closed_percent ? 1 : uint8_t(random() % 5 == 0 ? 2 : 0);
        const SectionConnectivity mask = section_connectivity_of(classes);
        EXPECT_EQ(mask, brute_force(classes)) << round;
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) EXPECT_EQ(mask >> (6 * i + j) & 1, mask >> (6 * j + i) & 1);
    }
}

TEST(MeshConnectivity, FillReadsTheClassesTheMesherLeft) {
    using namespace mesh_fixture;
    const auto table = mesh_fixture::table();
    Patch patch;
    patch.fill(0, 0, 0, 15, 15, 15, Stone);
    patch.fill(3, 0, 3, 3, 15, 3, Glass);  // a glass pillar joins -Y and +Y
    const ChunkMesh m = mesh(patch, *table, false);
    ASSERT_EQ(m.connectivity.size(), 1u);
    EXPECT_EQ(m.connectivity[0], SectionConnectivity{1} << 14 | SectionConnectivity{1} << 15 |
                                     SectionConnectivity{1} << 20 | SectionConnectivity{1} << 21);
}

}  // namespace
