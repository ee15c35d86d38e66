// "zarn-hud.txt" from any bytes: never a crash, every value inside its range, anchors
// only 0, 0.5 or 1, and the file written back reads as the same layout.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "addons/hud_layout.h"

int hud_layout_fuzz_one_input(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const HudLayout layout = hud_layout_parse_text(text);
    for (const HudElement& e : layout.elements) {
        for (const float anchor : {e.anchor_x, e.anchor_y})
            if (anchor != 0 && anchor != 0.5f && anchor != 1) std::abort();
        if (!(std::fabs(e.offset_x) <= 4000) || !(std::fabs(e.offset_y) <= 4000)) std::abort();
        if (!(e.scale >= 0.5f && e.scale <= 2) || !(e.opacity >= 0.2f && e.opacity <= 1)) std::abort();
    }
    if (hud_layout_parse_text(hud_layout_file_text(layout)) != layout) std::abort();
    return 0;
}
