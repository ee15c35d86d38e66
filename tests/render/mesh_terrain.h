// Seeded terrain for the mesher's tests and benchmark: a square of 24-section columns
// (y -64 to 319) with rolling ground around the sea level, stone with ores and
// winding caves lit here and there by torches, dirt and grass, sand under the sea,
// trees with leaves, slabs and flowers on the ground, and sky and block light spread
// the way light spreads (one level less per step, stopped by opaque cubes). Integer
// arithmetic only, so the same seed gives the same world on every compiler.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "render/mesh_fixture.h"

namespace mesh_terrain {

using namespace mesh_fixture;

// States beyond the fixture's table: more opaque cubes.
inline constexpr uint16_t CoalOre = StateCount, IronOre = StateCount + 1, DiamondOre = StateCount + 2,
                          Sand = StateCount + 3, Log = StateCount + 4, Deepslate = StateCount + 5,
                          TerrainStateCount = StateCount + 6;

// The fixture's table with the terrain's cubes added.
inline std::shared_ptr<BlockStateTable> table() {
    auto t = mesh_fixture::table();
    const size_t n = TerrainStateCount;
    t->states.resize(n);
    t->state_block.resize(n);
    t->state_fluid.resize(n);
    t->state_see_through.resize(n);
    t->state_leaves.resize(n);
    t->state_rotation_set.resize(n);
    t->state_model_choices.resize(n);
    for (uint16_t s = StateCount; s < n; ++s) {
        t->state_block[s] = s;
        StateInfo& info = t->states[s];
        for (int f = 0; f < 6; ++f) info.face_layers[f] = uint16_t(90 + 6 * (s - StateCount) + f);
        info.collision_shape = 1;
        info.render_kind = RenderKind::OpaqueCube;
    }
    for (const char* name : {"coal_ore", "iron_ore", "diamond_ore", "sand", "oak_log", "deepslate"})
        t->block_names.push_back(name);
    return t;
}

inline uint32_t hash3(uint32_t seed, int32_t x, int32_t y, int32_t z) {
    uint32_t h = seed ^ uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ uint32_t(z) * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

// Value noise 0..255 on a lattice of `cell` blocks (a power of two), trilinear.
inline int noise3(uint32_t seed, int x, int y, int z, int cell) {
    const int shift = __builtin_ctz(unsigned(cell));
    const int x0 = x >> shift, y0 = y >> shift, z0 = z >> shift;
    const int fx = x & (cell - 1), fy = y & (cell - 1), fz = z & (cell - 1);
    const auto v = [&](int dx, int dy, int dz) { return int(hash3(seed, x0 + dx, y0 + dy, z0 + dz) & 255); };
    const auto lerp = [&](int a, int b, int f) { return a + (b - a) * f / cell; };
    const int a = lerp(lerp(v(0, 0, 0), v(1, 0, 0), fx), lerp(v(0, 0, 1), v(1, 0, 1), fx), fz);
    const int b = lerp(lerp(v(0, 1, 0), v(1, 1, 0), fx), lerp(v(0, 1, 1), v(1, 1, 1), fx), fz);
    return lerp(a, b, fy);
}

inline constexpr int kMinY = -64, kHeight = 384, kSeaLevel = 62;

// `side` x `side` columns from chunk (0, 0), every cell and both light levels.
struct World {
    int side;
    int width;  // side * 16
    std::vector<uint16_t> states;
    std::vector<uint8_t> sky, block;

    size_t index(int x, int y, int z) const { return (size_t(y - kMinY) * size_t(width) + size_t(z)) * size_t(width) + size_t(x); }
    bool inside(int x, int y, int z) const {
        return x >= 0 && z >= 0 && x < width && z < width && y >= kMinY && y < kMinY + kHeight;
    }
};

// Light through a cell: blocked by opaque cubes, dimmed once more by leaves and water.
inline int light_cost(uint16_t state) {
    switch (state) {
        case Air: case Flower: case Slab: case Torch: return 1;
        case Leaves: case Water: return 2;
        default: return 16;
    }
}

inline void spread(World& w, std::vector<uint8_t>& level, std::vector<size_t> queue) {
    const int step[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    for (size_t head = 0; head < queue.size(); ++head) {
        const size_t i = queue[head];
        const int x = int(i % size_t(w.width)), z = int(i / size_t(w.width) % size_t(w.width));
        const int y = int(i / (size_t(w.width) * size_t(w.width))) + kMinY;
        for (const auto& d : step) {
            const int nx = x + d[0], ny = y + d[1], nz = z + d[2];
            if (!w.inside(nx, ny, nz)) continue;
            const size_t n = w.index(nx, ny, nz);
            const int next = int(level[i]) - light_cost(w.states[n]);
            if (next > int(level[n])) {
                level[n] = uint8_t(next);
                queue.push_back(n);
            }
        }
    }
}

inline World generate(int side, uint32_t seed) {
    World w{side, side * 16, {}, {}, {}};
    const size_t cells = size_t(w.width) * size_t(w.width) * kHeight;
    w.states.assign(cells, Air);
    w.sky.assign(cells, 0);
    w.block.assign(cells, 0);
    std::vector<int> ground(size_t(w.width) * size_t(w.width));
    for (int z = 0; z < w.width; ++z)
        for (int x = 0; x < w.width; ++x) {
            const int h = 50 + noise3(seed, x, 0, z, 32) * 24 / 256 + noise3(seed + 1, x, 0, z, 8) * 6 / 256;
            ground[size_t(z * w.width + x)] = h;
            for (int y = kMinY; y <= std::max(h, kSeaLevel); ++y) {
                uint16_t s = Air;
                if (y <= h - 4) {
                    s = y < 0 ? Deepslate : uint16_t{Stone};
                    const uint32_t r = hash3(seed + 2, x, y, z) % 1000;
                    if (r < 12) s = y < 16 ? DiamondOre : CoalOre;
                    else if (r < 25) s = IronOre;
                    // Caves: where two noises meet, wider deep down.
                    const int a = noise3(seed + 3, x, y * 2, z, 16), b = noise3(seed + 4, x, y * 2, z, 16);
                    if (y > kMinY && std::abs(a - 128) < 10 + (y < 0 ? 4 : 0) && std::abs(b - 128) < 22) s = Air;
                } else if (y < h) {
                    s = h <= kSeaLevel + 1 ? Sand : uint16_t{Dirt};
                } else if (y == h) {
                    s = h <= kSeaLevel + 1 ? Sand : uint16_t{Grass};
                } else if (y <= kSeaLevel) {
                    s = Water;
                }
                w.states[w.index(x, y, z)] = s;
            }
        }
    // Things on the ground: trees, slabs, flowers.
    for (int z = 0; z < w.width; ++z)
        for (int x = 0; x < w.width; ++x) {
            const int h = ground[size_t(z * w.width + x)];
            if (w.states[w.index(x, h, z)] != Grass) continue;
            const uint32_t r = hash3(seed + 5, x, h, z) % 1000;
            if (r < 8 && x >= 2 && z >= 2 && x < w.width - 2 && z < w.width - 2) {
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dz = -2; dz <= 2; ++dz)
                        for (int dx = -2; dx <= 2; ++dx)
                            if (std::abs(dx) + std::abs(dz) + std::abs(dy) <= 4 && hash3(seed + 6, x + dx, h + dy, z + dz) % 5)
                                w.states[w.index(x + dx, h + 5 + dy, z + dz)] = Leaves;
                for (int y = h + 1; y <= h + 5; ++y) w.states[w.index(x, y, z)] = Log;
            } else if (r < 40) {
                w.states[w.index(x, h + 1, z)] = Slab;
            } else if (r < 120) {
                w.states[w.index(x, h + 1, z)] = Flower;
            }
        }
    // Torches on cave floors.
    for (int y = kMinY + 1; y < 40; ++y)
        for (int z = 0; z < w.width; ++z)
            for (int x = 0; x < w.width; ++x)
                if (w.states[w.index(x, y, z)] == Air && w.states[w.index(x, y - 1, z)] == Stone &&
                    hash3(seed + 7, x, y, z) % 300 == 0) {
                    w.states[w.index(x, y, z)] = Torch;
                    w.block[w.index(x, y, z)] = 14;
                }
    // Sky light straight down from the top until something dims it, then sideways.
    std::vector<size_t> sky_queue, block_queue;
    for (int z = 0; z < w.width; ++z)
        for (int x = 0; x < w.width; ++x)
            for (int y = kMinY + kHeight - 1, level = 15; y >= kMinY && level > 0; --y) {
                const int cost = light_cost(w.states[w.index(x, y, z)]);
                if (cost >= 16) break;
                level -= cost - 1;
                w.sky[w.index(x, y, z)] = uint8_t(level);
                sky_queue.push_back(w.index(x, y, z));
            }
    for (size_t i = 0; i < cells; ++i)
        if (w.block[i]) block_queue.push_back(i);
    spread(w, w.sky, std::move(sky_queue));
    spread(w, w.block, std::move(block_queue));
    return w;
}

// Column (cx, cz) of the world as the client holds it.
inline std::shared_ptr<Chunk> column(const World& w, int cx, int cz) {
    auto chunk = std::make_shared<Chunk>();
    chunk->x = cx;
    chunk->z = cz;
    chunk->min_section = kMinY >> 4;
    chunk->sections.resize(kHeight / 16);
    chunk->light.resize(kHeight / 16);
    chunk->biomes.resize(kHeight / 16);
    for (size_t t = 0; t < chunk->sections.size(); ++t) {
        ChunkSection& s = chunk->sections[t];
        SectionLight& l = chunk->light[t];
        s.kind = SectionKind::Array;
        s.cells.resize(kSectionCells);
        l.sky.assign(kLightBytes, 0);
        l.block.assign(kLightBytes, 0);
        for (int y = 0; y < 16; ++y)
            for (int z = 0; z < 16; ++z)
                for (int x = 0; x < 16; ++x) {
                    const size_t i = w.index(cx * 16 + x, kMinY + int(t) * 16 + y, cz * 16 + z);
                    const size_t cell = section_cell_index(x, y, z);
                    s.cells[cell] = w.states[i];
                    const int shift = (cell & 1) ? 4 : 0;
                    l.sky[cell >> 1] = uint8_t(l.sky[cell >> 1] | w.sky[i] << shift);
                    l.block[cell >> 1] = uint8_t(l.block[cell >> 1] | w.block[i] << shift);
                }
        const uint16_t first = s.cells[0];
        if (std::all_of(s.cells.begin(), s.cells.end(), [&](uint16_t c) { return c == first; }))
            s = ChunkSection{SectionKind::Uniform, first, {}, {}};
    }
    return chunk;
}

// Mesh jobs for the inner columns, each with all eight neighbours.
inline std::vector<MeshJob> jobs(const World& w) {
    std::vector<std::shared_ptr<Chunk>> columns;
    for (int cz = 0; cz < w.side; ++cz)
        for (int cx = 0; cx < w.side; ++cx) columns.push_back(column(w, cx, cz));
    const auto at = [&](int cx, int cz) { return columns[size_t(cz * w.side + cx)]; };
    std::vector<MeshJob> out;
    for (int cz = 1; cz + 1 < w.side; ++cz)
        for (int cx = 1; cx + 1 < w.side; ++cx) {
            MeshJob job;
            job.centre = at(cx, cz);
            job.west = at(cx - 1, cz);
            job.east = at(cx + 1, cz);
            job.north = at(cx, cz - 1);
            job.south = at(cx, cz + 1);
            job.north_west = at(cx - 1, cz - 1);
            job.north_east = at(cx + 1, cz - 1);
            job.south_west = at(cx - 1, cz + 1);
            job.south_east = at(cx + 1, cz + 1);
            job.x = cx;
            job.z = cz;
            out.push_back(job);
        }
    return out;
}

}  // namespace mesh_terrain
