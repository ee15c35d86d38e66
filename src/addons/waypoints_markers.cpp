/*
 * Turns waypoints into labelled markers on the window in two steps. The placing step drops what
 * should not show, projects the rest with the frame's camera and sorts them. The drawing step
 * takes that sorted result as it is and paints a label and an icon for each entry, so the order
 * decides the overlap. Neither step keeps state between frames.
 */
#include "addons/waypoints_markers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "addons/addon_ui.h"

std::string format_distance(double blocks) {
    // Written as a negation so that not-a-number lands here and reads "0 m". Rounding comes after
    // the choice of unit: 999.6 gives "1000 m", 1500 gives "1,5 km".
    if (!(blocks >= 1000)) {
        const double rounded = std::round(std::isnan(blocks) ? 0.0 : blocks);
        // The clamp keeps infinities and huge values inside what long long can hold; casting them
        // directly would be undefined.
        return std::to_string(static_cast<long long>(std::clamp(rounded, -1.0e15, 1.0e15))) + " m";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", std::min(blocks / 1000, 1.0e15));
    std::string out = text;
    for (char& c : out)
        if (c == '.') c = ',';
    return out + " km";
}

std::vector<WaypointMarker> waypoints_place_markers(const std::vector<Waypoint>& list,
                                                    const std::vector<uint32_t>& indices, float width, float height,
                                                    const std::array<double, 3>& camera_position,
                                                    const WaypointCamera& camera) {
    std::vector<WaypointMarker> out;
    const Mat4& m = camera.view_proj;
    for (uint32_t index : indices) {
        if (index >= list.size() || !list[index].visible) continue;
        const Waypoint& w = list[index];
        // The marker aims at the middle of the block's top face: block 10, 64, 10 gives 10.5, 65,
        // 10.5.
        const double px = w.x + 0.5, py = w.y + 1.0, pz = w.z + 0.5;
        const double dx = px - camera_position[0], dy = py - camera_position[1], dz = pz - camera_position[2];
        const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (!(distance >= 3.0)) continue;
        // The subtraction happens in double before narrowing. Near 30,000,000 a float steps by 2,
        // so narrowing first would lose the half block and make markers jump.
        const float x = static_cast<float>(px - static_cast<double>(camera.origin[0]));
        const float y = static_cast<float>(py - static_cast<double>(camera.origin[1]));
        const float z = static_cast<float>(pz - static_cast<double>(camera.origin[2]));
        const float clip_x = m[0] * x + m[4] * y + m[8] * z + m[12];
        const float clip_y = m[1] * x + m[5] * y + m[9] * z + m[13];
        const float clip_w = m[3] * x + m[7] * y + m[11] * z + m[15];
        // Rejects points behind or almost level with the camera, and keeps the divisions below
        // away from zero.
        if (!(clip_w > 0.05f)) continue;
        const float sx = (clip_x / clip_w + 1) * 0.5f * width;
        // Clip space points up while window rows count down, hence the flip: a ratio of 1 lands on
        // row 0.
        const float sy = height * (1 - clip_y / clip_w) * 0.5f;
        // The margin keeps a marker whose centre is just outside while its label may still reach
        // in.
        if (!(sx > -200 && sx < width + 200 && sy > -100 && sy < height + 100)) continue;
        out.push_back({index, sx, sy, distance});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const WaypointMarker& a, const WaypointMarker& b) { return a.distance > b.distance; });
    return out;
}

void waypoints_draw_markers(UiDrawList& list, float width, float height, const std::vector<Waypoint>& waypoints,
                            const std::vector<uint32_t>& indices, const std::array<double, 3>& camera_position,
                            const WaypointCamera& camera) {
    const std::vector<WaypointMarker> markers =
        waypoints_place_markers(waypoints, indices, width, height, camera_position, camera);
    if (markers.empty()) return;
    AddonUi ui = addon_ui_unanchored(list, width, height);
    const UiColor shade = addon_ui_colour(0x990C0D10);
    for (const WaypointMarker& marker : markers) {
        const Waypoint& w = waypoints[marker.index];
        // Marker positions are window pixels, but the sizes below are in interface units: at scale
        // 2, pixel 400 becomes 200.
        const float qx = marker.x / ui.scale, qy = marker.y / ui.scale;
        const std::string distance = format_distance(marker.distance);
        const float n = addon_ui_text_width(ui, 12, 1, w.name);
        const float d = addon_ui_text_width(ui, 12, 0, distance);
        const float box_width = 8 + n + 6 + d + 8;
        const float left = qx - box_width / 2, top = qy - 34;
        addon_ui_fill_rect(ui, {left, top, box_width, 22}, 6, shade);
        addon_ui_draw_text(ui, left + 8, top, 22, 12, 1, addon_ui_colour(0xFFEEF0F3), w.name);
        addon_ui_draw_text(ui, left + 8 + n + 6, top, 22, 12, 0, addon_ui_colour(0xFFA3A9B4), distance);
        // The same icon two units larger in the shade colour goes first, leaving a dark rim around
        // the coloured one.
        addon_ui_draw_icon(ui, qx - 9, qy - 9, 18, 0xF017, shade);
        addon_ui_draw_icon(ui, qx - 7, qy - 7, 14, 0xF017, waypoint_palette(w.colour));
    }
}
