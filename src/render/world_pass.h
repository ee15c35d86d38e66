// One frame of the 3D world: camera, lightmap, the walk over the resident sections
// that builds every indirect draw command on the CPU, the clear to the fog colour,
// the sky, the five chunk lists and the entity geometry.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/math.h"
#include "world/frame_camera.h"
#include "render/world_renderer.h"

// Six planes (a, b, c, d), not normalised: r3 + r0, r3 - r0, r3 + r1, r3 - r1,
// r3 + r2, r3 - r2 of the matrix's rows.
using FrustumPlanes = std::array<std::array<float, 4>, 6>;
FrustumPlanes frustum_planes_from_matrix(const Mat4& m);

// False when the box lies wholly behind one plane; boxes near a frustum corner may
// pass while outside.
bool frustum_test_box(const FrustumPlanes& planes, const std::array<float, 3>& low, const std::array<float, 3>& high);

Mat4 world_projection(float fov_degrees, float aspect, float render_distance, float cloud_range);
Mat4 world_view(float yaw_degrees, float pitch_degrees, const std::array<float, 3>& eye);

// What the section walk needs of the frame.
struct SectionWalkFrame {
    FrustumPlanes planes{};
    std::array<float, 3> eye{};          // camera inside its block
    std::array<int64_t, 3> camera_block{};
    uint64_t now_nanos = 0;
};

// Sorts the columns when needed, then fills the five command and origin lists: one
// command per (section, pass, face) range facing the camera, quad commands split at
// the 4096 quads of the shared index pattern, model ranges as they are. Counts
// sections and faces into `stats`. No GL calls.
void world_pass_walk(WorldRenderer& renderer, const SectionWalkFrame& frame, WorldPassStats& stats);

// Joins the lists for upload: 0, 1 and 3 in order, then 2 and 4 each far to near.
// Gives each list's first command index.
std::array<uint32_t, kChunkListCount> world_pass_join(WorldRenderer& renderer);

// Draws the frame into the current framebuffer and returns its statistics.
WorldPassStats world_render_frame(WorldRenderer& renderer, const FrameCamera& camera, uint32_t width, uint32_t height);

// Ends the frame's GPU timing once everything after the world (the interface) is
// drawn: the closing stamp of the frame's query set, then the next frame's set.
void world_render_close_frame(WorldRenderer& renderer);

// The fog and clear colour of the frame.
Rgb world_fog_colour(const WorldRenderer& renderer, const std::array<float, 3>& forward, double camera_y);
