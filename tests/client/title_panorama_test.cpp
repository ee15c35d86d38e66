// The panorama behind the title menu, drawn for real and read back: a cube of six
// single-colour faces, so each pixel names the face it shows. Which face lies where
// follows from the cube's turns worked out by hand: face 0 ahead at yaw 0, the turn
// bringing face 1 (on the right) to the middle at 90 degrees, face 4 above, face 5
// below, and the view tipped 10 degrees toward face 5.
#include <gtest/gtest.h>

#include <array>

#include "client/title_panorama.h"
#include "support/gl_test_context.h"

namespace {

constexpr std::array<GlPixel, 6> kFaceColours{{
    {200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {200, 200, 40}, {40, 200, 200}, {200, 40, 200},
}};

PngImage single_colour_face(const GlPixel& c, uint32_t width = 4, uint32_t height = 4) {
    PngImage face{{}, width, height};
    for (uint32_t i = 0; i < width * height; ++i) face.rgba.insert(face.rgba.end(), {c.r, c.g, c.b, 255});
    return face;
}

std::vector<PngImage> fixture_cube() {
    std::vector<PngImage> faces;
    for (const GlPixel& c : kFaceColours) faces.push_back(single_colour_face(c));
    return faces;
}

TEST(TitlePanorama, OnlySixFacesOfOneSizeMakeAPanorama) {
    // Each of these is refused before anything reaches the driver, so no context is needed.
    const GlFunctions no_gl{};
    std::vector<PngImage> five = fixture_cube();
    five.pop_back();
    EXPECT_FALSE(title_panorama_new(no_gl, five));

    std::vector<PngImage> odd_size = fixture_cube();
    odd_size[4] = single_colour_face(kFaceColours[4], 4, 8);
    EXPECT_FALSE(title_panorama_new(no_gl, odd_size));

    std::vector<PngImage> seven = fixture_cube();
    seven.push_back(single_colour_face(kFaceColours[0]));
    EXPECT_FALSE(title_panorama_new(no_gl, seven));

    std::vector<PngImage> thin;
    for (const GlPixel& c : kFaceColours) thin.push_back(single_colour_face(c, 1, 4));
    EXPECT_FALSE(title_panorama_new(no_gl, thin));

    // Pixels that do not fill the stated size would be read past their end.
    std::vector<PngImage> short_pixels = fixture_cube();
    short_pixels[2].rgba.resize(8);
    EXPECT_FALSE(title_panorama_new(no_gl, short_pixels));
}

TEST(TitlePanorama, EachYawBringsItsFaceToTheMiddle) {
    ZARN_GL_TEST_CONTEXT(context);
    const GlFunctions& gl = context.gl;
    const auto panorama = title_panorama_new(gl, fixture_cube());
    ASSERT_TRUE(panorama);
    const struct {
        float yaw;
        size_t face;
    } cases[] = {{0, 0}, {90, 1}, {180, 2}, {270, 3}, {360, 0}, {-90, 3}};
    for (const auto& c : cases) {
        gl.glClearColor(0, 0, 0, 1);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        title_panorama_draw(*panorama, gl, 64, 64, c.yaw);
        EXPECT_EQ(gl_read_pixel(gl, 32, 32), kFaceColours[c.face]) << "yaw " << c.yaw;
    }
    // Tipped toward face 5: its edge comes into the bottom rows, while face 4 above
    // stays out of sight.
    title_panorama_draw(*panorama, gl, 64, 64, 0);
    EXPECT_EQ(gl_read_pixel(gl, 32, 0), kFaceColours[5]);
    EXPECT_EQ(gl_read_pixel(gl, 32, 63), kFaceColours[0]);
    // The depth test and culling are back on for what is drawn after it.
    GLint depth = 0, cull = 0;
    gl.glGetIntegerv(GL_DEPTH_TEST, &depth);
    gl.glGetIntegerv(GL_CULL_FACE, &cull);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(cull, 1);
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST(TitlePanorama, AWideWindowShowsTheSideFacesAndAFlatOneDrawsWithoutFault) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, 128, 64);
    const GlFunctions& gl = context.gl;
    const auto panorama = title_panorama_new(gl, fixture_cube());
    ASSERT_TRUE(panorama);
    // At twice as wide as high, face 0 covers the middle 55 % of the width; face 3
    // lies to its left and face 1 to its right.
    title_panorama_draw(*panorama, gl, 128, 64, 0);
    EXPECT_EQ(gl_read_pixel(gl, 10, 32), kFaceColours[3]);
    EXPECT_EQ(gl_read_pixel(gl, 40, 32), kFaceColours[0]);
    EXPECT_EQ(gl_read_pixel(gl, 88, 32), kFaceColours[0]);
    EXPECT_EQ(gl_read_pixel(gl, 118, 32), kFaceColours[1]);

    // A minimised window, no height at all, is drawn as width / 1 without a GL error.
    title_panorama_draw(*panorama, gl, 128, 0, 45);
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
