// Breaking cracks drawn over the blocks being dug: the geometry (each box of the
// block's shape grown a little, its six faces with the stage's crack texture) and the
// program and ten-stage texture array that multiply the crack into the scene.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.h"
#include "foundation/math.h"
#include "render/block_outline.h"
#include "render/gl_functions.h"

// One block that shows cracks: its position, stage and shape boxes (block units;
// empty stands for the unit cube).
struct CrackEntry {
    int32_t x = 0, y = 0, z = 0;
    int32_t stage = 0;
    std::vector<BlockBox> boxes;
};

inline constexpr size_t kCrackStages = 10;
inline constexpr size_t kCrackLayerBytes = 16 * 16 * 4;
// Floats per crack vertex: position (3), uv (2), layer (1).
inline constexpr size_t kCrackVertexFloats = 6;

struct CrackOverlay {
    std::vector<float> vertices;  // this frame's crack faces
    GLuint program = 0;
    GLint u_view_proj = -1;
    GLuint vao = 0, vbo = 0;
    GLuint texture = 0;  // 16 x 16 x 10 array, one layer a stage
};

// Appends the faces of every entry's boxes, relative to the camera block.
void crack_geometry_append(std::span<const CrackEntry> entries, const std::array<int64_t, 3>& camera_block,
                           std::vector<float>& out);

// The ten layers' bytes: a stage given with exactly 16 x 16 RGBA stays, any other
// stage is opaque white.
std::vector<uint8_t> crack_texture_layers(std::span<const std::span<const uint8_t>> stages);

// The program, buffers and texture array; fails with the program's error.
Result<CrackOverlay> crack_overlay_new(const GlFunctions& gl, std::span<const std::span<const uint8_t>> stages);

// Multiplies the frame's crack faces into the scene (twice crack times scene), then
// empties the list. Restores the world pass's state afterwards.
void crack_overlay_draw(const GlFunctions& gl, CrackOverlay& crack, const Mat4& view_proj);
