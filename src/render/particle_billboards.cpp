/*
 * Turns live particles into camera-facing squares and prepares the GL objects that draw them.
 * particle_renderer_new links the shaders and uploads the layers packed by particle_sprite_array,
 * keeping the scales that say how much of its layer a sprite fills. particles_build_billboards
 * needs those scales to find texture coordinates, and writes eleven floats per vertex in the order
 * of the vertex shader's inputs. Sprites are read from texture unit 3 and blocks from unit 0.
 */
#include "render/particle_billboards.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/gl_program.h"
#include "world/float_cast.h"

namespace {

// Positions arrive relative to the render origin, so their length serves as the fog distance, once
// in full and once horizontally. Adding 0.5 before the int cast rounds a_which to 0 or 1.
constexpr const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_uvl;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_which;
uniform mat4 u_view_proj;
out vec3 v_uvl;
out vec4 v_color;
flat out int v_which;
out vec2 v_distance;
void main() {
    gl_Position = u_view_proj * vec4(a_position, 1.0);
    v_uvl = a_uvl;
    v_color = a_color;
    v_which = int(a_which + 0.5);
    v_distance = vec2(length(a_position), length(a_position.xz));
}
)";

constexpr const char* kParticleFragment = R"(#version 330 core
in vec3 v_uvl;
in vec4 v_color;
flat in int v_which;
in vec2 v_distance;
uniform sampler2DArray u_blocks;
uniform sampler2DArray u_sprites;
uniform vec4 u_fog;
uniform vec3 u_fog_color;
out vec4 frag_colour;
void main() {
    vec4 texel = v_which == 0 ? texture(u_blocks, v_uvl) : texture(u_sprites, v_uvl);
    vec4 colour = texel * v_color;
    if (colour.a < 0.1) discard;
    float fog = max(clamp((v_distance.x - u_fog.x) / (u_fog.y - u_fog.x), 0.0, 1.0),
                    clamp((v_distance.y - u_fog.z) / (u_fog.w - u_fog.z), 0.0, 1.0));
    frag_colour = vec4(mix(colour.rgb, u_fog_color, fog), colour.a);
}
)";

constexpr std::array<float, 2> kMissingSpriteScale{0.5f, 0.5f};
// Far enough for any world, near enough that the camera-relative difference stays finite.
constexpr double kFarthestParticle = 1e12;

// std::clamp would pass NaN through, so NaN is mapped to 0 first.
double cleaned(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -kFarthestParticle, kFarthestParticle); }

}  // namespace

ParticleSpriteArray particle_sprite_array(std::span<const PngImage> sprites) {
    ParticleSpriteArray out;
    constexpr size_t kLayerBytes = size_t{kParticleSpriteSide} * kParticleSpriteSide * 4;
    // Without sprites one blank layer is still made, while scales stays empty and lookups fall
    // back to kMissingSpriteScale.
    out.layers = uint32_t(std::max<size_t>(sprites.size(), 1));
    out.texels.assign(size_t{out.layers} * kLayerBytes, 0);
    out.scales.reserve(sprites.size());
    for (size_t i = 0; i < sprites.size(); ++i) {
        const PngImage& image = sprites[i];
        // An image whose bytes do not cover its size gives only the rows it has.
        const size_t row_bytes = size_t{image.width} * 4;
        // The zero check avoids dividing by an empty row. A 16-wide image with 640 bytes has 640 /
        // 64 = 10 rows, whatever height it claims.
        const size_t rows = row_bytes == 0 ? 0 : std::min<size_t>(image.height, image.rgba.size() / row_bytes);
        const uint32_t w = std::min(image.width, kParticleSpriteSide), h = std::min(image.height, kParticleSpriteSide);
        for (size_t row = 0; row < std::min<size_t>(h, rows); ++row)
            std::memcpy(&out.texels[i * kLayerBytes + row * kParticleSpriteSide * 4], &image.rgba[row * row_bytes],
                        size_t{w} * 4);
        // A 16 x 16 sprite gives 0.5 and 0.5; a 64 x 64 one is cropped and gives 1 and 1.
        out.scales.push_back({float(w) / float(kParticleSpriteSide), float(h) / float(kParticleSpriteSide)});
    }
    return out;
}

Result<ParticleResources> particle_renderer_new(const GlFunctions& gl, std::span<const PngImage> sprites) {
    ParticleResources out;
    out.program = TRY(gl_link_program(gl, kParticleVertex, kParticleFragment));
    // Float counts of the four shader inputs; together they must equal kParticleVertexFloats.
    gl_float_vertex_array(gl, out.vertex_array, out.vertex_buffer, {3, 3, 4, 1});
    ParticleSpriteArray array = particle_sprite_array(sprites);
    out.sprite_scales = std::move(array.scales);
    gl.glGenTextures(1, &out.texture);
    gl.glActiveTexture(GL_TEXTURE0 + 3);
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, out.texture);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GLint(GL_RGBA8), kParticleSpriteSide, kParticleSpriteSide,
                    GLsizei(array.layers), 0, GL_RGBA, GL_UNSIGNED_BYTE, array.texels.data());
    // Only level 0 exists, and GL's default minifying filter would need mipmaps.
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GLint(GL_NEAREST));
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GLint(GL_NEAREST));
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glUseProgram(out.program);
    gl.glUniform1i(gl.glGetUniformLocation(out.program, "u_blocks"), 0);
    gl.glUniform1i(gl.glGetUniformLocation(out.program, "u_sprites"), 3);
    out.u_view_proj = gl.glGetUniformLocation(out.program, "u_view_proj");
    out.u_fog = gl.glGetUniformLocation(out.program, "u_fog");
    out.u_fog_color = gl.glGetUniformLocation(out.program, "u_fog_color");
    return out;
}

void particles_build_billboards(const std::deque<LiveParticle>& particles, const BillboardView& view,
                                std::span<const std::array<float, 2>> sprite_scales, const BlockLightLookup& light,
                                const Lightmap& lightmap, std::vector<float>& out) {
    out.clear();
    constexpr double kRadians = 0.017453292519943295;
    const double yaw = double(view.yaw_degrees) * kRadians, pitch = double(view.pitch_degrees) * kRadians;
    const double sy = std::sin(yaw), cy = std::cos(yaw), sp = std::sin(pitch), cp = std::cos(pitch);
    // With yaw and pitch 0, right is (-1, 0, 0) and up is (0, 1, 0).
    const std::array<double, 3> right{-cy, 0.0, -sy};
    std::array<double, 3> up{-sp * sy, cp * cy * cy + cp * sy * sy, cy * sp};
    const double up_length = std::max(std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]), 1e-9);
    for (double& c : up) c /= up_length;
    const double pt = double(view.partial_tick);

    for (const LiveParticle& p : particles) {
        const float s = particle_drawn_size(p, view.partial_tick);
        // Skips a NaN size as well as zero and negative ones.
        if (!(s > 0)) continue;
        std::array<double, 3> world{};
        for (int i = 0; i < 3; ++i) world[i] = cleaned(p.prev_pos[i] + (p.pos[i] - p.prev_pos[i]) * pt);
        Rgb lit{1, 1, 1};
        if (!p.full_bright && light) {
            const uint8_t packed = light(floor_to_i32_saturating(world[0]), floor_to_i32_saturating(world[1]),
                                         floor_to_i32_saturating(world[2]));
            // Sixteen block-light cells per sky level: packed 0xF3 reads cell 15 * 16 + 3 = 243.
            lit = lightmap.cells[size_t(packed >> 4) * 16 + (packed & 15)];
        }
        const ParticleTextureRef& t = p.texture;
        std::array<float, 2> uv0{0, 0}, uv1{1, 1};
        float which = 1;
        const std::array<float, 2> scale = t.index < sprite_scales.size() ? sprite_scales[t.index] : kMissingSpriteScale;
        if (t.kind == kParticleTextureBlock) {
            // A quarter of the block texture each way: cell_u 1 spans 0.25 to 0.5.
            uv0 = {t.cell_u * 0.25f, t.cell_v * 0.25f};
            uv1 = {(t.cell_u + 1) * 0.25f, (t.cell_v + 1) * 0.25f};
            which = 0;
        } else if (t.kind == kParticleTextureSpriteCell) {
            // Quarters of the filled part only: at scale 0.5, cell_u 1 spans 0.125 to 0.25.
            uv0 = {t.cell_u * scale[0] * 0.25f, t.cell_v * scale[1] * 0.25f};
            uv1 = {(t.cell_u + 1) * scale[0] * 0.25f, (t.cell_v + 1) * scale[1] * 0.25f};
        } else {
            uv1 = scale;
        }
        const float layer = float(t.index);
        const std::array<float, 4> colour{p.color[0] * lit[0], p.color[1] * lit[1], p.color[2] * lit[2], p.color[3]};
        std::array<double, 3> centre{};
        // Subtracted in double before narrowing: near 30,000,000 a float moves in steps of 2, so
        // particles would jump between coarse positions.
        for (int i = 0; i < 3; ++i) centre[i] = world[i] - double(view.origin[i]);
        static constexpr int kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        // v grows downwards in the image, so the lower corners take uv1[1].
        const std::array<std::array<float, 2>, 4> uvs{{{uv0[0], uv1[1]}, {uv1[0], uv1[1]}, {uv1[0], uv0[1]},
                                                       {uv0[0], uv0[1]}}};
        for (int corner : {0, 1, 2, 0, 2, 3}) {
            const double dx = kCorners[corner][0], dy = kCorners[corner][1];
            // Corners sit at plus and minus s along both axes, so the square is 2 * s wide.
            for (int i = 0; i < 3; ++i) out.push_back(float(centre[i] + (dy * up[i] + dx * right[i]) * double(s)));
            out.insert(out.end(), {uvs[corner][0], uvs[corner][1], layer, colour[0], colour[1], colour[2], colour[3],
                                   which});
        }
    }
}
