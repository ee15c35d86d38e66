// The view and light of the scene scenarios' spawn (tests/tools/scene_scenarios.py):
// the eye over (8.5, 65, 8.5) looking along +z and 25 degrees down, at noon under full
// sky light, so that a window test can work out on the CPU what each pixel shows.
#pragma once

#include <array>

#include "client/scene_raster.h"
#include "menu/options.h"
#include "render/world_pass.h"
#include "world/lightmap.h"

inline constexpr std::array<double, 3> kSceneEye{8.5, 65.0 + 1.62, 8.5};
inline constexpr float kSceneYaw = 0, kScenePitch = 25;

// The light of a cell open to the noon sky, with the default brightness.
inline Rgb scene_full_sky_light() {
    LightmapInput input;
    input.sky_factor = 1;
    input.sky_light_color = {1, 1, 1};
    input.ambient_light_color = {0, 0, 0};
    input.brightness = float(GameOptions{}.brightness) / 100.0f;
    return lightmap_compute(input).cells[15 * 16];
}

// The 1280 x 720 window's view from the spawn, at the default field of view.
inline SceneRaster scene_game_view() {
    SceneRaster raster;
    const std::array<float, 3> eye{float(kSceneEye[0]), float(kSceneEye[1]), float(kSceneEye[2])};
    mat4_mul(raster.view_proj,
             world_projection(float(GameOptions{}.fov), float(raster.width) / float(raster.height), 192, 0),
             world_view(kSceneYaw, kScenePitch, eye));
    return raster;
}
