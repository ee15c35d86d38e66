/*
 * Handles clicks on the waypoint list page and draws it. The indices choose which waypoints of the
 * list appear and in what order, and a returned action names a place in the list, not a row.
 * Clicking and drawing each work out the rows from the same numbers, so a changed layout has to be
 * changed in both, and both need the same indices for a click to hit the row the player sees.
 */
#include "addons/waypoints_list_page.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "addons/addon_ui.h"
#include "addons/waypoints_markers.h"

// Tests from the outside in: beside the page, the two header buttons, then the rows. A visibility
// click changes the list in place and leaves the page open; saving that is not done here, and the
// returned kind tells the caller of the change.
WaypointListAction waypoints_list_page_click(bool& open, float width, float height, float mouse_x, float mouse_y,
                                             std::vector<Waypoint>& list, const std::vector<uint32_t>& indices) {
    const UiPoint p = addon_ui_mouse_in_layout(width, height, mouse_x, mouse_y);
    // Clears open for whichever action leaves the page. The index means something only for Edit;
    // the other kinds leave it at 0.
    const auto closing = [&](WaypointListActionKind kind, uint32_t index = 0) {
        open = false;
        return WaypointListAction{kind, index};
    };
    if (!addon_ui_inside(p, 240, 64, 1040, 656)) return closing(WaypointListActionKind::Close);
    if (addon_ui_inside(p, 260, 78, 380, 114)) return closing(WaypointListActionKind::Back);
    if (addon_ui_inside(p, 874, 78, 1024, 114)) return closing(WaypointListActionKind::New);
    const size_t rows = std::min(indices.size(), kWaypointListRows);
    for (size_t i = 0; i < rows; ++i) {
        // Rows are 48 high and start 52 apart, so row 2 spans 248 to 296 and the 4 units below it
        // belong to no row.
        const float top = 144 + 52.0f * static_cast<float>(i);
        // The horizontal range is the same for all rows, so one miss ends the search.
        if (!(p.x >= 260 && p.x < 1020)) break;
        const uint32_t index = indices[i];
        // An index past the list's end is skipped but its row stays reserved, as in the drawing,
        // so the rows below keep their places.
        if (index >= list.size()) continue;
        // The toggle lies inside the row and must be tested first; otherwise a click on it would
        // open the editor.
        if (p.x >= 980 && p.y >= top + 12 && p.y < top + 36) {
            list[index].visible = !list[index].visible;
            return {WaypointListActionKind::ToggledVisibility, index};
        }
        if (p.y >= top && p.y < top + 48) return closing(WaypointListActionKind::Edit, index);
    }
    return {};
}

void waypoints_draw_list_page(UiDrawList& draw, float width, float height, float mouse_x, float mouse_y,
                              const std::vector<Waypoint>& list, const std::vector<uint32_t>& indices,
                              const std::array<double, 3>& player) {
    AddonUi ui = addon_ui_for_window(draw, width, height);
    const UiPoint mouse = addon_ui_to_layout(ui, mouse_x, mouse_y);
    const UiColor light = addon_ui_colour(0xFFEEF0F3), muted = addon_ui_colour(0xFFA3A9B4);
    const UiColor faint = addon_ui_colour(0xFF6B717C), dark = addon_ui_colour(0xFF0C0D10);
    addon_ui_page_frame(ui, width, height, 240, 800);

    const UiColor back = addon_ui_inside(mouse, 260, 78, 380, 114) ? light : muted;
    addon_ui_draw_icon(ui, 260, 88, 16, 0xF010, back);
    // The separator and the title are placed after the measured width of this text, so a longer
    // label pushes them to the right instead of running into them.
    const float back_width = addon_ui_draw_text(ui, 282, 78, 36, 14, 0, back, "Alle addons");
    const float separator = 282 + back_width + 14;
    addon_ui_vertical_line(ui, separator, 86, 106, addon_ui_colour(0xFF2E323B));
    addon_ui_draw_text(ui, separator + 15, 64, 64, 17, 1, light, "Waypoints");

    const bool new_hover = addon_ui_inside(mouse, 874, 78, 1024, 114);
    addon_ui_fill_rect(ui, {874, 78, 150, 36}, 10, addon_ui_colour(new_hover ? 0xFFD9FF80 : 0xFFC6F35E));
    addon_ui_draw_icon(ui, 888, 89, 14, 0xF011, dark);
    addon_ui_draw_text(ui, 908, 78, 36, 13, 1, dark, "Nieuw waypoint");

    if (indices.empty()) {
        addon_ui_draw_text_top(ui, 260, 150, 14, 0, muted,
                               "Nog geen waypoints in deze wereld. Druk B in het spel om er een te maken.");
        return;
    }
    const size_t rows = std::min(indices.size(), kWaypointListRows);
    for (size_t i = 0; i < rows; ++i) {
        // Leaves the row's space empty rather than moving the next ones up, to match the click
        // function.
        if (indices[i] >= list.size()) continue;
        const Waypoint& w = list[indices[i]];
        const float top = 144 + 52.0f * static_cast<float>(i);
        const bool hovered = addon_ui_inside(mouse, 260, top, 1020, top + 48);
        addon_ui_bordered_rect(ui, {260, top, 760, 48}, 12, addon_ui_colour(hovered ? 0xFF2E323B : 0xFF23262E),
                               addon_ui_colour(0xFF1A1D23));
        addon_ui_draw_icon(ui, 274, top + 15, 18, 0xF017, waypoint_palette(w.colour));
        const float name_width = addon_ui_draw_text_top(ui, 304, top + 6, 14, 1, w.visible ? light : muted, w.name);
        if (w.death)
            addon_ui_draw_tag(ui, 304 + name_width + 8, top + 7, "Automatisch", addon_ui_colour(0xFF20232A), muted);
        addon_ui_draw_text_top(ui, 304, top + 26, 12, 0, faint,
                               std::to_string(w.x) + ", " + std::to_string(w.y) + ", " + std::to_string(w.z));
        // Measured to the middle of the block in x and z and to one above its y. For a waypoint at
        // 10, 64, 10 and a player at 13.5, 65, 14.5 the differences are -3, 0 and -4, a distance
        // of 5.
        const double dx = w.x + 0.5 - player[0], dy = w.y + 1.0 - player[1], dz = w.z + 0.5 - player[2];
        const std::string distance = format_distance(std::sqrt(dx * dx + dy * dy + dz * dz));
        const float distance_width = addon_ui_text_width(ui, 13, 0, distance);
        // Right-aligned: whatever its width, the text ends at 964, 16 units before the toggle.
        addon_ui_draw_text(ui, 964 - distance_width, top, 48, 13, 0, muted, distance);
        addon_ui_draw_toggle(ui, 980, top + 12, w.visible, false);
    }
    // The check also protects the subtraction below, which is unsigned and would wrap to a huge
    // number with fewer waypoints than rows.
    if (indices.size() > kWaypointListRows)
        addon_ui_draw_text_top(ui, 260, 616, 12, 0, faint,
                               "En nog " + std::to_string(indices.size() - kWaypointListRows) +
                                   " meer (op de wereldkaart, M).");
}
