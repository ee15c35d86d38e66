// Per-axis helpers of the fight's effects: camera-facing disc corners, colour blends
// and camera-relative positions. Each component comes from the same component of the
// inputs alone, in this order of operations, so results match to the bit.
#pragma once

#include <array>

using DragonVec3 = std::array<float, 3>;
using DragonVec3d = std::array<double, 3>;

// c + m (a u + b v), per axis (b v + a u) m + c in f32.
DragonVec3 dragonfight_corner_axis(const DragonVec3& c, const DragonVec3& u, const DragonVec3& v, float a, float b,
                                   float m);
// p + (q - p) t; t is not clamped, so values past 1 extrapolate.
DragonVec3 dragonfight_lerp_axis(const DragonVec3& p, const DragonVec3& q, float t);
// p - e in f64, only then narrowed: far from the origin the offsets near the camera
// keep their precision.
DragonVec3 dragonfight_relative_axis(const DragonVec3d& p, const DragonVec3d& e);
