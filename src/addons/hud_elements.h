// The addon HUD's eleven elements (minimap, frame rate, ping, clicks per second,
// movement keys, effects, coordinates, compass, armour, clock, item counter), drawn
// immediate-mode into the frame's interface list from one record of inputs the game
// fills each frame. Each element is drawn at its own origin and then moved (and faded)
// as a whole, so placing it never changes its shape; the boxes where the elements
// landed are returned for the HUD editor's picking and handles.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "addons/hud_item_status.h"
#include "addons/hud_layout.h"
#include "addons/hud_rows.h"
#include "ui/draw_list.h"
#include "world/player_effects.h"

// What the minimap element draws: the map itself comes from the minimap, which draws
// into the given pixel box of the list; the HUD adds the coordinates bar below it.
struct HudMinimapSlot {
    bool show_coords = false;
    double x = 0, y = 0, z = 0;  // the player's position for the bar
    std::function<void(UiDrawList&, const UiRect&)> draw;
};

struct HudFrameInputs {
    std::vector<ActiveEffect> effects;
    std::vector<ItemStatus> worn;
    std::optional<ItemStatus> held_count;
    std::optional<HudMinimapSlot> minimap;
    bool ping_known = false;
    int32_t ping_ms = 0;
    uint64_t cps_left = 0, cps_right = 0;
    double position[3] = {0, 0, 0};
    uint32_t clock_hour = 0, clock_minute = 0;
    uint32_t fps = 0;
    float yaw = 0;
    bool key_w = false, key_a = false, key_s = false, key_d = false, key_space = false;
    bool mouse_left = false, mouse_right = false;
};

struct HudHitBox {
    bool shown = false;
    float x = 0, y = 0, width = 0, height = 0;
};

using HudHitBoxes = std::array<HudHitBox, kHudElementCount>;
using HudAllowed = std::array<bool, kHudElementCount>;

// Draws the shown elements and returns where each landed (not shown: not drawn). With
// the debug overlay up and the editor closed nothing is drawn. In the editor the list
// elements show sample rows when they have none, so they can be placed.
HudHitBoxes hud_draw_mod_elements(UiDrawList& list, float window_width, float window_height,
                                  const HudFrameInputs& inputs, const HudLayout& layout, bool debug_overlay_shown,
                                  bool editor_open, const HudAllowed& allowed);

// Rows at the local origin with the factor m (element scale times UI scale); returns the
// column's size in reference units, (0, 0) for no rows.
UiPoint hud_draw_rows(UiDrawList& list, float m, std::span<const HudRow> rows, float text_size, bool right_align);

// The eight-wind name of a yaw in Dutch ("Z" looking towards +z).
std::string_view hud_direction_name(float yaw);
// The floors of x, y and z as "x, y, z", saturating at the 64-bit limits.
std::string hud_position_text(double x, double y, double z);
