/*
 * Passes each change from the game thread on to the renderer's chunk and biome functions, or
 * writes it straight into the renderer's sky fields. Every change asks ready() first, so the first
 * one completes a pending build, and after a failed build the changes are dropped without an
 * error.
 */
#include "render/world_renderer_sink.h"

bool WorldRendererSink::ready() {
    if (finish_build) {
        // Taken out first: the steps may reach the sink again.
        const std::function<bool()> finish = std::move(finish_build);
        // A moved-from std::function has an unspecified state, so it is cleared by hand; otherwise
        // the test above could run the steps twice.
        finish_build = nullptr;
        // While the steps run, a nested ready() finds nothing left to finish and broken_ still
        // false, so it reports true.
        broken_ = !finish();
    }
    return !broken_;
}

void WorldRendererSink::upload_chunk(int32_t chunk_x, int32_t chunk_z, ChunkMesh mesh) {
    if (!ready()) return;
    world_renderer_upload_chunk(renderer, chunk_x, chunk_z, mesh);
}

void WorldRendererSink::remove_chunk(int32_t chunk_x, int32_t chunk_z) {
    if (!ready()) return;
    world_renderer_remove_chunk(renderer, chunk_x, chunk_z);
}

void WorldRendererSink::clear_chunks() {
    if (ready()) world_renderer_clear_chunks(renderer);
}

void WorldRendererSink::set_sky_levels(double lowest_y, double horizon_height, float void_fade_distance) {
    if (!ready()) return;
    renderer.world_bottom = lowest_y;
    renderer.horizon_height = horizon_height;
    // A zero distance would divide the void darkening by zero.
    renderer.void_onset = void_fade_distance > 0.0f ? void_fade_distance : 1.0f;
}

void WorldRendererSink::clear_biomes(uint64_t seed) {
    if (ready()) biome_map_clear(renderer.biome_map, seed);
}

void WorldRendererSink::update_chunk_biomes(const Chunk& chunk) {
    if (ready()) biome_map_update_chunk(renderer.biome_map, chunk);
}

void WorldRendererSink::remove_chunk_biomes(int32_t chunk_x, int32_t chunk_z) {
    if (!ready()) return;
    biome_map_remove_chunk(renderer.biome_map, chunk_x, chunk_z);
}

void WorldRendererSink::set_biome_colours(const BiomeColours& table) {
    if (!ready()) return;
    const std::vector<Rgba> colours = biome_palette_colours(table);
    biome_map_set_palette(renderer.biome_map, colours);
}
