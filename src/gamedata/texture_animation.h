// An animated block texture: the frames of one texture layer and the order in which
// they are shown.
#pragma once

#include <cstdint>
#include <vector>

struct AnimationFrame {
    uint64_t index = 0;  // counted from the top of the image
    uint32_t time = 0;   // game ticks the frame is shown
};

struct TextureAnimation {
    std::vector<uint8_t> frame_images;  // frame_count * 4096 bytes, each a 32x32 RGBA layer
    uint64_t frame_count = 0;
    std::vector<AnimationFrame> frames;  // the play order
    uint16_t layer = 0;                  // the layer the frames are shown in
    bool interpolate = false;
    bool opaque = false;
};
