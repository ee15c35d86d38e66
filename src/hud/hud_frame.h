// The frame geometry the HUD's parts share: the GUI scale, the frame in GUI units and
// the GUI clock, taken once at the start of a draw.
#pragma once

#include <cstdint>
#include <string_view>

#include "hud/gui_state.h"
#include "ui/draw_list.h"

struct HudFrame {
    float k = 1;          // GUI scale
    float w = 0, h = 0;   // the frame in GUI units
    float cx = 0;         // floor(w / 2)
    float ticks = 0;      // GUI ticks now
    uint32_t whole_ticks = 0;  // the same, truncated, as the shakes count them
    Instant now = 0;
};

HudFrame hud_frame_at(const GuiState& state, uint32_t width, uint32_t height, Instant now);

// A sprite at (x, y) in GUI units, whole, at the frame's scale.
void hud_sprite(UiDrawList& list, const HudFrame& frame, std::string_view name, float x, float y);
// Text at (x, y) in GUI units at the frame's scale; returns its width in pixels.
float hud_text(UiDrawList& list, const HudFrame& frame, float x, float y, UiColor color, std::string_view text,
               bool shadow = true);
// A text's width in GUI units.
float hud_text_width(const UiDrawList& list, std::string_view text);

// Hearts, armour, food, air and experience, in survival and adventure.
void hud_draw_status_bars(ServerHud& server, UiDrawList& list, const HudFrame& frame);
// The status-effect icons in the top right corner.
void hud_draw_effects(const ServerHud& server, UiDrawList& list, const HudFrame& frame);
