// The merged mesher against a plain one written here: on random columns (random
// neighbours, light, states past the table, smooth light on and off) the merged
// rectangles cover exactly the visible cube faces, each once, with the same key and
// the same corner light; lists stay within 4096 quads, reserved bits stay zero and
// each section's ranges follow each other without gaps.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <tuple>

#include "render/mesh_blocks.h"
#include "render/mesh_fixture.h"

namespace {

using namespace mesh_fixture;

struct Face {
    int x, y, z, face, list;
    uint32_t key;   // word 1
    uint64_t light; // words 2 and 3
    auto operator<=>(const Face&) const = default;
};

// Cells as the plain mesher sees them around section t of the centre column.
struct Around {
    const Patch& patch;
    int t;
    int sections;

    int outside(int x, int y, int z) const {
        const int ly = y - 16 * t;
        return (x < 0 || x > 15) + (ly < 0 || ly > 15) + (z < 0 || z > 15);
    }
    uint16_t state(int x, int y, int z) const {
        const int section = y >> 4;
        const bool centre = x >= 0 && x < 16 && z >= 0 && z < 16;
        if (section < 0) return centre && outside(x, y, z) == 1 ? kSolidState : 0;
        if (section >= sections) return 0;
        const Chunk& c = const_cast<Patch&>(patch).column_at(x, z);
        return section_state(c.sections[size_t(section)], section_cell_index(x, y, z));
    }
    uint8_t light(int x, int y, int z) const {
        if (outside(x, y, z) >= 2) return 0;
        const int section = y >> 4;
        const Chunk& c = const_cast<Patch&>(patch).column_at(x, z);
        if (section < 0 || size_t(section) >= c.light.size()) return 0xF0;
        const SectionLight& l = c.light[size_t(section)];
        const size_t cell = section_cell_index(x, y, z);
        const uint8_t sky = l.sky.empty() ? 15 : light_nibble(l.sky, cell);
        const uint8_t block = l.block.empty() ? 0 : light_nibble(l.block, cell);
        return uint8_t(sky << 4 | block);
    }
};

constexpr int kDir[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
// U and V of each face as unit steps.
constexpr int kU[6][3] = {{0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
constexpr int kV[6][3] = {{0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};

std::vector<Face> plain_faces(const Patch& patch, const BlockStateTable& table, int sections, bool smooth) {
    std::vector<Face> faces;
    for (int t = 0; t < sections; ++t) {
        const Around at{patch, t, sections};
        const auto cls = [&](int x, int y, int z) { return mesh_render_class(table, at.state(x, y, z)); };
        for (int y = 16 * t; y < 16 * t + 16; ++y)
            for (int z = 0; z < 16; ++z)
                for (int x = 0; x < 16; ++x) {
                    const uint16_t s = at.state(x, y, z);
                    const uint8_t c = cls(x, y, z);
                    if (c != 1 && c != 2) continue;
                    for (int f = 0; f < 6; ++f) {
                        const int fx = x + kDir[f][0], fy = y + kDir[f][1], fz = z + kDir[f][2];
                        if (cls(fx, fy, fz) == 1) continue;
                        if (c == 2 && at.state(fx, fy, fz) == s && !(s < table.state_leaves.size() && table.state_leaves[s]))
                            continue;
                        uint32_t key;
                        if (s < table.states.size())
                            key = table.states[s].face_layers[f] | uint32_t(table.states[s].face_tints[f]) << 16 |
                                  uint32_t(table.state_rotation_set[s]) << 22;
                        else
                            key = uint32_t(plain_colour_index(s)) << 16;
                        const uint8_t own = at.light(fx, fy, fz);
                        uint64_t light = 0;
                        for (int corner = 0; corner < 4; ++corner) {
                            int sky = 4 * (own >> 4), block = 4 * (own & 15), occ = 0;
                            if (smooth) {
                                const int su = corner & 1 ? 1 : -1, sv = corner & 2 ? 1 : -1;
                                const int u[3] = {fx + su * kU[f][0], fy + su * kU[f][1], fz + su * kU[f][2]};
                                const int v[3] = {fx + sv * kV[f][0], fy + sv * kV[f][1], fz + sv * kV[f][2]};
                                const int d[3] = {u[0] + sv * kV[f][0], u[1] + sv * kV[f][1], u[2] + sv * kV[f][2]};
                                const bool ou = cls(u[0], u[1], u[2]) == 1, ov = cls(v[0], v[1], v[2]) == 1;
                                const bool od = (ou && ov) || cls(d[0], d[1], d[2]) == 1;
                                uint8_t lu = at.light(u[0], u[1], u[2]), lv = at.light(v[0], v[1], v[2]);
                                uint8_t ld = ou && ov ? own : at.light(d[0], d[1], d[2]);
                                for (uint8_t* l : {&lu, &lv, &ld})
                                    if (*l == 0) *l = own;
                                sky = (own >> 4) + (lu >> 4) + (lv >> 4) + (ld >> 4);
                                block = (own & 15) + (lu & 15) + (lv & 15) + (ld & 15);
                                occ = ou + ov + od;
                            }
                            light |= uint64_t(sky) << (6 * corner) | uint64_t(occ) << (24 + 2 * corner) |
                                     uint64_t(block) << (32 + 6 * corner);
                        }
                        faces.push_back({x, y, z, f, f + (c == 2 ? 6 : 0), key, light});
                    }
                }
    }
    std::sort(faces.begin(), faces.end());
    return faces;
}

std::vector<Face> merged_faces(const ChunkMesh& mesh) {
    std::vector<Face> faces;
    for (const SectionDrawRanges& s : mesh.sections)
        for (int l = 0; l < quad_list_count; ++l)
            for (uint32_t q = 0; q < s.quad_ranges[size_t(l)].count; ++q) {
                const uint32_t* w = &mesh.quad_words[(s.quad_ranges[size_t(l)].start + q) * 4];
                const ChunkQuad quad = chunk_quad_unpack(w);
                const int f = quad.face;
                for (int v = 0; v < quad.height; ++v)
                    for (int u = 0; u < quad.width; ++u)
                        faces.push_back({quad.x + u * kU[f][0] + v * kV[f][0], s.section_y * 16 + quad.y + u * kU[f][1] + v * kV[f][1],
                                         quad.z + u * kU[f][2] + v * kV[f][2], f, l, w[1],
                                         uint64_t(w[2]) | uint64_t(w[3]) << 32});
            }
    std::sort(faces.begin(), faces.end());
    return faces;
}

TEST(MeshProperty, MergedFacesEqualOneQuadPerVisibleFace) {
    const auto table = mesh_fixture::table();
    const uint16_t palette[] = {Air, Air, Air, Stone, Stone, Glass, Leaves, Ice, Grass, Dirt, 700, 0xFFFE, Slab};
    std::mt19937 random(12345);
    for (int round = 0; round < 24; ++round) {
        const int sections = 2;
        Patch patch(sections);
        const bool sparse = round % 3 == 0;  // mostly one state: long runs to merge
        for (int y = 0; y < 16 * sections; ++y)
            for (int z = -16; z < 32; ++z)
                for (int x = -16; x < 32; ++x) {
                    if ((x < -1 || x > 16) && (z < -1 || z > 16)) continue;
                    uint16_t s = palette[random() % std::size(palette)];
                    if (sparse) s = random() % 10 == 0 ? s : uint16_t(y < 10 ? Stone : Air);
                    patch.set(x, y, z, s);
                }
        if (round % 2 == 1) {
            for (int column : {-16, 0, 16})
                for (int row : {-16, 0, 16})
                    for (int y : {0, 16})
                        if (random() % 4 != 0) {
                            SectionLight& l = patch.light_entry(column, y, row, 0, 0);
                            for (auto& b : l.sky) b = uint8_t(random() % 3 == 0 ? random() : 0xFF);
                            if (random() % 2) l.block.clear();
                            else
                                for (auto& b : l.block) b = uint8_t(random());
                        }
        }
        for (bool smooth : {false, true}) {
            const ChunkMesh m = mesh(patch, *table, smooth);
            const std::vector<Face> plain = plain_faces(patch, *table, sections, smooth);
            EXPECT_GT(plain.size(), 100u);
            EXPECT_EQ(merged_faces(m), plain) << round << " " << smooth;
            uint32_t quads = 0, vertices = 0;
            for (const SectionDrawRanges& s : m.sections) {
                for (int l = 0; l < quad_list_count; ++l) {
                    EXPECT_EQ(s.quad_ranges[size_t(l)].start, quads);
                    EXPECT_LE(s.quad_ranges[size_t(l)].count, 4096u);
                    quads += s.quad_ranges[size_t(l)].count;
                }
                EXPECT_EQ(s.model_a.start, vertices);
                vertices += s.model_a.count;
                EXPECT_EQ(s.model_b.start, vertices);
                vertices += s.model_b.count;
            }
            EXPECT_EQ(quads * 4, m.quad_words.size());
            EXPECT_EQ(vertices * 4, m.model_words.size());
            for (size_t q = 0; q < m.quad_words.size(); q += 4) {
                EXPECT_EQ(m.quad_words[q] >> 25, 0u);
                EXPECT_EQ(m.quad_words[q + 1] >> 28, 0u);
                EXPECT_EQ(m.quad_words[q + 3] >> 24, 0u);
            }
            for (size_t v = 0; v < m.model_words.size(); v += 4) {
                EXPECT_EQ(m.model_words[v + 3] >> 8, 0u);
            }
        }
    }
}

}  // namespace
