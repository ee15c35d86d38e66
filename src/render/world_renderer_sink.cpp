#include "render/world_renderer_sink.h"

void WorldRendererSink::upload_chunk(int32_t chunk_x, int32_t chunk_z, ChunkMesh mesh) {
    world_renderer_upload_chunk(renderer, chunk_x, chunk_z, mesh);
}

void WorldRendererSink::remove_chunk(int32_t chunk_x, int32_t chunk_z) {
    world_renderer_remove_chunk(renderer, chunk_x, chunk_z);
}

void WorldRendererSink::clear_chunks() { world_renderer_clear_chunks(renderer); }

void WorldRendererSink::set_sky_levels(double lowest_y, double horizon_height, float void_fade_distance) {
    renderer.world_bottom = lowest_y;
    renderer.horizon_height = horizon_height;
    // A zero distance would divide the void darkening by zero.
    renderer.void_onset = void_fade_distance > 0.0f ? void_fade_distance : 1.0f;
}

void WorldRendererSink::clear_biomes(uint64_t seed) { biome_map_clear(renderer.biome_map, seed); }

void WorldRendererSink::update_chunk_biomes(const Chunk& chunk) { biome_map_update_chunk(renderer.biome_map, chunk); }

void WorldRendererSink::remove_chunk_biomes(int32_t chunk_x, int32_t chunk_z) {
    biome_map_remove_chunk(renderer.biome_map, chunk_x, chunk_z);
}

void WorldRendererSink::set_biome_colours(const BiomeColours& table) {
    const std::vector<Rgba> colours = biome_palette_colours(table);
    biome_map_set_palette(renderer.biome_map, colours);
}
