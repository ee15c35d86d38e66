// A player drawn on a real driver with the coded skin: the entity pass's triangles
// drawn with the model program from a fixed camera in front of the player, and the
// front of head, body, arms and legs probed against skin colour x face shade x light
// worked out here. A face taken from the wrong region, a mirrored limb or swapped arms
// fail. `textures` holds the coded skin for `uuid`; the models come from the store.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "render/coded_skin.h"
#include "render/entity_pass.h"
#include "render/gl_texture_array.h"
#include "render/model_batch.h"
#include "render/world_pass.h"
#include "render/world_renderer.h"
#include "support/gl_test_context.h"

inline void expect_player_fronts(EntityTextures& textures, const Uuid& uuid) {
    constexpr int view_size = 256;
    ZARN_GL_TEST_CONTEXT_SIZED(context, view_size, view_size);
    const GlFunctions& gl = context.gl;
    WorldRendererData data;
    data.block_layers.assign(kBlockLayerBytes, 200);
    auto made = world_renderer_new(gl, data, [](std::string_view) {});
    ASSERT_TRUE(made.ok()) << made.error().message;
    WorldRenderer& r = *made;
    ASSERT_TRUE(textures.player_skins.count(uuid));
    ASSERT_TRUE(gl_upload_texture_array(r.model_program.texture_array, gl, textures.layers).ok());

    EntityStore store;
    store.clock = [] { return EntityTime{5'000'000'000}; };
    Entity& player = store.entities[1];
    player.id = 1;
    player.type_name = "player";
    player.uuid = uuid;
    player.spawned_at = 5'000'000'000;
    player.pos = {0, 0, 0};
    EntityRenderContext pass;
    pass.light_at = [](int32_t, int32_t, int32_t) { return std::array<float, 3>{1, 1, 1}; };
    std::vector<EntityVertex> vertices;
    entities_render(textures, store, pass, vertices);
    ASSERT_FALSE(vertices.empty());

    // The camera 2.5 blocks in front of the player (who faces +z), looking back at it.
    const std::array<float, 3> eye{0, 1.0f, 2.5f};
    const Mat4 projection = world_projection(70, 1, 64, 0);
    const Mat4 view = world_view(180, 0, eye);
    Mat4 view_proj{};
    mat4_mul(view_proj, projection, view);
    gl.glViewport(0, 0, view_size, view_size);
    gl.glClearColor(0, 0, 0, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.glEnable(GL_DEPTH_TEST);
    ModelBatchView batch;
    batch.view_proj = view_proj.data();
    batch.fog_start = 1000;
    batch.fog_end = 2000;
    model_batch_draw(r.model_program, gl, vertices.data(), vertices.size(), batch);
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);

    // Model points (1/16 block, y down, the model's front at -z) of each box's front
    // centre; drawn at 15/16 size, turned to face +z: (x, y, z) -> (x, 1.501 - y, -z) before the scale.
    struct Probe {
        const char* what;
        int box;
        std::array<float, 3> model;
    };
    const Probe probes[] = {{"head", 0, {0, -4, -4}},         {"body", 1, {0, 6, -2}},
                            {"right arm", 2, {-6, 7, -2}},    {"left arm", 3, {6, 7, -2}},
                            {"right leg", 4, {-1.9f, 18, -2}}, {"left leg", 5, {1.9f, 18, -2}}};
    // Unrotated front faces turned towards +z: the second light alone, 0.5659165 x 0.6 + 0.4.
    const float shade = std::trunc(255.0f * (0.5659165f * 0.6f + 0.4f)) / 255.0f;
    for (const Probe& p : probes) {
        const float k = 0.9375f / 16.0f;
        const Vec3 world{p.model[0] * k, 1.501f * 0.9375f - p.model[1] * k, -p.model[2] * k};
        float clip[4];
        for (size_t i = 0; i < 4; ++i)
            clip[i] = view_proj[i] * world[0] + view_proj[4 + i] * world[1] + view_proj[8 + i] * world[2] + view_proj[12 + i];
        const int x = int((clip[0] / clip[3] * 0.5f + 0.5f) * view_size);
        const int y = int((clip[1] / clip[3] * 0.5f + 0.5f) * view_size);
        const std::array<uint8_t, 3> skin = face_colour(p.box, 3);
        const GlPixel got = gl_read_pixel(gl, x, y);
        const int want[3] = {int(std::lround(skin[0] * shade)), int(std::lround(skin[1] * shade)),
                             int(std::lround(skin[2] * shade))};
        EXPECT_NEAR(got.r, want[0], 2) << p.what << " at " << x << "," << y;
        EXPECT_NEAR(got.g, want[1], 2) << p.what;
        EXPECT_NEAR(got.b, want[2], 2) << p.what;
    }
}
