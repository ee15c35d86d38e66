// The world renderer behind the game loop's chunk mesh interface: the game thread
// hands it finished meshes, unloads and the new world's sky heights without knowing
// about GPU buffers. The sink owns the renderer; the frame draws through `renderer`.
#pragma once

#include <cstdint>
#include <functional>

#include "render/chunk_mesh_sink.h"
#include "render/world_renderer.h"

// A renderer still being built comes with `finish_build`, which runs its remaining
// steps before the first change that needs them (a world's first column, biome or
// sky); when it says they failed the sink keeps nothing from then on.
class WorldRendererSink final : public ChunkMeshSink {
public:
    WorldRendererSink() = default;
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

    // Finishes the build when one is left; whether the renderer is whole.
    bool ready();

    WorldRenderer renderer;
    std::function<bool()> finish_build;

private:
    bool broken_ = false;
};
