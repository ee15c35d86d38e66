/*
 * Holds the GLSL sources as string constants and joins them into complete vertex and fragment
 * texts. A caller turns the driver's version text into a header with chunk_shader_header and
 * passes it to the chunk and model functions, which put it in front of the bodies. Vertex and
 * fragment stages meet through outputs and inputs of the same name, and the chunk vertex bodies
 * unpack the words that chunk_geometry.h packs, so a change of name or bit layout must be made on
 * both sides.
 */
#include "render/chunk_shaders.h"

#include <charconv>

namespace {

// The draw index has a different name in core 4.6 and in the extension; DRAW_ID hides that, so the
// chunk bodies compile unchanged behind either header.
constexpr const char* kHeader460 = "#version 460 core\n#define DRAW_ID gl_DrawID\n";
constexpr const char* kHeader430 =
    "#version 430 core\n#extension GL_ARB_shader_draw_parameters : require\n#define DRAW_ID gl_DrawIDARB\n";

// What both chunk vertex bodies share: the per-command origin, the tint table, the
// lightmap and the outputs the fragment body reads.
constexpr const char* kVertexCommon = R"(
layout(std430, binding = 0) readonly buffer Origins { vec4 origins[]; };
uniform mat4 u_view_proj;
uniform vec3 u_eye;
uniform int u_draw_base;
uniform vec3 u_tints[64];
uniform sampler2D u_lightmap;

out vec3 v_uv;
out vec3 v_color;
out vec2 v_distance;
flat out int v_biome;
out vec2 v_cell;
out float v_visibility;

vec3 lightmap(float sky, float block) {
    return texture(u_lightmap, (vec2(block, sky) + 0.5) / 16.0).rgb;
}

// Grass, foliage and water take their colour per column in the fragment stage.
vec3 tint_colour(uint t) {
    v_biome = t == 1u ? 0 : (t == 2u ? 1 : (t == 5u ? 2 : -1));
    return v_biome >= 0 ? vec3(1.0) : u_tints[t];
}

void distances_and_fade(vec3 position, float fade) {
    vec3 d = position - u_eye;
    v_distance = vec2(length(d), max(length(d.xz), abs(d.y)));
    v_visibility = mix(1.0, fade, clamp((length(d) - 16.0) / 16.0, 0.0, 1.0));
}
)";

// Merged faces are pulled from the storage buffer rather than drawn as instances:
// on NVIDIA hardware that is much faster. Four vertex ids per quad.
constexpr const char* kQuadBody = R"(
layout(std430, binding = 2) readonly buffer Quads { uint quads[]; };
uniform ivec3 u_base_block;

flat out ivec3 v_block0;
out vec2 v_tile;
flat out uint v_face;
flat out vec2 v_size;
flat out uint v_family;

const vec3 OFFSET[6] = vec3[6](vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 0, 0), vec3(0, 1, 0), vec3(0, 0, 0), vec3(0, 0, 1));
const vec3 AXIS_U[6] = vec3[6](vec3(0, 0, 1), vec3(0, 0, 1), vec3(1, 0, 0), vec3(1, 0, 0), vec3(1, 0, 0), vec3(1, 0, 0));
const vec3 AXIS_V[6] = vec3[6](vec3(0, 1, 0), vec3(0, 1, 0), vec3(0, 0, 1), vec3(0, 0, 1), vec3(0, 1, 0), vec3(0, 1, 0));
const uint FLIP[6] = uint[6](0u, 1u, 0u, 1u, 1u, 0u);
const uint MIRROR_U[6] = uint[6](0u, 1u, 0u, 0u, 1u, 0u);
const uint FLIP_V[6] = uint[6](1u, 1u, 1u, 0u, 1u, 1u);
const float SHADE[6] = float[6](0.6, 0.6, 0.5, 1.0, 0.8, 0.8);
const vec3 NORMAL[6] = vec3[6](vec3(-1, 0, 0), vec3(1, 0, 0), vec3(0, -1, 0), vec3(0, 1, 0), vec3(0, 0, -1), vec3(0, 0, 1));

void main() {
    uint q = uint(gl_VertexID) >> 2;
    uint w0 = quads[q * 4u];
    uint w1 = quads[q * 4u + 1u];
    uint w2 = quads[q * 4u + 2u];
    uint w3 = quads[q * 4u + 3u];
    vec3 block = vec3(float(w0 & 15u), float((w0 >> 4) & 15u), float((w0 >> 8) & 15u));
    float w = float(((w0 >> 12) & 15u) + 1u);
    float h = float(((w0 >> 16) & 15u) + 1u);
    uint face = (w0 >> 20) & 7u;
    uint layer = w1 & 0xFFFFu;
    uint tint = (w1 >> 16) & 63u;
    uint family = (w1 >> 22) & 63u;
    vec4 origin = origins[DRAW_ID + u_draw_base];

    uint cu = uint(gl_VertexID) & 1u;
    uint cv = (uint(gl_VertexID) >> 1) & 1u;
    // Keeps the winding counter-clockwise seen from outside.
    if (FLIP[face] == 1u) cu = 1u - cu;

    vec3 position = origin.xyz + block + OFFSET[face] + AXIS_U[face] * (float(cu) * w) + AXIS_V[face] * (float(cv) * h);
    if (((w0 >> 23) & 1u) != 0u) position.y -= 1.0 - 0.8888889 + 0.001;
    if (((w0 >> 24) & 1u) != 0u) position.y += 0.001;
    gl_Position = u_view_proj * vec4(position, 1.0);

    float tu = float(cu) * w;
    if (MIRROR_U[face] == 1u) tu = w - tu;
    float tv = float(cv) * h;
    if (FLIP_V[face] == 1u) tv = h - tv;
    v_uv = vec3(tu, tv, float(layer));

    v_family = family;
    v_block0 = u_base_block + ivec3(origin.xyz) + ivec3(block);
    v_tile = vec2(float(cu) * w, float(cv) * h);
    v_face = face;
    v_size = vec2(w, h);

    uint c = cu + 2u * cv;
    float sky = float((w2 >> (6u * c)) & 63u) / 4.0;
    float blk = float((w3 >> (6u * c)) & 63u) / 4.0;
    float ao = 1.0 - 0.2 * float((w2 >> (24u + 2u * c)) & 3u);
    v_color = tint_colour(tint) * SHADE[face] * ao * lightmap(sky, blk);

    v_cell = (position - NORMAL[face] * 0.5).xz;
    distances_and_fade(position, origin.w);
}
)";

// Undoes chunk_model_vertex_pack: a local coordinate of 0 is stored as 2048, and 2048 / 2048 - 1
// gives 0 again. Light 0xF7 splits into sky 15 and block 7. There is no face number here, so the
// biome column is taken from the position itself, without the half-block step inwards that
// kQuadBody makes. The extra inputs that VARIANTS asks for are not written either, so this body
// must be paired with a fragment text built without that define.
constexpr const char* kModelBody = R"(
layout(location = 0) in uint a_xy;
layout(location = 1) in uint a_z_layer;
layout(location = 2) in uint a_attributes;
layout(location = 3) in uint a_light;

void main() {
    vec4 origin = origins[DRAW_ID + u_draw_base];
    vec3 local = vec3(float(a_xy & 0xFFFFu), float(a_xy >> 16), float(a_z_layer & 0xFFFFu)) / 2048.0 - 1.0;
    vec3 position = origin.xyz + local;
    gl_Position = u_view_proj * vec4(position, 1.0);
    vec2 uv = vec2(float(a_attributes & 255u), float((a_attributes >> 8) & 255u)) / 128.0;
    v_uv = vec3(uv, float(a_z_layer >> 16));
    v_color = tint_colour((a_attributes >> 16) & 63u) * (float(a_attributes >> 24) / 255.0) *
              lightmap(float(a_light >> 4), float(a_light & 15u));
    v_cell = position.xz;
    distances_and_fade(position, origin.w);
}
)";

// With VARIANTS, v_tile picks the block within a merged face, capped at size - 1: on the far edge
// of a face 3 wide it reaches 3.0, which would name a fourth block. That block's position picks
// one of the family's 16 words, so variant_bits may be at most 4. Three bits per face hold quarter
// turns (0 to 3) and a mirror (4); gradients are turned along with the coordinates. Fog is the
// stronger of a ramp over straight distance and one over the larger of horizontal and vertical
// distance. Translucent alpha stays within 0.55 to 0.8 but rises to 1 with fog.
constexpr const char* kFragmentBody = R"(
uniform sampler2DArray u_textures;
uniform sampler2DArray u_biome_map;
uniform vec2 u_base;
uniform vec4 u_fog;
uniform vec3 u_sky;

in vec3 v_uv;
in vec3 v_color;
in vec2 v_distance;
flat in int v_biome;
in vec2 v_cell;
in float v_visibility;
out vec4 frag_colour;

#ifdef VARIANTS
layout(std430, binding = 3) readonly buffer Variants { uint variant_bits[64]; uint variant_ops[]; };
flat in ivec3 v_block0;
in vec2 v_tile;
flat in uint v_face;
flat in vec2 v_size;
flat in uint v_family;

const ivec3 AXIS_U_I[6] = ivec3[6](ivec3(0, 0, 1), ivec3(0, 0, 1), ivec3(1, 0, 0), ivec3(1, 0, 0), ivec3(1, 0, 0), ivec3(1, 0, 0));
const ivec3 AXIS_V_I[6] = ivec3[6](ivec3(0, 1, 0), ivec3(0, 1, 0), ivec3(0, 0, 1), ivec3(0, 0, 1), ivec3(0, 1, 0), ivec3(0, 1, 0));

// 64-bit integers as (low, high) pairs of 32 bits, wrapping.
uvec2 mul64(uvec2 a, uvec2 b) {
    uint hi;
    uint lo;
    umulExtended(a.x, b.x, hi, lo);
    return uvec2(lo, hi + a.x * b.y + a.y * b.x);
}

uvec2 add64(uvec2 a, uvec2 b) {
    uint carry;
    uint lo = uaddCarry(a.x, b.x, carry);
    return uvec2(lo, a.y + b.y + carry);
}

uvec2 extend64(int v) { return uvec2(uint(v), v < 0 ? 0xFFFFFFFFu : 0u); }

// The position random of the block model variants, then nextInt(2^bits) of the
// 48-bit linear congruential generator seeded with it.
uint pick_variant(ivec3 p, uint bits) {
    uvec2 a = extend64(p.x * 3129871);
    uvec2 b = mul64(extend64(p.z), uvec2(116129781u, 0u));
    uvec2 c = extend64(p.y);
    uvec2 s = a ^ b ^ c;
    s = add64(mul64(mul64(s, s), uvec2(42317861u, 0u)), mul64(s, uvec2(11u, 0u)));
    s = uvec2((s.x >> 16) | (s.y << 16), uint(int(s.y) >> 16));
    s = uvec2(s.x ^ 0xDEECE66Du, (s.y ^ 0x5u) & 0xFFFFu);
    s = add64(mul64(s, uvec2(0xDEECE66Du, 0x5u)), uvec2(11u, 0u));
    s.y &= 0xFFFFu;
    if (bits == 0u) return 0u;
    return s.y >> (16u - bits);
}

vec2 transform(uint op, vec2 p) {
    if ((op & 4u) != 0u) p.x = 1.0 - p.x;
    for (uint i = 0u; i < (op & 3u); ++i) p = vec2(1.0 - p.y, p.x);
    return p;
}

vec2 transform_dir(uint op, vec2 d) {
    if ((op & 4u) != 0u) d.x = -d.x;
    for (uint i = 0u; i < (op & 3u); ++i) d = vec2(-d.y, d.x);
    return d;
}
#endif

void main() {
    vec4 texel;
#ifdef VARIANTS
    // Derivatives are taken before the branch: inside it they would be undefined.
    vec2 ddx = dFdx(v_uv.xy);
    vec2 ddy = dFdy(v_uv.xy);
    if (v_family != 0u) {
        ivec2 t = ivec2(min(floor(v_tile), v_size - 1.0));
        ivec3 p = v_block0 + AXIS_U_I[v_face] * t.x + AXIS_V_I[v_face] * t.y;
        uint index = pick_variant(p, variant_bits[v_family]);
        uint op = (variant_ops[v_family * 16u + index] >> (3u * v_face)) & 7u;
        vec2 cell = floor(v_uv.xy);
        vec2 uv = cell + transform(op, v_uv.xy - cell);
        texel = textureGrad(u_textures, vec3(uv, v_uv.z), transform_dir(op, ddx), transform_dir(op, ddy));
    } else {
        texel = texture(u_textures, v_uv);
    }
#else
    texel = texture(u_textures, v_uv);
#endif
#ifdef CUTOUT
    if (texel.a < 0.5) discard;
#endif
    float fog = max(clamp((v_distance.x - u_fog.x) / (u_fog.y - u_fog.x), 0.0, 1.0),
                    clamp((v_distance.y - u_fog.z) / (u_fog.w - u_fog.z), 0.0, 1.0));
    float alpha = 1.0;
#ifdef TRANSLUCENT
    alpha = mix(clamp(texel.a, 0.55, 0.8), 1.0, fog);
#endif
    vec3 colour = v_color;
    if (v_biome >= 0) {
        ivec2 cell = (ivec2(floor(v_cell)) + ivec2(u_base)) & 1023;
        colour *= texelFetch(u_biome_map, ivec3(cell, v_biome), 0).rgb;
    }
    vec3 lit = mix(u_sky, texel.rgb * colour, v_visibility);
    frag_colour = vec4(mix(lit, u_sky, fog), alpha);
}
)";

// Indexed by chunk list, in the order given at kChunkListCount. The first three entries carry
// VARIANTS because those lists use kQuadBody, which writes the inputs it needs; this split must
// agree with the `list < 3` test in chunk_program_sources.
constexpr const char* kDefines[kChunkListCount] = {
    "#define VARIANTS\n",
    "#define VARIANTS\n#define CUTOUT\n",
    "#define VARIANTS\n#define TRANSLUCENT\n",
    "#define CUTOUT\n",
    "#define TRANSLUCENT\n",
};

// The alpha of a_color is not opacity, since the fragment stage writes alpha 1. It weighs the hurt
// colour: at alpha 1 the texel colour is untouched, while at alpha 0 with u_hurt.a = 0.3 it keeps
// 0.7 of itself. Fog distance is horizontal only, so height above or below the eye adds none.
constexpr const char* kModelVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_view_proj;
uniform vec3 u_eye;
out vec3 v_uv;
out vec4 v_color;
out float v_distance;
void main() {
    gl_Position = u_view_proj * vec4(a_pos, 1.0);
    v_uv = a_uv;
    v_color = a_color;
    v_distance = length(a_pos.xz - u_eye.xz);
}
)";

// A vertex alpha below 1 marks geometry tinted by the hurt colour.
constexpr const char* kModelFragment = R"(
uniform sampler2DArray u_textures;
uniform vec3 u_fog;
uniform vec3 u_sky;
uniform vec4 u_hurt;
in vec3 v_uv;
in vec4 v_color;
in float v_distance;
out vec4 frag_colour;
void main() {
    vec4 texel = texture(u_textures, v_uv);
    if (texel.a < 0.1) discard;
    float fog = clamp((v_distance - u_fog.x) / (u_fog.y - u_fog.x), 0.0, 1.0);
    vec3 colour = texel.rgb * v_color.rgb;
    colour = mix(u_hurt.rgb * v_color.rgb, colour, mix(1.0 - u_hurt.a, 1.0, v_color.a));
    frag_colour = vec4(mix(colour, u_sky, fog), 1.0);
}
)";

// Lines a fixed number of pixels wide at any distance. An end behind the camera is
// pulled to the near plane first: a line reaching far behind would otherwise flip
// direction and fall apart into separate strokes.
constexpr const char* kWideLineVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_other;
layout(location = 2) in float a_side;
uniform mat4 u_view_proj;
uniform vec2 u_screen;
uniform float u_width;
void main() {
    const float NEAR = 0.01;
    vec4 a = u_view_proj * vec4(a_position, 1.0);
    vec4 b = u_view_proj * vec4(a_other, 1.0);
    if (a.w < NEAR && b.w >= NEAR) a = mix(a, b, (NEAR - a.w) / (b.w - a.w));
    if (b.w < NEAR && a.w >= NEAR) b = mix(b, a, (NEAR - b.w) / (a.w - b.w));
    vec2 sa = a.xy / max(a.w, 0.001) * u_screen;
    vec2 sb = b.xy / max(b.w, 0.001) * u_screen;
    vec2 dir = length(sb - sa) > 0.0001 ? normalize(sb - sa) : vec2(1.0, 0.0);
    vec2 n = vec2(-dir.y, dir.x);
    a.xy += n * a_side * u_width / u_screen * a.w;
    gl_Position = a;
}
)";

// The alpha of u_color goes out unchanged, so a see-through line depends on the blend state set by
// the caller.
constexpr const char* kWideLineFragment = R"(#version 330 core
uniform vec4 u_color;
out vec4 frag_colour;
void main() { frag_colour = u_color; }
)";

// v_distance is measured on the raw mesh position, before u_mvp, so the fades in kSkyFragment
// follow the mesh's own coordinates and not the matrix.
constexpr const char* kSkyVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_mvp;
out vec2 v_uv;
out vec4 v_color;
out float v_distance;
void main() {
    gl_Position = u_mvp * vec4(a_position, 1.0);
    v_uv = a_uv;
    v_color = a_color;
    v_distance = length(a_position);
}
)";

// u_mode selects the formula: 0 blends u_color into the fog colour, reaching it at u_fog_end; 1
// draws a texture layer and discards fully transparent texels; 3 fades the alpha of the vertex
// colour with distance, so 0.8 becomes 0.4 at half of u_fog_end. Every other value multiplies
// vertex colour and u_color without a fade. Modes 0 and 3 divide by u_fog_end, so it must not be
// zero there.
constexpr const char* kSkyFragment = R"(#version 330 core
uniform vec4 u_color;
uniform int u_mode;
uniform vec3 u_fog_color;
uniform float u_fog_end;
uniform float u_layer;
uniform sampler2DArray u_texture;
in vec2 v_uv;
in vec4 v_color;
in float v_distance;
out vec4 frag_colour;
void main() {
    if (u_mode == 0) {
        float fog = clamp(v_distance / u_fog_end, 0.0, 1.0);
        frag_colour = vec4(mix(u_color.rgb, u_fog_color, fog), 1.0);
    } else if (u_mode == 1) {
        vec4 t = texture(u_texture, vec3(v_uv, u_layer));
        if (t.a == 0.0) discard;
        frag_colour = t * u_color;
    } else if (u_mode == 3) {
        vec4 c = v_color * u_color;
        c.a *= 1.0 - clamp(abs(v_distance) / u_fog_end, 0.0, 1.0);
        frag_colour = c;
    } else {
        frag_colour = v_color * u_color;
    }
}
)";

// A run of digits as u32; too large counts as 0.
uint32_t parse_run(std::string_view run) {
    uint32_t value = 0;
    auto [end, error] = std::from_chars(run.data(), run.data() + run.size(), value);
    // A run such as 4294967296 does not fit, so from_chars reports an error and the result is 0.
    return error == std::errc() && end == run.data() + run.size() ? value : 0;
}

}  // namespace

// Text around the digits is skipped, so "4.6.0" and "OpenGL 4.6" both give {4, 6}. A text without
// digits gives {0, 0}, which chunk_shader_header turns down.
std::array<uint32_t, 2> gl_version_numbers(std::string_view version) {
    std::array<uint32_t, 2> numbers{0, 0};
    size_t found = 0;
    size_t i = 0;
    while (i < version.size() && found < 2) {
        if (version[i] < '0' || version[i] > '9') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < version.size() && version[end] >= '0' && version[end] <= '9') ++end;
        numbers[found++] = parse_run(version.substr(i, end - i));
        // end is at least one past i because a digit stands at i, so the loop moves on each time.
        i = end;
    }
    return numbers;
}

Result<std::string> chunk_shader_header(std::string_view version, const std::function<bool()>& has_draw_parameters) {
    const auto [major, minor] = gl_version_numbers(version);
    // The parts are compared as numbers, so 4.10 counts as newer than 4.6.
    if (major > 4 || (major == 4 && minor >= 6)) return std::string(kHeader460);
    // The callback stands last so that it runs only once the version fits; it must then hold a
    // callable, as calling an empty std::function throws.
    if (major == 4 && minor >= 3 && has_draw_parameters()) return std::string(kHeader430);
    // Reached by versions below 4.3 and by 4.3 to 4.5 without the extension. The raw version text
    // goes into the message, even when no number could be read from it.
    return other_error("deze grafische kaart of driver ondersteunt OpenGL 4.6 niet (gevonden: " + std::string(version) +
                       "). Werk het stuurprogramma van je grafische kaart bij");
}

// list indexes kDefines unchecked, so it must lie in 0..4. The header has to be one from
// chunk_shader_header, since the vertex bodies rely on its DRAW_ID.
ShaderPair chunk_program_sources(std::string_view header, int list) {
    ShaderPair out;
    // kVertexCommon goes before the body, which uses its origins, tint_colour and
    // distances_and_fade; GLSL needs them declared first.
    out.vertex = std::string(header) + kVertexCommon + (list < 3 ? kQuadBody : kModelBody);
    // The defines sit between header and body: #version must come before everything else, and the
    // #ifdef tests must come after the defines.
    out.fragment = std::string(header) + kDefines[list] + kFragmentBody;
    return out;
}

// These two texts have no #version line of their own, so the header is needed even though DRAW_ID
// goes unused.
ShaderPair model_program_sources(std::string_view header) {
    return {std::string(header) + kModelVertex, std::string(header) + kModelFragment};
}

// Both texts begin with their own #version line, so no header may be put in front of them.
ShaderPair wide_line_program_sources() { return {kWideLineVertex, kWideLineFragment}; }

ShaderPair sky_program_sources() { return {kSkyVertex, kSkyFragment}; }
