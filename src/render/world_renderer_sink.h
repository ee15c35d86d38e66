// The world renderer behind the game loop's chunk mesh interface: the game thread
// hands it finished meshes, unloads and the new world's sky heights without knowing
// about GPU buffers. The sink owns the renderer; the frame draws through `renderer`.
#pragma once

#include <cstdint>

#include "render/chunk_mesh_sink.h"
#include "render/world_renderer.h"

class WorldRendererSink final : public ChunkMeshSink {
public:
    explicit WorldRendererSink(WorldRenderer built) : renderer(std::move(built)) {}

    void upload_chunk(int32_t chunk_x, int32_t chunk_z, ChunkMesh mesh) override;
    void remove_chunk(int32_t chunk_x, int32_t chunk_z) override;
    void clear_chunks() override;
    void set_sky_levels(double lowest_y, double horizon_height, float void_fade_distance) override;
    void clear_biomes(uint64_t seed) override;
    void update_chunk_biomes(const Chunk& chunk) override;
    void remove_chunk_biomes(int32_t chunk_x, int32_t chunk_z) override;
    void set_biome_colours(const BiomeColours& table) override;
    std::span<const uint32_t> biome_tints() const override { return renderer.biome_map.texels; }

    WorldRenderer renderer;
};
