// The working memory of one mesh worker, made once when the thread starts and reused
// for every section: the section padded by one cell on every side (18 x 18 x 18, so
// every neighbour and corner test stays inside these arrays), the twenty output lists
// and the fluid step's merge grids.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "render/chunk_geometry.h"

inline constexpr int kPaddedSide = 18;
inline constexpr size_t kPaddedCells = 18 * 18 * 18;
inline constexpr int kPaddedStepX = 1;
inline constexpr int kPaddedStepZ = 18;
inline constexpr int kPaddedStepY = 324;

// Padded cell (px, py, pz), each 0..17, holds section cell (px - 1, py - 1, pz - 1).
inline constexpr size_t padded_index(int px, int py, int pz) {
    return static_cast<size_t>(py * kPaddedStepY + pz * kPaddedStepZ + px * kPaddedStepX);
}

// The index of section cell (x, y, z), each 0..15.
inline constexpr size_t padded_interior(int x, int y, int z) { return padded_index(x + 1, y + 1, z + 1); }

// Padded-index step towards each face direction.
inline constexpr std::array<int, 6> kPaddedFaceStep = {-kPaddedStepX, kPaddedStepX, -kPaddedStepY,
                                                       kPaddedStepY,  -kPaddedStepZ, kPaddedStepZ};

// Eight bytes as one value, byte i in bits 8i to 8i + 7 on any machine, so that the
// padded rows can be worked on eight cells at a time.
inline uint64_t padded_load8(const uint8_t* bytes) {
    uint64_t value;
    std::memcpy(&value, bytes, 8);
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
    return value;
}

inline void padded_store8(uint8_t* bytes, uint64_t value) {
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
    std::memcpy(bytes, &value, 8);
}

// One cell of a fluid merge grid: present when the key's bit 42 is set.
struct FluidGridCell {
    uint64_t key = 0;
    uint8_t light = 0;
};

struct MeshScratch {
    std::array<uint16_t, kPaddedCells> states{};
    std::array<uint8_t, kPaddedCells> light{};  // sky << 4 | block
    std::array<uint8_t, kPaddedCells> classes{};
    // For smooth light, light and class in one word a cell (see mesh_section.cpp).
    std::array<uint16_t, kPaddedCells> lit{};
    // The classes as rows of bits along x, made with them: opaque cubes (class 1) per
    // padded (py, pz), bit px; cubes (class 1 or 2) and block models of the section per
    // (y, z), bit x.
    std::array<uint32_t, 18 * 18> opaque_rows{};
    std::array<uint16_t, 256> cube_rows{};
    std::array<uint16_t, 256> model_rows{};  // block models (class 4) of the section per (y, z), bit x
    std::array<std::vector<uint32_t>, quad_list_count> quads;  // pass * 6 + face
    std::vector<uint32_t> model_a;  // block models and lava
    std::vector<uint32_t> model_b;  // water
    std::array<int32_t, 3> origin{};  // the section's lowest corner in world blocks
    // The fluid step's merge grids, kept here rather than on a worker's stack.
    std::array<FluidGridCell, 4096> fluid_tops{};
    std::array<FluidGridCell, 4096> fluid_undersides{};
};

std::unique_ptr<MeshScratch> mesh_scratch_new();
