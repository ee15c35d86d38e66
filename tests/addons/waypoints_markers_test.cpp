#include "addons/waypoints_markers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
namespace waypoints_markers_test {

// A camera at the origin looking along +z: clip x = x, clip y = y, w = z.
WaypointCamera straight_camera() {
    WaypointCamera camera;
    camera.view_proj = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    return camera;
}

Waypoint at(int32_t x, int32_t y, int32_t z, bool visible = true) {
    Waypoint w;
    w.name = "w";
    w.x = x;
    w.y = y;
    w.z = z;
    w.visible = visible;
    return w;
}

TEST(WaypointMarkers, DistanceTexts) {
    struct Case {
        double blocks;
        const char* text;
    };
    for (const Case c : {Case{0, "0 m"}, Case{0.4, "0 m"}, Case{0.5, "1 m"}, Case{999.4, "999 m"},
                         Case{999.7, "1000 m"}, Case{1000, "1,0 km"}, Case{12500, "12,5 km"},
                         Case{1234567, "1234,6 km"}}) {
        EXPECT_EQ(format_distance(c.blocks), c.text) << c.blocks;
    }
}

TEST(WaypointMarkers, NearBehindAndOffScreenGetNone) {
    // Marker points sit at (x + 0.5, y + 1, z + 0.5); the camera is at (0.5, 1, 0.5).
    const std::vector<Waypoint> list = {
        at(0, 0, 2),        // 2 blocks ahead: too near
        at(0, 0, 1),        // 1: too near
        at(0, 0, -10),      // behind
        at(0, 0, 20),       // ahead, centred
        at(0, 0, 30, false),  // hidden
        at(100, 0, 10),     // far to the right of the window
    };
    const std::vector<uint32_t> all = {0, 1, 2, 3, 4, 5};
    const auto markers = waypoints_place_markers(list, all, 1280, 720, {0.5, 1, 0.5}, straight_camera());
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].index, 3u);
    EXPECT_FLOAT_EQ(markers[0].x, (0.5f / 20.5f + 1) * 0.5f * 1280);
    EXPECT_DOUBLE_EQ(markers[0].distance, 20.0);

    // Three blocks away is near enough to show, 2.9 is not.
    EXPECT_EQ(waypoints_place_markers({at(0, 0, 3)}, {0}, 1280, 720, {0.5, 1, 0.5}, straight_camera()).size(), 1u);
    EXPECT_EQ(waypoints_place_markers({at(0, 0, 3)}, {0}, 1280, 720, {0.5, 1, 0.6}, straight_camera()).size(), 0u);
}

TEST(WaypointMarkers, FarthestFirstSoTheNearestIsOnTop) {
    const std::vector<Waypoint> list = {at(0, 0, 10), at(0, 0, 40), at(0, 0, 20)};
    WaypointCamera camera = straight_camera();
    camera.origin = {0, 0, 0};
    const auto markers = waypoints_place_markers(list, {0, 1, 2}, 1280, 720, {0.5, 1, 0.5}, camera);
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_EQ(markers[0].index, 1u);
    EXPECT_EQ(markers[1].index, 2u);
    EXPECT_EQ(markers[2].index, 0u);
    // The camera origin is taken off before the matrix, far from the world's centre too.
    camera.origin = {1000000, 0, 1000000};
    const std::vector<Waypoint> far = {at(1000000, 0, 1000020)};
    const auto moved = waypoints_place_markers(far, {0}, 1280, 720, {1000000.5, 1, 1000000.5}, camera);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_NEAR(moved[0].x, (0.5f / 20.5f + 1) * 0.5f * 1280, 1e-3);
}

}  // namespace waypoints_markers_test
}  // namespace
