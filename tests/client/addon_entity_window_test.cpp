// The entity addons in a real frame on the driver: the game's entity step and its whole
// world view drawn into a GL window, the addons switched through the game's addon set
// and settings. The hits addon flashes a hurt player red (green and blue fall by the
// flash's strength, red does not) and tilts the view while the player itself is hurt
// (the drawn player leans by the tilt's angle); item physics lays a dropped item flat.
// What each frame shows is found against the same frame drawn without the entity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "client/addon_rig.h"
#include "client/game_contexts.h"
#include "client/entity_frame.h"
#include "client/world_view.h"
#include "render/coded_skin.h"
#include "render/hand_render.h"
#include "render/player_models.h"
#include "render/world_scene_gl.h"

namespace {
namespace addon_entity_window_test {

constexpr int kSize = 256;
constexpr EntityTime kNow = 5'000'000'000;

void switch_addon(AddonRig& r, uint8_t index, bool on) { addons_set_enabled(r.game.addons->enabled, index, on); }
void set(AddonRig& r, std::string_view key, float value) { addon_setting_set(r.game.addons->settings, key, value); }

using Frame = std::vector<uint8_t>;

// One frame of the game as the frame loop draws it: the entity step, then the world
// view with its addon hooks; read back whole (rows from the bottom).
Frame draw_frame(const GlFunctions& gl, WorldRenderer& r, GameState& game) {
    entity_frame_step(entity_frame_sources_of(game), r, game.camera.view, 0, 0, kSize, kSize);
    world_view_draw(r, game, 0, kSize, kSize, 0);
    Frame rgba(size_t(kSize) * kSize * 4);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

const uint8_t* pixel(const Frame& f, int x, int y) { return &f[size_t(y * kSize + x) * 4]; }

// Whether the pixel differs from the same place of the empty frame.
bool drawn(const Frame& f, const Frame& empty, int x, int y) {
    const uint8_t *a = pixel(f, x, y), *b = pixel(empty, x, y);
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 6;
}

struct Extent {
    int left = kSize, right = -1, bottom = kSize, top = -1;
    int width() const { return right - left + 1; }
    int height() const { return top - bottom + 1; }
};

Extent extent_of(const Frame& f, const Frame& empty) {
    Extent e;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (drawn(f, empty, x, y)) e.left = std::min(e.left, x), e.right = std::max(e.right, x),
                                       e.bottom = std::min(e.bottom, y), e.top = std::max(e.top, y);
    return e;
}

// The lean of a drawn upright figure in degrees: the turn of its principal axis from
// the vertical, from the second moments of its pixels. A view turned about the line
// of sight turns the picture, and its moments with it.
double lean_degrees(const Frame& f, const Frame& empty) {
    double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (drawn(f, empty, x, y))
                n += 1, sx += x, sy += y, sxx += double(x) * x, syy += double(y) * y, sxy += double(x) * y;
    if (n < 100) return std::nan("");
    const double mxx = sxx / n - (sx / n) * (sx / n), myy = syy / n - (sy / n) * (sy / n);
    const double mxy = sxy / n - (sx / n) * (sy / n);
    // The axis's angle from the x axis, then from the vertical.
    const double axis = 0.5 * std::atan2(2 * mxy, mxx - myy) * 180.0 / std::numbers::pi;
    return axis > 0 ? axis - 90 : axis + 90;
}

// The rig's game with a renderer on the driver, looking along +z from (0.5, eye, 0.5),
// at a fixed entity clock.
struct EntityScene {
    AddonRig rig;
    WorldScene scene;

    explicit EntityScene(WorldScene made) : scene(std::move(made)) {
        rig.game.entities.clock = [] { return kNow; };
        rig.game.view_bobbing = false;
        // The outline addon scales the tilt and colours the flash: off, the plain values.
        switch_addon(rig, addon_index::kOutline, false);
    }
    void look_from(double eye, float pitch) { rig.game.camera.view = FrameCamera{0.5, eye, 0.5, 0, pitch, 70}; }
    // An entity standing still at `at` since `since`.
    Entity& place(int32_t id, const char* type, Uuid uuid, Vec3d at, EntityTime since) {
        Entity& e = rig.game.entities.entities[id];
        e.id = id;
        e.type_name = type;
        e.uuid = uuid;
        e.pos = e.prev_pos = e.target_pos = e.server_pos = at;
        e.spawned_at = since;
        return e;
    }
};

TEST(AddonEntityWindow, TheHitsAddonFlashesAHurtPlayerAndTiltsTheHurtView) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kSize, kSize);
    const GlFunctions& gl = context.gl;
    auto made = world_scene_new(gl, kSize);
    ASSERT_TRUE(made.ok()) << made.error().message;
    EntityScene s(std::move(made).value());
    GameState& game = s.rig.game;
    EntityTextures& textures = *game.entity_textures;
    textures.skin_models = {player_model_geometry(true), player_model_geometry(false)};
    textures.slim_model = 0;
    textures.wide_model = 1;
    ASSERT_TRUE(player_skin_install(textures, Uuid{5, 1}, coded_skin(), false));
    textures.textures_changed = true;
    // A player 4 blocks ahead; the eye level with its body's middle.
    s.look_from(1.1, 0);
    const Frame empty = draw_frame(gl, s.scene.renderer, game);
    s.place(5, "player", Uuid{5, 1}, {0.5, 0, 4.5}, kNow - 1'000'000'000).hurt_at = kNow;
    // Hurt from straight ahead, 2 ticks into the 10 of the hurt countdown: the tilt of
    // 14 degrees x sin(0.8^4 pi) about the line of sight.
    game.hurt_direction = 0;
    game.hurt_time = 8;
    const double tilt = 14.0 * std::sin(std::pow(0.8, 4.0) * std::numbers::pi);

    switch_addon(s.rig, addon_index::kHits, false);
    const Frame plain = draw_frame(gl, s.scene.renderer, game);
    const uint8_t* body = pixel(plain, kSize / 2, kSize / 2);
    ASSERT_TRUE(drawn(plain, empty, kSize / 2, kSize / 2)) << "the player's body in the middle of the view";
    ASSERT_GT(body[1] + body[2], 60) << "green and blue to fall";
    EXPECT_NEAR(lean_degrees(plain, empty), 0.0, 0.5);

    struct Case {
        const char* what;
        bool hits;
        float entities, self;
        bool flash, tilts;
    };
    for (const Case& c : {Case{"both", true, 1, 1, true, true}, Case{"hits.entities off", true, 0, 1, false, true},
                          Case{"hits.self off", true, 1, 0, true, false}, Case{"hits off", false, 1, 1, false, false}}) {
        SCOPED_TRACE(c.what);
        switch_addon(s.rig, addon_index::kHits, c.hits);
        set(s.rig, "hits.entities", c.entities);
        set(s.rig, "hits.self", c.self);
        const Frame f = draw_frame(gl, s.scene.renderer, game);
        const uint8_t* p = pixel(f, kSize / 2, kSize / 2);
        // The flash: mix(tint x light, texel x light, 1 - 0.4) with a red tint.
        const double keep = c.flash ? 0.6 : 1.0;
        EXPECT_NEAR(p[1], body[1] * keep, 2.5);
        EXPECT_NEAR(p[2], body[2] * keep, 2.5);
        EXPECT_GE(p[0] + 2, body[0]);
        EXPECT_NEAR(std::abs(lean_degrees(f, empty)), c.tilts ? tilt : 0.0, c.tilts ? 1.5 : 0.5);
    }
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
}

TEST(AddonEntityWindow, ItemPhysicsLaysADroppedItemFlat) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kSize, kSize);
    const GlFunctions& gl = context.gl;
    auto made = world_scene_new(gl, kSize);
    ASSERT_TRUE(made.ok()) << made.error().message;
    EntityScene s(std::move(made).value());
    GameState& game = s.rig.game;
    PngImage sprite{{}, 16, 16};
    for (int i = 0; i < 256; ++i) sprite.rgba.insert(sprite.rgba.end(), {200, 60, 40, 255});
    hand_renderer_new(s.scene.renderer, std::span(&sprite, 1));
    ASSERT_TRUE(s.scene.renderer.hand_batch);
    auto items = std::make_shared<ItemTable>();
    ItemModelEntry flat;
    flat.layers = {ItemLayer{0, {1, 1, 1}}};
    items->models.entries = {flat};
    items->entries.resize(1);
    items->entries[0].model = 0;
    game.items = items;
    // An item on the ground 2 blocks ahead, seen from 0.6 above the ground, 17 degrees
    // down. Its turn comes from its UUID: 0 faces the plate to the eye.
    s.look_from(0.6, 17);
    const Frame empty = draw_frame(gl, s.scene.renderer, game);
    Entity& item = s.place(9, "item", Uuid{9, 0}, {0.5, 0, 2.5}, kNow);
    item.data[8] = EntityDataValue{EntityDataValue::Item{item_stack_of(0, 1)}};

    // Upright the plate is about as tall as wide; flat it shows foreshortened by the
    // sine of the view's 17 degrees, with its thickness.
    for (const bool on : {false, true, false}) {
        switch_addon(s.rig, addon_index::kItemPhysics, on);
        const Extent e = extent_of(draw_frame(gl, s.scene.renderer, game), empty);
        ASSERT_GT(e.width(), 20) << on;
        const double ratio = double(e.height()) / double(e.width());
        if (on)
            EXPECT_LT(ratio, 0.45) << "flat: " << e.width() << " x " << e.height();
        else
            EXPECT_GT(ratio, 0.8) << "upright: " << e.width() << " x " << e.height();
    }
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
}

}  // namespace addon_entity_window_test
}  // namespace
