// Rain and snow: once a frame a vertical quad over each of the 21 x 21 columns around
// the camera where something falls, from the column's top (or ten blocks below the
// camera) to ten blocks above the camera, turned to face the camera and scrolling
// with the clock. Rain and snow go to one list, rain first, so that each texture is
// one draw.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/error.h"
#include "foundation/png.h"
#include "render/fog_quad_program.h"
#include "render/gl_functions.h"
#include "world/lightmap.h"

inline constexpr size_t kWeatherVertexFloats = 9;  // position, uv, RGBA: the sky format
inline constexpr int32_t kWeatherReach = 10;

struct WeatherResources {
    FogQuadProgram quads;
    GLuint vertex_array = 0, vertex_buffer = 0;
    GLuint rain_texture = 0, snow_texture = 0;
};

// Builds the weather program and the two textures. Fails with the program's error
// text, or when an image's bytes do not cover its size.
Result<WeatherResources> textured_fog_program_new(const GlFunctions& gl, const PngImage& rain, const PngImage& snow);

inline constexpr uint8_t kWeatherNone = 0;
inline constexpr uint8_t kWeatherRain = 1;
inline constexpr uint8_t kWeatherSnow = 2;

// What the builder asks the world: a column's height (nothing where its chunk is not
// loaded), what falls at a block (kWeather*) and its packed light (sky << 4 | block).
struct WeatherQueries {
    std::function<std::optional<int32_t>(int32_t x, int32_t z)> height;
    std::function<uint8_t(int32_t x, int32_t y, int32_t z)> precipitation;
    std::function<uint8_t(int32_t x, int32_t y, int32_t z)> light;
    Lightmap lightmap;
};

struct WeatherFrame {
    std::array<double, 3> camera{};
    std::array<int64_t, 3> origin{};  // the render origin: the camera block
    int32_t game_time = 0;            // ticks
    float partial_tick = 0;
    float rain_level = 0;
};

// Clears `out`, appends the rain vertices and then the snow vertices, and returns how
// many are rain.
uint32_t weather_build_quads(const WeatherQueries& queries, const WeatherFrame& frame, std::vector<float>& out);

// The texture offsets of one column, from its own java.util.Random: rain scrolls v
// only; snow drifts both ways by a Gaussian pair.
struct WeatherScroll {
    float u = 0;
    float v = 0;
};
WeatherScroll weather_column_scroll(int32_t x, int32_t z, uint8_t kind, int32_t game_time, float partial_tick);
