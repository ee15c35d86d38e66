// One 16 x 16 x 16 section into geometry: full cubes as greedily merged ChunkQuads
// (flat light, or per-corner smooth light and occlusion while smooth lighting is on),
// block models as ChunkModelVertex triangles, fluids through the fluid step. Runs on a
// mesh worker, which has set the scratch's origin and padded light before the call and
// reads the render classes left in the scratch afterwards.
#pragma once

#include <array>
#include <cstdint>

#include "gamedata/block_state_table.h"
#include "render/mesh_scratch.h"
#include "world/chunk.h"

enum class MeshNeighbourKind : uint8_t { Air, Solid, Section };

// What lies beyond one face of the section.
struct MeshNeighbour {
    MeshNeighbourKind kind = MeshNeighbourKind::Air;
    const ChunkSection* section = nullptr;  // for Section
};

// The columns around the section, for the edge and corner cells of the padding.
struct MeshColumns {
    const Chunk* centre = nullptr;
    std::array<const Chunk*, 4> sides{};      // -X, +X, -Z, +Z; always present
    std::array<const Chunk*, 4> diagonals{};  // (-X -Z), (+X -Z), (-X +Z), (+X +Z); null when not loaded
    int32_t section_y = 0;                    // the section's absolute y
};

// Neighbours in face order -X, +X, -Y, +Y, -Z, +Z. The smooth-lighting switch is
// given: the column mesher reads the shared one once per column.
void mesh_build_section_with(MeshScratch& scratch, const ChunkSection& section,
                             const std::array<MeshNeighbour, 6>& neighbours, const MeshColumns& columns,
                             const BlockStateTable& table, bool smooth_light);

// The block-model step alone (the section mesher calls it); public for the tests.
void mesh_block_models(MeshScratch& scratch, const BlockStateTable& table);

// The fluid step: sloped, flowing and side faces as vertices, flat tops and undersides
// as merged quads. Needs the padded states, classes and light.
void mesh_fluids(MeshScratch& scratch, const BlockStateTable& table);
