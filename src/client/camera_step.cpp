/*
 * Builds the frame's camera in two steps that share one CameraFrame. camera_frame_step takes the
 * player's eye, moves the view to the eye, the pillow or a point on an orbit, and stores the cell
 * of that view in block_origin. view_frame_step then reads the cell and the view's height to tell
 * whether the camera is under water and sets the field of view, so it has to run second. The orbit
 * is shortened by rays through the world's blocks. Cells stay 64-bit until a world lookup narrows
 * them, so far-off positions find no block instead of a wrong one.
 */
#include "client/camera_step.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "client/sleep_step.h"
#include "world/float_cast.h"
#include "world/player_tick.h"
#include "world/raycast.h"

namespace {

constexpr double kCornerOffset = 0.1;
constexpr double kBedEyeHeight = 0.2 + 0.15;
// About 6/7: a field of view of 70 degrees becomes 60 under water.
constexpr float kFluidFovScale = 0.8571429f;
// Share of the remaining way per second: a 0.01 s frame covers 0.14 of it, and a frame of 1/14 s
// or longer covers all of it.
constexpr float kZoomEaseRate = 14.0f;
constexpr float kZoomSnap = 0.002f;

// A cell outside the world's 32-bit range gives no block; a plain cast would wrap round to an
// unrelated one.
std::optional<uint16_t> block_at_cell(const World& world, int64_t x, int64_t y, int64_t z) {
    const auto cell = camera_cell_in_world({x, y, z});
    if (!cell) return std::nullopt;
    return world_get_block(world, (*cell)[0], (*cell)[1], (*cell)[2]);
}

// Either sign is enough: the fluid bits or the render kind. The size check keeps a state beyond
// the table from indexing past its end.
bool water_state(const BlockStateTable& blocks, uint16_t state) {
    if (block_state_fluid(blocks, state) & kFluidWater) return true;
    return state < blocks.states.size() && blocks.states[state].render_kind == RenderKind::Water;
}

// The unit vector from the eye backwards along the view angles (degrees).
std::array<double, 3> orbit_back(float yaw_degrees, float pitch_degrees) {
    const double yaw = double(yaw_degrees) * std::numbers::pi / 180.0;
    const double pitch = double(pitch_degrees) * std::numbers::pi / 180.0;
    // Yaw 0 and pitch 0 give (0, 0, -1), behind a player facing +z; pitch 90, looking straight
    // down, gives a point directly above.
    return {std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
}

}  // namespace

double orbit_distance(const World& world, const BlockStateTable& blocks, double eye_x, double eye_y, double eye_z,
                      float yaw_degrees, float pitch_degrees) {
    const std::array<double, 3> b = orbit_back(yaw_degrees, pitch_degrees);
    // camera_frame_step makes the same test on these angles and then leaves the view at the eye,
    // so the distance returned here goes unused there.
    if (!std::isfinite(b[0]) || !std::isfinite(b[1]) || !std::isfinite(b[2])) return kOrbitDistance;
    const RayDirection back{float(b[0]), float(b[1]), float(b[2])};
    double distance = kOrbitDistance;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i pick the signs, so the loop visits each corner once: i = 5
        // (binary 101) gives +0.1, -0.1, +0.1.
        const double ox = kCornerOffset * ((i & 1) * 2 - 1);
        const double oy = kCornerOffset * (((i >> 1) & 1) * 2 - 1);
        const double oz = kCornerOffset * (((i >> 2) & 1) * 2 - 1);
        // The reach is the shortest distance found so far, so later rays need not look beyond it.
        const RaycastHit hit = raycast_blocks(eye_x + ox, eye_y + oy, eye_z + oz, back, distance, world, blocks);
        if (!hit.hit) continue;
        // The hit is measured from the eye, not from the ray's corner: a wall 2 blocks straight
        // behind, met 0.1 off on both other axes, counts as sqrt(4.02), about 2.005.
        const double dx = hit.x + double(hit.hit_x) - eye_x;
        const double dy = hit.y + double(hit.hit_y) - eye_y;
        const double dz = hit.z + double(hit.hit_z) - eye_z;
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d < distance) distance = d;  // a NaN distance compares false and is passed over
    }
    return distance;
}

float bed_camera_yaw(const World& world, const BlockStateTable& blocks, const BlockPosition& bed) {
    const auto state = world_get_block(world, bed.x, bed.y, bed.z);
    // A bed whose block or facing can't be read gets the same 0 as the facings not listed below.
    if (!state) return 0;
    const auto facing = block_state_property(blocks, *state, "facing");
    if (!facing) return 0;
    if (*facing == "west") return 270;
    if (*facing == "east") return 90;
    if (*facing == "south") return 180;
    return 0;
}

bool camera_in_fluid(const World& world, const BlockStateTable& blocks, const std::array<int64_t, 3>& cell,
                     double camera_y) {
    const auto state = block_at_cell(world, cell[0], cell[1], cell[2]);
    if (!state || !water_state(blocks, *state)) return false;
    const uint8_t fluid = block_state_fluid(blocks, *state);
    const auto above = block_at_cell(world, cell[0], cell[1] + 1, cell[2]);
    double surface = 1.0;
    // With water above, the cell is full to the top. Otherwise the low four bits count ninths: 8
    // in cell 64 puts the surface at 64.89, so a camera at 64.5 is under water and one at 64.95 is
    // not. Water known only by its render kind has no such bits and also counts as full.
    if (!(above && water_state(blocks, *above)) && fluid != 0) surface = (fluid & 15) / 9.0;
    return double(cell[1]) + surface > camera_y;
}

std::optional<std::array<int32_t, 3>> camera_cell_in_world(const std::array<int64_t, 3>& cell) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    // Compared while still 64-bit; after the casts below an overflow could no longer be seen.
    for (int64_t v : cell)
        if (v < lo || v > hi) return std::nullopt;
    return std::array<int32_t, 3>{int32_t(cell[0]), int32_t(cell[1]), int32_t(cell[2])};
}

std::array<int64_t, 3> camera_block_of(double x, double y, double z) {
    // Floor before the conversion keeps negative positions in the right cell: -0.5 belongs to cell
    // -1, while truncation would give 0.
    return {float_to_i64_saturating(std::floor(x)), float_to_i64_saturating(std::floor(y)),
            float_to_i64_saturating(std::floor(z))};
}

void camera_frame_step(CameraFrame& c, const CameraPlacing& placing, float partial_tick) {
    c.third_person_view = placing.freelook_active || placing.perspective != 0;
    if (!placing.spawned) {
        // Before the spawn the view is the source and the eye follows it; after it, the eye comes
        // from the player and the view starts there.
        c.eye_x = c.view.x, c.eye_y = c.view.y, c.eye_z = c.view.z;
        c.eye_yaw = c.view.yaw, c.eye_pitch = c.view.pitch;
        c.block_origin = camera_block_of(c.view.x, c.view.y, c.view.z);
        return;
    }
    EyePosition eye = player_eye_position(placing.player, std::isfinite(partial_tick) ? partial_tick : 0.0f);
    // Positions that interpolate to no number (infinite ends) keep the camera where the
    // last frame had it, rather than sending every later step a NaN.
    if (!std::isfinite(eye.x) || !std::isfinite(eye.y) || !std::isfinite(eye.z)) eye = {c.view.x, c.view.y, c.view.z};
    // The eye is kept apart from the view because the bed and orbit cases below move only the
    // view.
    c.eye_x = eye.x, c.eye_y = eye.y, c.eye_z = eye.z;
    c.eye_yaw = placing.yaw, c.eye_pitch = placing.pitch;
    c.view.x = eye.x, c.view.y = eye.y, c.view.z = eye.z;
    c.view.yaw = placing.yaw, c.view.pitch = placing.pitch;
    float orbit_yaw = placing.yaw, orbit_pitch = placing.pitch;
    // Free look comes before the perspective, so it orbits even from first person; the eye angles
    // stay the player's own.
    if (placing.freelook_active) {
        orbit_yaw = placing.freelook_yaw, orbit_pitch = placing.freelook_pitch;
    } else if (placing.perspective == 0) {
        if (placing.sleep.sleeping) {
            // On the pillow, from the player's own position as the tick left it.
            c.view.x = placing.player.x, c.view.y = placing.player.y + kBedEyeHeight, c.view.z = placing.player.z;
            c.view.pitch = 0;
            c.view.yaw = placing.blocks ? bed_camera_yaw(placing.world, *placing.blocks, placing.sleep.bed) : 0;
        }
        // First person ends here, without rays; the cell is taken after the pillow has moved the
        // view.
        c.block_origin = camera_block_of(c.view.x, c.view.y, c.view.z);
        return;
    } else if (placing.perspective == 2) {
        // Turned round to face the player: yaw 30 and pitch 10 become 210 and -10, which puts the
        // orbit point in front of the eyes.
        orbit_yaw = placing.yaw + 180.0f, orbit_pitch = -placing.pitch;
    }
    const double distance =
        placing.blocks ? orbit_distance(placing.world, *placing.blocks, eye.x, eye.y, eye.z, orbit_yaw, orbit_pitch)
                       : kOrbitDistance;
    const std::array<double, 3> back = orbit_back(orbit_yaw, orbit_pitch);
    // Angles that are not numbers leave the camera at the eyes rather than nowhere.
    if (std::isfinite(back[0]) && std::isfinite(back[1]) && std::isfinite(back[2])) {
        c.view.x = eye.x + back[0] * distance;
        c.view.y = eye.y + back[1] * distance;
        c.view.z = eye.z + back[2] * distance;
    }
    // The view looks along the orbit angles, so from a point behind them it faces the eyes.
    c.view.yaw = orbit_yaw, c.view.pitch = orbit_pitch;
    c.block_origin = camera_block_of(c.view.x, c.view.y, c.view.z);
}

void view_frame_step(CameraFrame& c, const ViewEasing& easing, float partial_tick, float frame_delta,
                     float fov_option) {
    c.in_fluid = easing.blocks && camera_in_fluid(easing.world, *easing.blocks, c.block_origin, c.view.y);
    // The view zooms while a hook wants it; otherwise the zoom eases back.
    float& zoom = easing.zoom_current;
    const float zoom_target = easing.zooming ? easing.zoom_target : 1.0f;
    // The clamp keeps a long frame from overshooting the target; a frame time that is not finite
    // jumps straight to it.
    const float step = std::isfinite(frame_delta) ? std::clamp(frame_delta * kZoomEaseRate, 0.0f, 1.0f) : 1.0f;
    zoom += (zoom_target - zoom) * step;
    // Easing covers only part of the way each frame, so the last stretch near 1 is snapped. The
    // negated test is also true for NaN, which resets a broken zoom to 1.
    if (!(std::fabs(zoom - 1.0f) >= kZoomSnap)) zoom = 1.0f;
    const float p = std::isfinite(partial_tick) ? partial_tick : 0.0f;
    // With modifiers 1.0 and 1.2, p = 0.5 and an option of 70 this gives 77; a zoom of 2 then
    // leaves 38.5.
    float fov = (easing.previous_fov_modifier + p * (easing.fov_modifier - easing.previous_fov_modifier)) * fov_option;
    if (c.in_fluid) fov *= kFluidFovScale;
    c.view.fov = fov / zoom;
}
