/*
 * Holds the GLSL sources as constant strings. The UI vertex stage turns pixel positions into clip
 * space and hands the other attributes on, and the fragment stage reads them differently for each
 * vertex kind. The blur pair takes no vertex attributes and averages along one direction, so
 * blurring both ways needs two passes with different u_dir values.
 */
#include "ui/ui_shaders.h"

// Positions are pixels with y pointing down, hence the negated y: on an 800 x 600 screen (0, 0)
// becomes (-1, 1), the top left corner. The kind is passed as n + 0.5 so that int() in the
// fragment stage gives n back despite a small error.
const char* const kUiVertexShader = R"(#version 330 core
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_which;
layout(location = 4) in vec3 a_shape;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
flat out float v_which;
flat out vec3 v_shape;
void main() {
    vec2 p = a_position / u_screen * 2.0 - 1.0;
    gl_Position = vec4(p.x, -p.y, 0.0, 1.0);
    v_uv = a_uv;
    v_color = a_color;
    v_which = trunc(a_which) + 0.5;
    v_shape = a_shape;
}
)";

// For kinds 4, 5 and 6, v_uv is the pixel offset from the centre and v_shape holds half size and
// radius. Kind 5 packs its width into the radius: 2006 means width 2, radius 6. Kind 6 takes its
// map coordinates from v_color.rg. Kind 2 writes alpha 0, which under premultiplied blending adds
// light without covering what lies below.
const char* const kUiFragmentShader = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
flat in float v_which;
flat in vec3 v_shape;
uniform sampler2D u_atlas;
uniform sampler2D u_icons;
uniform sampler2D u_ui;
uniform sampler2D u_map;
uniform vec4 u_glint_rect;
uniform vec2 u_glint_offset;
uniform float u_atlas_stretch;  // side / rows of the sprite atlas: 1, 2, 4 ...
out vec4 out_color;

// Signed distance in pixels from the edge of a rounded rectangle, negative inside.
float edge_distance(vec2 p, vec2 half_size, float radius) {
    vec2 q = abs(p) - half_size + radius;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
}

void main() {
    int kind = int(v_which);
    if (kind == 2) {
        if (texture(u_icons, v_uv).a < 0.1) discard;
        vec2 t = 0.125 * v_color.rg;
        const float a = 3.14159265358979 / 18.0;
        vec2 g = vec2(cos(a) * t.x - sin(a) * t.y, sin(a) * t.x + cos(a) * t.y) + u_glint_offset;
        vec2 at = u_glint_rect.xy + fract(g) * u_glint_rect.zw;
        vec4 c = texture(u_atlas, vec2(at.x, at.y * u_atlas_stretch));
        if (c.a < 0.1) discard;
        vec3 k = 0.75 * c.rgb;
        out_color = vec4(k * k, 0.0);
    } else if (kind == 4 || kind == 6) {
        float d = edge_distance(v_uv, v_shape.xy, v_shape.z);
        float alpha = v_color.a * clamp(0.5 - d, 0.0, 1.0);
        vec3 rgb = kind == 4 ? v_color.rgb : texture(u_map, v_color.rg).rgb;
        out_color = vec4(rgb * alpha, alpha);
    } else if (kind == 5) {
        float w = floor(v_shape.z / 1000.0);
        float d = edge_distance(v_uv, v_shape.xy, v_shape.z - 1000.0 * w);
        float alpha = v_color.a * clamp(0.5 - d, 0.0, 1.0) * clamp(0.5 + d + w, 0.0, 1.0);
        out_color = vec4(v_color.rgb * alpha, alpha);
    } else {
        vec2 at = vec2(v_uv.x, v_uv.y * u_atlas_stretch);
        vec4 texel = kind == 1 ? texture(u_icons, v_uv) : kind == 3 ? texture(u_ui, v_uv) : texture(u_atlas, at);
        float alpha = v_color.a * texel.a;
        out_color = vec4(v_color.rgb * texel.rgb * alpha, alpha);
    }
}
)";

// Ids 0, 1 and 2 give p = (0, 0), (2, 0) and (0, 2), so the corners reach (3, -1) and (-1, 3) and
// v_uv runs 0 to 1 over the viewport.
const char* const kUiBlurVertexShader = R"(#version 330 core
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(2.0 * p - 1.0, 0.0, 1.0);
}
)";

// Radius 3 samples at -2.5, -0.5 and 1.5, then at 3 with half weight, and divides by 3.5. This
// relies on linear filtering, which makes each in-between sample the mean of two texels.
const char* const kUiBlurFragmentShader = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_in;
uniform vec2 u_dir;
uniform vec2 u_size;
uniform float u_radius;
out vec4 out_color;
void main() {
    vec2 step = u_dir / u_size;
    vec3 sum = vec3(0.0);
    for (float a = -u_radius + 0.5; a <= u_radius; a += 2.0) sum += texture(u_in, v_uv + step * a).rgb;
    sum += 0.5 * texture(u_in, v_uv + step * u_radius).rgb;
    out_color = vec4(sum / (u_radius + 0.5), 1.0);
}
)";
