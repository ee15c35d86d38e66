// A chest drawn on a real driver: its texture red where the lid's boxes take their
// faces and green below, the block-entity pass's triangles drawn with the model
// program from a camera south of the chest, and two points probed: the front of the
// body, and a point above the chest at its back where only an opened lid stands.
#include <gtest/gtest.h>

#include "render/block_entity_fixture.h"
#include "render/gl_texture_array.h"
#include "render/model_batch.h"
#include "render/world_pass.h"
#include "render/world_renderer.h"
#include "support/gl_test_context.h"

namespace {

constexpr int kView = 256;

// 64 x 64: the lid and lock take their faces from the rows above 19, the body below.
PngImage lid_coded_chest() {
    PngImage image{std::vector<uint8_t>(64 * 64 * 4), 64, 64};
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            uint8_t* p = &image.rgba[(y * 64 + x) * 4];
            p[0] = y < 19 ? 255 : 0;
            p[1] = y < 19 ? 0 : 255;
            p[2] = 0;
            p[3] = 255;
        }
    return image;
}

TEST(BlockEntityScene, OpenedLidStandsWhereItsTextureProjects) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kView, kView);
    const GlFunctions& gl = context.gl;
    WorldRendererData data;
    data.block_layers.assign(kBlockLayerBytes, 200);
    auto made = world_renderer_new(gl, data, [](std::string_view) {});
    ASSERT_TRUE(made.ok()) << made.error().message;
    WorldRenderer& r = *made;

    EntityTextures textures = entity_textures_new();
    const auto chest_layer = entity_texture_add_layer(textures, lid_coded_chest());
    ASSERT_TRUE(chest_layer);
    ASSERT_TRUE(gl_upload_texture_array(r.model_program.texture_array, gl, textures.layers).ok());

    const std::array<float, 3> eye{0.5f, 0.8f, 3.0f};
    Mat4 view_proj{};
    mat4_mul(view_proj, world_projection(70, 1, 64, 0), world_view(180, 0, eye));
    const auto pixel_at = [&](const Vec3& world) {
        float clip[4];
        for (size_t i = 0; i < 4; ++i)
            clip[i] = view_proj[i] * world[0] + view_proj[4 + i] * world[1] + view_proj[8 + i] * world[2] + view_proj[12 + i];
        return gl_read_pixel(gl, int((clip[0] / clip[3] * 0.5f + 0.5f) * kView),
                             int((clip[1] / clip[3] * 0.5f + 0.5f) * kView));
    };
    const auto draw = [&](float progress) {
        BlockEntityScene scene;
        scene.state.textures["entity/chest/normal"] = *chest_layer;
        scene.place({0, 0, 0}, "chest", "facing=south,type=single");
        if (progress > 0) scene.state.lids[{0, 0, 0}] = LidState{progress, progress, true};
        scene.render();
        gl.glViewport(0, 0, kView, kView);
        gl.glClearColor(0, 0, 0, 1);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.glEnable(GL_DEPTH_TEST);
        ModelBatchView batch;
        batch.view_proj = view_proj.data();
        batch.fog_start = 1000;
        batch.fog_end = 2000;
        model_batch_draw(r.model_program, gl, scene.vertices.data(), scene.vertices.size(), batch);
        EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
    };
    // Above the closed lid's top (14/16) at the back, where the opened lid's inside faces the camera.
    const Vec3 behind{0.5f, 1.25f, 0.05f};
    const Vec3 body_front{0.5f, 0.3f, 15.0f / 16};

    draw(0);
    const GlPixel closed_top = pixel_at(behind), closed_body = pixel_at(body_front);
    EXPECT_LT(closed_top.r + closed_top.g, 10) << "nothing stands there while closed";
    EXPECT_GT(closed_body.g, 80);
    EXPECT_LT(closed_body.r, 10);

    draw(1);
    const GlPixel open_top = pixel_at(behind), open_body = pixel_at(body_front);
    EXPECT_GT(open_top.r, 80) << "the lid's own texture";
    EXPECT_LT(open_top.g, 10);
    EXPECT_EQ(open_body.g, closed_body.g) << "the body does not move";
}

}  // namespace
