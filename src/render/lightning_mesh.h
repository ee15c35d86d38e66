// A lightning bolt: translucent bluish quads that zig-zag from the bolt up 128 blocks,
// with two side branches, in four nested shells of growing width. The shape comes from
// the bolt's seed alone, so a bolt keeps it from frame to frame.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math.h"

// Floats per coloured-triangle vertex: position, then RGBA.
inline constexpr size_t kLightningVertexFloats = 7;
// Every bolt writes this many vertices: 4 shells x 14 segments x 4 quads x 6.
inline constexpr size_t kLightningBoltVertices = 1344;

// Appends the bolt's triangles; `origin` is the bolt's place relative to the render
// origin. Nothing is appended when it is not finite.
void lightning_bolt_mesh(uint64_t seed, const Vec3& origin, std::vector<float>& out);
