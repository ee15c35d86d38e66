// Text inside the world (name tags, signs, text displays): the font atlas texture,
// the text program, and the frame's runs drawn as four lists (backgrounds and glyphs,
// each either depth-tested or seen through blocks).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "render/fog_quad_program.h"
#include "foundation/math.h"
#include "render/font_text.h"
#include "render/gl_functions.h"

// One text drawn in the world this frame.
struct WorldTextRun {
    std::string text;  // UTF-8 with section-sign codes
    // Text space (x right, y down, z 0) to camera-block relative world space.
    Mat4 transform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Rgba colour{1, 1, 1, 1};
    bool glow = false;
    Rgba glow_colour{0, 0, 0, 1};
    bool background = false;
    Rgba background_colour{0, 0, 0, 0.25f};
    bool has_rect = false;                  // `rect` gives the background
    std::array<float, 4> rect{0, 0, 0, 0};  // left, top, right, bottom
    float x = 0, y = 0;                     // pen start; y is the line's top
    std::array<float, 3> multiplier{1, 1, 1};
    bool see_through = false;  // drawn without the depth test
    bool shadow = false;
};

// A font page image: RGBA8, width x height pixels.
struct FontPage {
    uint32_t width = 0, height = 0;
    std::span<const uint8_t> pixels;
};

// The atlas: four opaque white rows, then the pages one below the other.
struct TextAtlasPixels {
    uint32_t width = 4, height = 4;
    std::vector<uint8_t> pixels;
    std::vector<std::array<float, 2>> page_origins;  // pages that fit, in page order
};

// Pages that would make the atlas wider or taller than max_size are left out (with
// every page after them); a page whose bytes do not cover it stays transparent.
TextAtlasPixels text_atlas_build(std::span<const FontPage> pages, uint32_t max_size);

struct Text3dRenderer {
    TextAtlasLayout layout;
    FogQuadProgram quads;
    GLuint vao = 0, vbo = 0;
    GLuint atlas = 0;
    // The frame's four lists, kept for their capacity: backgrounds and glyphs, then
    // the seen-through backgrounds and glyphs.
    std::array<std::vector<float>, 4> lists;
};

// The renderer for the font, or none when the font has no glyphs; fails with the
// text program's error.
Result<std::optional<Text3dRenderer>> text3d_renderer_build(const GlFunctions& gl, const BitmapGlyphMap& glyphs,
                                                            std::span<const FontPage> pages);

// Lays the runs out into the renderer's four lists (no GL).
void text3d_layout_runs(Text3dRenderer& text, std::span<const WorldTextRun> runs);

// What the text program reads of the frame.
struct TextFrame {
    Mat4 view_proj{};
    std::array<float, 4> fog{};
    std::array<float, 3> fog_colour{};
};

// Lays out and draws the runs; restores the world pass's GL state after.
void text3d_draw(const GlFunctions& gl, Text3dRenderer& text, std::span<const WorldTextRun> runs, const TextFrame& frame);
