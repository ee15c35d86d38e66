// Where a frame's world is seen from. Kept below the renderer, so that the game's
// records can hold a camera without the renderer's headers.
#pragma once

struct FrameCamera {
    double x = 0, y = 0, z = 0;  // world blocks
    float yaw = 0;               // degrees
    float pitch = 0;             // degrees, positive looks down
    float fov = 70;              // vertical, degrees
};
