// The view addons' per-frame effects, each switched on and off through the addon set
// and its settings: the outline's style and the hurt flash's colour handed to the
// renderer, the chat's options on the lines it adds, the view's hurt tilt, the entity
// pass's switches and motion blur. Off, each gives the plain game's value.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "addons/view_addons.h"
#include "client/addon_contexts.h"
#include "client/game_contexts.h"
#include "client/addon_rig.h"
#include "client/chat_keys.h"
#include "client/entity_frame.h"
#include "client/world_overlays.h"
#include "hud/gui_scale.h"
#include "menu/in_game_menu.h"
#include "render/mat4_ops.h"
#include "render/player_models.h"

namespace {
namespace addon_frame_hooks_test {

// Writes the player's own on/off choice and leaves the server's rules alone, so an addon switched
// on here can still be blocked by server_rules.
void switch_addon(AddonRig& r, uint8_t index, bool on) { addons_set_enabled(r.game.addons->enabled, index, on); }
// Stores a setting by its key. Where an expected value is worked out from a setting, the tests
// read it back with addon_setting_get, so they hold for whatever value the store kept.
void set(AddonRig& r, std::string_view key, float value) { addon_setting_set(r.game.addons->settings, key, value); }
// Every call builds its own renderer, so nothing carries over from one query to the next and only
// the game's state can change the answer.
MotionBlurFrame motion_blur_of(AddonRig& r) {
    WorldRenderer renderer;
    return addon_motion_blur_frame(addon_post_process_context(r.game, renderer, 0, 0));
}

// Switches and settings reach the renderer only through world_overlays_frame, so each change below
// is followed by that call before the renderer's fields are checked.
TEST(AddonFrameHooks, TheOutlineAddonSetsTheStyleAndTheHurtFlashColour) {
    AddonRig r;
    WorldRenderer renderer;
    switch_addon(r, addon_index::kOutline, false);
    world_overlays_frame(renderer, overlay_sources_of(r.game));
    EXPECT_FALSE(renderer.outline_style.has_value());
    // The plain flash is red at strength 0.4. The addon replaces both the colour and the strength.
    EXPECT_EQ(renderer.hit_tint, (std::array<float, 4>{1, 0, 0, 0.4f}));

    struct Case {
        float colour, thickness, hit_colour, hit_strength;
        std::array<float, 3> rgb;
        float alpha;
        std::array<float, 4> tint;
    };
    // Outline and flash pick from one palette: entry 0 is the outline's colour in the third case
    // and the flash's in the second. The strength is a percentage of 0.6, so 100 gives 0.6, 50
    // gives 0.3 and 0 gives 0. The outline's alpha is 0.95 except for the black entry 8, which
    // gets 0.6.
    for (const Case& c : {Case{3, 2, 5, 100, {0.949f, 0.6f, 0.29f}, 0.95f, {0.369f, 0.784f, 0.953f, 0.6f}},
                          Case{8, 4, 0, 50, {0, 0, 0}, 0.6f, {0.933f, 0.941f, 0.953f, 0.3f}},
                          Case{0, 1, 1, 0, {0.933f, 0.941f, 0.953f}, 0.95f, {0.776f, 0.953f, 0.369f, 0}}}) {
        switch_addon(r, addon_index::kOutline, true);
        set(r, "outline.color", c.colour);
        set(r, "outline.thickness", c.thickness);
        set(r, "outline.hit_color", c.hit_colour);
        set(r, "outline.hit_strength", c.hit_strength);
        const float thickness = addon_setting_get(r.game.addons->settings, "outline.thickness");
        world_overlays_frame(renderer, overlay_sources_of(r.game));
        // Has to be an ASSERT, as the lines below dereference the optional.
        ASSERT_TRUE(renderer.outline_style.has_value()) << c.colour;
        EXPECT_EQ(renderer.outline_style->colour, c.rgb) << c.colour;
        EXPECT_FLOAT_EQ(renderer.outline_style->alpha, c.alpha) << c.colour;
        EXPECT_FLOAT_EQ(renderer.outline_style->thickness, thickness * 1.25f) << c.colour;
        for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(renderer.hit_tint[i], c.tint[i]) << c.colour << " " << i;
    }
    // A value past the palette (a hand-edited file) wraps round: 8.6 rounds to 9, colour 0.
    EXPECT_EQ(addon_palette_index(8.6f), 0u);
    // Negative values do not wrap. Going round the nine colours, -3 would land on 6, but it ends
    // at 0.
    EXPECT_EQ(addon_palette_index(-3), 0u);
    // Switched off by the server: the plain outline again.
    *r.game.server_rules = server_rules_disabled_set({"outline"});
    // The addon is still on in the player's set, so the rule alone takes the style away. The last
    // case left the flash's strength at 0, so the 0.4 below shows that its settings are ignored
    // too.
    world_overlays_frame(renderer, overlay_sources_of(r.game));
    EXPECT_FALSE(renderer.outline_style.has_value());
    EXPECT_FLOAT_EQ(renderer.hit_tint[3], 0.4f);
}

// The chat's options are handed over by world_overlays_frame and then apply to the lines added
// after it. A changed setting therefore needs another frame before chat_add_line.
TEST(AddonFrameHooks, TheChatAddonsOptionsShapeTheLinesAdded) {
    AddonRig r;
    WorldRenderer renderer;
    // The mark goes to lines that hold the player's own name, so it must be set before the lines
    // are added.
    r.game.player_name = "tester";
    switch_addon(r, addon_index::kChat, true);
    world_overlays_frame(renderer, overlay_sources_of(r.game));
    chat_add_line(r.game, "hoi tester");
    chat_add_line(r.game, "hoi tester");
    ASSERT_EQ(r.game.gui.chat.lines.size(), 1u) << "merged";
    const ChatLine& merged = r.game.gui.chat.lines[0];
    // C2 A7 is the section sign in UTF-8, which starts a colour code. The literal is split because
    // a hex escape takes in every hex digit after it: written together, the 8 would become part of
    // the A7 escape.
    EXPECT_TRUE(merged.display.starts_with("\xC2\xA7" "8[")) << merged.display;
    // The repeat adds no line of its own. Its count is put behind the first line's text, in its
    // own colour.
    EXPECT_NE(merged.display.find("hoi tester \xC2\xA7" "7x2"), std::string::npos) << merged.display;
    EXPECT_TRUE(merged.highlight);

    // Without time stamps and the mark; repeats still merge.
    set(r, "chat.timestamps", 0);
    set(r, "chat.highlight", 0);
    world_overlays_frame(renderer, overlay_sources_of(r.game));
    chat_add_line(r.game, "hallo tester");
    EXPECT_EQ(r.game.gui.chat.lines.back().display, "hallo tester");
    EXPECT_FALSE(r.game.gui.chat.lines.back().highlight);

    // The addon off: every line stands alone, without time or mark, whatever its settings.
    set(r, "chat.timestamps", 1);
    set(r, "chat.highlight", 1);
    switch_addon(r, addon_index::kChat, false);
    world_overlays_frame(renderer, overlay_sources_of(r.game));
    chat_add_line(r.game, "hoi tester");
    chat_add_line(r.game, "hoi tester");
    // The merged line, the one without a time stamp, and the two equal lines that now stay apart:
    // 1 + 1 + 2.
    ASSERT_EQ(r.game.gui.chat.lines.size(), 4u);
    EXPECT_EQ(r.game.gui.chat.lines.back().display, "hoi tester");
    EXPECT_FALSE(r.game.gui.chat.lines.back().highlight);
}

TEST(AddonFrameHooks, TheHurtTiltLeansTheViewWithHitsSelfAndTheOutlinesShake) {
    AddonRig r;
    // The countdown starts at 10. A partial of 5 takes it to the middle, (10 - 5) / 10 = 0.5,
    // which is the base of the power below.
    r.game.hurt_time = 10;
    r.game.hurt_direction = 90;
    // Starts from the identity on every call, so the matrix returned holds the tilt and nothing
    // else.
    const auto tilted = [&r](float partial) {
        Mat4 view = mat4_identity();
        addon_hurt_tilt(addon_view_context(r.game, partial, view));
        return view;
    };
    // Hurt from +x (90 degrees): the tilt turns about the x axis, the y axis leaning to z.
    switch_addon(r, addon_index::kHits, true);
    switch_addon(r, addon_index::kOutline, false);
    // 0.5 to the fourth is 0.0625, and the sine of 0.0625 pi is about 0.195. Times 14 degrees that
    // is a lean of about 2.7 degrees, or 0.048 radians.
    const float s = std::sin(std::pow(0.5f, 4.0f) * std::numbers::pi_v<float>);
    const float angle = -14.0f * s * std::numbers::pi_v<float> / 180.0f;
    const Mat4 half = tilted(5);
    EXPECT_NEAR(half[5], std::cos(angle), 1e-5f);
    // Only the size of the lean is checked here, not which way it goes.
    EXPECT_NEAR(std::abs(half[6]), std::abs(std::sin(angle)), 1e-5f);
    EXPECT_NEAR(half[0], 1.0f, 1e-5f) << "x stays";

    struct Case {
        const char* what;
        bool hits, outline;
        float self, shake;
        int32_t hurt_time;
        bool leans;
    };
    // Each case changes what decides the tilt: the hits addon, hits.self, the hurt countdown, and
    // the outline's shake, which counts only while the outline addon is on. A lean shows as about
    // 0.048 in view[6], well over the limit of 0.001.
    for (const Case& c : {Case{"plain", true, false, 1, 30, 10, true}, Case{"hits.self off", true, false, 0, 30, 10, false},
                          Case{"hits off", false, false, 1, 30, 10, false}, Case{"shake 0 with outline", true, true, 1, 0, 10, false},
                          Case{"shake 0 without outline", true, false, 1, 0, 10, true},
                          Case{"not hurt", true, false, 1, 30, 0, false}}) {
        switch_addon(r, addon_index::kHits, c.hits);
        switch_addon(r, addon_index::kOutline, c.outline);
        set(r, "hits.self", c.self);
        set(r, "outline.shake", c.shake);
        r.game.hurt_time = c.hurt_time;
        const Mat4 view = tilted(5);
        EXPECT_EQ(std::abs(view[6]) > 1e-3f, c.leans) << c.what;
    }
    // The outline's shake scales the angle.
    switch_addon(r, addon_index::kOutline, true);
    set(r, "outline.shake", 50);
    // The last case left the countdown at 0, so it is set again. The hits addon and hits.self are
    // still on from that case, and the tilt checked below needs both.
    r.game.hurt_time = 10;
    EXPECT_NEAR(tilted(5)[5], std::cos(angle * 0.5f), 1e-5f);
}

TEST(AddonFrameHooks, EntitySwitchesAndMotionBlurFollowTheirAddons) {
    AddonRig r;
    switch_addon(r, addon_index::kItemPhysics, false);
    switch_addon(r, addon_index::kHits, false);
    // The switches are worked out afresh from the game on every call, so a change shows at once
    // without drawing a frame.
    EXPECT_FALSE(addon_entity_switches(addon_switches(r.game)).item_physics);
    EXPECT_FALSE(addon_entity_switches(addon_switches(r.game)).hit_flash);
    switch_addon(r, addon_index::kItemPhysics, true);
    switch_addon(r, addon_index::kHits, true);
    EXPECT_TRUE(addon_entity_switches(addon_switches(r.game)).item_physics);
    EXPECT_TRUE(addon_entity_switches(addon_switches(r.game)).hit_flash);
    set(r, "hits.entities", 0);
    // The flash needs both the addon and its hits.entities setting. The addon is still on here.
    EXPECT_FALSE(addon_entity_switches(addon_switches(r.game)).hit_flash);

    switch_addon(r, addon_index::kMotionBlur, false);
    EXPECT_FALSE(motion_blur_of(r).on);
    switch_addon(r, addon_index::kMotionBlur, true);
    set(r, "motionblur.strength", 40);
    const float strength = addon_setting_get(r.game.addons->settings, "motionblur.strength");
    EXPECT_TRUE(motion_blur_of(r).on);
    // The setting is a percentage and the frame takes a fraction, so 40 becomes 0.4.
    EXPECT_FLOAT_EQ(motion_blur_of(r).strength, strength / 100.0f);
    r.game.addons->waypoints.map_view.open = true;
    EXPECT_FALSE(motion_blur_of(r).on) << "not over the world map";
    // The map is closed again before spawned is cleared, so that the last check fails for one
    // reason only.
    r.game.addons->waypoints.map_view.open = false;
    r.game.spawned = false;
    EXPECT_FALSE(motion_blur_of(r).on) << "not before spawning";
}

// A player hurt a moment ago in front of the camera: its vertices carry the hurt
// overlay (alpha 0) only while the hits addon flashes entities.
TEST(AddonFrameHooks, AHurtPlayerFlashesInTheEntityPassWithTheHitsAddon) {
    AddonRig r;
    EntityTextures& textures = *r.game.entity_textures;
    textures.skin_models = {player_model_geometry(true), player_model_geometry(false)};
    textures.slim_model = 0;
    textures.wide_model = 1;
    textures.default_skins = {SkinRef{1, 1}};
    Entity& other = r.game.entities.entities[5];
    other.id = 5;
    other.type_name = "player";
    other.uuid = Uuid{5, 1};
    other.pos = {0.5, 0, 4.5};
    other.spawned_at = entity_store_now(r.game.entities);
    // Stamped from the store's own clock just before drawing, so the hurt is still fresh in the
    // passes below.
    other.hurt_at = entity_store_now(r.game.entities);
    WorldRenderer renderer;
    const FrameCamera camera{0.5, 1.6, 0.5, 0, 10, 70};
    // Runs the entity step and gathers the distinct top bytes of the vertex colours. A set of
    // exactly one value means that all vertices agree, and an empty set, with nothing drawn, fails
    // the comparisons too.
    const auto overlay_alphas = [&] {
        textures.textures_changed = false;
        entity_frame_step(entity_frame_sources_of(r.game), renderer, camera, 0, 0, 640, 480);
        std::set<uint32_t> alphas;
        for (const EntityVertex& v : r.game.entity_vertices) alphas.insert(v.colour >> 24);
        return alphas;
    };
    switch_addon(r, addon_index::kHits, true);
    EXPECT_EQ(overlay_alphas(), (std::set<uint32_t>{0}));
    set(r, "hits.entities", 0);
    EXPECT_EQ(overlay_alphas(), (std::set<uint32_t>{0xFF}));
    set(r, "hits.entities", 1);
    // hits.entities is back at 1, so only the addon's own switch can stop the flash here.
    switch_addon(r, addon_index::kHits, false);
    EXPECT_EQ(overlay_alphas(), (std::set<uint32_t>{0xFF}));
}

TEST(AddonFrameHooks, ClickingAChatLineCopiesItWithChatCopy) {
    AddonRig r;
    std::vector<std::string> clipboard;
    r.game.clipboard_set = [&clipboard](std::string_view text) { clipboard.emplace_back(text); };
    int clicks = 0;
    r.game.sounds.play_click = [&clicks] { ++clicks; };
    // The line starts with a colour code, which must not end up in the copied text. The literal is
    // split because e is a hex digit and would be read into the escape before it.
    chat_add_line(r.game, "\xC2\xA7" "ehallo daar");
    ChatState& chat = r.game.gui.chat;
    chat.open = true;
    r.game.mouse_grabbed = false;
    // The line as the last drawing left it: GUI rows 100 to 109.
    chat.hit_ranges = {{100, 109, 0}};
    // Clicks are given in window pixels and the hit ranges in GUI rows, so a row is multiplied by
    // the GUI scale. At a scale of 2, row 105 would be pixel 210.
    const float k = float(gui_scale_rule(1280, 720, r.game.gui.gui_scale));

    switch_addon(r, addon_index::kChat, true);
    set(r, "chat.copy", 1);
    r.click_at(20, 105 * k);
    ASSERT_EQ(clipboard.size(), 1u);
    EXPECT_EQ(clipboard[0], "hallo daar");
    EXPECT_EQ(clicks, 1);
    ASSERT_TRUE(r.game.server_hud->action_bar.has_value());
    // The player is told of the copy in the action bar.
    EXPECT_EQ(r.game.server_hud->action_bar->first, "Gekopieerd");
    r.click_at(20, 90 * k);  // beside the line: nothing
    EXPECT_EQ(clipboard.size(), 1u);
    EXPECT_EQ(clicks, 1);

    // First the addon on with chat.copy off, then the addon off with chat.copy on. Either one
    // missing must leave the clipboard as it was.
    for (const bool addon : {true, false}) {
        switch_addon(r, addon_index::kChat, addon);
        set(r, "chat.copy", addon ? 0 : 1);
        r.click_at(20, 105 * k);
        EXPECT_EQ(clipboard.size(), 1u) << addon;
    }
}

}  // namespace addon_frame_hooks_test
}  // namespace
