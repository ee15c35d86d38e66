// The sky: a coloured disc above the eye fading into the fog colour, the sunrise
// glow, sun, moon and stars, and a dark disc below the horizon. Drawn first in the
// world pass, after the screen was cleared to the fog colour, centred on the eye so it
// never moves with the camera.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.h"
#include "foundation/math.h"
#include "render/gl_functions.h"
#include "world/environment.h"

// The cloud cell a cloud mesh was built around and where the camera stood: 0 above
// the layer, 1 below it, 2 inside it.
struct CloudMeshKey {
    int32_t x = 0;
    int32_t z = 0;
    uint8_t position = 0;
    bool operator==(const CloudMeshKey&) const = default;
};

struct SkyResources {
    std::vector<float> vertices;  // scratch, 9 floats per vertex: position, uv, RGBA
    GLuint program = 0;
    GLint u_mvp = -1, u_color = -1, u_mode = -1, u_fog_color = -1, u_fog_end = -1, u_layer = -1;
    GLuint vertex_array = 0, vertex_buffer = 0;
    GLuint texture = 0;  // celestial array: layer 0 the sun, 1..8 the moon phases
    GLuint star_vertex_array = 0, star_vertex_buffer = 0;
    uint32_t star_vertex_count = 0;
    // The clouds: which pixels of the clouds image hold a cloud (absent without a
    // usable image), the image size, and the mesh last built with its key.
    std::optional<std::vector<bool>> cloud_mask;
    uint64_t cloud_width = 0, cloud_height = 0;
    std::optional<CloudMeshKey> cloud_mesh_key;
    GLuint cloud_vertex_array = 0, cloud_vertex_buffer = 0;
    uint32_t cloud_vertex_count = 0;
};

// A decoded RGBA8 image.
struct SkyImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Builds the sky program, its buffers, the celestial texture from the first nine
// images (fewer give a blank layer) and the star mesh. Fails with the program's
// compile or link error; the caller then leaves the sky absent.
Result<SkyResources> sky_resources_new(const GlFunctions& gl, std::span<const SkyImage> celestial);

// The star quads, four vertices per star in the sky vertex format.
std::vector<float> sky_star_field_mesh();

// The frame values the sky reads.
struct SkyFrame {
    float fov_degrees = 70;
    float aspect = 1;
    float yaw_degrees = 0;
    float pitch_degrees = 0;
    Mat4 bob_matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Rgb fog_colour{};
    float render_distance = 192;
    double camera_y = 0;
    double horizon_height = 63;
    const EnvironmentAttributes* environment = nullptr;
};

// Draws the sky with depth test, depth writes and culling off, restoring them after.
void sky_pass_draw(const GlFunctions& gl, SkyResources& sky, const SkyFrame& frame);

// The rotation part of the world pass's view matrix (no translation).
Mat4 world_view_rotation(float yaw_degrees, float pitch_degrees);

// The sky's projection: the frame's field of view, near 0.05, far 1024.
Mat4 sky_projection(float fov_degrees, float aspect);
