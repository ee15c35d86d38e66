// Making a draw list with its GPU objects, uploading a frame, and drawing ranges of it
// with the UI program. All of it runs on the thread that owns the GL context.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/error.h"
#include "render/gl_functions.h"
#include "ui/draw_list.h"
#include "ui/sprite_atlas.h"

// The sprite atlas of the sprites (font included), the UI program, the atlas and text
// textures, the vertex array and buffer, and a texture name kept for the item icons.
// Fails with the program's compile or link error, having made no texture or buffer.
Result<UiDrawList> ui_renderer_new(const GlFunctions& gl, const std::vector<GuiSprite>& sprites);
// The same over an atlas packed beforehand (on another thread, say).
Result<UiDrawList> ui_renderer_from_atlas(const GlFunctions& gl, SpriteAtlas atlas);

// Uploads the text atlas's changed rows and the vertex stream, and makes them (with a
// copy of the markers) what the next draws read.
void ui_finish_frame(UiDrawList& list, const GlFunctions& gl);

// Draws vertices start..end of the last upload into a target of width x height; end
// is clamped to the uploaded count, so INT32_MAX means to the end. An empty range
// touches no GL state.
void ui_draw_range(UiDrawList& list, const GlFunctions& gl, uint32_t width, uint32_t height, int32_t start, int32_t end);

// Replaces the map image that kind 6 samples (made on first use). Pixels are RGBA
// rows; an image with fewer bytes than its size needs is not uploaded.
void ui_upload_map_texture(UiDrawList& list, const GlFunctions& gl, uint64_t width, uint64_t height,
                           std::span<const uint8_t> pixels);
void ui_upload_map_texture_256(UiDrawList& list, const GlFunctions& gl, std::span<const uint8_t> pixels);
