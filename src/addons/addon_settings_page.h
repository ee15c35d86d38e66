// The settings page of one addon: a row per setting of its group (a switch, a slider,
// choice buttons or colour swatches), a button back to the defaults and, for the
// crosshair, a live preview. Clicks report what happened; the caller saves the file.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "addons/addon_settings.h"
#include "addons/addon_ui.h"

struct AddonSettingsPage {
    bool held = false;       // a slider is being dragged
    uint32_t held_index = 0;  // its row
    uint8_t addon = 255;     // the open page's addon; 255 closed
};

enum class SettingsClick : uint8_t { Nothing = 0, Changed = 1, Back = 2, Closed = 3 };

struct SettingsRow {
    const SettingDef* def;
    float y, height;
};
// Rows from y 144: 56 high with a description, else 48.
std::vector<SettingsRow> addon_settings_rows(uint8_t addon);

// One rectangle per option, ending at x 1013. The drawn and the clicked rectangles both
// come from here, measured with the page's text, so a click picks the button it hits.
std::vector<UiRect> addon_settings_choice_layout(AddonUi& ui, float row_y, float row_height,
                                                 const std::vector<std::string_view>& labels);

// The locked key is "durability.replace" while the server switches "autoreplace" off.
void addon_settings_draw_page(uint8_t addon, UiDrawList& list, float width, float height, float mouse_x, float mouse_y,
                              const AddonSettings& settings, std::string_view locked_key);
SettingsClick addon_settings_handle_click(AddonSettingsPage& page, UiDrawList& list, float width, float height,
                                          float mouse_x, float mouse_y, AddonSettings& settings,
                                          std::string_view locked_key);
// While a slider is held: its value follows the mouse; true when the stored value changed.
bool addon_settings_drag_slider(AddonSettingsPage& page, float width, float height, float mouse_x,
                                AddonSettings& settings);
// The text after a slider: the value rounded, then the unit ("35%").
std::string addon_settings_slider_text(const SettingDef& def, float value);
