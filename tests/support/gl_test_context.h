// A window with the game's OpenGL context and function table, for tests that draw and
// read pixels back. Under Xvfb the context is Mesa's llvmpipe (OpenGL 4.5 core).
//
//     ZARN_GL_TEST_CONTEXT(context);          // skips the test when none can be had
//     context.gl.glClearColor(...);
//
// The window is not shown unless asked: rendering goes to its back buffer, which
// glReadPixels reads before any swap. One context per test: each test starts with
// the GL state the driver gives a new context.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/window.h"
#include "render/gl_functions.h"
#include "support/x_display.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARN_GL_TEST_LSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZARN_GL_TEST_LSAN 1
#endif
#ifdef ZARN_GL_TEST_LSAN
#include <sanitizer/lsan_interface.h>
#endif

struct GlTestContext {
    GameWindow window;
    GlFunctions gl;
};

// The context, or the reason there is none.
inline Result<GlTestContext> gl_test_context_open(uint32_t width = 64, uint32_t height = 64, bool visible = false) {
    if (const std::string& reason = x_display_unavailable_reason(); !reason.empty()) return other_error(reason);
    WindowOptions options;
    options.title = "Zarn test";
    options.width = width;
    options.height = height;
    options.visible = visible;
    GlTestContext out{TRY(window_create(options)), {}};
    TRY(gl_context_create(out.window));
    window_start_input(out.window);
    const GameWindow& window = out.window;
    out.gl = TRY(gl_functions_load([&window](const char* name) { return gl_load_function(window, name); }));
#ifdef ZARN_GL_TEST_LSAN
    // From here on this thread's allocations are not leak-checked: llvmpipe's
    // JIT-compiled drawing code keeps allocations that no suppression can name (its
    // frames belong to no module). Each test runs in a process of its own, so only the
    // GL test that made the context goes unchecked.
    __lsan_disable();
#endif
    return out;
}

// A vertex shader that covers the viewport with one triangle of three vertices (no
// buffers; an empty vertex array must be bound).
inline constexpr const char* kGlTestFullScreenVertex = R"(#version 430 core
void main() {
    vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    gl_Position = vec4(corner, 0.0, 1.0);
})";

// The RGB of one pixel of the bound read buffer (origin bottom left, as GL counts).
struct GlPixel {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const GlPixel&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const GlPixel& p) {
    return out << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ")";
}
inline GlPixel gl_read_pixel(const GlFunctions& gl, int x, int y) {
    uint8_t rgba[4] = {};
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

// scripts/test-windows.sh gives Wine a display of its own and sets ZARN_GL_REQUIRED:
// there a context that cannot be made is a fault, not a missing display.
inline bool gl_test_context_required() { return env_get("ZARN_GL_REQUIRED").has_value(); }

// Skips only where no window can be had (no X server, or Wine without a display);
// with an X server on Linux, or a display given to Wine, a context that cannot be
// made is a failure.
#define ZARN_GL_TEST_CONTEXT_SIZED(var, width, height)                                          \
    ZARN_SKIP_WITHOUT_DISPLAY();                                                                \
    auto var##_opened = gl_test_context_open(width, height);                                    \
    if (!var##_opened && ZARN_TEST_ON_WINDOWS && !gl_test_context_required())                   \
        GTEST_SKIP() << "no OpenGL 4.3 context under Wine: " << var##_opened.error().message;   \
    ASSERT_TRUE(var##_opened.ok()) << var##_opened.error().message;                             \
    GlTestContext& var = *var##_opened

#define ZARN_GL_TEST_CONTEXT(var) ZARN_GL_TEST_CONTEXT_SIZED(var, 64, 64)
