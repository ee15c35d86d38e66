// A small block table made in code and a 3 x 3 patch of columns around the column
// being meshed, so the mesher's tests can place blocks and light anywhere next to the
// section, run the real column step and read back unpacked quads and vertices.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "render/chunk_geometry.h"
#include "render/mesh_column.h"
#include "render/mesh_scratch.h"
#include "world/chunk.h"
#include "world/world.h"

namespace mesh_fixture {

// Builds in memory what the column mesher needs and turns its packed output back into values a
// test can compare. A test takes a fresh table, edits a Patch of nine chunks through world
// coordinates, and passes both to mesh, which makes the job and runs the column step at once.
// quads_of and vertices_of then unpack the result. State values index every per-state array in the
// table, so the enum, the block names and the table's setup must stay in step.
enum State : uint16_t {
    Air = 0,
    Stone = 1,
    Glass = 2,
    Leaves = 3,
    Slab = 4,      // a model: one quad culled downwards, one without a cull face
    Water = 5,     // amount 8, still
    Water6 = 6,    // amount 6
    Water4 = 7,    // amount 4
    WaterFall = 8, // falling, amount 8
    Lava = 9,      // amount 8
    Lava4 = 10,
    Ice = 11,
    Grass = 12,    // opaque, variant family 1
    Dirt = 13,     // opaque, variant family 2, same layers as grass
    Flower = 14,   // three weighted models
    Torch = 15,    // a model with no quads
    Kelp = 16,     // water inside a model-less hidden block
    WetCube = 17,  // an opaque cube that holds water
    StateCount = 18,
};

// Layers 100 to 104 lie apart from the cube layers (10 to 85) and the model layers (60 to 72), so
// a layer read back from a mesh tells which texture source it came from.
inline constexpr uint16_t kWaterStill = 100, kWaterFlow = 101, kWaterOverlay = 102, kLavaStill = 103,
                          kLavaFlow = 104;

// A cull of -1 means no cull face. Since 0 is itself a valid face, has_cullface has to carry that
// difference, and cullface is merely set to 0.
inline BakedQuad quad(std::array<std::array<float, 3>, 4> corners, uint16_t layer, int cull = -1) {
    BakedQuad q;
    q.corners = corners;
    // Each corner gets its own word, so a swapped or repeated corner shows. Corner 3 holds 48 in
    // the lowest byte, 24 in the next and 204 in the top one.
    for (int c = 0; c < 4; ++c) q.corner_words[c] = uint32_t(c * 16) | uint32_t(c * 8) << 8 | 204u << 24;
    q.layer = layer;
    q.has_cullface = cull >= 0;
    q.cullface = cull >= 0 ? uint8_t(cull) : 0;
    return q;
}

// Each call returns a new, mutable table, so a test may change it, as by clearing fluid_layers[2]
// to remove the water overlay, without affecting others.
inline std::shared_ptr<BlockStateTable> table() {
    auto t = std::make_shared<BlockStateTable>();
    t->states.resize(StateCount);
    t->state_block.resize(StateCount);
    t->state_fluid.resize(StateCount);
    t->state_see_through.resize(StateCount);
    t->state_leaves.resize(StateCount);
    t->state_rotation_set.resize(StateCount);
    t->state_model_choices.resize(StateCount);
    for (int s = 0; s < StateCount; ++s) t->state_block[s] = uint16_t(s);
    // Indexed by state, because the loop above makes each state its own block; the fluid levels
    // therefore repeat their name.
    t->block_names = {"air", "stone", "glass", "oak_leaves", "slab", "water", "water", "water", "water",
                      "lava", "lava", "ice", "grass_block", "dirt", "poppy", "torch", "kelp",
                      "wet_cube"};
    // Gives each face its own layer, base plus face index: Stone gets 10 to 15. Bases must stay at
    // least six apart unless layers are meant to be shared, as with Grass and Dirt.
    const auto cube = [&](State s, RenderKind kind, uint16_t layer) {
        StateInfo& info = t->states[s];
        for (int f = 0; f < 6; ++f) info.face_layers[f] = uint16_t(layer + f);
        info.collision_shape = 1;
        info.render_kind = kind;
    };
    cube(Stone, RenderKind::OpaqueCube, 10);
    cube(Glass, RenderKind::TransparentCube, 20);
    cube(Leaves, RenderKind::TransparentCube, 30);
    t->states[Leaves].face_tints.fill(2);
    cube(Ice, RenderKind::TransparentCube, 40);
    cube(Grass, RenderKind::OpaqueCube, 50);
    cube(Dirt, RenderKind::OpaqueCube, 50);
    // Grass and Dirt have the same layers, so the rotation set is what separates their faces from
    // each other.
    t->state_rotation_set[Grass] = 1;
    t->state_rotation_set[Dirt] = 2;
    t->state_see_through[Glass] = t->state_see_through[Leaves] = t->state_see_through[Ice] = 1;
    t->state_leaves[Leaves] = 1;

    // Models are referred to by push order: 0 is the slab, 1 to 3 the flower's choices and 4 the
    // empty torch. Inserting one earlier shifts the indices assigned below.
    t->models.push_back({quad({{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}}, 60, 2),
                         quad({{{0, 0.5f, 0}, {0, 0.5f, 1}, {1, 0.5f, 1}, {1, 0.5f, 0}}}, 61)});
    t->models.push_back({quad({{{0.5f, 0, 0}, {0.5f, 1, 0}, {0.5f, 1, 1}, {0.5f, 0, 1}}}, 70)});
    t->models.push_back({quad({{{0.5f, 0, 0}, {0.5f, 1, 0}, {0.5f, 1, 1}, {0.5f, 0, 1}}}, 71)});
    t->models.push_back({quad({{{0.5f, 0, 0}, {0.5f, 1, 0}, {0.5f, 1, 1}, {0.5f, 0, 1}}}, 72)});
    t->models.push_back({});
    t->states[Slab].render_kind = RenderKind::Model;
    t->states[Slab].model = 0;
    t->states[Flower].render_kind = RenderKind::Model;
    t->state_model_choices[Flower] = {{1, 1}, {2, 2}, {3, 3}};
    t->states[Torch].render_kind = RenderKind::Model;
    t->states[Torch].model = 4;

    // The low four bits hold the amount, 0x10 marks falling, and 0x20 or 0x40 tells water from
    // lava. WaterFall is thus 0x20 + 0x10 + 8 = 0x38.
    const auto fluid = [&](State s, RenderKind kind, uint8_t byte) {
        t->states[s].render_kind = kind;
        t->state_fluid[s] = byte;
    };
    fluid(Water, RenderKind::Water, 0x28);
    fluid(Water6, RenderKind::Water, 0x26);
    fluid(Water4, RenderKind::Water, 0x24);
    fluid(WaterFall, RenderKind::Water, 0x38);
    fluid(Lava, RenderKind::Hidden, 0x48);
    fluid(Lava4, RenderKind::Hidden, 0x44);
    fluid(Kelp, RenderKind::Hidden, 0x28);
    // Uses cube and sets the fluid byte separately, since the fluid helper would replace the
    // OpaqueCube kind.
    cube(WetCube, RenderKind::OpaqueCube, 80);
    t->state_fluid[WetCube] = 0x28;
    t->fluid_layers = {kWaterStill, kWaterFlow, kWaterOverlay, kLavaStill, kLavaFlow};
    return t;
}

// Nine columns, (-1..1, -1..1) around the meshed one at chunk (0, 0), each with
// `sections` sections from section y `min_section`, all air and without light.
struct Patch {
    std::array<std::shared_ptr<Chunk>, 9> columns;
    int32_t min_section = 0;

    explicit Patch(int sections = 1, int32_t min_section_ = 0) : min_section(min_section_) {
        for (int i = 0; i < 9; ++i) {
            auto chunk = std::make_shared<Chunk>();
            // Index i maps to (i % 3 - 1, i / 3 - 1), x running fastest, so the meshed column is
            // index 4. column_at, set_uniform and job rely on this order.
            chunk->x = i % 3 - 1;
            chunk->z = i / 3 - 1;
            chunk->min_section = min_section;
            chunk->sections.resize(size_t(sections));
            columns[size_t(i)] = chunk;
        }
    }

    // The column holding world block (x, z); the patch covers -16..31.
    Chunk& column_at(int x, int z) { return *columns[size_t(((z >> 4) + 1) * 3 + (x >> 4) + 1)]; }

    // Expands a uniform section into a full cell array before returning it, so single cells can be
    // written. With min_section -4, y -64 gives index -4 - (-4) = 0; y must lie within the
    // column's sections, as nothing checks it.
    ChunkSection& section_at(int x, int y, int z) {
        Chunk& c = column_at(x, z);
        ChunkSection& s = c.sections[size_t((y >> 4) - min_section)];
        if (s.kind == SectionKind::Uniform) {
            s.cells.assign(kSectionCells, s.uniform);
            s.kind = SectionKind::Array;
        }
        return s;
    }

    void set(int x, int y, int z, uint16_t state) { section_at(x, y, z).cells[section_cell_index(x, y, z)] = state; }

    // Both ends are inclusive, so 0 to 15 covers a whole section edge. A reversed range writes
    // nothing.
    void fill(int x0, int y0, int z0, int x1, int y1, int z1, uint16_t state) {
        for (int y = y0; y <= y1; ++y)
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x) set(x, y, z, state);
    }

    // Here section is an index from the bottom of the column, not a section y, and the columns run
    // from -1 to 1. The whole section is replaced, dropping cells set earlier.
    void set_uniform(int column_x, int column_z, int section, uint16_t state) {
        ChunkSection& s = columns[size_t((column_z + 1) * 3 + column_x + 1)]->sections[size_t(section)];
        s = ChunkSection{SectionKind::Uniform, state, {}, {}};
    }

    // Gives the section holding (x, y, z) light arrays filled with the given levels.
    SectionLight& light_entry(int x, int y, int z, uint8_t sky = 15, uint8_t block = 0) {
        Chunk& c = column_at(x, z);
        c.light.resize(c.sections.size());
        SectionLight& l = c.light[size_t((y >> 4) - min_section)];
        // The levels apply only while an array is empty; a later call with other levels leaves
        // existing light alone. Two cells share a byte, so level 4 fills with 0x44.
        if (l.sky.empty()) l.sky.assign(kLightBytes, uint8_t(sky | sky << 4));
        if (l.block.empty()) l.block.assign(kLightBytes, uint8_t(block | block << 4));
        return l;
    }

    // If the section has no light yet, its other cells become sky 15 and block 0.
    void set_light(int x, int y, int z, uint8_t sky, uint8_t block) {
        SectionLight& l = light_entry(x, y, z);
        const size_t cell = section_cell_index(x, y, z);
        const auto put = [&](std::vector<uint8_t>& a, uint8_t v) {
            uint8_t& b = a[cell >> 1];
            // Even cells use the low half of the byte and odd cells the high half. Writing 9 to
            // cell 5 of a 0xFF array turns byte 2 into 0x9F. Levels must stay within 0 to 15, or
            // they disturb the neighbouring cell.
            b = (cell & 1) ? uint8_t((b & 0x0F) | v << 4) : uint8_t((b & 0xF0) | v);
        };
        put(l.sky, sky);
        put(l.block, block);
    }

    MeshJob job(uint64_t generation = 1) const {
        MeshJob j;
        j.centre = columns[4];
        j.west = columns[3];
        j.east = columns[5];
        j.north = columns[1];
        j.south = columns[7];
        j.north_west = columns[0];
        j.north_east = columns[2];
        j.south_west = columns[6];
        j.south_east = columns[8];
        j.generation = generation;
        return j;
    }
};

struct ListedQuad {
    int list = 0;
    ChunkQuad quad;
};

// Output runs by section, then by list number, which lets tests expect an underside in list 14
// before a surface in list 15.
inline std::vector<ListedQuad> quads_of(const ChunkMesh& mesh) {
    std::vector<ListedQuad> out;
    for (const SectionDrawRanges& s : mesh.sections)
        for (int l = 0; l < quad_list_count; ++l)
            for (uint32_t q = 0; q < s.quad_ranges[size_t(l)].count; ++q)
                out.push_back({l, chunk_quad_unpack(&mesh.quad_words[(s.quad_ranges[size_t(l)].start + q) * 4])});
    return out;
}

inline std::vector<ChunkModelVertex> vertices_of(const ChunkMesh& mesh, bool water) {
    std::vector<ChunkModelVertex> out;
    for (const SectionDrawRanges& s : mesh.sections) {
        // Water vertices are read from model_b; the fluid tests find lava in model_a. As with
        // quads, start and count are in units of four words.
        const DrawRange r = water ? s.model_b : s.model_a;
        for (uint32_t v = 0; v < r.count; ++v) out.push_back(chunk_model_vertex_unpack(&mesh.model_words[(r.start + v) * 4]));
    }
    return out;
}

inline ChunkMesh mesh(const Patch& patch, const BlockStateTable& table, bool smooth) {
    // A new scratch for each call keeps one mesh from depending on buffers left by the one before.
    auto scratch = mesh_scratch_new();
    return mesh_column_with(patch.job(), *scratch, table, smooth);
}

}  // namespace mesh_fixture
