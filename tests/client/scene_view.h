// The view and light of the scene scenarios' spawn (tests/tools/scene_scenarios.py):
// the eye over (8.5, 65, 8.5) looking along +z and 25 degrees down, at noon under full
// sky light, so that a window test can work out on the CPU what each pixel shows.
#pragma once

#include <array>

#include "client/scene_raster.h"

inline constexpr std::array<double, 3> kSceneEye{8.5, 65.0 + 1.62, 8.5};
inline constexpr float kSceneYaw = 0, kScenePitch = 25;
