/*
 * Draws one addon's settings page and turns clicks and slider drags on it into changed values.
 * Drawing, clicking and dragging each rebuild the same rows with addon_settings_rows and work in
 * layout units, so the picture and the hit areas agree only while the coordinates they repeat stay
 * equal. A click on a slider marks its row as held in the page, after which
 * addon_settings_drag_slider moves that value with the mouse. Values are written through
 * addon_setting_set, while going back to the defaults erases the keys.
 */
#include "addons/addon_settings_page.h"

#include <algorithm>
#include <cmath>

#include "addons/addon_catalogue.h"
#include "addons/custom_crosshair.h"
#include "ui/own_texts.h"
#include "ui/primitives.h"

namespace {

UiColor page_colour(uint32_t v) { return addon_ui_colour(v); }

constexpr float kTrackLeft = 734, kTrackWidth = 200;

// Clamping the fraction lets a click or drag beyond the track give the slider's minimum or
// maximum. With a range of 0 to 50, x 784 is a quarter of the way along and gives 12.5.
float slider_value_at(const SettingDef& def, float layout_x) {
    const float fraction = std::clamp((layout_x - kTrackLeft) / kTrackWidth, 0.0f, 1.0f);
    return def.kind.min + (def.kind.max - def.kind.min) * fraction;
}

// Zero, negative values and NaN all fail the comparison and pick entry 0, so the cast to an
// unsigned type never sees a negative number.
size_t selected_index(float value) { return value > 0 ? static_cast<size_t>(std::round(value)) : 0; }

}  // namespace

// Each row starts where the previous one ends: a first row with a description covers y 144 to 200,
// and the next starts at 200. The rows hold pointers to the definitions, not copies.
std::vector<SettingsRow> addon_settings_rows(uint8_t addon) {
    std::vector<SettingsRow> rows;
    float y = 144;
    for (const SettingDef& def : setting_group_of_addon(addon)) {
        const float h = def.description.empty() ? 48.0f : 56.0f;
        rows.push_back({&def, y, h});
        y += h;
    }
    return rows;
}

std::string addon_settings_slider_text(const SettingDef& def, float value) {
    return std::to_string(static_cast<long long>(std::round(value))) + std::string(def.kind.unit);
}

std::vector<UiRect> addon_settings_choice_layout(AddonUi& ui, float row_y, float row_height,
                                                 const std::vector<std::string_view>& labels) {
    std::vector<float> widths;
    float total = 0;
    for (std::string_view label : labels) {
        // Widths are measured in face 1, the face of the selected option, so a button keeps its
        // size when the selection moves.
        widths.push_back(addon_ui_text_width(ui, 13, 1, label) + 24);
        total += widths.back();
    }
    std::vector<UiRect> rects;
    // Worked backwards from the right edge: text widths 40 and 60 give buttons of 64 and 84, so x
    // starts at 1016 - 6 - 148 = 862 and the buttons cover 862 to 926 and 929 to 1013. The last 3
    // units are the margin of the frame drawn around them.
    float x = 1016 - 3 * static_cast<float>(labels.size()) - total;
    const float top = row_y + (row_height - 36) / 2 + 3;
    for (float w : widths) {
        rects.push_back({x, top, w, 30});
        x += w + 3;
    }
    return rects;
}

void addon_settings_draw_page(uint8_t addon, UiDrawList& list, float width, float height, float mouse_x, float mouse_y,
                              const AddonSettings& settings, std::string_view locked_key) {
    const AddonInfo* info = addon_info_of_index(addon);
    if (!info) return;
    AddonUi ui = addon_ui_for_window(list, width, height);
    const UiPoint mouse = addon_ui_to_layout(ui, mouse_x, mouse_y);
    addon_ui_page_frame(ui, width, height, 240, 800);

    // This rectangle, and the one of the defaults button, must match the tests in
    // addon_settings_handle_click, which repeats the numbers.
    const bool over_back = addon_ui_inside(mouse, 260, 78, 380, 114);
    const UiColor back_colour = page_colour(over_back ? 0xFFEEF0F3 : 0xFFA3A9B4);
    addon_ui_draw_icon(ui, 260, 88, 16, 0xF010, back_colour);
    const float back_width = addon_ui_draw_text(ui, 282, 78, 36, 14, 0, back_colour, own_text("modmenu.all", "Alle addons"));
    addon_ui_vertical_line(ui, 282 + back_width + 14, 86, 106, page_colour(0xFF2E323B));
    addon_ui_draw_text(ui, 282 + back_width + 29, 64, 64, 17, 1, page_colour(0xFFEEF0F3), addon_name(*info));

    const bool over_default = addon_ui_inside(mouse, 924, 78, 1024, 114);
    addon_ui_bordered_rect(ui, {924, 78, 100, 36}, 10, page_colour(0xFF2E323B), page_colour(over_default ? 0xFF20232A : 0xFF1A1D23));
    const std::string_view standard = own_text("settings.default", "Standaard");
    addon_ui_draw_text(ui, 974 - addon_ui_text_width(ui, 13, 0, standard) / 2, 78, 36, 13, 0, page_colour(0xFFEEF0F3), standard);

    const std::vector<SettingsRow> rows = addon_settings_rows(addon);
    float bottom = 144;
    for (size_t i = 0; i < rows.size(); ++i) {
        const SettingsRow& row = rows[i];
        const SettingDef& def = *row.def;
        const float y = row.y, h = row.height;
        bottom = y + h;
        const float v = addon_setting_get(settings, def.key);
        const bool locked = !locked_key.empty() && def.key == locked_key;
        const std::string_view label = addon_setting_label(def);
        const std::string_view description = addon_setting_description(def);
        if (!description.empty()) {
            const float label_width = addon_ui_draw_text_top(ui, 264, y + h / 2 - 18, 14, 0, page_colour(0xFFEEF0F3), label);
            if (locked)
                addon_ui_draw_tag(ui, 264 + label_width + 8, y + h / 2 - 17,
                                  own_text("modmenu.server_off", "Uit door server"), page_colour(0xFF3A2326), page_colour(0xFFFFB4B4));
            addon_ui_draw_text_top(ui, 264, y + h / 2 + 1, 12, 0, page_colour(0xFF6B717C), description);
        } else {
            addon_ui_draw_text(ui, 264, y, h, 14, 0, page_colour(0xFFEEF0F3), label);
        }
        if (i + 1 < rows.size()) addon_ui_horizontal_line(ui, 264, 1016, y + h - 1, page_colour(0xFF20232A));
        switch (def.kind.tag) {
            case SettingKindTag::Toggle:
                // A locked switch is shown off whatever the map holds; the stored value is left
                // alone and shows again once the lock is gone.
                addon_ui_draw_toggle(ui, 976, y + (h - 24) / 2, v >= 0.5f && !locked, locked);
                break;
            case SettingKindTag::Slider: {
                const AddonLayout layout{ui.scale, ui.x0, ui.y0};
                // The fraction is the inverse of slider_value_at and needs max above min: value
                // 12.5 in a range of 0 to 50 fills 0.25 of the track.
                ui_draw_flat_slider(list, layout, {kTrackLeft, y + (h - 16) / 2, kTrackWidth, 16},
                                    (v - def.kind.min) / (def.kind.max - def.kind.min));
                const std::string text = addon_settings_slider_text(def, v);
                addon_ui_draw_text(ui, 1016 - addon_ui_text_width(ui, 13, 0, text), y, h, 13, 0, page_colour(0xFFA3A9B4), text);
                break;
            }
            case SettingKindTag::Choice: {
                const std::vector<std::string_view> labels = addon_setting_choice_labels(def);
                const std::vector<UiRect> rects = addon_settings_choice_layout(ui, y, h, labels);
                // front() and back() below need at least one rectangle.
                if (rects.empty()) break;
                const float left = rects.front().x - 3, right = rects.back().x + rects.back().width + 3;
                addon_ui_bordered_rect(ui, {left, rects.front().y - 3, right - left, 36}, 9, page_colour(0xFF2E323B),
                                       page_colour(0xFF0C0D10));
                const size_t chosen = selected_index(v);
                for (size_t k = 0; k < rects.size(); ++k) {
                    const bool selected = k == chosen;
                    if (selected) addon_ui_fill_rect(ui, rects[k], 7, page_colour(0xFF20232A));
                    const uint8_t face = selected ? 1 : 0;
                    const float text_width = addon_ui_text_width(ui, 13, face, labels[k]);
                    addon_ui_draw_text(ui, rects[k].x + (rects[k].width - text_width) / 2, rects[k].y, 30, 13, face,
                                       page_colour(selected ? 0xFFC6F35E : 0xFFA3A9B4), labels[k]);
                }
                break;
            }
            case SettingKindTag::Colour: {
                const size_t chosen = selected_index(v);
                for (size_t j = 0; j < kPaletteSize; ++j) {
                    const float sx = 732 + 32 * static_cast<float>(j), sy = y + (h - 24) / 2;
                    if (j == chosen) {
                        // The ring is made by painting over: a light square, then the panel's own
                        // colour inset by the border width, then the swatch on top. The inset is
                        // done in window pixels because ui.border is already in pixels.
                        addon_ui_fill_rect(ui, {sx - 3, sy - 3, 30, 30}, 8, page_colour(0xFFEEF0F3));
                        const UiRect ring = addon_ui_pixels(ui, {sx - 3, sy - 3, 30, 30});
                        ui_draw_rounded_rect(list,
                                             {ring.x + ui.border, ring.y + ui.border, ring.width - 2 * ui.border,
                                              ring.height - 2 * ui.border},
                                             std::max(0.0f, 8 * ui.scale - ui.border), page_colour(0xFF15171C));
                    }
                    addon_ui_fill_rect(ui, {sx, sy, 24, 24}, 6, kSettingPalette[j]);
                }
                break;
            }
        }
    }
    // The preview takes the space between the rows and y 632, so its height is positive only while
    // the rows end above 616. The two crosshairs stand at 35% and 65% of the 752-wide panel, 264 +
    // 263.2 = 527.2 and 264 + 488.8 = 752.8. They are drawn from the same settings map as the
    // rows, so a change shows on the next draw.
    if (addon == 7) {
        addon_ui_bordered_rect(ui, {264, bottom + 16, 752, 632 - bottom - 16}, 12, page_colour(0xFF23262E),
                               UiColor{0.36f, 0.5f, 0.27f, 1});
        const UiColor caption{1, 1, 1, 0.85f};
        addon_ui_draw_text_top(ui, 278, bottom + 26, 12, 0, caption, own_text("settings.preview", "Voorbeeld"));
        const float middle = (bottom + 16 + 632) / 2;
        hud_draw_custom_crosshair(list, ui.x0 + 527.2f * ui.scale, ui.y0 + middle * ui.scale, ui.scale, settings, false);
        hud_draw_custom_crosshair(list, ui.x0 + 752.8f * ui.scale, ui.y0 + middle * ui.scale, ui.scale, settings, true);
        const std::string_view normal = own_text("settings.normal", "Gewoon");
        const std::string_view target = own_text("settings.on_target", "Op een doel");
        addon_ui_draw_text_top(ui, 527.2f - addon_ui_text_width(ui, 12, 0, normal) / 2, 606, 12, 0, caption, normal);
        addon_ui_draw_text_top(ui, 752.8f - addon_ui_text_width(ui, 12, 0, target) / 2, 606, 12, 0, caption, target);
    }
}

SettingsClick addon_settings_handle_click(AddonSettingsPage& page, UiDrawList& list, float width, float height,
                                          float mouse_x, float mouse_y, AddonSettings& settings,
                                          std::string_view locked_key) {
    if (page.addon == 255) return SettingsClick::Nothing;
    AddonUi ui = addon_ui_for_window(list, width, height);
    const UiPoint p = addon_ui_to_layout(ui, mouse_x, mouse_y);
    // These are the panel's bounds as addon_ui_page_frame draws them for x 240 and width 800.
    if (!addon_ui_inside(p, 240, 64, 1040, 656)) {
        page.addon = 255;
        return SettingsClick::Closed;
    }
    if (addon_ui_inside(p, 260, 78, 380, 114)) {
        page.addon = 255;
        return SettingsClick::Back;
    }
    if (addon_ui_inside(p, 924, 78, 1024, 114)) {
        // Erasing works as a reset because an absent key reads as its default. Changed is returned
        // even when nothing was stored.
        for (const SettingDef& def : setting_group_of_addon(page.addon)) settings.erase(std::string(def.key));
        return SettingsClick::Changed;
    }
    const std::vector<SettingsRow> rows = addon_settings_rows(page.addon);
    for (size_t i = 0; i < rows.size(); ++i) {
        const SettingsRow& row = rows[i];
        // Half-open, so a point on the line between two rows belongs to the lower one only.
        if (!(p.y >= row.y && p.y < row.y + row.height)) continue;
        const SettingDef& def = *row.def;
        if (!locked_key.empty() && def.key == locked_key) return SettingsClick::Nothing;
        const float v = addon_setting_get(settings, def.key);
        switch (def.kind.tag) {
            case SettingKindTag::Toggle:
                // The label side and the switch at the right both flip the value, while the strip
                // from 564 up to 956 does nothing.
                if (p.x < 564 || p.x >= 956) {
                    addon_setting_set(settings, def.key, 1 - v);
                    return SettingsClick::Changed;
                }
                return SettingsClick::Nothing;
            case SettingKindTag::Slider:
                // Reaches 10 units past either end of the track, so the extremes are easy to hit;
                // slider_value_at clamps the overshoot.
                if (p.x >= 724 && p.x <= 944) {
                    page.held = true;
                    page.held_index = static_cast<uint32_t>(i);
                    addon_setting_set(settings, def.key, slider_value_at(def, p.x));
                    return SettingsClick::Changed;
                }
                return SettingsClick::Nothing;
            case SettingKindTag::Choice: {
                const std::vector<UiRect> rects =
                    addon_settings_choice_layout(ui, row.y, row.height, addon_setting_choice_labels(def));
                for (size_t k = 0; k < rects.size(); ++k) {
                    const UiRect& r = rects[k];
                    if (addon_ui_inside(p, r.x, r.y, r.x + r.width, r.y + r.height)) {
                        addon_setting_set(settings, def.key, static_cast<float>(k));
                        return SettingsClick::Changed;
                    }
                }
                return SettingsClick::Nothing;
            }
            case SettingKindTag::Colour: {
                // The cells are 32 square and touch each other, with 4 units around each 24-wide
                // swatch, so there are no dead gaps: x 800 falls in the cell from 792 to 824 and
                // stores 2.
                const float top = row.y + (row.height - 24) / 2 - 4;
                if (!(p.y >= top && p.y < top + 32)) return SettingsClick::Nothing;
                for (size_t j = 0; j < kPaletteSize; ++j) {
                    const float left = 728 + 32 * static_cast<float>(j);
                    if (p.x >= left && p.x < left + 32) {
                        addon_setting_set(settings, def.key, static_cast<float>(j));
                        return SettingsClick::Changed;
                    }
                }
                return SettingsClick::Nothing;
            }
        }
    }
    return SettingsClick::Nothing;
}

bool addon_settings_drag_slider(AddonSettingsPage& page, float width, float height, float mouse_x,
                                AddonSettings& settings) {
    if (page.addon == 255 || !page.held) return false;
    const std::vector<SettingsRow> rows = addon_settings_rows(page.addon);
    // Guards against an index kept from a page with more rows; the tag check below does the same
    // for a row that is no slider.
    if (page.held_index >= rows.size()) return false;
    const SettingDef& def = *rows[page.held_index].def;
    if (def.kind.tag != SettingKindTag::Slider) return false;
    const float before = addon_setting_get(settings, def.key);
    // Only x matters, so y is passed as 0 and the drag goes on when the mouse leaves the row.
    const float x = addon_ui_mouse_in_layout(width, height, mouse_x, 0).x;
    addon_setting_set(settings, def.key, slider_value_at(def, x));
    // Compares the stored values, after clamping, so a mouse movement that ends on the same value
    // reports no change.
    return addon_setting_get(settings, def.key) != before;
}
