// The lines of the HUD's list elements: one per active effect (its name with its level
// and the time left) and one per item status (name and uses left, coloured by wear).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "addons/hud_item_status.h"
#include "ui/draw_list.h"
#include "world/player_effects.h"

struct HudRow {
    std::string label;
    std::string value;  // may be empty
    UiColor label_colour;
    UiColor value_colour;
};

// Names come from Minecraft's translations when installed, else from the effect's name
// with blanks for underscores.
std::vector<HudRow> hud_effect_rows(std::span<const ActiveEffect> effects);
// "∞" for -1; m:ss below an hour, h:mm:ss from an hour.
std::string hud_effect_time_text(int32_t duration_ticks);
std::vector<HudRow> hud_item_rows(std::span<const ItemStatus> statuses);
