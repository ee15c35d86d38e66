// A plain mesher to hold the real one against: one face per visible cube face and six
// vertices per block-model quad, every cell, neighbour and corner looked up straight
// in the job's columns (no padded arrays, no merging). The tests and the mesher's
// benchmark compare the real mesher's output, with its rectangles cut back into
// single faces, to what this one makes.
#pragma once

#include <algorithm>
#include <compare>
#include <cstdint>
#include <vector>

#include "render/chunk_geometry.h"
#include "render/mesh_blocks.h"
#include "render/mesh_variant.h"
#include "world/chunk.h"
#include "world/world.h"

namespace mesh_reference {

// One cube face: the block, its world y, the face, the quad list, word 1 (layer,
// tint, family) and words 2 and 3 (corner light and occlusion).
struct Face {
    int x, y, z, face, list;
    uint32_t key;
    uint64_t light;
    auto operator<=>(const Face&) const = default;
};

inline constexpr int kDir[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
// U and V of each face as unit steps.
inline constexpr int kU[6][3] = {{0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
inline constexpr int kV[6][3] = {{0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};

// The cells around section t of the centre column as the mesher is meant to see them;
// x and z are local to the centre column (-1..16), y is the world block y.
struct Around {
    const MeshJob& job;
    size_t t;

    const Chunk& centre() const { return *job.centre; }
    int section_y() const { return centre().min_section + int(t); }
    int outside(int x, int y, int z) const {
        const int ly = y - 16 * section_y();
        return (x < 0 || x > 15) + (ly < 0 || ly > 15) + (z < 0 || z > 15);
    }
    const Chunk* column(int x, int z) const {
        const int sx = x < 0 ? -1 : x > 15 ? 1 : 0, sz = z < 0 ? -1 : z > 15 ? 1 : 0;
        if (sx == 0 && sz == 0) return job.centre.get();
        if (sz == 0) return sx < 0 ? job.west.get() : job.east.get();
        if (sx == 0) return sz < 0 ? job.north.get() : job.south.get();
        if (sz < 0) return sx < 0 ? job.north_west.get() : job.north_east.get();
        return sx < 0 ? job.south_west.get() : job.south_east.get();
    }
    // The index of world y's section in a column, or -1 outside its list.
    static long index_in(const Chunk& c, int y, size_t size) {
        const long i = long(y >> 4) - c.min_section;
        return i >= 0 && size_t(i) < size ? i : -1;
    }

    uint16_t state(int x, int y, int z) const {
        const int out = outside(x, y, z);
        const Chunk* c = column(x, z);
        if (out == 1 && c == job.centre.get() && (y >> 4) != section_y()) {
            // Below the column is solid, above it air.
            const long i = index_in(*c, y, c->sections.size());
            if (i >= 0) return section_state(c->sections[size_t(i)], section_cell_index(x, y, z));
            return (y >> 4) < section_y() ? kSolidState : 0;
        }
        if (!c) return 0;
        const long i = index_in(*c, y, c->sections.size());
        if (i < 0) return out == 1 ? kSolidState : 0;  // a shorter side column is solid
        return section_state(c->sections[size_t(i)], section_cell_index(x & 15, y, z & 15));
    }

    uint8_t light(int x, int y, int z) const {
        if (outside(x, y, z) >= 2) return 0;
        const Chunk& c = *column(x, z);
        const long i = index_in(c, y, c.light.size());
        if (i < 0) return 0xF0;
        const SectionLight& l = c.light[size_t(i)];
        const size_t cell = section_cell_index(x & 15, y, z & 15);
        const uint8_t sky = l.sky.size() >= kLightBytes ? light_nibble(l.sky, cell) : 15;
        const uint8_t block = l.block.size() >= kLightBytes ? light_nibble(l.block, cell) : 0;
        return uint8_t(sky << 4 | block);
    }
};

// Every visible cube face of the centre column, sorted.
inline std::vector<Face> cube_faces(const MeshJob& job, const BlockStateTable& table, bool smooth) {
    std::vector<Face> faces;
    for (size_t t = 0; t < job.centre->sections.size(); ++t) {
        const Around at{job, t};
        const auto cls = [&](int x, int y, int z) { return mesh_render_class(table, at.state(x, y, z)); };
        const int y0 = 16 * at.section_y();
        for (int y = y0; y < y0 + 16; ++y)
            for (int z = 0; z < 16; ++z)
                for (int x = 0; x < 16; ++x) {
                    const uint16_t s = at.state(x, y, z);
                    const uint8_t c = cls(x, y, z);
                    if (c != kClassOpaque && c != kClassCutout) continue;
                    for (int f = 0; f < 6; ++f) {
                        const int fx = x + kDir[f][0], fy = y + kDir[f][1], fz = z + kDir[f][2];
                        if (cls(fx, fy, fz) == kClassOpaque) continue;
                        if (c == kClassCutout && at.state(fx, fy, fz) == s && !mesh_keep_equal_faces(table, s)) continue;
                        uint32_t key;
                        if (s < table.states.size())
                            key = table.states[s].face_layers[f] | uint32_t(table.states[s].face_tints[f] & 63) << 16 |
                                  uint32_t(mesh_variant_family(table, s)) << 22;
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
                                const bool ou = cls(u[0], u[1], u[2]) == kClassOpaque;
                                const bool ov = cls(v[0], v[1], v[2]) == kClassOpaque;
                                const bool od = (ou && ov) || cls(d[0], d[1], d[2]) == kClassOpaque;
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
                        faces.push_back({x, y, z, f, f + (c == kClassCutout ? 6 : 0), key, light});
                    }
                }
    }
    std::sort(faces.begin(), faces.end());
    return faces;
}

// The real mesher's cube faces (fluid surfaces left out), one per covered block face.
inline std::vector<Face> merged_cube_faces(const ChunkMesh& mesh) {
    std::vector<Face> faces;
    for (const SectionDrawRanges& s : mesh.sections)
        for (int l = 0; l < quad_list_count; ++l)
            for (uint32_t q = 0; q < s.quad_ranges[size_t(l)].count; ++q) {
                const uint32_t* w = &mesh.quad_words[(s.quad_ranges[size_t(l)].start + q) * 4];
                const ChunkQuad quad = chunk_quad_unpack(w);
                if (quad.fluid_surface || quad.fluid_underside) continue;
                const int f = quad.face;
                for (int v = 0; v < quad.height; ++v)
                    for (int u = 0; u < quad.width; ++u)
                        faces.push_back({quad.x + u * kU[f][0] + v * kV[f][0],
                                         s.section_y * 16 + quad.y + u * kU[f][1] + v * kV[f][1],
                                         quad.z + u * kU[f][2] + v * kV[f][2], f, l, w[1],
                                         uint64_t(w[2]) | uint64_t(w[3]) << 32});
            }
    std::sort(faces.begin(), faces.end());
    return faces;
}

// The block-model vertex words of the centre column, section by section in the mesher's
// cell order (y, then z, then x): model list A of a column without lava.
inline std::vector<std::vector<uint32_t>> model_words(const MeshJob& job, const BlockStateTable& table) {
    constexpr int kCorners[6] = {0, 1, 2, 0, 2, 3};
    std::vector<std::vector<uint32_t>> sections(job.centre->sections.size());
    const int32_t origin_x = chunk_origin(job.x), origin_z = chunk_origin(job.z);
    for (size_t t = 0; t < sections.size(); ++t) {
        const Around at{job, t};
        const int y0 = 16 * at.section_y();
        for (int y = y0; y < y0 + 16; ++y)
            for (int z = 0; z < 16; ++z)
                for (int x = 0; x < 16; ++x) {
                    const uint16_t s = at.state(x, y, z);
                    if (mesh_render_class(table, s) != kClassModel) continue;
                    uint32_t model = s < table.states.size() ? table.states[s].model : 0;
                    if (s < table.state_model_choices.size() && !table.state_model_choices[s].empty())
                        model = table.state_model_choices[s][variant_pick(table.state_model_choices[s],
                                                                         wrapping_add(origin_x, x), y,
                                                                         wrapping_add(origin_z, z))]
                                    .model;
                    if (model >= table.models.size()) continue;
                    for (const BakedQuad& quad : table.models[model]) {
                        uint8_t light = at.light(x, y, z);
                        if (quad.has_cullface) {
                            const int* d = kDir[quad.cullface % 6];
                            if (mesh_render_class(table, at.state(x + d[0], y + d[1], z + d[2])) == kClassOpaque)
                                continue;
                            light = at.light(x + d[0], y + d[1], z + d[2]);
                        }
                        for (int corner : kCorners) {
                            const auto& p = quad.corners[size_t(corner)];
                            std::vector<uint32_t>& out = sections[t];
                            out.push_back(model_coordinate_encode(p[0] + float(x)) |
                                          model_coordinate_encode(p[1] + float(y - y0)) << 16);
                            out.push_back(model_coordinate_encode(p[2] + float(z)) | uint32_t{quad.layer} << 16);
                            out.push_back(quad.corner_words[size_t(corner)]);
                            out.push_back(light);
                        }
                    }
                }
    }
    return sections;
}

// The real mesher's model list A, section by section as the reference lists them.
inline std::vector<std::vector<uint32_t>> merged_model_words(const ChunkMesh& mesh, size_t sections) {
    std::vector<std::vector<uint32_t>> out(sections);
    for (const SectionDrawRanges& s : mesh.sections) {
        const size_t t = size_t(s.section_y - mesh.base_section);
        out[t].assign(mesh.model_words.begin() + long(s.model_a.start) * 4,
                      mesh.model_words.begin() + long(s.model_a.start + s.model_a.count) * 4);
    }
    return out;
}

}  // namespace mesh_reference
