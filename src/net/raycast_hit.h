// The crosshair ray cast's answer as the right-click sender reads it. The world code
// that casts the ray fills it; the sender only copies its block, face and hit point
// into the use-item-on-block packet.
#pragma once

#include <cstdint>

struct RaycastHit {
    bool hit = false;  // whether a block was hit; the other fields mean nothing without
    int32_t x = 0, y = 0, z = 0;
    // 0 to 5: the faces towards -X, +X, -Y, +Y, -Z, +Z.
    uint8_t face = 0;
    // Where the ray met the block, as the ray cast gives it.
    float hit_x = 0, hit_y = 0, hit_z = 0;
};
