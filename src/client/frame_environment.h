// The sky, fog and light a frame is drawn with: the day moved on at the server's rate,
// the dimension's and the camera's biome's attributes at that time, darkened by rain
// and thunder, brightened by a lightning flash, and the brightness option with the
// night-vision strength for the light levels.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "addons/addon_hooks.h"
#include "render/world_renderer.h"
#include "world/environment.h"
#include "world/player_effects.h"

struct ConnectionState;
struct World;

inline constexpr int32_t kNightVisionEffect = 15;

struct FrameEnvironment {
    EnvironmentAttributes attributes;
    float gamma = 0.5f;
    float night_vision = 0;
};

// The environment of a newly entered world: the dimension type's attributes over the
// server's timelines (the client jar's when the server sent none); the defaults when
// the type has no attributes.
DimensionEnvironment dimension_environment(const JsonValue& dimension_data, std::span<const Timeline> server_timelines,
                                           std::span<const Timeline> jar_timelines);

// The day time after a frame of `frame_delta` seconds at the server's rate.
void day_time_step(ConnectionState& connection, float frame_delta);

// A lightning flash: the sky 22 % of the way to a pale blue, and full sky light.
EnvironmentAttributes sky_flash_tint(EnvironmentAttributes attributes);

// Full strength while more than 200 ticks remain or the effect never ends; a pulse
// between 0.4 and 1.0 over its last ticks; 0 without the effect.
float night_vision_strength(std::span<const ActiveEffect> effects, float partial_tick);

// What the frame's environment is sampled from: the dimension's sky and air at the
// server's time, the biome at the camera's block, the weather and the light options.
struct EnvironmentSampling {
    const DimensionEnvironment& dimension;
    double day_time = 0;
    const World& world;
    std::span<const BiomeEntry> biomes;
    std::array<int64_t, 3> camera_cell{};
    float rain_level = 0, thunder_level = 0;
    bool sky_flash = false;  // a lightning flash lights the sky
    float brightness = 0.5f;
    std::span<const ActiveEffect> effects;
    AddonSwitches on;  // for the light hooks
};

// The frame's environment at the camera's block.
FrameEnvironment frame_environment_sample(const EnvironmentSampling& sampling, float partial_tick);

// Hands the environment and the light inputs to the world pass.
void frame_environment_apply(WorldRenderer& renderer, const FrameEnvironment& environment, bool camera_in_fluid);
