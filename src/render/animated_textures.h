// Animated block textures (water, lava, fire and the like): each rendered frame
// picks every animation's image for the game's animation clock, blended into the
// next one where the texture asks for it, and replaces the texture array layer, all
// six mipmap levels, only when what it shows changes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gamedata/texture_animation.h"
#include "render/gl_functions.h"

// The images (kAnimationImageBytes each), the play order and the layer shown.
struct AnimatedTexture {
    std::vector<uint8_t> images;
    std::vector<AnimationFrame> sequence;
    uint16_t layer = 0;
    bool interpolate = false;

    uint64_t image_count() const;
};

inline constexpr size_t kAnimationImageBytes = 32 * 32 * 4;
inline constexpr uint64_t kAnimationNothingShown = ~uint64_t{0};

// What was last uploaded for one texture.
struct AnimationState {
    uint64_t shown = kAnimationNothingShown;
    uint64_t next = 0;
    uint8_t step = 0;  // blend step 0..16
};

struct AnimationFrameChoice {
    uint64_t image = 0;
    uint64_t next = 0;
    double fraction = 0;  // 0 unless the texture blends
};

// The image shown at `ticks`, the one after it and how far the blend has gone. Times
// that sum to 0 count as 1 tick in all.
AnimationFrameChoice animation_frame_at(const AnimatedTexture& texture, uint64_t ticks);
// The blend step of a fraction: x 16, clamped to 0..255, truncated.
uint8_t animation_step(double fraction);
// Level 0 of a choice: the image (an index past the last shows the last), blended
// channel by channel into the next one.
std::array<uint8_t, kAnimationImageBytes> animation_level0(const AnimatedTexture& texture,
                                                            const AnimationFrameChoice& choice);
// Levels 1..5 (16, 8, 4, 2 and 1 texels square) from level 0, each texel the 2 x 2 box
// of the level above summed and shifted right by 2, all levels one after the other.
std::vector<uint8_t> animation_mip_levels(const std::array<uint8_t, kAnimationImageBytes>& level0);

// The renderer's copy of the game data's animations: those without images, or whose
// layer lies past the texture array, are left out.
std::vector<AnimatedTexture> animated_textures_from(const std::vector<TextureAnimation>& animations,
                                                    uint32_t layer_count);

// The clock's whole ticks: negative and NaN give 0, past the range the largest value.
uint64_t animation_clock_ticks(double ticks);

// For each texture whose (image, next, step) differs from its state: uploads the six
// levels into its layer of `block_textures` (texture unit 0 active afterwards, the
// array bound, unpack alignment 1) and stores the new state. Returns the number of
// textures uploaded.
size_t animated_textures_update(const GlFunctions& gl, GLuint block_textures, const std::vector<AnimatedTexture>& textures,
                                std::vector<AnimationState>& states, uint64_t ticks);
