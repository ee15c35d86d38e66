// The window of the GL tests for a benchmark that draws (a private Xvfb when no
// display is set), and the world renderer the frame benchmarks draw with. Without
// either the benchmark is skipped with the reason, as the tests skip theirs.
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "render/world_renderer.h"
#include "support/gl_test_context.h"

inline std::optional<GlTestContext> bench_gl_window(benchmark::State& state, uint32_t width, uint32_t height) {
    auto context = gl_test_context_open(width, height);
    if (!context) {
        state.SkipWithError(("no GL context: " + context.error().message).c_str());
        return std::nullopt;
    }
    return std::move(*context);
}

// The renderer goes before its context: it is declared after it.
struct BenchWorldFrame {
    GlTestContext context;
    WorldRenderer renderer;
};

inline constexpr uint32_t kBenchWorldFrameSide = 256;

// A 256 x 256 window and a world renderer over eight plain grey block layers.
inline std::optional<BenchWorldFrame> open_bench_world_frame(benchmark::State& state) {
    std::optional<GlTestContext> context = bench_gl_window(state, kBenchWorldFrameSide, kBenchWorldFrameSide);
    if (!context) return std::nullopt;
    WorldRendererData data;
    data.block_layers.assign(kBlockLayerBytes * 8, 180);
    auto made = world_renderer_new(context->gl, data, [](std::string_view) {});
    if (!made) {
        state.SkipWithError(made.error().message.c_str());
        return std::nullopt;
    }
    return BenchWorldFrame{std::move(*context), std::move(*made)};
}

// One pixel of the frame just drawn, read back before any swap.
inline std::array<uint8_t, 4> bench_read_pixel(const GlFunctions& gl, int x, int y) {
    std::array<uint8_t, 4> pixel{};
    gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}
