// The minimap into the frame's draw list: a framed round or square window onto the
// minimap texture, north up or turning with the player, with radar markers, waypoint
// markers held on the rim, names, the player arrow and the "N". Used by the HUD's
// minimap element and by the minimap page's preview.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "addons/addon_ui.h"
#include "ui/draw_list.h"

enum class RadarKind : uint8_t { Player = 0, Hostile = 1, Passive = 2, Item = 3 };

struct RadarMarker {
    std::optional<std::string> name;
    double dx = 0, dz = 0;  // marker minus player, blocks
    RadarKind kind = RadarKind::Player;
};

struct MinimapWaypoint {
    double dx = 0, dz = 0;
    UiColor colour;
};

struct MinimapView {
    std::vector<RadarMarker> markers;
    std::vector<MinimapWaypoint> waypoints;
    double x = 0, y = 0, z = 0;       // the player
    int32_t centre_x = 0, centre_z = 0;  // the image's centre column
    float yaw = 0;                    // degrees
    uint32_t range = 64;
    bool cave = false;
    bool round = true, north_up = true, coords = true, names = true;
};

// One block's width in reference units for a box of the given width.
inline float minimap_block_units(float box_width, uint32_t range) {
    return 0.5f * box_width / static_cast<float>(range == 0 ? 1 : range);
}

// The box in reference units of the context; k scales a square map's corner radius.
void minimap_draw(AddonUi& ui, const MinimapView& view, const UiRect& box, float corner_factor);

// The four texture corners (top-left, top-right, bottom-left, bottom-right) of the map.
void minimap_texture_corners(const MinimapView& view, UiPoint corners[4]);
// Where a marker lands relative to the box's centre, in reference units, or none when
// it lies outside the map.
std::optional<UiPoint> minimap_marker_offset(const MinimapView& view, const UiRect& box, double dx, double dz);
// The arrow icon's index (0..63) for the view.
uint32_t minimap_arrow_index(const MinimapView& view);
