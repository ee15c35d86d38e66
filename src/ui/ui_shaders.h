// The GLSL sources of the interface: the one UI program that draws every vertex kind,
// and the separable box blur behind the blur layers.
#pragma once

// Attributes at locations 0-4: a_position, a_uv, a_color, a_which, a_shape.
extern const char* const kUiVertexShader;
// Premultiplied output; kinds 2 (glint), 4 (rounded rectangle), 5 (ring), 6 (map),
// and a tinted texel of the kind's texture for the rest.
extern const char* const kUiFragmentShader;

// One triangle over the viewport from the vertex id alone.
extern const char* const kUiBlurVertexShader;
// Samples between texel pairs along u_dir: radius 3 averages seven texels.
extern const char* const kUiBlurFragmentShader;
