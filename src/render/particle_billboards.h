// The particles as camera-facing squares: once a frame every live particle becomes
// two triangles, sized by its curve over its life, lit by the block it is in, and
// textured from the block array or from the particle sprites (each in the top-left
// corner of a 32 x 32 layer). Drawn by the lines pass with fog.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

#include "base/error.h"
#include "foundation/png.h"
#include "render/gl_functions.h"
#include "world/lightmap.h"
#include "world/particles.h"

inline constexpr size_t kParticleVertexFloats = 11;  // position, u v layer, RGBA, which array
inline constexpr uint32_t kParticleSpriteSide = 32;

struct ParticleResources {
    std::vector<std::array<float, 2>> sprite_scales;  // the part of its layer each sprite fills
    GLuint program = 0;
    GLint u_view_proj = -1, u_fog = -1, u_fog_color = -1;
    GLuint vertex_array = 0, vertex_buffer = 0;
    GLuint texture = 0;  // the sprite array
};

// The sprite layers as uploaded: each sprite's top-left 32 x 32 texels in its own
// layer, the rest transparent; one empty layer without sprites. Also the scales.
struct ParticleSpriteArray {
    std::vector<uint8_t> texels;
    uint32_t layers = 1;
    std::vector<std::array<float, 2>> scales;
};
ParticleSpriteArray particle_sprite_array(std::span<const PngImage> sprites);

// Builds the program and the sprite array. Fails with the program's error text.
Result<ParticleResources> particle_renderer_new(const GlFunctions& gl, std::span<const PngImage> sprites);

// The packed light (sky << 4 | block) of a block.
using BlockLightLookup = std::function<uint8_t(int32_t x, int32_t y, int32_t z)>;

// What the billboards are turned and lit by.
struct BillboardView {
    float partial_tick = 0;
    std::array<int64_t, 3> origin{};  // the render origin: the camera block
    float yaw_degrees = 0;
    float pitch_degrees = 0;
};

// Clears `out` and appends six vertices per particle drawn this frame.
void particles_build_billboards(const std::deque<LiveParticle>& particles, const BillboardView& view,
                                std::span<const std::array<float, 2>> sprite_scales, const BlockLightLookup& light,
                                const Lightmap& lightmap, std::vector<float>& out);
