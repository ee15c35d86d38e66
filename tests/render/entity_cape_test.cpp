// Capes: the swing angles from a player's motion, the part rotation that reproduces
// them, which players show a cape (skin parts, elytra), the lift over a chestplate, and
// a cape image drawn behind the body on a real driver.
#include "render/entity_cape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "render/coded_skin.h"
#include "render/entity_pass.h"
#include "render/gl_texture_array.h"
#include "render/mat4_ops.h"
#include "render/model_batch.h"
#include "render/player_models.h"
#include "render/world_pass.h"
#include "render/world_renderer.h"
#include "render/world_scene_gl.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(EntityCape, SwingFollowsTheMotionAndStaysBounded) {
    struct Case {
        const char* what;
        Vec3d previous, position;
        float yaw, walk, bob;
        CapeSwing want;
    };
    const Case cases[] = {
        {"standing still", {1, 2, 3}, {1, 2, 3}, 37, 0, 0, {6, 0, 180}},
        // Facing +z at yaw 0: half a block forward swings the cape up by g / 2 = 25.
        {"walking forward", {0, 0, 0}, {0, 0, 0.5}, 0, 0, 0, {31, 0, 180}},
        // Walking backwards lifts nothing (g is never below 0).
        {"walking backwards", {0, 0, 0.5}, {0, 0, 0}, 0, 0, 0, {6, 0, 180}},
        // Sideways to +x: h = -dx x 100 held at 20, so b = 10 and c = 170.
        {"sideways", {0, 0, 0}, {1, 0, 0}, 0, 0, 0, {6, 10, 170}},
        {"falling", {0, 10, 0}, {0, 0, 0}, 0, 0, 0, {38, 0, 180}},
        {"rising", {0, 0, 0}, {0, 10, 0}, 0, 0, 0, {0, 0, 180}},
        {"far jump", {-1e300, 1e300, 1e300}, {1e300, -1e300, -1e300}, 90, 0, 0, {38, -10, 190}},
        {"not a number", {kNaN, kNaN, kNaN}, {0, 0, 0}, float(kNaN), float(kNaN), 1, {6, 0, 180}},
    };
    for (const Case& c : cases) {
        const CapeSwing got = cape_swing(c.previous, c.position, c.yaw, c.walk, c.bob);
        EXPECT_NEAR(got.a, c.want.a, 1e-3) << c.what;
        EXPECT_NEAR(got.b, c.want.b, 1e-3) << c.what;
        EXPECT_NEAR(got.c, c.want.c, 1e-3) << c.what;
    }
    // The walk bob adds sin(walk x 0.6 x 6 x 0.0625 x 6) x 32 x bob to a.
    const float walk = 1.3f;
    EXPECT_NEAR(cape_swing({}, {}, 0, walk, 0.5f).a, 6 + std::sin(walk * 1.35f) * 16, 1e-3);
}

TEST(EntityCape, PartRotationTurnsLikeTheSwing) {
    for (const CapeSwing swing : {CapeSwing{}, CapeSwing{31, -10, 190}, CapeSwing{38, 7.5f, 172.5f}, CapeSwing{120, 10, 170}}) {
        Mat4 want = mat4_rotation_x(swing.a);
        mat4_then(want, mat4_rotation_z(swing.b));
        mat4_then(want, mat4_rotation_y(swing.c));
        const Mat4 got = mat4_from_mat34(model_part_matrix({0, 0, 0}, cape_part_rotation(swing), {1, 1, 1}));
        for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << swing.a << " " << swing.b << " at " << i;
    }
}

ItemStack one_of(uint32_t item) {
    ItemStack stack;
    stack.empty = false;
    stack.item_id = item;
    stack.count = 1;
    return stack;
}

constexpr float kCapeLayer = 7;

struct CapedPlayer {
    EntityStore store;
    EntityTextures textures = entity_textures_new();
    EntityRenderContext context;
    std::map<uint32_t, std::string> names{{1, "elytra"}, {2, "diamond_chestplate"}, {3, "stick"}};
    Entity* player = nullptr;

    CapedPlayer() {
        textures.skin_models = {player_model_geometry(true), player_model_geometry(false)};
        textures.slim_model = 0;
        textures.wide_model = 1;
        textures.default_skins = {SkinRef{1, 0}};
        store.clock = [] { return EntityTime{5'000'000'000}; };
        Entity& e = store.entities[1];
        e.id = 1;
        e.type_name = "player";
        e.uuid = Uuid{9, 9};
        e.spawned_at = 5'000'000'000;
        player = &e;
        textures.profile_capes[e.uuid] = EntityTextureRef{kCapeLayer, {0.25f, 0.125f}};
        context.light_at = [](int32_t, int32_t, int32_t) { return std::array<float, 3>{1, 1, 1}; };
        context.item_name = [this](uint32_t id) { return names.count(id) ? names.at(id) : std::string(); };
    }

    std::vector<EntityVertex> cape_vertices(size_t* all = nullptr) {
        std::vector<EntityVertex> out;
        entities_render(textures, store, context, out);
        if (all) *all = out.size();
        std::vector<EntityVertex> cape;
        for (const EntityVertex& v : out)
            if (v.layer == kCapeLayer) cape.push_back(v);
        return cape;
    }
};

TEST(EntityCape, SkinPartsAndTheElytraDecide) {
    CapedPlayer p;
    size_t everything = 0, cape_only = 0;
    // No skin parts sent: every part, the cape among them.
    EXPECT_EQ(p.cape_vertices(&everything).size(), 36u);

    p.player->data[16] = EntityDataValue{EntityDataValue::Byte{0x7E}};
    size_t no_cape = 0;
    EXPECT_TRUE(p.cape_vertices(&no_cape).empty());
    EXPECT_EQ(no_cape, everything - 36);

    p.player->data[16] = EntityDataValue{EntityDataValue::Byte{0x01}};
    EXPECT_EQ(p.cape_vertices(&cape_only).size(), 36u);
    EXPECT_LT(cape_only, everything);  // the outer layers are hidden

    p.player->data[16] = EntityDataValue{EntityDataValue::Byte{0x7F}};
    p.player->equipment[4] = one_of(1);
    EXPECT_TRUE(p.cape_vertices().empty()) << "an elytra hides the cape";
    p.player->equipment[4] = one_of(3);
    EXPECT_EQ(p.cape_vertices().size(), 36u) << "anything else in the chest slot does not";

    // Without the image there is no cape.
    p.player->equipment[4] = ItemStack{};
    p.textures.profile_capes.clear();
    EXPECT_TRUE(p.cape_vertices().empty());
}

TEST(EntityCape, HangsBehindTheBodyAndClearsAChestplate) {
    CapedPlayer p;
    const std::vector<EntityVertex> bare = p.cape_vertices();
    ASSERT_EQ(bare.size(), 36u);
    // Facing +z, the cape is on the -z side of the body's centre.
    for (const EntityVertex& v : bare) EXPECT_LT(v.position[2], 0.0f);

    p.player->equipment[4] = one_of(2);
    const std::vector<EntityVertex> worn = p.cape_vertices();
    ASSERT_EQ(worn.size(), bare.size());
    const Mat4 m = entity_model_matrix(*p.player, {0, 0, 0}, kPlayerModelScale, 5'000'000'000);
    const auto [sx, sy, sz] = kCapeChestplateShift;
    const Vec3 shift{m[0] * sx + m[4] * sy + m[8] * sz, m[1] * sx + m[5] * sy + m[9] * sz,
                     m[2] * sx + m[6] * sy + m[10] * sz};
    for (size_t i = 0; i < bare.size(); ++i)
        for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(worn[i].position[k] - bare[i].position[k], shift[k], 1e-5);
}

// The player seen from behind on a real driver: with a cape image the back shows the
// cape's outside (shaded, but in its own proportions), without it the skin's.
TEST(EntityCape, DrawnCapeCoversTheBack) {
    constexpr int kView = 128;
    ZARN_GL_TEST_CONTEXT_SIZED(context, kView, kView);
    const GlFunctions& gl = context.gl;
    auto made = world_scene_new(gl, kView);
    ASSERT_TRUE(made.ok()) << made.error().message;
    WorldRenderer& r = made->renderer;

    CapedPlayer p;
    p.textures.default_skins.clear();
    ASSERT_TRUE(player_skin_install(p.textures, p.player->uuid, coded_skin(), false));
    // The cape's outside (the 10 x 16 front region of its box, which faces backwards
    // once hung) in one colour, every other face in another.
    const std::array<uint8_t, 3> cape{240, 120, 60}, inside{60, 200, 120};
    PngImage image{std::vector<uint8_t>(64 * 32 * 4, 255), 64, 32};
    for (size_t y = 0; y < 32; ++y)
        for (size_t x = 0; x < 64; ++x) {
            const auto& c = x >= 1 && x < 11 && y >= 1 && y < 17 ? cape : inside;
            std::copy(c.begin(), c.end(), image.rgba.begin() + long((y * 64 + x) * 4));
        }
    const std::optional<EntityTextureRef> cape_ref = entity_texture_add_layer(p.textures, image);
    ASSERT_TRUE(cape_ref);
    ASSERT_TRUE(gl_upload_texture_array(r.model_program.texture_array, gl, p.textures.layers).ok());

    // The camera 2.5 blocks behind the player, looking at its back, at the height of
    // the upper back (model point (0, 6, 2.5): well inside the cape).
    const float k = kPlayerModelScale / 16.0f;
    const Vec3 back{0, 1.501f * kPlayerModelScale - 6 * k, -2.5f * k};
    const Mat4 projection = world_projection(70, 1, 64, 0);
    const Mat4 view = world_view(0, 0, {0, back[1], -2.5f});
    Mat4 view_proj{};
    mat4_mul(view_proj, projection, view);
    const auto draw = [&]() {
        std::vector<EntityVertex> vertices;
        entities_render(p.textures, p.store, p.context, vertices);
        clear_world_scene(gl, kView, {0, 0, 0});
        ModelBatchView batch;
        batch.view_proj = view_proj.data();
        batch.fog_start = 1000;
        batch.fog_end = 2000;
        model_batch_draw(r.model_program, gl, vertices.data(), vertices.size(), batch);
        const auto [x, y] = scene_pixel_of(view_proj, back, kView);
        return gl_read_pixel(gl, x, y);
    };

    p.textures.profile_capes.clear();
    const GlPixel skin = draw();
    // The body's back (+z face of the body box) without a cape.
    const std::array<uint8_t, 3> body_back = face_colour(1, 5);
    const float skin_shade = float(skin.g) / body_back[1];
    EXPECT_GT(skin_shade, 0.3f);
    EXPECT_NEAR(skin.r, body_back[0] * skin_shade, 3);
    EXPECT_NEAR(skin.b, body_back[2] * skin_shade, 3);

    p.textures.profile_capes[p.player->uuid] = *cape_ref;
    const GlPixel caped = draw();
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
    const float shade = float(caped.r) / cape[0];
    EXPECT_GT(shade, 0.3f) << caped;
    EXPECT_NEAR(caped.g, cape[1] * shade, 3) << caped;
    EXPECT_NEAR(caped.b, cape[2] * shade, 3) << caped;
}

}  // namespace
