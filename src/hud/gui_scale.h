// The one GUI scale rule of every screen: the largest whole scale up to the option (any
// when it is 0) that keeps at least 320 x 240 GUI units, never below 1.
#pragma once

#include <cstdint>

// The rule over a window of width x height pixels and the option (0 automatic).
uint32_t gui_scale_rule(uint32_t width, uint32_t height, uint8_t option);

// GUI units of a window side: ceil(pixels / scale).
uint32_t gui_units(uint32_t pixels, uint32_t scale);
