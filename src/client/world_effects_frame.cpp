/*
 * Turns the game state of one frame into two vertex lists in the world renderer: particle
 * billboards and falling weather. Both are placed relative to the same camera block and lit
 * through the same light query, so they agree with each other and with the pass that draws them.
 * That block is found by flooring, so a camera at x = -0.5 belongs to block -1, where a plain cast
 * would give 0. The weather builder reaches the world through the height, precipitation and light
 * callbacks set up here.
 */
#include "client/world_effects_frame.h"

#include <cmath>

#include "client/rain.h"
#include "world/float_cast.h"
#include "world/particles.h"

uint8_t world_weather_kind(std::span<const BiomeEntry> biomes, const World& world, int32_t x, int32_t y, int32_t z) {
    switch (precipitation_at(biomes, world_get_biome(world, x, y, z), y)) {
        case Precipitation::Rain: return kWeatherRain;
        case Precipitation::Snow: return kWeatherSnow;
        case Precipitation::None: break;
    }
    return kWeatherNone;
}

void world_effects_frame(WorldRenderer& r, const WorldEffectsSources& sources, const FrameCamera& camera,
                         float partial_tick) {
    const World& world = sources.world;
    // The world pass's camera block, which the lists are relative to.
    const std::array<int64_t, 3> origin{float_to_i64_saturating(std::floor(camera.x)),
                                        float_to_i64_saturating(std::floor(camera.y)),
                                        float_to_i64_saturating(std::floor(camera.z))};
    const auto light = [&world](int32_t x, int32_t y, int32_t z) { return world_get_light(world, x, y, z); };
    static const std::vector<std::array<float, 2>> kNoSprites;
    // Until the renderer has particle sprites an empty scale list stands in, so the billboard
    // builder gets a valid list either way.
    const auto& scales = r.particles ? r.particles->sprite_scales : kNoSprites;
    particles_build_billboards(sources.particles.particles, {partial_tick, origin, camera.yaw, camera.pitch}, scales, light,
                               r.lightmap_colours, r.particle_vertices);

    WeatherQueries queries;
    queries.height = [&world](int32_t x, int32_t z) { return world_get_height(world, x, z); };
    queries.precipitation = [&sources](int32_t x, int32_t y, int32_t z) {
        return world_weather_kind(sources.biomes, sources.world, x, y, z);
    };
    queries.light = light;
    queries.lightmap = r.lightmap_colours;
    WeatherFrame frame;
    frame.camera = {camera.x, camera.y, camera.z};
    frame.origin = origin;
    // The clock loses its fraction here, so 41.9 becomes tick 41; the position within a tick
    // travels separately as partial_tick.
    frame.game_time = float_to_i32_saturating(std::trunc(sources.animation_ticks));
    frame.partial_tick = partial_tick;
    // A dimension without sky light (the Nether, the End) has no weather to draw.
    frame.rain_level = sources.spawned && sources.has_skylight ? sources.rain_level : 0.0f;
    r.rain_vertex_count = weather_build_quads(queries, frame, r.weather_vertices);
}
