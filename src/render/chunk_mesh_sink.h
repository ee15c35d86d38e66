// What the game thread hands the world renderer about chunk meshes and the sky, kept
// to one small interface so the game loop can be built and tested before (and apart
// from) the renderer that owns the GPU buffers.
#pragma once

#include <cstdint>
#include <span>

#include "render/chunk_geometry.h"
#include "world/biome_colours.h"
#include "world/chunk.h"

class ChunkMeshSink {
public:
    virtual ~ChunkMeshSink() = default;
    // Installs the column's mesh in place of the old one. Game thread only.
    virtual void upload_chunk(int32_t chunk_x, int32_t chunk_z, ChunkMesh mesh) = 0;
    virtual void remove_chunk(int32_t chunk_x, int32_t chunk_z) = 0;
    virtual void clear_chunks() = 0;
    // The sky's reference heights of a new world.
    virtual void set_sky_levels(double lowest_y, double horizon_height, float void_fade_distance) = 0;
    // Biome colours: a new world's seed, each chunk's biome cells before the world
    // takes it, unloads, and the colour table when the server's biomes arrive.
    virtual void clear_biomes(uint64_t /*seed*/) {}
    virtual void update_chunk_biomes(const Chunk& /*chunk*/) {}
    virtual void remove_chunk_biomes(int32_t /*chunk_x*/, int32_t /*chunk_z*/) {}
    virtual void set_biome_colours(const BiomeColours& /*table*/) {}
    // The blended colours of the loaded columns: grass, foliage and water layers of
    // 1024 x 1024, R | G << 8 | B << 16 | A << 24; empty without a renderer.
    virtual std::span<const uint32_t> biome_tints() const { return {}; }
};

// Keeps nothing: the sink of a game without a world renderer.
class NullChunkMeshSink final : public ChunkMeshSink {
public:
    void upload_chunk(int32_t, int32_t, ChunkMesh) override {}
    void remove_chunk(int32_t, int32_t) override {}
    void clear_chunks() override {}
    void set_sky_levels(double, double, float) override {}
};
