// Where the world is seen from in a frame: the eyes in first person, a point behind or
// in front of them in the two orbit views and in free look (pulled in where a wall
// stands behind), the pillow in bed, and the field of view with its eased zoom and the
// narrowing under water.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "gamedata/block_state_table.h"
#include "world/frame_camera.h"
#include "world/world.h"

struct PlayerState;
struct SleepState;

// What the frame draws with, and the player's own eye and angles kept beside it.
struct CameraFrame {
    FrameCamera view;                // position, orientation and field of view
    double eye_x = 0, eye_y = 0, eye_z = 0;
    float eye_yaw = 0, eye_pitch = 0;
    bool third_person_view = false;  // the player's own model shows
    bool in_fluid = false;           // the camera is below a water surface
    std::array<int64_t, 3> block_origin{};
};

inline constexpr double kOrbitDistance = 4.0;

// How far behind the eye the orbit camera stays along the angles: the shortest of the
// eight rays from the corners of a 0.2-block cube around the eye, each measured from
// the eye, and at most 4 blocks.
double orbit_distance(const World& world, const BlockStateTable& blocks, double eye_x, double eye_y, double eye_z,
                      float yaw_degrees, float pitch_degrees);

// The camera's yaw in bed: the bed's facing west 270, east 90, south 180, else 0.
float bed_camera_yaw(const World& world, const BlockStateTable& blocks, const BlockPosition& bed);

// Whether a camera at height y in the cell lies below the surface of the water there.
bool camera_in_fluid(const World& world, const BlockStateTable& blocks, const std::array<int64_t, 3>& cell,
                     double camera_y);

// The cell as the world's 32-bit coordinates; none beyond them.
std::optional<std::array<int32_t, 3>> camera_cell_in_world(const std::array<int64_t, 3>& cell);

// The cell of a position: floor per axis, saturating, NaN as 0.
std::array<int64_t, 3> camera_block_of(double x, double y, double z);

// Where the frame's camera is placed from: the player as the world holds it, the angles
// it looks along, and the view the keys chose.
struct CameraPlacing {
    const World& world;
    const PlayerState& player;
    const SleepState& sleep;
    const BlockStateTable* blocks;  // none in a game without block data
    bool spawned = false;           // before, the camera stays where it was
    float yaw = 0, pitch = 0;       // degrees
    uint8_t perspective = 0;        // 0 first person, 1 and 2 the third-person views
    bool freelook_active = false;
    float freelook_yaw = 0, freelook_pitch = 0;
};

// The camera's place and angles for the frame, right after its ticks.
void camera_frame_step(CameraFrame& camera, const CameraPlacing& placing, float partial_tick);

// What the view step eases: the zoom towards its target while an addon zooms, and the
// tick's field-of-view modifiers; the world tells whether the camera is under water.
struct ViewEasing {
    float& zoom_current;
    float zoom_target = 1;
    bool zooming = false;  // an addon's zoom key is held
    float fov_modifier = 1, previous_fov_modifier = 1;
    const World& world;
    const BlockStateTable* blocks;
};

// The camera in fluid and the field of view: the tick's modifier eased by the frame's
// fraction, times the option, narrowed under water and divided by the eased zoom.
void view_frame_step(CameraFrame& camera, const ViewEasing& easing, float partial_tick, float frame_delta,
                     float fov_option);
