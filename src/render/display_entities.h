// Display entities: a block, an item or a block of text placed in the world by the
// transformation in their synced data. Block and item displays become item draws,
// a text display one world text per laid-out line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/entity_pass.h"

// The default line width of a text display, in font pixels.
inline constexpr int32_t kTextDisplayLineWidth = 200;

struct TextDisplayLine {
    std::string text;  // with the codes carried over from the line before
    float width = 0;   // font pixels
};

// Breaks the text at line feeds into paragraphs and each paragraph at spaces into
// lines no wider than `line_width` (a word wider than that keeps a line of its own).
// The codes in force at a wrap start the next line of the same paragraph. Each line
// grows word by word on a running measurement, so a paragraph costs time in
// proportion to its length.
std::vector<TextDisplayLine> text_display_layout(const BitmapGlyphMap& font, std::string_view text,
                                                 int32_t line_width);

// The matrix of a display: its place, the billboard turn and the transformation of
// synced data 11 to 14.
Mat4 display_entity_matrix(const Entity& entity, const Vec3& relative, float camera_yaw, float camera_pitch);

// Draws a "text_display", "item_display" or "block_display" at `relative` (from the
// render origin) into the context's item and text lists. Missing or unsuitable data
// draws nothing.
void display_entities_render(const Entity& entity, const Vec3& relative, const EntityRenderContext& context);
