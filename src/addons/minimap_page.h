// The minimap's own settings page, opened from the mod menu: a live preview with a
// surface/cave tab, the radar legend, and rows that edit the minimap's options. Rows
// the server switched off show its tag and take no clicks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "addons/addon_ui.h"
#include "addons/minimap_draw.h"
#include "addons/minimap_settings.h"

struct MinimapPageState {
    bool open = false;
    bool preview_cave = false;
    bool dragging_range = false;
};

struct MinimapRow {
    float y = 0;
    uint8_t id = 0;
    float height = 0;
};

struct ChoiceButton {
    float x = 0, y = 0, width = 0, height = 0;
};

enum class MinimapPageAction : uint8_t { None = 0, Changed = 1, Back = 2, Move = 3, Close = 4 };

std::span<const MinimapRow> minimap_settings_rows();

// The buttons of a choice row; measured with the context's text when given, else
// estimated at 7.4 units a character.
std::vector<ChoiceButton> minimap_choice_layout(AddonUi* ui, float row_y, float row_height,
                                                std::span<const std::string_view> labels);

void minimap_draw_settings_page(bool preview_cave, UiDrawList& list, float width, float height, float mouse_x,
                                float mouse_y, const MinimapSettings& settings, const MinimapAllowances& allow,
                                const MinimapView& view);

// The choice buttons are hit-tested where they are drawn, so the click measures its
// labels with the given list.
MinimapPageAction minimap_settings_click(MinimapPageState& page, UiDrawList& measure, float width, float height,
                                         float mouse_x, float mouse_y, MinimapSettings& settings,
                                         const MinimapAllowances& allow);

// While the range knob is held: the range under the mouse; true when it changed.
bool minimap_drag_range_slider(const MinimapPageState& page, float width, float height, float mouse_x,
                               MinimapSettings& settings);

// The range for a mouse x on the track, in reference units.
uint32_t minimap_range_at(float layout_x);
// The range row's value text ("64 blokken").
std::string minimap_range_text(uint32_t range);
// Whether the server's allowances lock a row (players, hostile, passive, items, cave).
bool minimap_row_blocked(uint8_t row_id, const MinimapAllowances& allow);
// The cave row's selected button: Off while the server forbids the cave view.
size_t minimap_cave_choice(const MinimapSettings& settings, const MinimapAllowances& allow);
// The preview tab's label.
std::string_view minimap_preview_tab_label(bool cave);
