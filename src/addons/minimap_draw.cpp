/*
 * Draws the minimap from back to front: frame, map image, radar markers, waypoints, names, player
 * arrow and the "N". The image is turned by choosing which texture points fall on the box's
 * corners, while markers are turned by rotating their offsets; both start from the same yaw and
 * must keep the same sign convention, or markers drift off the terrain. Radar markers beyond the
 * edge are dropped, whereas waypoints are pulled back to it.
 */
#include "addons/minimap_draw.h"

#include <algorithm>
#include <cmath>

#include "ui/primitives.h"

namespace {

constexpr float kMinimapDegreesToRadians = 0.017453292f;
constexpr uint32_t kMinimapDiamond = 0xF017, kMinimapArrow = 0xF100;

UiColor minimap_rgb(int r, int g, int b, float a = 1) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }

const UiColor kMarkerWhite{1, 1, 1, 1};

// The offset turned with the player when the map turns, then scaled to the box.
UiPoint minimap_turned_offset(const MinimapView& view, float box_width, double dx, double dz) {
    float mx = static_cast<float>(dx), mz = static_cast<float>(dz);
    if (!view.north_up) {
        const float a = view.yaw * kMinimapDegreesToRadians, s = std::sin(a), c = std::cos(a);
        // Puts the direction the player faces at the top, where y is negative. At yaw 0, facing
        // positive z, a marker 10 blocks ahead goes from (0, 10) to (0, -10); at yaw 180 the
        // offset is unchanged, which matches north up.
        const float tx = -c * mx - s * mz, tz = s * mx - c * mz;
        mx = tx;
        mz = tz;
    }
    const float unit = minimap_block_units(box_width, view.range);
    return {mx * unit, mz * unit};
}

}  // namespace

void minimap_texture_corners(const MinimapView& view, UiPoint corners[4]) {
    const float r = static_cast<float>(view.range);
    // Subtracted in double and narrowed afterwards, so the fraction of a block survives at large
    // coordinates.
    const float dx = static_cast<float>(view.x - view.centre_x), dz = static_cast<float>(view.z - view.centre_z);
    UiPoint q[4];
    if (view.north_up) {
        q[0] = {-r, -r}, q[1] = {r, -r}, q[2] = {-r, r}, q[3] = {r, r};
    } else {
        const float a = view.yaw * kMinimapDegreesToRadians, s = std::sin(a), c = std::cos(a);
        // These are the box's corners in world blocks around the player, the reverse of the marker
        // rotation: at yaw 180 they equal the north-up corners, and at yaw 0 the top-left one is
        // (r, r).
        q[0] = {r * (c - s), r * (s + c)};
        q[1] = {-r * (s + c), r * (c - s)};
        q[2] = {r * (s + c), r * (s - c)};
        q[3] = {r * (s - c), -r * (s + c)};
    }
    // The image is 256 blocks wide with its centre column at 128. Adding the player's distance
    // from that column lets the map slide between renders. A player on the centre with range 64
    // and north up sees 0.25 to 0.75 of the texture.
    for (int i = 0; i < 4; ++i) corners[i] = {(q[i].x + dx + 128) / 256, (q[i].y + dz + 128) / 256};
}

std::optional<UiPoint> minimap_marker_offset(const MinimapView& view, const UiRect& box, double dx, double dz) {
    const UiPoint m = minimap_turned_offset(view, box.width, dx, dz);
    // The margin of 4 units keeps markers off the frame. A box 128 wide at range 64 has one unit
    // per block, so a marker 60 blocks east is kept and one at 61 is dropped.
    const float half = 0.5f * box.width - 4;
    if (view.round) {
        if (m.x * m.x + m.y * m.y > half * half) return std::nullopt;
    } else if (std::fabs(m.x) > half || std::fabs(m.y) > 0.5f * box.height - 4) {
        return std::nullopt;
    }
    return m;
}

uint32_t minimap_arrow_index(const MinimapView& view) {
    // A turning map already has the player's heading at the top, so the arrow stays upright.
    if (!view.north_up) return 0;
    // Yaw 180 is north and becomes angle 0. fmod keeps the sign of its input, hence the correction
    // for negative results.
    float a = std::fmod(view.yaw + 180.0f, 360.0f);
    if (a < 0) a += 360.0f;
    // Each step is 5.625 degrees: yaw -90 gives angle 90 and index 16. Yaw 179 gives angle 359,
    // which rounds to 64, and the remainder brings it back to 0.
    return static_cast<uint32_t>(std::lround(a / 360.0f * 64.0f)) % 64;
}

void minimap_draw(AddonUi& ui, const MinimapView& view, const UiRect& box, float corner_factor) {
    const float x = box.x, y = box.y, w = box.width, h = box.height;
    const float r = view.round ? w / 2 : 14 * corner_factor;
    const UiPoint c{x + 0.5f * w, y + 0.5f * h};
    const float a = view.yaw * kMinimapDegreesToRadians, sn = std::sin(a), cs = std::cos(a);
    const float s = ui.scale;

    // The shadow has the frame's size but sits 4 units lower, so only its lower edge shows. The
    // frame reaches 3 units past the box, which is why its radius grows by 3 as well.
    addon_ui_fill_rect(ui, {x - 3, y + 1, w + 6, h + 6}, r + 3, {0, 0, 0, 0.18f});
    addon_ui_fill_rect(ui, {x - 3, y - 3, w + 6, h + 6}, r + 3, view.cave ? minimap_rgb(107, 113, 124) : minimap_rgb(12, 13, 16, 0.75f));
    addon_ui_fill_rect(ui, box, r, minimap_rgb(12, 13, 16));
    UiPoint corners[4];
    minimap_texture_corners(view, corners);
    // This call works in pixels, unlike the helpers around it, so the box and the radius are both
    // converted from reference units.
    ui_draw_map_rounded(*ui.list, addon_ui_pixels(ui, box), std::round(r * s), corners);

    struct Label {
        float x, y;
        const std::string* name;
    };
    // Names wait here until markers and waypoints are drawn, so no icon covers them. The labels
    // point into the view's own markers, which must stay unchanged until the end of the call.
    std::vector<Label> labels;
    for (const RadarMarker& marker : view.markers) {
        const std::optional<UiPoint> m = minimap_marker_offset(view, box, marker.dx, marker.dz);
        if (!m) continue;
        const UiPoint p{c.x + m->x, c.y + m->y};
        switch (marker.kind) {
            case RadarKind::Player:
                addon_ui_draw_icon(ui, p.x - 6, p.y - 6, 12, kMinimapDiamond, {0, 0, 0, 0.55f});
                addon_ui_draw_icon(ui, p.x - 5, p.y - 5, 10, kMinimapDiamond, kMarkerWhite);
                break;
            case RadarKind::Hostile:
                addon_ui_bordered_rect(ui, {p.x - 5, p.y - 5, 10, 10}, 1, minimap_rgb(74, 20, 20), minimap_rgb(255, 107, 107));
                break;
            case RadarKind::Passive:
                addon_ui_fill_rect(ui, {p.x - 6.5f, p.y - 6.5f, 13, 13}, 6.5f, {0, 0, 0, 0.45f});
                addon_ui_fill_rect(ui, {p.x - 4.5f, p.y - 4.5f, 9, 9}, 4.5f, minimap_rgb(168, 242, 181));
                break;
            case RadarKind::Item:
                addon_ui_fill_rect(ui, {p.x - 4, p.y - 4, 8, 8}, 1, {0, 0, 0, 0.7f});
                addon_ui_fill_rect(ui, {p.x - 3, p.y - 3, 6, 6}, 0.5f, minimap_rgb(242, 194, 79));
                break;
        }
        if (view.names && marker.name && !marker.name->empty()) labels.push_back({p.x, p.y - 9, &*marker.name});
    }

    // Seven units is half the larger waypoint icon, so an icon held on the rim still fits inside
    // the box.
    const float rim = 0.5f * w - 7;
    for (const MinimapWaypoint& waypoint : view.waypoints) {
        UiPoint m = minimap_turned_offset(view, w, waypoint.dx, waypoint.dz);
        if (view.round) {
            const float length = std::sqrt(m.x * m.x + m.y * m.y);
            // Shortens the offset without changing its direction: in a box 128 wide the rim is 57,
            // so (60, 80) of length 100 becomes (34.2, 45.6).
            if (length > rim) m = {m.x / length * rim, m.y / length * rim};
        } else {
            // A square map limits each axis on its own, so a distant waypoint may settle in a
            // corner and its direction is only approximate.
            m = {std::clamp(m.x, -rim, rim), std::clamp(m.y, -rim, rim)};
        }
        const UiPoint p{c.x + m.x, c.y + m.y};
        addon_ui_draw_icon(ui, p.x - 7, p.y - 7, 14, kMinimapDiamond, minimap_rgb(12, 13, 16, 0.7f));
        addon_ui_draw_icon(ui, p.x - 5, p.y - 5, 10, kMinimapDiamond, waypoint.colour);
    }

    for (const Label& label : labels) {
        const float tw = addon_ui_text_width(ui, 10, 1, *label.name);
        const float tx = label.x - tw / 2, ty = label.y - 13;
        addon_ui_draw_text_top(ui, tx + 0.5f, ty + 0.5f, 10, 1, {0, 0, 0, 0.8f}, *label.name);
        addon_ui_draw_text_top(ui, tx, ty, 10, 1, kMarkerWhite, *label.name);
    }

    // The 64 arrow icons follow one another from kMinimapArrow, so the index is simply added.
    const uint32_t arrow = kMinimapArrow + minimap_arrow_index(view);
    addon_ui_draw_icon(ui, c.x - 10, c.y - 10 + 0.5f, 20, arrow, {0, 0, 0, 0.6f});
    addon_ui_draw_icon(ui, c.x - 9, c.y - 9, 18, arrow, kMarkerWhite);

    const float tw = addon_ui_text_width(ui, 11, 2, "N");
    const float d = 0.5f * w - 11;
    // North is the offset (0, -1); put through the marker rotation it becomes (sin, cos) of the
    // yaw. At yaw 180 that is the top again, and the letter circles the centre even on a square
    // map.
    const UiPoint dir = view.north_up ? UiPoint{0, -1} : UiPoint{sn, cs};
    const UiPoint n{c.x + d * dir.x - tw / 2, c.y + d * dir.y - 8};
    addon_ui_draw_text_top(ui, n.x + 0.5f, n.y + 1, 11, 2, {0, 0, 0, 0.8f}, "N");
    addon_ui_draw_text_top(ui, n.x, n.y, 11, 2, kMarkerWhite, "N");
}
