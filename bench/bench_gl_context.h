// A window with a current OpenGL context for the benchmarks that draw; they run only
// where a display is set, as the GL tests start their own Xvfb instead.
#pragma once

#include <cstdlib>
#include <utility>

#include "bench_check.h"
#include "platform/window.h"
#include "render/gl_functions.h"

inline bool have_display() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

struct BenchGlContext {
    GameWindow window;
    GlFunctions gl;
};

inline BenchGlContext open_bench_gl_context() {
    auto window = window_create();
    if (!window) bench_fail("window: " + window.error().message);
    if (auto made = gl_context_create(*window); !made) bench_fail("context: " + made.error().message);
    BenchGlContext context{std::move(*window), {}};
    const GameWindow& w = context.window;
    auto gl = gl_functions_load([&w](const char* name) { return gl_load_function(w, name); });
    if (!gl) bench_fail(gl.error().message);
    context.gl = *gl;
    return context;
}
