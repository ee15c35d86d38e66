// A dropped item on a real driver: recorded, meshed into the hand renderer's list of
// items in the world and drawn by the lines pass, its colour worked out on the CPU.
#include <gtest/gtest.h>

#include "render/entity_items.h"
#include "render/hand_render.h"
#include "render/mat4_ops.h"
#include "render/world_lines.h"
#include "render/world_scene_gl.h"
#include "support/gl_test_context.h"

namespace {

constexpr uint32_t kItemView = 256;
constexpr float kItemHalf = 2;  // blocks from the centre to the edge

// Screen x from camera-block x, screen y from y, depth 0 everywhere.
Mat4 item_front_view() {
    Mat4 m{};
    m[0] = 1 / kItemHalf;
    m[5] = 1 / kItemHalf;
    m[15] = 1;
    return m;
}

int item_pixel(float blocks) { return int((blocks / kItemHalf + 1) * float(kItemView / 2)); }

TEST(EntityItemsGl, DroppedFlatItemShowsInItsColourAndTheListEmpties) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kItemView, kItemView);
    const GlFunctions& gl = context.gl;
    auto scene = world_scene_new(gl, kItemView);
    ASSERT_TRUE(scene.ok()) << scene.error().message;
    WorldRenderer& r = scene->renderer;
    PngImage sprite{{}, 16, 16};
    for (int i = 0; i < 256; ++i) sprite.rgba.insert(sprite.rgba.end(), {200, 60, 40, 255});
    hand_renderer_new(r, std::span(&sprite, 1));
    ASSERT_TRUE(r.hand_batch);

    ItemTable items;
    ItemModelEntry flat;
    flat.layers = {ItemLayer{0, {1, 1, 1}}};
    items.models.entries = {flat};
    items.entries.resize(1);
    items.entries[0].model = 0;
    ItemDraw draw;
    draw.matrix = mat4_translation(-0.5f, -1, 0);
    draw.item_id = 0;
    draw.light = {0.5f, 1, 1};
    draw.copies = 1;
    draw.context = DisplayContext::Ground;
    draw.seed = 99;
    EntityTextures textures = entity_textures_new();
    std::vector<EntityVertex> vertices;
    r.hand_batch->world_vertices.assign(kHandVertexFloats * 3, 0.0f);  // a frame that was never drawn
    entity_items_render(r, items, std::span(&draw, 1), textures, vertices);
    ASSERT_FALSE(r.hand_batch->world_vertices.empty());

    const ProbeColour sky{0.1f, 0.2f, 0.3f};
    clear_world_scene(gl, kItemView, sky);
    world_render_lines(r, item_front_view(), {0, 64, 0});
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
    EXPECT_TRUE(r.hand_batch->world_vertices.empty()) << "drawn once, then gone";

    // The plate spans x -1..0 and, lifted by half its height and a sixteenth,
    // y -0.9375..0.0625; its front face (facing +z, shade 0.7395499) is drawn first.
    const float shade = 0.7395499f;
    expect_pixel(gl, item_pixel(-0.5f), item_pixel(-0.5f),
                 {200 / 255.0f * 0.5f * shade, 60 / 255.0f * shade, 40 / 255.0f * shade}, "item");
    expect_pixel(gl, item_pixel(0.5f), item_pixel(-0.5f), sky, "beside the item");
    expect_pixel(gl, item_pixel(-0.5f), item_pixel(0.3f), sky, "above the item");

    // The next frame without records draws nothing.
    entity_items_render(r, items, {}, textures, vertices);
    clear_world_scene(gl, kItemView, sky);
    world_render_lines(r, item_front_view(), {0, 64, 0});
    expect_pixel(gl, item_pixel(-0.5f), item_pixel(-0.5f), sky, "no item");
    EXPECT_TRUE(vertices.empty());
}

}  // namespace
