// The view addons as the driver draws them, switched through the game's addon set and
// settings: the outline addon's colour on the targeted block's edge against the plain
// 40 % black, and motion blur's blend of the last frame against a sharp frame. Every
// probe is worked out on the CPU from the palette and the settings, within 2/255.
#include <gtest/gtest.h>

#include "client/addon_rig.h"
#include "client/game_contexts.h"
#include "client/world_overlays.h"
#include "client/world_view.h"
#include "menu/in_game_menu.h"
#include "render/world_lines.h"
#include "render/world_scene_gl.h"

namespace {
namespace addon_view_window_test {

constexpr uint32_t kSize = 256;
constexpr Mat4 kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

ProbeColour over(const ProbeColour& below, const std::array<float, 3>& colour, float alpha) {
    return {below.r * (1 - alpha) + colour[0] * alpha, below.g * (1 - alpha) + colour[1] * alpha,
            below.b * (1 - alpha) + colour[2] * alpha};
}

TEST(AddonViewWindow, TheOutlineAddonColoursTheEdgeAndOffItIsPlainBlack) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kSize, kSize);
    const GlFunctions& gl = context.gl;
    auto scene = world_scene_new(gl, kSize);
    ASSERT_TRUE(scene.ok()) << scene.error().message;
    WorldRenderer& r = scene->renderer;
    AddonRig rig;
    const ProbeColour scene_colour{0.2f, 0.3f, 0.5f};
    // 2 x 1.25: as wide as the plain outline's 2.5 pixels.
    addon_setting_set(rig.game.addons->settings, "outline.thickness", 2);

    struct Case {
        const char* what;
        bool on;
        float colour;
        std::array<float, 3> rgb;
        float alpha;
    };
    for (const Case& c : {Case{"off", false, 3, {0, 0, 0}, 0.4f}, Case{"orange", true, 3, {0.949f, 0.6f, 0.29f}, 0.95f},
                          Case{"black", true, 8, {0, 0, 0}, 0.6f}, Case{"off again", false, 5, {0, 0, 0}, 0.4f}}) {
        addons_set_enabled(rig.game.addons->enabled, addon_index::kOutline, c.on);
        addon_setting_set(rig.game.addons->settings, "outline.color", c.colour);
        world_overlays_frame(r, overlay_sources_of(rig.game));
        // Block (1, 0, 0) seen from camera block (1, 0, 0): its lower edge along row 128.
        r.outline = std::array<int32_t, 3>{1, 0, 0};
        clear_world_scene(gl, kSize, scene_colour);
        world_render_lines(r, kIdentity, {1, 0, 0});
        expect_pixel(gl, 192, 128, over(scene_colour, c.rgb, c.alpha), c.what);
        expect_pixel(gl, 192, 192, scene_colour, c.what);
    }
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
}

TEST(AddonViewWindow, MotionBlurBlendsTheLastFrameOnlyWithItsAddon) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kSize, kSize);
    const GlFunctions& gl = context.gl;
    auto scene = world_scene_new(gl, kSize);
    ASSERT_TRUE(scene.ok()) << scene.error().message;
    WorldRenderer& r = scene->renderer;
    AddonRig rig;
    addon_setting_set(rig.game.addons->settings, "motionblur.strength", 50);
    const float strength = addon_setting_get(rig.game.addons->settings, "motionblur.strength") / 100.0f;

    // Off: a red frame, then a blue one stays sharp.
    addons_set_enabled(rig.game.addons->enabled, addon_index::kMotionBlur, false);
    clear_world_scene(gl, kSize, {1, 0, 0});
    world_view_post_passes(r, rig.game, kSize, kSize);
    clear_world_scene(gl, kSize, {0, 0, 1});
    world_view_post_passes(r, rig.game, kSize, kSize);
    expect_pixel(gl, 100, 100, {0, 0, 1}, "off: sharp");
    EXPECT_EQ(r.motion_blur.state, MotionBlur::State::Unbuilt) << "off costs nothing";

    // On: the first frame only keeps its copy, the next is blended with it.
    addons_set_enabled(rig.game.addons->enabled, addon_index::kMotionBlur, true);
    clear_world_scene(gl, kSize, {1, 0, 0});
    world_view_post_passes(r, rig.game, kSize, kSize);
    expect_pixel(gl, 100, 100, {1, 0, 0}, "on: the first frame");
    clear_world_scene(gl, kSize, {0, 0, 1});
    world_view_post_passes(r, rig.game, kSize, kSize);
    expect_pixel(gl, 100, 100, {strength, 0, 1 - strength}, "on: blurred");

    // An open game menu turns it off again.
    *rig.game.in_game_menu = in_game_menu_game_page(*rig.game.in_game_menu);
    clear_world_scene(gl, kSize, {0, 1, 0});
    world_view_post_passes(r, rig.game, kSize, kSize);
    expect_pixel(gl, 100, 100, {0, 1, 0}, "under the menu: sharp");
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
}

}  // namespace addon_view_window_test
}  // namespace
