/*
 * Works out the sky colour and light of a frame and hands them to the world renderer. Sampling
 * starts from the dimension's attributes at the given day time and those of the biome at the
 * camera, then lays the weather and a lightning flash over them. Brightness and night vision are
 * added beside the attributes, and the add-on light hooks run last. The apply step then copies the
 * result into the renderer.
 */
#include "client/frame_environment.h"

#include <cmath>
#include <numbers>

#include "client/camera_step.h"
#include "client/game_state.h"
#include "world/world.h"

namespace {

constexpr Rgb kFlashSky{0.8f, 0.8f, 1.0f};
constexpr float kFlashShare = 0.22f;
constexpr int32_t kNightVisionSteadyTicks = 200;

const AttributeMap& camera_biome_attributes(const EnvironmentSampling& sampling) {
    // Stays empty when the camera is outside the world's cells or no biome is found there; the
    // lookup below takes that case too.
    std::optional<size_t> biome;
    if (const auto cell = camera_cell_in_world(sampling.camera_cell)) {
        if (const auto id = world_get_biome(sampling.world, (*cell)[0], (*cell)[1], (*cell)[2])) biome = *id;
    }
    return environment_biome_attributes(sampling.biomes, biome);
}

}  // namespace

DimensionEnvironment dimension_environment(const JsonValue& dimension_data, std::span<const Timeline> server_timelines,
                                           std::span<const Timeline> jar_timelines) {
    // The lists are not merged: a single server timeline leaves out all of the jar's.
    const std::span<const Timeline> timelines = server_timelines.empty() ? jar_timelines : server_timelines;
    if (!json_index(dimension_data, "attributes").as_object()) return environment_default_attributes(timelines);
    return environment_parse_attributes(dimension_data, timelines);
}

void day_time_step(ConnectionState& connection, float frame_delta) {
    // At 20 ticks a second, a frame of 0.025 s at rate 1 adds 0.5; the double keeps such fractions
    // between frames.
    const double next = connection.day_time + double(frame_delta) * 20.0 * double(connection.day_time_rate);
    // A rate or step that is not a number stops the clock rather than losing the time.
    if (std::isfinite(next)) connection.day_time = next;
}

EnvironmentAttributes sky_flash_tint(EnvironmentAttributes attributes) {
    for (size_t i = 0; i < 3; ++i)
        attributes.sky_color[i] += (kFlashSky[i] - attributes.sky_color[i]) * kFlashShare;
    attributes.sky_light_factor = 1.0f;
    return attributes;
}

float night_vision_strength(std::span<const ActiveEffect> effects, float partial_tick) {
    for (const ActiveEffect& effect : effects) {
        if (effect.effect_id != kNightVisionEffect) continue;
        // The -1 of an endless effect needs its own test, or it would fall through to the pulse.
        if (effect.duration == -1 || effect.duration > kNightVisionSteadyTicks) return 1.0f;
        // One pulse lasts 10 ticks: 7.5 ticks left gives sine -1 and strength 0.4, 2.5 left gives
        // 1.0.
        const double t = (double(effect.duration) - double(partial_tick)) * std::numbers::pi * 0.2;
        return float(0.7 + 0.3 * std::sin(t));
    }
    return 0;
}

FrameEnvironment frame_environment_sample(const EnvironmentSampling& sampling, float partial_tick) {
    FrameEnvironment out;
    out.attributes = environment_sample_attributes(sampling.dimension, environment_time_ticks(sampling.day_time),
                                                   camera_biome_attributes(sampling));
    out.attributes = environment_apply_weather_tint(out.attributes, sampling.rain_level, sampling.thunder_level);
    // The flash follows the weather so that its full sky light factor is not darkened again.
    if (sampling.sky_flash) out.attributes = sky_flash_tint(out.attributes);
    out.gamma = sampling.brightness;
    out.night_vision = night_vision_strength(sampling.effects, std::isfinite(partial_tick) ? partial_tick : 0.0f);
    const LightContext light{sampling.on, out.gamma, out.night_vision};
    for (auto hook : addon_hooks().light) hook(light);
    return out;
}

void frame_environment_apply(WorldRenderer& renderer, const FrameEnvironment& environment, bool camera_in_fluid) {
    renderer.environment = environment.attributes;
    // These values also sit in the environment copied above; the lightmap reads its own inputs, so
    // both must be set.
    renderer.lightmap_inputs.sky_factor = environment.attributes.sky_light_factor;
    renderer.lightmap_inputs.sky_light_color = environment.attributes.sky_light_color;
    renderer.lightmap_inputs.ambient_light_color = environment.attributes.ambient_light_color;
    renderer.lightmap_inputs.brightness = environment.gamma;
    renderer.lightmap_inputs.night_vision = environment.night_vision;
    renderer.submerged = camera_in_fluid;
}
