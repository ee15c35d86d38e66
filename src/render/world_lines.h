// The last step of the world pass: what is neither a chunk section nor an entity
// model, drawn into the same frame and depth buffer: the breaking cracks, the
// particles, the items that entities drop or hold, coloured effect triangles
// (lightning and the like, added together), the text in the world and the outline of
// the block under the crosshair, closed by the effects timing; then rain and snow and
// the clouds, closed by the weather timing.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/math.h"
#include "render/world_renderer.h"

// Draws the steps in order, each skipped when it has nothing or its resources are
// absent; every step leaves the world pass's GL state as it found it.
void world_render_lines(WorldRenderer& renderer, const Mat4& view_proj, const std::array<int64_t, 3>& camera_block);

// Builds the crack program and texture array from the ten stage images; other counts
// leave the cracks absent, as does a program that does not build.
void world_renderer_install_cracks(WorldRenderer& renderer, std::span<const std::span<const uint8_t>> stages);

// Builds the particle program and sprite array; a program that does not build is told
// as "deeltjes: ..." and leaves the particles undrawn for the run.
void world_renderer_install_particles(WorldRenderer& renderer, std::span<const PngImage> sprites);

// Builds the weather program with the rain and snow images; a failure is told as
// "weer: ..." and leaves the weather undrawn for the run.
void world_renderer_install_weather(WorldRenderer& renderer, const PngImage& rain, const PngImage& snow);

// Builds the world-text renderer for the font: nothing for a font without glyphs; a
// program that does not build is told once as "tekst in de wereld: ..." and leaves the
// world text absent for the run.
void world_renderer_install_text(WorldRenderer& renderer, const BitmapGlyphMap& glyphs,
                                 std::span<const FontPage> pages);

// The outline's wide-line vertices for the frame (empty without an outlined block).
std::vector<float> world_outline_vertices(const WorldRenderer& renderer, const std::array<int64_t, 3>& camera_block);
