// The waypoints over the 3D view: each visible one of the world as a diamond with a
// label of its name and distance, projected with the frame's camera and drawn into the
// interface, the nearest on top. Also the distance text the list page shares.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "addons/waypoints_store.h"
#include "foundation/math.h"
#include "ui/draw_list.h"

// The world pass's camera: its view-projection matrix (column-major) and the block
// origin that matrix works relative to.
struct WaypointCamera {
    Mat4 view_proj{};
    std::array<int64_t, 3> origin{};
};

struct WaypointMarker {
    uint32_t index = 0;  // into the list
    float x = 0, y = 0;  // window pixels
    double distance = 0;
};

// "12 m" below 1000 blocks, else "1,0 km" (one decimal, a comma).
std::string format_distance(double blocks);

// The markers to draw, farthest first: visible waypoints 3 blocks or more from the
// camera, in front of it and near enough to the window.
std::vector<WaypointMarker> waypoints_place_markers(const std::vector<Waypoint>& list,
                                                    const std::vector<uint32_t>& indices, float width, float height,
                                                    const std::array<double, 3>& camera_position,
                                                    const WaypointCamera& camera);
void waypoints_draw_markers(UiDrawList& list, float width, float height, const std::vector<Waypoint>& waypoints,
                            const std::vector<uint32_t>& indices, const std::array<double, 3>& camera_position,
                            const WaypointCamera& camera);
