// The words the mesh workers write and the chunk programs read: merged block faces
// (ChunkQuad, pulled from a storage buffer), vertices of every other geometry
// (ChunkModelVertex, four integer attributes) and one connectivity mask per section.
// Positions are local to a section; the section's origin comes with each draw.
//
// Faces are numbered 0 = -X, 1 = +X, 2 = -Y, 3 = +Y, 4 = -Z, 5 = +Z on blocks and on
// sections alike. Corner c of a face is u + 2v along the face's U and V axes:
//   faces 0, 1: U = +Z, V = +Y;  faces 2, 3: U = +X, V = +Z;  faces 4, 5: U = +X, V = +Y.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// One merged rectangle of block faces, unpacked.
struct ChunkQuad {
    uint8_t x = 0, y = 0, z = 0;  // the block whose face holds corner 0, 0..15
    uint8_t width = 1;            // along U, 1..16
    uint8_t height = 1;           // along V, 1..16
    uint8_t face = 0;             // 0..5
    bool fluid_surface = false;   // flat still-fluid top, drawn just below 8/9 of the block
    bool fluid_underside = false; // fluid bottom, drawn 0.001 above the block face
    uint16_t layer = 0;           // texture layer in the block texture array
    uint8_t tint = 0;             // 0..63
    uint8_t family = 0;           // texture variant family 0..63, 0 = none
    std::array<uint8_t, 4> sky{};       // per corner, quarter light levels 0..60
    std::array<uint8_t, 4> block{};     // per corner, quarter light levels 0..60
    std::array<uint8_t, 4> occlusion{}; // per corner, 0..3 occluding neighbours
};

inline constexpr size_t chunk_quad_words = 4;

inline std::array<uint32_t, 4> chunk_quad_pack(const ChunkQuad& q) {
    std::array<uint32_t, 4> w{};
    w[0] = uint32_t(q.x & 15) | uint32_t(q.y & 15) << 4 | uint32_t(q.z & 15) << 8 |
           uint32_t((q.width - 1) & 15) << 12 | uint32_t((q.height - 1) & 15) << 16 |
           uint32_t(q.face & 7) << 20 | uint32_t(q.fluid_surface) << 23 | uint32_t(q.fluid_underside) << 24;
    w[1] = uint32_t(q.layer) | uint32_t(q.tint & 63) << 16 | uint32_t(q.family & 63) << 22;
    for (int c = 0; c < 4; ++c) {
        w[2] |= uint32_t(q.sky[c] & 63) << (6 * c) | uint32_t(q.occlusion[c] & 3) << (24 + 2 * c);
        w[3] |= uint32_t(q.block[c] & 63) << (6 * c);
    }
    return w;
}

inline ChunkQuad chunk_quad_unpack(const uint32_t* w) {
    ChunkQuad q;
    q.x = w[0] & 15;
    q.y = (w[0] >> 4) & 15;
    q.z = (w[0] >> 8) & 15;
    q.width = uint8_t(((w[0] >> 12) & 15) + 1);
    q.height = uint8_t(((w[0] >> 16) & 15) + 1);
    q.face = (w[0] >> 20) & 7;
    q.fluid_surface = (w[0] >> 23) & 1;
    q.fluid_underside = (w[0] >> 24) & 1;
    q.layer = uint16_t(w[1] & 0xFFFF);
    q.tint = (w[1] >> 16) & 63;
    q.family = (w[1] >> 22) & 63;
    for (int c = 0; c < 4; ++c) {
        q.sky[c] = (w[2] >> (6 * c)) & 63;
        q.occlusion[c] = (w[2] >> (24 + 2 * c)) & 3;
        q.block[c] = (w[3] >> (6 * c)) & 63;
    }
    return q;
}

// One vertex of block-model or sloped-fluid geometry, unpacked. Six vertices make a
// quad (triangles 0,1,2 and 0,2,3); fluid faces add the reversed pair, twelve in all.
struct ChunkModelVertex {
    float x = 0, y = 0, z = 0;  // section-local blocks, -1 to just under 31
    uint16_t layer = 0;
    uint8_t u = 0, v = 0;       // 1/128 of the texture; 128 is the far edge
    uint8_t tint = 0;           // 0..63, as in ChunkQuad
    uint8_t shade = 255;        // brightness x 255
    uint8_t light = 0;          // sky level << 4 | block level
};

inline constexpr size_t chunk_model_vertex_words = 4;

// A section-local coordinate in 1/2048 block with one block of margin, clamped.
inline uint32_t model_coordinate_encode(float local) {
    const float scaled = (local + 1.0f) * 2048.0f + 0.5f;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 65535.0f) return 65535;
    return uint32_t(scaled);
}

inline float model_coordinate_decode(uint32_t stored) { return float(stored) / 2048.0f - 1.0f; }

inline std::array<uint32_t, 4> chunk_model_vertex_pack(const ChunkModelVertex& v) {
    return {model_coordinate_encode(v.x) | model_coordinate_encode(v.y) << 16,
            model_coordinate_encode(v.z) | uint32_t(v.layer) << 16,
            uint32_t(v.u) | uint32_t(v.v) << 8 | uint32_t(v.tint & 63) << 16 | uint32_t(v.shade) << 24,
            uint32_t(v.light & 0x0F) | uint32_t(v.light & 0xF0)};
}

inline ChunkModelVertex chunk_model_vertex_unpack(const uint32_t* w) {
    ChunkModelVertex v;
    v.x = model_coordinate_decode(w[0] & 0xFFFF);
    v.y = model_coordinate_decode(w[0] >> 16);
    v.z = model_coordinate_decode(w[1] & 0xFFFF);
    v.layer = uint16_t(w[1] >> 16);
    v.u = w[2] & 0xFF;
    v.v = (w[2] >> 8) & 0xFF;
    v.tint = (w[2] >> 16) & 63;
    v.shade = uint8_t(w[2] >> 24);
    v.light = uint8_t(w[3] & 0xFF);
    return v;
}

// Bit 6i + j: one open region of the section touches faces i and j (bits 0..35).
using SectionConnectivity = uint64_t;
inline constexpr SectionConnectivity connectivity_all_joined = 0xFFFFFFFFFull;
inline constexpr SectionConnectivity connectivity_closed = 0;

struct DrawRange {
    uint32_t start = 0;
    uint32_t count = 0;
};

// Quad list index = pass * 6 + face; pass 0 opaque, 1 cutout, 2 translucent.
inline constexpr int quad_list_count = 18;

// Where one section's geometry lies in its column's word lists. Quad ranges count
// quads from the start of quad_words, model ranges vertices from the start of
// model_words; the ranges of one section follow each other without gaps.
struct SectionDrawRanges {
    std::array<DrawRange, quad_list_count> quad_ranges{};
    DrawRange model_a;  // block models and lava
    DrawRange model_b;  // water
    int32_t section_y = 0;
    uint8_t biome = 0;  // the biome of the section's first biome cell, 0 when none
};

// One meshed column, sent from a mesh worker to the game thread.
struct ChunkMesh {
    std::vector<uint32_t> quad_words;
    std::vector<uint32_t> model_words;
    std::vector<SectionDrawRanges> sections;     // sections with geometry, lowest first
    std::vector<SectionConnectivity> connectivity;  // every section, index 0 = lowest
    int32_t base_section = 0;
    int32_t chunk_x = 0;
    int32_t chunk_z = 0;
    uint64_t generation = 0;
};
