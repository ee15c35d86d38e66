// Flat-coloured pictures for the window tests that read the GUI off the window: every
// panel and sprite of one colour, so a probe knows what it must see. At 1280 x 720 the
// GUI scale is 3.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "support/test_jar.h"

inline std::vector<uint8_t> flat_png(uint32_t width, uint32_t height, const std::array<int, 3>& c) {
    return test_png_filled(width, height, static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]),
                           static_cast<uint8_t>(c[2]));
}

// The dirt item drawn as a flat square of the colour.
inline void add_flat_dirt_icon(TestJar& jar, const std::array<int, 3>& colour) {
    jar.texture("item/dirt", flat_png(16, 16, colour))
        .model("item/dirt", R"({"parent":"item/generated","textures":{"layer0":"item/dirt"}})")
        .add("assets/minecraft/items/dirt.json", R"({"model":{"type":"model","model":"item/dirt"}})");
}

// A GUI unit's pixel in the 1280 x 720 window: the middle of its 3 x 3 block.
inline int gui_px(int gui) { return 3 * gui + 1; }
