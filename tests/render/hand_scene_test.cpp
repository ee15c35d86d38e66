// The first-person hand on a real driver: the bare arm of a skin whose face regions
// each have a colour of their own, a held flat item, and the hand over a frame full of
// players, each probed against colours and places worked out on the CPU here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

#include "render/coded_skin.h"
#include "render/entity_pass.h"
#include "render/gl_texture_array.h"
#include "render/hand_render.h"
#include "render/player_models.h"
#include "render/world_pass.h"
#include "support/gl_test_context.h"

namespace {
namespace hand_scene_test {

constexpr int kView = 256;

struct HandScene {
    WorldRenderer renderer;
    EntityTextures textures = entity_textures_new();
    ModelLayer wide = player_model_geometry(false);
    float skin_layer = 0;
};

// A renderer with the coded skin installed for one player and a single item sprite:
// solid (200, 60, 40) but for its transparent left quarter.
std::optional<HandScene> hand_scene(const GlFunctions& gl) {
    WorldRendererData data;
    data.block_layers.assign(kBlockLayerBytes, 200);
    auto made = world_renderer_new(gl, data, [](std::string_view) {});
    EXPECT_TRUE(made.ok()) << made.error().message;
    if (!made) return std::nullopt;
    HandScene s{std::move(made).value()};
    s.textures.skin_models = {player_model_geometry(true), player_model_geometry(false)};
    s.textures.slim_model = 0;
    s.textures.wide_model = 1;
    if (!player_skin_install(s.textures, Uuid{3, 4}, coded_skin(), false)) return std::nullopt;
    s.skin_layer = s.textures.player_skins.at(Uuid{3, 4}).layer;
    EXPECT_TRUE(gl_upload_texture_array(s.renderer.model_program.texture_array, gl, s.textures.layers).ok());
    PngImage sprite{std::vector<uint8_t>(16 * 16 * 4, 0), 16, 16};
    for (int y = 0; y < 16; ++y)
        for (int x = 4; x < 16; ++x) {
            uint8_t* px = &sprite.rgba[size_t(y * 16 + x) * 4];
            px[0] = 200, px[1] = 60, px[2] = 40, px[3] = 255;
        }
    hand_renderer_new(s.renderer, std::span(&sprite, 1));
    EXPECT_TRUE(s.renderer.hand_batch.has_value());
    return s;
}

struct ScreenPoint {
    int x, y;
};
ScreenPoint project(const Mat4& proj, const Vec3& p) {
    float clip[4];
    for (size_t i = 0; i < 4; ++i) clip[i] = proj[i] * p[0] + proj[4 + i] * p[1] + proj[8 + i] * p[2] + proj[12 + i];
    return {int((clip[0] / clip[3] * 0.5f + 0.5f) * kView), int((clip[1] / clip[3] * 0.5f + 0.5f) * kView)};
}

// The first of the points that lands well inside the view: the hand reaches past the
// edges of a square view.
std::optional<ScreenPoint> first_on_screen(const Mat4& proj, const std::vector<Vec3>& points) {
    for (const Vec3& p : points) {
        const ScreenPoint at = project(proj, p);
        if (at.x >= 3 && at.y >= 3 && at.x < kView - 3 && at.y < kView - 3) return at;
    }
    return std::nullopt;
}

float light_shade(const Vec3& n) {
    const float d0 = std::max(0.0f, 0.16169041f * n[0] + 0.8084521f * n[1] - 0.5659165f * n[2]);
    const float d1 = std::max(0.0f, -0.16169041f * n[0] + 0.8084521f * n[1] + 0.5659165f * n[2]);
    return std::min(1.0f, (d0 + d1) * 0.6f + 0.4f);
}

Vec3 view_point(const Mat4& m, const Vec3& p) {
    return {mat4_transform_row(m, p, 0), mat4_transform_row(m, p, 1), mat4_transform_row(m, p, 2)};
}

std::vector<uint8_t> read_frame(const GlFunctions& gl) {
    std::vector<uint8_t> rgba(size_t(kView) * kView * 4);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(0, 0, kView, kView, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

void clear_frame(const GlFunctions& gl) {
    gl.glViewport(0, 0, kView, kView);
    gl.glClearColor(0, 0, 0, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

HandFrame bare_arm_frame(const HandScene& s) {
    HandFrame frame;
    frame.player = &s.wide;
    frame.skin_layer = s.skin_layer;
    frame.width = kView;
    frame.height = kView;
    return frame;
}

TEST(HandScene, BareArmShowsTheSkinsArmFacingTheEye) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kView, kView);
    const GlFunctions& gl = context.gl;
    auto scene = hand_scene(gl);
    ASSERT_TRUE(scene);
    clear_frame(gl);
    const HandFrame frame = bare_arm_frame(*scene);
    hand_render(scene->renderer, frame);
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);

    // The arm box in view space: the pose, model units, the arm's pivot and its small turn.
    const ModelPart* arm = model_part_find("right_arm", scene->wide.root);
    ASSERT_NE(arm, nullptr);
    ASSERT_FALSE(arm->cubes.empty());
    const ModelCube& cube = arm->cubes[0];
    Mat4 m = hand_pose_matrix(frame.pose, 0, 0, true);
    mat4_mul(m, m, Mat4{0.0625f, 0, 0, 0, 0, 0.0625f, 0, 0, 0, 0, 0.0625f, 0, 0, 0, 0, 1});
    mat4_mul(m, m, mat4_from_mat34(model_part_matrix(arm->pivot, {0, 0, 0.1f}, arm->scale)));
    // The face turned most towards the eye, in the box faces' order -y, +y, -x, -z, +x, +z.
    const std::array<std::pair<size_t, float>, 6> faces{{{1, -1}, {1, 1}, {0, -1}, {2, -1}, {0, 1}, {2, 1}}};
    int best = -1;
    float best_facing = 0;
    Vec3 best_normal{};
    std::vector<Vec3> best_points;
    for (int f = 0; f < 6; ++f) {
        const auto [axis, sign] = faces[size_t(f)];
        Vec3 local{};
        for (size_t i = 0; i < 3; ++i) local[i] = cube.origin[i] + cube.size[i] * 0.5f;
        local[axis] += sign * cube.size[axis] * 0.5f;
        const Vec3 centre = view_point(m, local);
        // Points across the face, its middle first.
        std::vector<Vec3> points{centre};
        const size_t u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (float a : {0.2f, 0.5f, 0.8f})
            for (float b : {0.2f, 0.5f, 0.8f}) {
                Vec3 q = local;
                q[u] = cube.origin[u] + cube.size[u] * a;
                q[v] = cube.origin[v] + cube.size[v] * b;
                points.push_back(view_point(m, q));
            }
        Vec3 n{m[axis * 4] * sign, m[axis * 4 + 1] * sign, m[axis * 4 + 2] * sign};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (float& v : n) v /= len;
        const float dist = std::sqrt(centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2]);
        const float facing = -(n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2]) / dist;
        if (facing > best_facing) best = f, best_facing = facing, best_points = points, best_normal = n;
    }
    ASSERT_GE(best, 0);
    const std::optional<ScreenPoint> seen = first_on_screen(hand_projection(kView, kView), best_points);
    ASSERT_TRUE(seen) << "face " << best << " is out of view";
    const ScreenPoint at = *seen;
    EXPECT_GT(at.x, kView / 2) << "the arm is on the right";
    EXPECT_LT(at.y, kView / 2) << "and in the lower half";
    const float shade = std::trunc(255.0f * light_shade(best_normal)) / 255.0f;
    const std::array<uint8_t, 3> skin = face_colour(2, best);
    const GlPixel got = gl_read_pixel(gl, at.x, at.y);
    EXPECT_NEAR(got.r, skin[0] * shade, 2) << "face " << best << " at " << at.x << "," << at.y;
    EXPECT_NEAR(got.g, skin[1] * shade, 2);
    EXPECT_NEAR(got.b, skin[2] * shade, 2);
}

TEST(HandScene, HeldFlatItemIsAnExtrudedPlate) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kView, kView);
    const GlFunctions& gl = context.gl;
    auto scene = hand_scene(gl);
    ASSERT_TRUE(scene);
    clear_frame(gl);
    const std::vector<ItemLayer> layers{ItemLayer{0, {1, 1, 1}}};
    // The item reaches past the right edge of a square view: drawn as for a window twice
    // as wide, squeezed into the square.
    HandFrame frame;
    frame.width = 2 * kView;
    frame.height = kView;
    frame.item.kind = 0;
    frame.item.layers = layers;
    frame.item.transform.rotation = {0, -90, 25};
    frame.item.transform.translation = {1.13f / 16, 3.2f / 16, 1.13f / 16};
    frame.item.transform.scale = {0.68f, 0.68f, 0.68f};
    frame.light = {0.8f, 0.8f, 0.8f};
    hand_render(scene->renderer, frame);
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
    EXPECT_TRUE(scene->renderer.hand_batch->vertices.empty()) << "the list is emptied by the draw";

    const Mat4 m = display_transform_matrix(hand_pose_matrix(frame.pose, 0, 0, false), frame.item.transform);
    const Mat4 proj = hand_projection(2 * kView, kView);
    // Of the two flat faces, the one turned towards the eye shows the sprite; a point in
    // its solid part, and one in its transparent quarter that shows nothing of it.
    bool probed = false;
    for (float z : {0.53125f, 0.46875f}) {
        const Vec3 c0 = view_point(m, {0, 1, z}), c1 = view_point(m, {0, 0, z}), c2 = view_point(m, {1, 0, z});
        const Vec3 a{c1[0] - c0[0], c1[1] - c0[1], c1[2] - c0[2]}, b{c2[0] - c0[0], c2[1] - c0[1], c2[2] - c0[2]};
        Vec3 n{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        if (z < 0.5f) n = {-n[0], -n[1], -n[2]};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (float& v : n) v /= len;
        const Vec3 centre = view_point(m, {0.625f, 0.5f, z});
        if (n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2] >= 0) continue;
        std::vector<Vec3> solid, clear;
        for (float v : {0.5f, 0.3f, 0.7f, 0.15f, 0.85f}) {
            for (float u : {0.625f, 0.4f, 0.85f}) solid.push_back(view_point(m, {u, v, z}));
            clear.push_back(view_point(m, {0.1f, v, z}));
        }
        const std::optional<ScreenPoint> seen = first_on_screen(proj, solid);
        ASSERT_TRUE(seen) << "the item is out of view";
        probed = true;
        const ScreenPoint at = *seen;
        const float k = 0.8f * light_shade(n);
        const GlPixel got = gl_read_pixel(gl, at.x, at.y);
        EXPECT_NEAR(got.r, 200 * k, 2) << "at " << at.x << "," << at.y;
        EXPECT_NEAR(got.g, 60 * k, 2);
        EXPECT_NEAR(got.b, 40 * k, 2);
        if (const std::optional<ScreenPoint> bare = first_on_screen(proj, clear)) {
            EXPECT_EQ(gl_read_pixel(gl, bare->x, bare->y), GlPixel{}) << "transparent quarter";
        }
    }
    EXPECT_TRUE(probed);
}

TEST(HandScene, HandLeavesTheEntitiesOfTheFrameAlone) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kView, kView);
    const GlFunctions& gl = context.gl;
    auto scene = hand_scene(gl);
    ASSERT_TRUE(scene);
    WorldRenderer& r = scene->renderer;

    // Ten players in a row before the camera, as the frame's entity list holds them. The
    // camera looks along -z, as the hand's view does, so entities drawn again with the
    // hand's projection would land in view.
    EntityStore store;
    store.clock = [] { return EntityTime{5'000'000'000}; };
    for (int32_t id = 1; id <= 10; ++id) {
        Entity& e = store.entities[id];
        e.id = id;
        e.type_name = "player";
        e.uuid = Uuid{3, 4};
        e.spawned_at = 5'000'000'000;
        e.pos = {double(id - 5) * 0.9 - 0.5, double(id % 3) * 0.4 - 0.6, -3.0 - double(id % 4)};
    }
    EntityRenderContext pass;
    pass.light_at = [](int32_t, int32_t, int32_t) { return std::array<float, 3>{1, 1, 1}; };
    std::vector<EntityVertex> vertices;
    entities_render(scene->textures, store, pass, vertices);
    ASSERT_FALSE(vertices.empty());

    const Mat4 projection = world_projection(70, 1, 64, 0);
    Mat4 view_proj{};
    mat4_mul(view_proj, projection, world_view(180, 0, {0, 0, 0}));
    const HandFrame frame = bare_arm_frame(*scene);

    // The hand alone marks its region (before the frame holds any entity); then the
    // players, then the players and the hand.
    clear_frame(gl);
    hand_render(r, frame);
    const std::vector<uint8_t> hand_only = read_frame(gl);
    r.entity_vertices.resize(vertices.size() * sizeof(EntityVertex));
    std::memcpy(r.entity_vertices.data(), vertices.data(), r.entity_vertices.size());
    clear_frame(gl);
    gl.glEnable(GL_DEPTH_TEST);
    ModelBatchView batch;
    batch.view_proj = view_proj.data();
    batch.fog_start = 1000;
    batch.fog_end = 2000;
    model_batch_draw(r.model_program, gl, vertices.data(), vertices.size(), batch);
    const std::vector<uint8_t> players = read_frame(gl);
    hand_render(r, frame);
    const std::vector<uint8_t> both = read_frame(gl);
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);

    const auto lit = [](const std::vector<uint8_t>& image, int x, int y) {
        if (x < 0 || y < 0 || x >= kView || y >= kView) return false;
        const uint8_t* p = &image[size_t(y * kView + x) * 4];
        return p[0] || p[1] || p[2];
    };
    int hand_pixels = 0, player_pixels = 0, moved = 0;
    for (int y = 0; y < kView; ++y)
        for (int x = 0; x < kView; ++x) {
            hand_pixels += lit(hand_only, x, y);
            player_pixels += lit(players, x, y);
            bool near_hand = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) near_hand = near_hand || lit(hand_only, x + dx, y + dy);
            if (near_hand) continue;
            const size_t i = size_t(y * kView + x) * 4;
            moved += std::memcmp(&players[i], &both[i], 3) != 0;
        }
    EXPECT_GT(hand_pixels, 200);
    EXPECT_GT(player_pixels, 2000) << "the players are in view";
    EXPECT_EQ(moved, 0) << "pixels outside the hand changed";
    EXPECT_EQ(r.entity_vertices.size(), vertices.size() * sizeof(EntityVertex)) << "the frame's list is untouched";
}

}  // namespace hand_scene_test
}  // namespace
