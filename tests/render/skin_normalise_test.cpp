// Downloaded skins in the layout the player model samples: the old 64 x 32 layout's
// mirrored limbs, the opaque-hat rule, and which bytes may change.
#include "render/skin_normalise.h"

#include <gtest/gtest.h>

namespace {
namespace skin_normalise_test {

// Every pixel different, alpha 50 everywhere, so forced areas and copies show.
PngImage patterned(uint32_t height, uint8_t alpha = 50) {
    PngImage image{std::vector<uint8_t>(size_t(64) * height * 4), 64, height};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            uint8_t* p = &image.rgba[(size_t(y) * 64 + x) * 4];
            p[0] = uint8_t(x * 4), p[1] = uint8_t(y * 4), p[2] = uint8_t(x ^ y), p[3] = alpha;
        }
    return image;
}

const uint8_t* at(const PngImage& image, uint32_t x, uint32_t y) { return &image.rgba[(size_t(y) * image.width + x) * 4]; }

TEST(SkinNormalise, OldLayoutGetsMirroredLeftLimbs) {
    const PngImage old = patterned(32);
    const auto skin = skin_normalise(old);
    ASSERT_TRUE(skin);
    ASSERT_EQ(skin->width, 64u);
    ASSERT_EQ(skin->height, 64u);
    // Source (x, y), target (x + dx + w - 1 - c, y + dy + r): spot checks of the right
    // leg's top, front and the right arm's back and top, each at both ends of a row.
    struct Copy {
        uint32_t from_x, from_y, to_x, to_y;
    };
    const Copy copies[] = {
        {4, 16, 23, 48},  {7, 16, 20, 48},   // leg top (4, 16) -> (20, 48), mirrored
        {4, 20, 23, 52},  {4, 31, 23, 63},   // leg front
        {0, 20, 27, 52},  {8, 20, 19, 52},   // leg outer and inner side
        {12, 20, 31, 52}, {15, 20, 28, 52},  // leg back
        {52, 20, 47, 52}, {55, 31, 44, 63},  // arm back -> (44, 52)
        {44, 16, 39, 48}, {40, 20, 43, 52},  // arm top, arm outer side
    };
    for (const Copy& c : copies)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(at(*skin, c.to_x, c.to_y)[k], at(old, c.from_x, c.from_y)[k]) << c.from_x << "," << c.from_y;
    // Rows 32 to 63 outside the copies stay transparent black.
    EXPECT_EQ(at(*skin, 0, 40)[3], 0);
    EXPECT_EQ(at(*skin, 60, 60)[0], 0);
}

TEST(SkinNormalise, OnlyAlphaChangesInTheForcedAreas) {
    for (uint32_t height : {32u, 64u}) {
        const PngImage image = patterned(height);
        const auto skin = skin_normalise(image);
        ASSERT_TRUE(skin);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < 64; ++x) {
                const bool solid = (x < 32 && y < 16) || (y >= 16 && y < 32) || (x >= 16 && x < 48 && y >= 48);
                const uint8_t* p = at(*skin, x, y);
                for (int k = 0; k < 3; ++k) ASSERT_EQ(p[k], at(image, x, y)[k]) << x << "," << y;
                ASSERT_EQ(p[3], solid ? 255 : 50) << x << "," << y << " of " << height;
            }
    }
}

TEST(SkinNormalise, AnOldSkinsHatGoesOnlyWhenAllOfItIsOpaque) {
    struct Case {
        const char* what;
        uint8_t hat_alpha;
        bool one_clear;
        uint8_t hat_after;
    };
    const Case cases[] = {
        {"all 255", 255, false, 0},
        {"all 128", 128, false, 0},
        {"one pixel 127", 200, true, 200},
        {"all 127", 127, false, 127},
    };
    for (const Case& c : cases) {
        PngImage image = patterned(32, c.hat_alpha);
        if (c.one_clear) image.rgba[(size_t(31) * 64 + 63) * 4 + 3] = 127;
        const auto skin = skin_normalise(image);
        ASSERT_TRUE(skin);
        EXPECT_EQ(at(*skin, 40, 5)[3], c.hat_after) << c.what;
        EXPECT_EQ(at(*skin, 40, 5)[0], at(image, 40, 5)[0]) << c.what;
        // Below the hat's first 16 rows the body rows are forced solid again.
        EXPECT_EQ(at(*skin, 40, 20)[3], 255) << c.what;
    }
    // A new-layout skin keeps its opaque hat.
    EXPECT_EQ(at(*skin_normalise(patterned(64, 255)), 40, 5)[3], 255);
}

TEST(SkinNormalise, OtherSizesGiveNothing) {
    for (auto [w, h] : {std::pair{128u, 128u}, {64u, 48u}, {32u, 32u}, {64u, 0u}, {0u, 0u}}) {
        const PngImage image{std::vector<uint8_t>(size_t(w) * h * 4), w, h};
        EXPECT_FALSE(skin_normalise(image)) << w << "x" << h;
    }
    // Pixels that do not match the stated size.
    EXPECT_FALSE(skin_normalise(PngImage{std::vector<uint8_t>(10), 64, 64}));
}

}  // namespace skin_normalise_test
}  // namespace
