// The look of sky and air for one frame. The server describes it as attribute values
// of the dimension and of biomes, changed over the day by timelines; this evaluates
// them for a time and the biome at the camera, darkens the result for rain and
// thunder, and supplies the environment in force before the server has sent one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "net/biome.h"
#include "net/registry.h"

using Rgb = std::array<float, 3>;

struct EnvironmentAttributes {
    Rgb sky_color{};
    Rgb fog_color{};
    Rgba sunrise_sunset_color{};
    float sun_angle = 0;
    float moon_angle = 0;
    float star_angle = 0;
    float star_brightness = 0;  // 0..1
    uint32_t moon_phase = 0;    // 0 full moon .. 7 waxing gibbous
    Rgba cloud_color{};
    float cloud_height = 192.33f;
    float sky_light_factor = 1;  // 0..1
    Rgb sky_light_color{1, 1, 1};
    Rgb ambient_light_color{};
    Rgb water_fog_color{};
    bool has_skylight = true;
};

// The environment used until the server's is known, with the client jar's timelines.
DimensionEnvironment environment_default_attributes(std::span<const Timeline> timelines);

// One attribute: the biome's value, else the dimension's, else the fallback, then
// changed by every timeline with a track for the key, in list order.
AttributeValue environment_eval_attribute(const DimensionEnvironment& environment, std::string_view key,
                                          const AttributeMap& biome_attributes, int64_t time_ticks,
                                          const AttributeValue& fallback);

EnvironmentAttributes environment_sample_attributes(const DimensionEnvironment& environment, int64_t time_ticks,
                                                    const AttributeMap& biome_attributes);

EnvironmentAttributes environment_apply_weather_tint(EnvironmentAttributes attributes, float rain_level,
                                                     float thunder_level);

// The attribute map of a biome id of the world, an empty map for no id or an id
// outside the server's list.
const AttributeMap& environment_biome_attributes(std::span<const BiomeEntry> biomes, std::optional<size_t> biome_id);

// The frame's time of day as whole ticks: truncated, NaN 0, saturated.
int64_t environment_time_ticks(double time_of_day);

// "full_moon" 0 .. "waxing_gibbous" 7, with or without "minecraft:"; other text 0.
uint32_t environment_moon_phase(std::string_view name);

// The eased progress of p on the cubic Bezier curve (x1, y1, x2, y2) from (0, 0) to (1, 1).
float environment_cubic_ease(float p, const std::array<float, 4>& control);

Rgb lerp_rgb(const Rgb& from, const Rgb& to, float t);
