// Animated block textures on the CPU: which image a clock shows, the blend step, the
// blended level 0 and its mipmap chain, and what the renderer copies.
#include <gtest/gtest.h>

#include <cmath>

#include "render/animated_textures.h"

namespace {

// Images whose every byte is the image's number times 10.
AnimatedTexture texture_of(std::vector<AnimationFrame> sequence, uint64_t images, bool interpolate = false) {
    AnimatedTexture t;
    // Every byte of an image is the same, so a single byte of a result tells which image it came
    // from: 20 means image 2. The value stays distinct up to image 25, after which uint8_t wraps.
    for (uint64_t i = 0; i < images; ++i) t.images.insert(t.images.end(), kAnimationImageBytes, uint8_t(i * 10));
    t.sequence = std::move(sequence);
    t.interpolate = interpolate;
    return t;
}

}  // namespace

TEST(AnimatedTextures, FrameAtAClock) {
    struct Case {
        const char* name;
        AnimatedTexture texture;
        uint64_t ticks;
        uint64_t image, next;
        double fraction;
    };
    // Each row ends with the clock, the image, the next image and the fraction. The clock is taken
    // modulo the total time: 8 * 1000 + 7 leaves 7 of 8, past the first frame's 5 ticks, so image
    // 1 shows. Next is the following entry of the sequence, wrapping at its end, even when that
    // entry has zero time. The fraction is above 0 only with interpolate set: 3 ticks into a frame
    // of 4 gives 0.75.
    const Case cases[] = {
        {"first frame", texture_of({{0, 5}, {1, 3}}, 2), 4, 0, 1, 0},
        {"second frame", texture_of({{0, 5}, {1, 3}}, 2), 5, 1, 0, 0},
        {"wraps round the total", texture_of({{0, 5}, {1, 3}}, 2), 8 * 1000 + 7, 1, 0, 0},
        {"blended", texture_of({{0, 4}, {1, 4}}, 2, true), 3, 0, 1, 0.75},
        {"times summing to 0 count as 1", texture_of({{1, 0}, {0, 0}}, 2), 12345, 1, 0, 0},
        {"a zero-time frame is skipped", texture_of({{2, 0}, {1, 2}}, 3), 1, 1, 2, 0},
        {"empty sequence: image 0", texture_of({}, 2), 77, 0, 0, 0},
        {"largest clock (2^64 - 1 = 1 mod 7)", texture_of({{0, 3}, {1, 4}}, 2), ~uint64_t{0}, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AnimationFrameChoice got = animation_frame_at(c.texture, c.ticks);
        EXPECT_EQ(got.image, c.image);
        EXPECT_EQ(got.next, c.next);
        EXPECT_DOUBLE_EQ(got.fraction, c.fraction);
    }
}

TEST(AnimatedTextures, ABlendedFrameOf32TicksStepsEveryTwoTicks) {
    const AnimatedTexture blended = texture_of({{0, 32}, {1, 32}}, 2, true);
    // The blend moves in sixteenths: tick 31 gives 31 / 32, which is 15.5 sixteenths and truncates
    // to step 15.
    for (uint64_t t = 0; t < 32; ++t) EXPECT_EQ(animation_step(animation_frame_at(blended, t).fraction), t / 2) << t;
    const AnimatedTexture plain = texture_of({{0, 32}, {1, 32}}, 2, false);
    for (uint64_t t = 0; t < 32; ++t) EXPECT_EQ(animation_step(animation_frame_at(plain, t).fraction), 0) << t;
    // Fractions out of range must be clamped before they become an integer, as converting such a
    // double, or NaN, is undefined in C++.
    EXPECT_EQ(animation_step(100.0), 255);
    EXPECT_EQ(animation_step(-1.0), 0);
    EXPECT_EQ(animation_step(std::nan("")), 0);
}

TEST(AnimatedTextures, LevelZeroShowsTheLastImageForAnIndexPastItAndBlendsEveryChannel) {
    const AnimatedTexture t = texture_of({{0, 4}, {9, 4}}, 3, true);
    EXPECT_EQ(animation_level0(t, {9, 0, 0})[0], 20) << "index 9 of 3 images shows image 2";
    // Halfway between image 1 (all 10) and image 2 (all 20) lies 15.
    const auto half = animation_level0(t, {1, 2, 0.5});
    for (uint8_t byte : half) ASSERT_EQ(byte, 15);  // alpha too
    // The next index is held to the last image as well: 9 becomes image 2, so the blend runs from
    // 0 towards 20.
    const auto three_quarters = animation_level0(t, {0, 9, 0.7});
    EXPECT_EQ(three_quarters[3], 14) << "20 x 0.7 truncated";
    EXPECT_EQ(animation_level0(AnimatedTexture{}, {})[0], 0) << "no images at all: transparent, no read";
}

TEST(AnimatedTextures, EachMipLevelIsTheTwoByTwoSumShiftedRightByTwo) {
    std::array<uint8_t, kAnimationImageBytes> level0{};
    // A row is 32 pixels of 4 bytes, 128 in all. Without the row number i / 128, rows two apart
    // would be equal, since 256 * 37 is 0 modulo 256, and a level that read the wrong row could
    // still match.
    for (size_t i = 0; i < level0.size(); ++i) level0[i] = uint8_t((i * 37 + i / 128) & 0xFF);
    const std::vector<uint8_t> levels = animation_mip_levels(level0);
    // Level 0 is not part of the result: the chain starts at 16 x 16 and holds 341 pixels, 1364
    // bytes.
    ASSERT_EQ(levels.size(), size_t(16 * 16 + 8 * 8 + 4 * 4 + 2 * 2 + 1) * 4);
    // Level by level against a plain loop over the level above.
    std::vector<uint8_t> above(level0.begin(), level0.end());
    size_t offset = 0;
    for (size_t size = 16; size >= 1; size /= 2) {
        std::vector<uint8_t> want(size * size * 4);
        for (size_t y = 0; y < size; ++y)
            for (size_t x = 0; x < size; ++x)
                for (size_t c = 0; c < 4; ++c) {
                    const auto at = [&](size_t ax, size_t ay) { return unsigned(above[(ay * size * 2 + ax) * 4 + c]); };
                    want[(y * size + x) * 4 + c] =
                        uint8_t((at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) >> 2);
                }
        ASSERT_TRUE(std::equal(want.begin(), want.end(), levels.begin() + ptrdiff_t(offset))) << "level of " << size;
        offset += want.size();
        // Each level is made from the truncated one above it, not from level 0, so the rounding
        // loss adds up down the chain.
        above = want;
    }
    // Truncation, not rounding: 1 + 1 + 1 + 0 gives 0.
    std::array<uint8_t, kAnimationImageBytes> ones{};
    // Only pixels with both an odd column and an odd row are 0, so each 2 x 2 block sums to 3, and
    // 3 >> 2 is 0 where rounding would give 1.
    for (size_t i = 0; i < ones.size(); ++i) ones[i] = (i / 4) % 2 == 1 && (i / 128) % 2 == 1 ? 0 : 1;
    EXPECT_EQ(animation_mip_levels(ones)[0], 0);
}

TEST(AnimatedTextures, TheCopyLeavesOutAnimationsWithoutImagesOrOutsideTheArray) {
    std::vector<TextureAnimation> animations(4);
    animations[0].frame_images.assign(2 * kAnimationImageBytes, 1);
    animations[0].frame_count = 2;
    animations[0].layer = 3;
    animations[0].frames = {{1, 2}};
    animations[1].layer = 3;  // no images
    animations[2].frame_images.assign(kAnimationImageBytes, 1);
    animations[2].frame_count = 1;
    animations[2].layer = 10;  // past the array
    animations[3].frame_images.assign(kAnimationImageBytes + 100, 1);
    animations[3].frame_count = 5;  // fewer whole images than it says
    // The last layer of an array of 10, so it is still copied.
    animations[3].layer = 9;
    const std::vector<AnimatedTexture> copied = animated_textures_from(animations, 10);
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_EQ(copied[0].layer, 3);
    EXPECT_EQ(copied[0].image_count(), 2u);
    // The count comes from the bytes present: one whole image and 100 spare bytes give 1, not the
    // 5 claimed.
    EXPECT_EQ(copied[1].image_count(), 1u);
}

TEST(AnimatedTextures, ClockTicksSaturate) {
    EXPECT_EQ(animation_clock_ticks(-5.0), 0u);
    EXPECT_EQ(animation_clock_ticks(std::nan("")), 0u);
    EXPECT_EQ(animation_clock_ticks(41.99), 41u);
    // 1e30 is far beyond 2^64, about 1.8e19, so the clock stops at the largest value.
    EXPECT_EQ(animation_clock_ticks(1e30), ~uint64_t{0});
}
