// The few matrices the renderers build their placements from, column-major like Mat4:
// translations, scales and rotations by degrees about one axis, chained on the right.
#pragma once

#include <cmath>

#include "foundation/math.h"

inline Mat4 mat4_identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
inline Mat4 mat4_translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }
inline Mat4 mat4_scaling(float x, float y, float z) { return {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1}; }

// Right-handed rotations; the angle in degrees, its sine and cosine taken in f32.
inline Mat4 mat4_rotation_x(float degrees) {
    const float a = degrees * kRadiansPerDegree, c = std::cos(a), s = std::sin(a);
    return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}
inline Mat4 mat4_rotation_y(float degrees) {
    const float a = degrees * kRadiansPerDegree, c = std::cos(a), s = std::sin(a);
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}
inline Mat4 mat4_rotation_z(float degrees) {
    const float a = degrees * kRadiansPerDegree, c = std::cos(a), s = std::sin(a);
    return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// m = m * next: `next` acts on a point first.
inline void mat4_then(Mat4& m, const Mat4& next) { mat4_mul(m, m, next); }
