// Rain and snow columns on the CPU: which columns get a quad and how tall, the zero
// width of the camera's own column, rain before snow, the colour and alpha, and the
// texture offsets against the independent tests/tools/weather_reference.py.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/weather.h"

namespace {
namespace weather_test {

// A flat world: every column loaded at `height` except where `missing` says, all rain.
struct WeatherWorld {
    int32_t height = 60;
    std::function<bool(int32_t, int32_t)> missing = [](int32_t, int32_t) { return false; };
    std::function<uint8_t(int32_t, int32_t)> kind = [](int32_t, int32_t) { return kWeatherRain; };
    uint8_t light = 0xF0;
};

WeatherQueries queries_for(const WeatherWorld& w) {
    WeatherQueries q;
    q.height = [w](int32_t x, int32_t z) -> std::optional<int32_t> {
        if (w.missing(x, z)) return std::nullopt;
        return w.height;
    };
    q.precipitation = [w](int32_t x, int32_t, int32_t z) { return w.kind(x, z); };
    q.light = [w](int32_t, int32_t, int32_t) { return w.light; };
    for (size_t i = 0; i < q.lightmap.cells.size(); ++i)
        q.lightmap.cells[i] = {float(i % 16) / 15.0f, float(i / 16) / 15.0f, 0.5f};
    return q;
}

WeatherFrame frame_at(double x, double y, double z, float level = 1) {
    WeatherFrame f;
    f.camera = {x, y, z};
    f.origin = {int64_t(std::floor(x)), int64_t(std::floor(y)), int64_t(std::floor(z))};
    f.rain_level = level;
    return f;
}

struct Quad {
    std::array<float, 3> a, c;  // the top corner A and the bottom corner C
    std::array<float, 4> colour;
};
std::vector<Quad> quads_of(const std::vector<float>& v) {
    std::vector<Quad> out;
    for (size_t i = 0; i + 6 * kWeatherVertexFloats <= v.size(); i += 6 * kWeatherVertexFloats)
        out.push_back({{v[i], v[i + 1], v[i + 2]},
                       {v[i + 18], v[i + 19], v[i + 20]},
                       {v[i + 5], v[i + 6], v[i + 7], v[i + 8]}});
    return out;
}

TEST(Weather, NoRainGivesAnEmptyList) {
    const WeatherQueries q = queries_for({});
    std::vector<float> out{1, 2, 3};
    for (float level : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_EQ(weather_build_quads(q, frame_at(0.5, 64, 0.5, level), out), 0u);
        EXPECT_TRUE(out.empty());
    }
}

TEST(Weather, ColumnsReachFromTheirTopToTenAboveTheCamera) {
    // Camera block y 64: a column at 60 gets a quad 60..74; at 74 or higher none; one
    // of an unloaded chunk none; below 54 the quad starts ten below the camera.
    const struct {
        int32_t height;
        bool quad;
        float bottom, top;  // relative to the origin y 64
    } cases[] = {{60, true, -4, 10}, {74, false, 0, 0}, {90, false, 0, 0}, {20, true, -10, 10}};
    for (const auto& c : cases) {
        WeatherWorld w;
        w.height = c.height;
        std::vector<float> out;
        weather_build_quads(queries_for(w), frame_at(0.5, 64.2, 0.5), out);
        const auto quads = quads_of(out);
        if (!c.quad) {
            EXPECT_TRUE(quads.empty()) << c.height;
            continue;
        }
        ASSERT_EQ(quads.size(), 21u * 21u) << c.height;
        EXPECT_EQ(quads[0].a[1], c.top);
        EXPECT_EQ(quads[0].c[1], c.bottom);
    }
    WeatherWorld holes;
    holes.missing = [](int32_t x, int32_t) { return x < 0; };
    std::vector<float> out;
    weather_build_quads(queries_for(holes), frame_at(0.5, 64, 0.5), out);
    EXPECT_EQ(quads_of(out).size(), 21u * 11u) << "columns of unloaded chunks are skipped";
}

TEST(Weather, QuadsTurnToTheCameraAndTheOwnColumnHasNoWidth) {
    std::vector<float> out;
    weather_build_quads(queries_for({}), frame_at(0.5, 64, 0.5), out);
    const auto quads = quads_of(out);
    ASSERT_EQ(quads.size(), 441u);
    // Row z = -10 .. 10 outer, x inner: the camera's column is the middle one.
    const Quad& own = quads[220];
    EXPECT_EQ(own.a[0], own.c[0]);
    EXPECT_EQ(own.a[2], own.c[2]);
    EXPECT_EQ(own.a[0], 0.5f);
    // The column three blocks south: half a block either side along x, at z 3.5.
    const Quad& south = quads[size_t(13) * 21 + 10];
    EXPECT_FLOAT_EQ(south.a[0], 1.0f);
    EXPECT_FLOAT_EQ(south.c[0], 0.0f);
    EXPECT_FLOAT_EQ(south.a[2], 3.5f);
    EXPECT_FLOAT_EQ(south.c[2], 3.5f);
}

TEST(Weather, RainComesFirstThenSnowWithTheirColoursAndFade) {
    WeatherWorld w;
    w.kind = [](int32_t x, int32_t) { return x < 0 ? kWeatherSnow : x == 0 ? kWeatherNone : kWeatherRain; };
    w.light = 0xA6;  // sky 10, block 6
    std::vector<float> out;
    const uint32_t rain = weather_build_quads(queries_for(w), frame_at(0.5, 64, 0.5, 0.5f), out);
    const auto quads = quads_of(out);
    ASSERT_EQ(quads.size(), 21u * 20u);
    EXPECT_EQ(rain, 21u * 10u * 6u);
    for (size_t i = 0; i < quads.size(); ++i) {
        const bool is_rain = i < rain / 6;
        EXPECT_EQ(quads[i].a[0] > 0.5f, is_rain) << "rain east of the camera, snow west";
    }
    // Rain lights with the cell (10, 6); snow with ((10 * 3 + 15) >> 2, (6 * 3 + 15) >> 2) = (11, 8).
    const Quad& rain_quad = quads[0];
    EXPECT_FLOAT_EQ(rain_quad.colour[0], 6 / 15.0f);
    EXPECT_FLOAT_EQ(rain_quad.colour[1], 10 / 15.0f);
    const Quad& snow_quad = quads[rain / 6];
    EXPECT_FLOAT_EQ(snow_quad.colour[0], 8 / 15.0f);
    EXPECT_FLOAT_EQ(snow_quad.colour[1], 11 / 15.0f);
    // Alpha: rain fades from 1 at the camera to 0.5 at ten blocks, snow from 0.8; both
    // times the level. The first rain column (1, -10) lies beyond ten blocks.
    EXPECT_FLOAT_EQ(rain_quad.colour[3], 0.5f * 0.5f);
    std::vector<float> near;
    WeatherWorld one;
    one.kind = [](int32_t x, int32_t z) { return x == 3 && z == 4 ? kWeatherSnow : kWeatherNone; };
    weather_build_quads(queries_for(one), frame_at(0.5, 64, 0.5), near);
    ASSERT_EQ(quads_of(near).size(), 1u);
    EXPECT_FLOAT_EQ(quads_of(near)[0].colour[3], 0.25f * (0.5f - 0.8f) + 0.8f);
}

TEST(Weather, TextureOffsetsMatchTheReferenceScript) {
    // Rows printed by tests/tools/weather_reference.py: x, z, kind, time, partial -> u, v.
    const struct {
        int32_t x, z;
        uint8_t kind;
        int32_t time;
        float partial, u, v;
    } rows[] = {
        {0, 0, 1, 0, 0.0f, 0.0f, -0.0f},
        {5, -3, 1, 1234, 0.25f, 0.0f, -29.074722290039062f},
        {-7, 11, 1, 200000, 0.75f, 0.0f, -4.26416015625f},
        {2147483647, -2147483648, 1, 77, 0.5f, 0.0f, -18.841629028320312f},
        {0, 0, 2, 0, 0.0f, 0.7309677600860596f, 0.5504370331764221f},
        {5, -3, 2, 1234, 0.25f, 39.14593505859375f, 1.8448011875152588f},
        {-7, 11, 2, 200000, 0.75f, 200.63682556152344f, -4.851372241973877f},
        {-2147483648, 2147483647, 2, 99999, 0.5f, -123.34447479248047f, -75.06328582763672f},
        {31, 64, 2, -5, 0.125f, -792.3521118164062f, 169.17105102539062f},
    };
    for (const auto& r : rows) {
        const WeatherScroll s = weather_column_scroll(r.x, r.z, r.kind, r.time, r.partial);
        EXPECT_FLOAT_EQ(s.u, r.u) << r.x << " " << r.z << " " << int(r.kind);
        EXPECT_FLOAT_EQ(s.v, r.v) << r.x << " " << r.z << " " << int(r.kind);
    }
}

TEST(Weather, ScrollReachesTheVertices) {
    WeatherWorld w;
    w.kind = [](int32_t x, int32_t z) { return x == 5 && z == -3 ? kWeatherRain : kWeatherNone; };
    WeatherFrame f = frame_at(0.5, 64, 0.5);
    f.game_time = 1234;
    f.partial_tick = 0.25f;
    std::vector<float> out;
    weather_build_quads(queries_for(w), f, out);
    ASSERT_EQ(out.size(), 6 * kWeatherVertexFloats);
    const WeatherScroll s = weather_column_scroll(5, -3, kWeatherRain, 1234, 0.25f);
    // A: (u, v + bottom / 4) with bottom 60; C: (u + 1, v + top / 4) with top 74.
    EXPECT_FLOAT_EQ(out[3], s.u);
    EXPECT_FLOAT_EQ(out[4], s.v + 15.0f);
    EXPECT_FLOAT_EQ(out[18 + 3], s.u + 1);
    EXPECT_FLOAT_EQ(out[18 + 4], s.v + 18.5f);
}

TEST(Weather, ExtremeCamerasAndLevelsStayBounded) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const std::array<double, 3> camera : {std::array<double, 3>{2147483647.5, 64, -2147483648.5},
                                               {nan, nan, nan}, {1e300, -1e300, 1e300}}) {
        WeatherFrame f;
        f.camera = camera;
        f.rain_level = 1e9f;
        std::vector<float> out;
        weather_build_quads(queries_for({}), f, out);
        EXPECT_LE(out.size(), size_t{441} * 6 * kWeatherVertexFloats);
    }
    WeatherFrame edge;
    edge.camera = {2147483647.5, 64, 0.5};
    edge.origin = {2147483647, 64, 0};
    edge.rain_level = 1;
    std::vector<float> out;
    weather_build_quads(queries_for({}), edge, out);
    EXPECT_EQ(quads_of(out).size(), 21u * 11u) << "columns past the last block are skipped";
}

}  // namespace weather_test
}  // namespace
