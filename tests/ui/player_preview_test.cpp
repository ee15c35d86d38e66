// The player preview: the box in whole pixels from any request, and the player's skin
// drawn into it on a real driver with the face where the box puts it, whichever way
// the frame is addressed, and nothing outside the box touched.
#include "ui/player_preview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/coded_skin.h"
#include "render/gl_texture_array.h"
#include "render/player_models.h"
#include "render/world_scene_gl.h"

namespace {

TEST(PlayerPreview, BoxIsRoundedAndBounded) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kBig = 1e20f;
    struct Case {
        std::array<float, 4> rect;
        PreviewBox want;
    };
    const Case cases[] = {
        {{10.5f, 20.4f, 59.6f, 90.5f}, {11, 20, 49, 70}},
        {{-10.5f, -0.5f, -10.5f, -0.5f}, {-11, -1, 1, 1}},  // half away from zero; empty is 1 x 1
        {{5, 5, 1, 1}, {5, 5, 1, 1}},                        // corners swapped
        {{kNaN, kNaN, kNaN, kNaN}, {0, 0, 1, 1}},
        {{-kBig, kBig, kBig, -kBig}, {INT32_MIN, INT32_MAX, INT32_MAX, 1}},
    };
    for (const Case& c : cases) {
        PlayerPreview p;
        std::copy(c.rect.begin(), c.rect.end(), p.rect);
        const PreviewBox got = preview_box(p);
        EXPECT_EQ(got.x, c.want.x) << c.rect[0];
        EXPECT_EQ(got.y, c.want.y) << c.rect[1];
        EXPECT_EQ(got.width, c.want.width) << c.rect[2];
        EXPECT_EQ(got.height, c.want.height) << c.rect[3];
    }
}

TEST(PlayerPreview, ALookTurnsTheModelAndNotANumberDoesNot) {
    const ModelLayer model = player_model_geometry(false);
    PlayerPreview p;
    std::vector<EntityVertex> straight, turned, broken;
    preview_model_mesh(model, p, 3, straight);
    p.look_x = 0.7f;
    preview_model_mesh(model, p, 3, turned);
    ASSERT_EQ(straight.size(), turned.size());
    ASSERT_FALSE(straight.empty());
    size_t moved = 0;
    for (size_t i = 0; i < straight.size(); ++i) moved += straight[i].position != turned[i].position;
    EXPECT_GT(moved, straight.size() / 2);
    for (const EntityVertex& v : straight) {
        EXPECT_EQ(v.layer, 3.0f);
        EXPECT_EQ(v.colour >> 24, 0xFFu);
    }
    p.look_x = p.look_y = std::numeric_limits<float>::quiet_NaN();
    preview_model_mesh(model, p, 3, broken);
    ASSERT_EQ(broken.size(), straight.size());
    for (size_t i = 0; i < broken.size(); ++i)
        for (size_t k = 0; k < 3; ++k) EXPECT_EQ(broken[i].position[k], straight[i].position[k]) << "a NaN look is no look";
}

// Box pixel (from the box's top-left) of a model point with the look at 0: blocks
// (-x/16, 1.501 - y/16), turned upside down, lifted 0.9625, times the scale, about the
// box's centre.
std::array<float, 2> box_pixel(const PreviewBox& box, float scale, float x, float y) {
    return {box.width / 2.0f + scale * x / 16, box.height / 2.0f + scale * (0.9625f - 1.501f + y / 16)};
}

TEST(PlayerPreview, SkinFaceShowsInTheBox) {
    constexpr int kSide = 200;
    ZARN_GL_TEST_CONTEXT_SIZED(context, kSide, kSide);
    const GlFunctions& gl = context.gl;
    auto made = world_scene_new(gl, kSide);
    ASSERT_TRUE(made.ok()) << made.error().message;
    WorldRenderer& r = made->renderer;

    const Uuid uuid{1, 2};
    EntityTextures textures = coded_skin_textures(uuid);
    ASSERT_TRUE(gl_upload_texture_array(r.model_program.texture_array, gl, textures.layers).ok());
    const std::optional<PlayerSkin> skin = player_skin_for_uuid(textures, uuid);
    ASSERT_TRUE(skin);

    PlayerPreview preview;
    preview.enabled = 1;
    preview.rect[0] = 40, preview.rect[1] = 20, preview.rect[2] = 138, preview.rect[3] = 160;
    preview.scale = 60;
    const PreviewBox box = preview_box(preview);
    const std::array<float, 2> face = box_pixel(box, preview.scale, 0, -4);
    const std::array<uint8_t, 3> want = face_colour(0, 3);
    std::vector<EntityVertex> scratch;

    for (const bool top_down : {false, true}) {
        clear_world_scene(gl, kSide, {0, 0, 0});
        player_preview_draw(r, preview, PreviewModel{skin->model, skin->layer}, kSide, kSide, top_down, scratch);
        EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
        // Bottom-up frames put the box's top row at kSide - y; top-down ones at its y.
        const int x = box.x + int(face[0]);
        const int y = top_down ? box.y + box.height - 1 - int(face[1]) : kSide - 1 - (box.y + int(face[1]));
        const GlPixel got = gl_read_pixel(gl, x, y);
        const float shade = float(got.g) / want[1];
        EXPECT_GT(shade, 0.3f) << got << (top_down ? " top-down" : " bottom-up");
        EXPECT_NEAR(got.r, want[0] * shade, 3) << got;
        EXPECT_NEAR(got.b, want[2] * shade, 3) << got;
        // The box's corner and everything beside the box stay as they were.
        EXPECT_EQ(gl_read_pixel(gl, 10, 10), (GlPixel{0, 0, 0}));
        EXPECT_EQ(gl_read_pixel(gl, box.x + box.width + 5, y), (GlPixel{0, 0, 0}));
    }
    // The viewport is the whole frame again afterwards.
    constexpr GLenum kViewportQuery = 0x0BA2;
    GLint viewport[4] = {};
    gl.glGetIntegerv(kViewportQuery, viewport);
    EXPECT_EQ(viewport[2], kSide);
    EXPECT_EQ(viewport[3], kSide);
}

}  // namespace
