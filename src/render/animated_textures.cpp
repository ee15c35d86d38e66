/*
 * Chooses which image of each animated texture belongs to a clock value and uploads it with its
 * mipmaps when the choice has changed. animated_textures_update drives the rest:
 * animation_frame_at picks the image pair and fraction, animation_level0 blends them, and
 * animation_mip_levels shrinks the result. The caller keeps the states between calls; they are
 * matched to textures by index, so the texture order must stay the same.
 */
#include "render/animated_textures.h"

#include <algorithm>
#include <cmath>
#include <limits>

uint64_t AnimatedTexture::image_count() const { return images.size() / kAnimationImageBytes; }

AnimationFrameChoice animation_frame_at(const AnimatedTexture& texture, uint64_t ticks) {
    const size_t n = texture.sequence.size();
    if (n == 0) return {};
    uint64_t total = 0;
    for (const AnimationFrame& frame : texture.sequence) total += frame.time;
    // The sequence repeats after total ticks. With times 2 and 3, tick 8 gives t = 3: the first
    // frame takes off 2, and the second is shown at 1 of its 3 ticks, with the first frame as
    // next.
    uint64_t t = ticks % std::max<uint64_t>(total, 1);
    for (size_t i = 0; i < n; ++i) {
        const AnimationFrame& frame = texture.sequence[i];
        if (t < frame.time) {
            AnimationFrameChoice choice;
            choice.image = frame.index;
            choice.next = texture.sequence[(i + 1) % n].index;
            if (texture.interpolate) choice.fraction = double(t) / double(frame.time);
            return choice;
        }
        t -= frame.time;
    }
    // Only reached when every time is 0: the total counts as 1 and t is 0.
    return {texture.sequence[0].index, texture.sequence[1 % n].index, 0};
}

uint8_t animation_step(double fraction) {
    const double step = fraction * 16.0;
    // Written as a negated comparison so that NaN also gives 0; casting NaN to an integer is
    // undefined. A fraction of 0.3 gives 4.8, so step 4.
    if (!(step > 0)) return 0;
    return static_cast<uint8_t>(std::min(step, 255.0));
}

std::array<uint8_t, kAnimationImageBytes> animation_level0(const AnimatedTexture& texture,
                                                            const AnimationFrameChoice& choice) {
    std::array<uint8_t, kAnimationImageBytes> out{};
    const uint64_t count = texture.image_count();
    if (count == 0) return out;
    // count is at least 1 here, so count - 1 cannot wrap around.
    const uint8_t* current = texture.images.data() + std::min(choice.image, count - 1) * kAnimationImageBytes;
    std::copy_n(current, kAnimationImageBytes, out.begin());
    if (choice.fraction > 0) {
        const uint8_t* next = texture.images.data() + std::min(choice.next, count - 1) * kAnimationImageBytes;
        // With the fraction in 0..1 a value never falls below 0; the upper bound only
        // guards against a fraction past 1. A loop without branches, so it runs in
        // vector lanes.
        const double f = choice.fraction, g = 1 - f;
        // The result is truncated, not rounded: 100 blending into 200 at 0.25 gives 125, and 10
        // into 11 at 0.5 gives 10.
        for (size_t i = 0; i < kAnimationImageBytes; ++i)
            out[i] = static_cast<uint8_t>(static_cast<int>(std::min(double(next[i]) * f + double(current[i]) * g, 255.0)));
    }
    return out;
}

std::vector<uint8_t> animation_mip_levels(const std::array<uint8_t, kAnimationImageBytes>& level0) {
    // 16², 8², 4², 2² and 1² texels of four bytes.
    std::vector<uint8_t> out((256 + 64 + 16 + 4 + 1) * 4);
    const uint8_t* above = level0.data();
    uint8_t* level = out.data();
    for (size_t size = 16; size >= 1; size /= 2) {
        const size_t row = size * 2 * 4;  // bytes of a row of the level above
        for (size_t y = 0; y < size; ++y)
            for (size_t x = 0; x < size; ++x)
                for (size_t c = 0; c < 4; ++c) {
                    // The top left texel of the 2 x 2 box. At size 8 a row above is 64 bytes, so x
                    // = 1, y = 1, c = 0 reads bytes 136, 140, 200 and 204.
                    const size_t at = y * 2 * row + x * 2 * 4 + c;
                    const unsigned sum = above[at] + above[at + 4] + above[at + row] + above[at + row + 4];
                    level[(y * size + x) * 4 + c] = static_cast<uint8_t>(sum >> 2);
                }
        // The level just written is the source of the next one. out has its full size from the
        // start, so these pointers stay valid.
        above = level;
        level += size * size * 4;
    }
    return out;
}

std::vector<AnimatedTexture> animated_textures_from(const std::vector<TextureAnimation>& animations,
                                                    uint32_t layer_count) {
    std::vector<AnimatedTexture> out;
    for (const TextureAnimation& a : animations) {
        // Counts only images that are there in full: a frame_count of 3 with bytes for two and a
        // half images gives 2.
        const size_t whole = std::min<uint64_t>(a.frame_count, a.frame_images.size() / kAnimationImageBytes);
        if (whole == 0 || a.layer >= layer_count) continue;
        AnimatedTexture t;
        t.images.assign(a.frame_images.begin(), a.frame_images.begin() + ptrdiff_t(whole * kAnimationImageBytes));
        t.sequence = a.frames;
        t.layer = a.layer;
        t.interpolate = a.interpolate;
        out.push_back(std::move(t));
    }
    return out;
}

uint64_t animation_clock_ticks(double ticks) {
    if (!(ticks > 0)) return 0;
    // The literal rounds to 2 to the power 64 as a double, the first value that no longer fits;
    // casting it would be undefined.
    if (ticks >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(ticks);
}

size_t animated_textures_update(const GlFunctions& gl, GLuint block_textures, const std::vector<AnimatedTexture>& textures,
                                std::vector<AnimationState>& states, uint64_t ticks) {
    // New entries start as kAnimationNothingShown, which makes a texture upload the first time.
    states.resize(textures.size());
    size_t uploaded = 0;
    for (size_t i = 0; i < textures.size(); ++i) {
        const AnimatedTexture& texture = textures[i];
        const AnimationFrameChoice choice = animation_frame_at(texture, ticks);
        const AnimationState now{choice.image, choice.next, animation_step(choice.fraction)};
        AnimationState& state = states[i];
        // Comparing the step, not the fraction, limits a blend to about sixteen uploads per frame:
        // 0.26 and 0.30 are both step 4. The upload itself blends with the exact fraction.
        if (now.shown == state.shown && now.next == state.next && now.step == state.step) continue;
        state = now;
        // The GL state is set once, before the first upload; when nothing changed, it is left
        // untouched.
        if (uploaded++ == 0) {
            gl.glActiveTexture(GL_TEXTURE0);
            gl.glBindTexture(GL_TEXTURE_2D_ARRAY, block_textures);
            gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        }
        const auto level0 = animation_level0(texture, choice);
        gl.glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, texture.layer, 32, 32, 1, GL_RGBA, GL_UNSIGNED_BYTE, level0.data());
        const std::vector<uint8_t> levels = animation_mip_levels(level0);
        size_t offset = 0;
        GLint level = 1;
        for (GLsizei size = 16; size >= 1; size /= 2, ++level) {
            gl.glTexSubImage3D(GL_TEXTURE_2D_ARRAY, level, 0, 0, texture.layer, size, size, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                               levels.data() + offset);
            // Follows the packing of animation_mip_levels: the levels start at bytes 0, 1024,
            // 1280, 1344 and 1360.
            offset += size_t(size) * size_t(size) * 4;
        }
    }
    return uploaded;
}
