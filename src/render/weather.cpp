/*
 * Prepares rain and snow for drawing: the program, buffers and textures once, and the vertices
 * whenever weather_build_quads is called. That function walks the columns around the camera, asks
 * the world queries for height, kind and light, and takes the texture offsets from
 * weather_column_scroll, which depend only on the column, the kind and the clock. Rain goes
 * straight into the output and snow into a side list appended at the end, so the returned count
 * marks where the texture must change.
 */
#include "render/weather.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/fog_quad_program.h"
#include "render/gl_program.h"
#include "render/java_lcg.h"
#include "render/world_gl.h"
#include "world/float_cast.h"

namespace {

GLuint weather_texture(const GlFunctions& gl, const PngImage& image) {
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GLint(GL_RGBA8), GLsizei(image.width), GLsizei(image.height), 0, GL_RGBA,
                    GL_UNSIGNED_BYTE, image.rgba.data());
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(GL_NEAREST));
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(GL_NEAREST));
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(world_gl::REPEAT));
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(world_gl::REPEAT));
    return texture;
}

// glTexImage2D reads width x height x 4 bytes from the pointer, so a shorter image must be
// refused. The range tests come first: with both sides below 2^31 the product fits in 64 bits.
bool image_whole(const PngImage& image) {
    const uint64_t bytes = uint64_t(image.width) * image.height * 4;
    return image.width > 0 && image.height > 0 && image.width <= uint32_t(std::numeric_limits<GLsizei>::max()) &&
           image.height <= uint32_t(std::numeric_limits<GLsizei>::max()) && image.rgba.size() >= bytes;
}

// Both values of one draw of the polar method, as java.util.Random's nextGaussian
// computes them before it hands out the first.
std::array<double, 2> gaussian_pair(JavaLcg& random) {
    while (true) {
        const double e1 = 2 * random.next_double() - 1, e2 = 2 * random.next_double() - 1;
        const double s = e1 * e1 + e2 * e2;
        // Points outside the unit circle are drawn again, and zero would put log(0) and a division
        // by zero in the next line. The number of values taken from `random` therefore varies.
        if (s >= 1 || s == 0) continue;
        const double m = std::sqrt(-2 * std::log(s) / s);
        return {e1 * m, e2 * m};
    }
}

void push_weather_quad(std::vector<float>& out, const std::array<std::array<float, 5>, 4>& corners,
                       const std::array<float, 4>& colour) {
    for (int i : {0, 1, 2, 0, 2, 3})
        out.insert(out.end(), {corners[i][0], corners[i][1], corners[i][2], corners[i][3], corners[i][4], colour[0],
                               colour[1], colour[2], colour[3]});
}

}  // namespace

Result<WeatherResources> textured_fog_program_new(const GlFunctions& gl, const PngImage& rain, const PngImage& snow) {
    if (!image_whole(rain) || !image_whole(snow)) return invalid_data("ongeldige weerafbeelding");
    WeatherResources out;
    out.quads = TRY(fog_quad_program_new(gl));
    gl_float_vertex_array(gl, out.vertex_array, out.vertex_buffer, {3, 2, 4});
    gl.glActiveTexture(GL_TEXTURE0);
    out.rain_texture = weather_texture(gl, rain);
    out.snow_texture = weather_texture(gl, snow);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    return out;
}

WeatherScroll weather_column_scroll(int32_t x, int32_t z, uint8_t kind, int32_t game_time, float partial_tick) {
    // The column's hash in wrapping 32-bit arithmetic, as the original's int maths.
    const uint32_t ux = uint32_t(x), uz = uint32_t(z);
    const uint32_t a = ux * (ux * 3121u + 45238971u);
    const uint32_t c = uz * uz * 418711u + uz * 13761u;
    // The cast through int32_t sign-extends the hash, as Java does when an int becomes a long
    // seed.
    JavaLcg random(uint64_t(int64_t(int32_t(a ^ c))));
    // Keeping 17 bits of the clock leaves a float fine enough for fractions of a tick.
    const uint32_t t17 = uint32_t(game_time) & 0x1FFFFu;
    const float tf = float(t17) + partial_tick;
    WeatherScroll out;
    if (kind == kWeatherRain) {
        // The hash shifts each column's start by 0 to 255 ticks. At start 64 and a random 0.5, v
        // is 64 * -0.03125 * 3.5 = -7; fmod drops only whole repeats of the texture.
        const float start = float(((a + c) & 0xFFu) + t17) + partial_tick;
        out.v = std::fmod(start * -0.03125f * (3.0f + random.next_float()), 32.0f);
        return out;
    }
    // The draws must stay in this order, since each one advances the generator.
    const double d1 = random.next_double();
    const std::array<double, 2> g = gaussian_pair(random);
    const double d2 = random.next_double();
    // Runs from 0 to 1 in 512 ticks; the jump back is one whole repeat and does not show.
    const float k = (float(uint32_t(game_time) & 0x1FFu) + partial_tick) / 512.0f;
    out.u = float(d1 + double(float(g[0]) * (0.01f * tf)));
    out.v = float(d2 + double(float(g[1]) * tf * 0.001f)) - k;
    return out;
}

uint32_t weather_build_quads(const WeatherQueries& q, const WeatherFrame& f, std::vector<float>& out) {
    out.clear();
    if (!(f.rain_level > 0) || !q.height || !q.precipitation || !q.light) return 0;
    const int64_t bx = floor_to_i32_saturating(f.camera[0]);
    const int64_t by = floor_to_i32_saturating(f.camera[1]);
    const int64_t bz = floor_to_i32_saturating(f.camera[2]);
    constexpr int64_t kLow = std::numeric_limits<int32_t>::min(), kHigh = std::numeric_limits<int32_t>::max();
    std::vector<float> snow;
    for (int64_t z = bz - kWeatherReach; z <= bz + kWeatherReach; ++z) {
        if (z < kLow || z > kHigh) continue;
        for (int64_t x = bx - kWeatherReach; x <= bx + kWeatherReach; ++x) {
            if (x < kLow || x > kHigh) continue;
            const std::optional<int32_t> height = q.height(int32_t(x), int32_t(z));
            if (!height) continue;
            // With the camera at 50, a height of 20 gives 40 to 60 and a height of 55 gives 55 to
            // 60; a height of 80 gives 80 for both, so the column is skipped.
            const int64_t bottom = std::max<int64_t>(by - kWeatherReach, *height);
            const int64_t top = std::max<int64_t>(by + kWeatherReach, *height);
            if (bottom == top) continue;
            const uint8_t kind = q.precipitation(int32_t(x), int32_t(by), int32_t(z));
            if (kind != kWeatherRain && kind != kWeatherSnow) continue;
            const uint8_t light = q.light(int32_t(x), int32_t(std::max<int64_t>(*height, by)), int32_t(z));
            int sky = light >> 4, block = light & 15;
            const WeatherScroll scroll = weather_column_scroll(int32_t(x), int32_t(z), kind, f.game_time, f.partial_tick);
            const float base = kind == kWeatherRain ? 1.0f : 0.8f;
            if (kind == kWeatherSnow) {
                // Lifts dark snow while staying within the lightmap's 0 to 15: 0 becomes 3 and 15
                // stays 15.
                sky = (sky * 3 + 15) >> 2;
                block = (block * 3 + 15) >> 2;
            }
            const Rgb lit = q.lightmap.cells[size_t(sky) * 16 + size_t(block)];
            const float fx = float(double(x) + 0.5 - f.camera[0]), fz = float(double(z) + 0.5 - f.camera[2]);
            // Fades with squared distance to 0.5 at ten blocks: rain five blocks away gets 0.25 *
            // -0.5 + 1 = 0.875, times the rain level.
            const float alpha = (std::min((fx * fx + fz * fz) / 100.0f, 1.0f) * (0.5f - base) + base) * f.rain_level;
            const float ox = float(x - bx), oz = float(z - bz);
            const float r = std::sqrt(ox * ox + oz * oz);
            // Half the quad's width, at right angles to the line from the camera's block: offset
            // (3, 4) gives (-0.4, 0.3). The camera's own column has r = 0 and gets no width
            // instead of a division by zero.
            const float wx = r > 0 ? -oz / r * 0.5f : 0.0f, wz = r > 0 ? ox / r * 0.5f : 0.0f;
            const double cx = double(x) + 0.5 - double(f.origin[0]), cz = double(z) + 0.5 - double(f.origin[2]);
            const float y_top = float(double(top) - double(f.origin[1]));
            const float y_bottom = float(double(bottom) - double(f.origin[1]));
            // One repeat covers four blocks. v_bottom goes to the upper corners, so v grows
            // downwards and a falling scroll.v moves the picture down.
            const float v_bottom = scroll.v + float(bottom) * 0.25f, v_top = scroll.v + float(top) * 0.25f;
            const float ax = float(cx - wx), az = float(cz - wz), bxf = float(cx + wx), bzf = float(cz + wz);
            push_weather_quad(kind == kWeatherRain ? out : snow,
                              {{{ax, y_top, az, scroll.u, v_bottom},
                                {bxf, y_top, bzf, scroll.u + 1, v_bottom},
                                {bxf, y_bottom, bzf, scroll.u + 1, v_top},
                                {ax, y_bottom, az, scroll.u, v_top}}},
                              {lit[0], lit[1], lit[2], alpha});
        }
    }
    // Counted before the snow is appended; one rain quad is 54 floats, so 6 vertices.
    const uint32_t rain = uint32_t(out.size() / kWeatherVertexFloats);
    out.insert(out.end(), snow.begin(), snow.end());
    return rain;
}
