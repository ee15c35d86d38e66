/*
 * Reads the current frame's pixels back from OpenGL into tightly packed RGB and, when they arrive
 * bottom row first, mirrors the rows in place.
 */
#include "addons/screenshot_capture.h"

#include <algorithm>

void screenshot_flip_rows(std::vector<uint8_t>& rgb, uint32_t width, uint32_t height) {
    const size_t length = size_t{width} * 3;
    for (uint32_t top = 0, bottom = height; top + 1 < bottom; ++top, --bottom) {
        uint8_t* a = rgb.data() + top * length;
        std::swap_ranges(a, a + length, rgb.data() + (bottom - 1) * length);
    }
}

std::vector<uint8_t> screenshot_read_pixels(const GlFunctions& gl, uint32_t width, uint32_t height, FrameRows rows) {
    std::vector<uint8_t> rgb(size_t{width} * height * 3);
    if (rgb.empty()) return rgb;
    // GL's default alignment pads rows to 4 bytes: at width 5, a 15-byte row would take 16 and
    // overrun the vector.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    if (rows == FrameRows::BottomUp) screenshot_flip_rows(rgb, width, height);
    return rgb;
}
