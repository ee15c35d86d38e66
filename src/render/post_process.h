// The two full-screen passes over the finished world image: motion blur (a half-size
// copy of the previous frame blended over the new one) and the screen filter
// (vignette, colour separation, desaturation and a flash). Each builds its program and
// objects on first use and draws one triangle into the bound drawing framebuffer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "render/gl_functions.h"

struct MotionBlur {
    enum class State : uint8_t { Unbuilt, Empty, Held };  // Empty: built, no previous image
    State state = State::Unbuilt;
    GLuint program = 0;
    GLint u_alpha = -1, u_target = -1;
    GLuint vao = 0, texture = 0, fbo = 0;
    int32_t copy_width = 0, copy_height = 0;
};

struct ScreenFilter {
    bool ready = false;
    int32_t copy_width = 0, copy_height = 0;
    GLuint program = 0;
    GLuint vao = 0, texture = 0, fbo = 0;
    GLint u_size = -1, u_vignette = -1, u_vignette_color = -1, u_aberration = -1, u_desaturate = -1, u_flash = -1,
          u_flash_color = -1;
};

struct ScreenEffects {
    float vignette = 0;
    std::array<float, 3> vignette_color{0, 0, 0};
    float aberration = 0;  // pixels of colour separation at a window height of 1080
    float desaturate = 0;
    float flash = 0;
    std::array<float, 3> flash_color{0, 0, 0};
};

// Blends the kept previous image over the drawing framebuffer at the strength
// (clamped to 0..0.95) and keeps the result. Off drops the kept image; the first frame
// after it, or after a size change, only takes the copy.
void motion_blur_apply(const GlFunctions& gl, MotionBlur& blur, uint32_t width, uint32_t height, bool on,
                       float strength);

// Whether the effects are strong enough to draw at all.
bool screen_effects_visible(const ScreenEffects& effects);

// The values the filter program receives for a window of this height.
struct ScreenFilterUniforms {
    float vignette = 0, aberration = 0, desaturate = 0, flash = 0;
};
ScreenFilterUniforms screen_filter_uniforms(const ScreenEffects& effects, uint32_t height);

// Applies the screen filter; a program that does not build is told through `log`
// each call and tried again on the next.
void post_process_apply(const GlFunctions& gl, ScreenFilter& filter, uint32_t width, uint32_t height,
                        const ScreenEffects& effects, const std::function<void(std::string_view)>& log);
