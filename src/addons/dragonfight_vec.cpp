/*
 * Does the small vector arithmetic behind the effects' vertices and colours, one component at a
 * time and without shared state.
 */
#include "addons/dragonfight_vec.h"

#include <cstddef>

DragonVec3 dragonfight_corner_axis(const DragonVec3& c, const DragonVec3& u, const DragonVec3& v, float a, float b,
                                   float m) {
    DragonVec3 out{};
    for (size_t k = 0; k < 3; ++k) out[k] = (b * v[k] + a * u[k]) * m + c[k];
    return out;
}

DragonVec3 dragonfight_lerp_axis(const DragonVec3& p, const DragonVec3& q, float t) {
    DragonVec3 out{};
    // At t = 0 this gives p; at t = 1 rounding can leave it a hair off q.
    for (size_t k = 0; k < 3; ++k) out[k] = (q[k] - p[k]) * t + p[k];
    return out;
}

DragonVec3 dragonfight_relative_axis(const DragonVec3d& p, const DragonVec3d& e) {
    DragonVec3 out{};
    for (size_t k = 0; k < 3; ++k) out[k] = static_cast<float>(p[k] - e[k]);
    return out;
}
