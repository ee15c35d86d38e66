// Reading the finished frame for a screenshot, on the game thread, from the framebuffer
// the frame was drawn into.
#pragma once

#include <cstdint>
#include <vector>

#include "render/gl_functions.h"

enum class FrameRows { BottomUp, TopDown };

// The frame as RGB, 3 bytes a pixel, rows packed and running from the top of the image
// down. GL keeps the window's rows bottom up, so they are reversed; a frame already
// stored top down (the DXGI target) is returned as read.
std::vector<uint8_t> screenshot_read_pixels(const GlFunctions& gl, uint32_t width, uint32_t height, FrameRows rows);

// Reverses the order of the rows in place.
void screenshot_flip_rows(std::vector<uint8_t>& rgb, uint32_t width, uint32_t height);
