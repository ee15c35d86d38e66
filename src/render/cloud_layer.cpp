/*
 * Turns the alpha channel of an image into a mask of cells, and that mask into a triangle mesh
 * that follows the camera. sky_set_clouds stores the mask and drops the mesh key. For a drawn
 * frame, cloud_placement splits the drifting camera position into a whole cell, kept in the key,
 * and a remainder, kept in the translation. Only a changed key makes cloud_layer_draw rebuild and
 * upload the mesh, so movement within a cell comes from the matrix alone.
 */
#include "render/cloud_layer.h"

#include <algorithm>
#include <cmath>

#include "render/world_gl.h"
#include "render/world_renderer.h"
#include "world/float_cast.h"

namespace {

constexpr double kDriftPerTick = 0.030000001;
// 400 ticks at 0.03 blocks each make 12 blocks, which is one cell or one image pixel.
constexpr double kDriftTicksPerPixel = 400.0;
constexpr double kCloudZShift = 3.96;

struct CloudCorner {
    float x, y, z;
};

// Each corner becomes nine floats: position, two zeros, then grey three times and alpha 1. The
// divisor 9 in cloud_layer_draw's vertex count has to match.
void push_cloud_face(std::vector<float>& out, const std::array<CloudCorner, 4>& c, float grey) {
    for (int i : {0, 1, 2, 0, 2, 3}) out.insert(out.end(), {c[i].x, c[i].y, c[i].z, 0, 0, grey, grey, grey, 1});
}

// A point of cloud space wrapped into one tile of the image.
double wrap_into_tile(double p, uint64_t size) {
    // std::floor, unlike truncation, also brings negative points into the tile: with 256 pixels
    // the tile is 3072 blocks, and p = -1 gives 3071.
    const double tile = double(size) * kCloudCell;
    return p - tile * std::floor(p / tile);
}

int64_t wrap_index(int64_t cell, uint64_t size) {
    const int64_t s = int64_t(size);
    // The remainder takes the sign of the cell: -1 % 256 is -1, which then becomes 255. The size
    // must not be 0.
    const int64_t r = cell % s;
    return r < 0 ? r + s : r;
}

}  // namespace

std::vector<bool> cloud_mask_from_image(std::span<const uint8_t> pixels) {
    std::vector<bool> mask(pixels.size() / 4);
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = pixels[i * 4 + 3] > 9;
    return mask;
}

void sky_set_clouds(SkyResources& sky, const SkyImage& clouds) {
    // Cleared before the checks, so an unusable image also removes the old clouds. Without a key
    // the next draw has to rebuild, even if the camera stays in its cell.
    sky.cloud_mask.reset();
    sky.cloud_mesh_key.reset();
    sky.cloud_width = sky.cloud_height = 0;
    const uint64_t pixels = uint64_t(clouds.width) * clouds.height;
    if (pixels == 0 || clouds.pixels.size() / 4 < pixels) return;
    std::vector<bool> mask = cloud_mask_from_image(clouds.pixels);
    mask.resize(pixels);
    sky.cloud_mask = std::move(mask);
    sky.cloud_width = clouds.width;
    sky.cloud_height = clouds.height;
}

// Width and height must not be 0, because both end up as divisors. A stored mask guarantees that,
// since sky_set_clouds rejects images without pixels.
CloudPlacement cloud_placement(uint64_t width, uint64_t height, const std::array<double, 3>& camera,
                               const std::array<int64_t, 3>& camera_block, float cloud_height,
                               double animation_ticks) {
    const auto [cx, cy, cz] = camera;
    const float dy = float(double(cloud_height) - cy);
    CloudPlacement out;
    // dy is the layer's underside relative to the camera. With the layer at 192, a camera at 200
    // gives dy -8 and position 0 (above it), at 180 gives 12 and 1 (below it), and at 194 gives -2
    // and 2 (inside).
    out.key.position = dy + kCloudThickness < 0 ? 0 : dy > 0 ? 1 : 2;
    // Reduced to one lap of the image before the multiplication, so the drift stays small however
    // long the ticks run.
    const double drift = std::fmod(animation_ticks, double(width) * kDriftTicksPerPixel) * kDriftPerTick;
    const double px = wrap_into_tile(cx + drift, width);
    const double pz = wrap_into_tile(cz + kCloudZShift, height);
    // The corner of this cell is what the translation locates. Without drift, camera x 100.5 in
    // block 100 lies in cell 8, 4.5 blocks past its corner at 96, so the translation is 0.5 - 4.5
    // = -4.
    out.key.x = floor_to_i32_saturating(px / kCloudCell);
    out.key.z = floor_to_i32_saturating(pz / kCloudCell);
    // Each term rounded on its own, so that far from the origin the large parts cancel
    // before single precision is reached.
    out.translation = {float(cx - double(camera_block[0])) - float(px - kCloudCell * out.key.x),
                       float(cy - double(camera_block[1])) + dy,
                       float(cz - double(camera_block[2])) - float(pz - kCloudCell * out.key.z)};
    return out;
}

void cloud_mesh_build(const std::vector<bool>& mask, uint64_t width, uint64_t height, const CloudMeshKey& key,
                      float cloud_range, std::vector<float>& out) {
    out.clear();
    if (width == 0 || height == 0 || mask.size() < width * height) return;
    const float cells = std::ceil(std::clamp(cloud_range, 0.0f, 1024.0f) / float(kCloudCell));
    // Converting NaN to an integer is undefined, so a NaN range becomes radius 0. A range of 100
    // gives 8.33 cells, rounded up to 9.
    const int32_t radius = std::isnan(cells) ? 0 : int32_t(cells);
    const auto cloud_at = [&](int32_t dx, int32_t dz) {
        const int64_t x = wrap_index(int64_t(key.x) + dx, width), z = wrap_index(int64_t(key.z) + dz, height);
        return bool(mask[size_t(x + int64_t(width) * z)]);
    };
    const float top = kCloudThickness;
    for (int32_t dz = -radius; dz <= radius; ++dz) {
        for (int32_t dx = -radius; dx <= radius; ++dx) {
            if (dx * dx + dz * dz > radius * radius || !cloud_at(dx, dz)) continue;
            const float x0 = 12.0f * float(dx), x1 = x0 + 12.0f, z0 = 12.0f * float(dz), z1 = z0 + 12.0f;
            // The top is left out when the camera is below the layer and the underside when it is
            // above; from inside, both are built.
            if (key.position != 1) push_cloud_face(out, {{{x0, top, z0}, {x0, top, z1}, {x1, top, z1}, {x1, top, z0}}}, 1.0f);
            if (key.position != 0) push_cloud_face(out, {{{x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1}, {x0, 0, z0}}}, 0.7f);
            // A side is built only if it faces the centre cell and the neighbour on that side is
            // empty. Row dz 0 gets no z sides, because the camera lies between their two planes;
            // the same goes for dx 0 and the x sides.
            if (dz >= 1 && !cloud_at(dx, dz - 1))
                push_cloud_face(out, {{{x0, 0, z0}, {x0, top, z0}, {x1, top, z0}, {x1, 0, z0}}}, 0.8f);
            if (dz < 0 && !cloud_at(dx, dz + 1))
                push_cloud_face(out, {{{x1, 0, z1}, {x1, top, z1}, {x0, top, z1}, {x0, 0, z1}}}, 0.8f);
            if (dx >= 1 && !cloud_at(dx - 1, dz))
                push_cloud_face(out, {{{x0, 0, z1}, {x0, top, z1}, {x0, top, z0}, {x0, 0, z0}}}, 0.9f);
            if (dx < 0 && !cloud_at(dx + 1, dz))
                push_cloud_face(out, {{{x1, 0, z0}, {x1, top, z0}, {x1, top, z1}, {x1, 0, z1}}}, 0.9f);
        }
    }
}

void cloud_layer_draw(WorldRenderer& r, const Mat4& view_proj, const std::array<int64_t, 3>& camera_block) {
    if (!r.clouds_enabled || r.submerged || !r.sky || !r.sky->cloud_mask) return;
    const EnvironmentAttributes& env = r.environment;
    // Written as a negated comparison, so a NaN alpha also draws nothing.
    if (!(env.cloud_color[3] > 0.04f) || !env.has_skylight) return;
    SkyResources& sky = *r.sky;
    const CloudPlacement place = cloud_placement(sky.cloud_width, sky.cloud_height, r.camera_position, camera_block,
                                                 env.cloud_height, r.animation_ticks);
    const GlFunctions& gl = r.gl;
    if (sky.cloud_mesh_key != place.key) {
        sky.cloud_mesh_key = place.key;
        cloud_mesh_build(*sky.cloud_mask, sky.cloud_width, sky.cloud_height, place.key, r.cloud_range, sky.vertices);
        gl.glBindBuffer(GL_ARRAY_BUFFER, sky.cloud_vertex_buffer);
        gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sky.vertices.size() * sizeof(float)), sky.vertices.data(),
                        GL_STATIC_DRAW);
        sky.cloud_vertex_count = uint32_t(sky.vertices.size() / 9);
    }
    Mat4 moved{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The matrix is column-major, so elements 12 to 14 hold the translation.
    moved[12] = place.translation[0];
    moved[13] = place.translation[1];
    moved[14] = place.translation[2];
    Mat4 mvp{};
    mat4_mul(mvp, view_proj, moved);
    gl.glUseProgram(sky.program);
    gl.glEnable(GL_BLEND);
    gl.glBlendFuncSeparate(world_gl::SRC_ALPHA, world_gl::ONE_MINUS_SRC_ALPHA, world_gl::ONE,
                           world_gl::ONE_MINUS_SRC_ALPHA);
    // The faces are wound to point outwards, so a camera inside the layer sees their backs, which
    // culling would drop.
    gl.glDisable(GL_CULL_FACE);
    gl.glUniform1f(sky.u_fog_end, std::max(r.cloud_range, 1.0f));
    gl.glUniformMatrix4fv(sky.u_mvp, 1, GL_FALSE, mvp.data());
    gl.glUniform4f(sky.u_color, env.cloud_color[0], env.cloud_color[1], env.cloud_color[2], env.cloud_color[3]);
    gl.glUniform1i(sky.u_mode, 3);
    gl.glBindVertexArray(sky.cloud_vertex_array);
    gl.glDrawArrays(GL_TRIANGLES, 0, GLsizei(sky.cloud_vertex_count));
    gl.glBindVertexArray(0);
    gl.glEnable(GL_CULL_FACE);
    gl.glBlendFunc(world_gl::SRC_ALPHA, world_gl::ONE_MINUS_SRC_ALPHA);
    gl.glDisable(GL_BLEND);
}
