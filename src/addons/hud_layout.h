// Where each of the HUD's eleven elements sits, how large and how opaque it is and
// whether it shows, with the file the HUD editor keeps it in. Placements are in
// reference units of a 1280 x 720 screen; the anchor is both a point of the window and
// the same point of the element's own box, so an element stays glued to its edge or
// centre whatever the window's size.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/draw_list.h"

inline constexpr std::string_view kHudFileName = "zarn-hud.txt";
inline constexpr size_t kHudElementCount = 11;

struct HudElement {
    float anchor_x = 0;
    float anchor_y = 0;
    float offset_x = 0;
    float offset_y = 0;
    float scale = 1;
    float opacity = 1;
    bool enabled = false;
    bool operator==(const HudElement&) const = default;
};

struct HudLayout {
    std::array<HudElement, kHudElementCount> elements{};
    bool grid = true;
    bool operator==(const HudLayout&) const = default;
};

// One entry of the built-in element table; its position is its index and its kind.
struct HudElementInfo {
    std::string_view id;     // the key in the file
    std::string_view label;  // the name in the editor
    float anchor_x, anchor_y, offset_x, offset_y;
    bool on_by_default;
};

namespace hud_element {
inline constexpr uint8_t kMinimap = 0, kFps = 1, kPing = 2, kCps = 3, kKeys = 4, kEffects = 5, kCoords = 6,
                         kCompass = 7, kArmor = 8, kClock = 9, kItems = 10;
}

extern const std::array<HudElementInfo, kHudElementCount> kHudElements;

HudLayout hud_layout_default();

// Never fails: a missing, unreadable or non-UTF-8 file gives the default layout, and a
// malformed line leaves its element as it was.
HudLayout hud_layout_parse_text(std::string_view text);
HudLayout hud_layout_load(const std::string& path = std::string(kHudFileName));

// The whole file: "grid=" then one line per element in table order.
std::string hud_layout_file_text(const HudLayout& layout);
// Replaces the file whole; a failed write is dropped (the layout in memory stays and the
// next change writes it again).
void hud_layout_save(const HudLayout& layout, const std::string& path = std::string(kHudFileName));

// s = max(0.5, min(W / 1280, H / 720)).
float hud_ui_scale(float window_width, float window_height);

// The top-left corner, in whole pixels, of a box of w x h pixels placed by the element
// in a window of W x H pixels: never outside the window, pinned to the top-left when
// the box is larger than the window.
UiPoint hud_place(const HudElement& element, float box_width, float box_height, float window_width,
                  float window_height);
