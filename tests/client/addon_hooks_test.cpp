// The addons in the running game: the server's feature list applied and forgotten, the
// mod menu behind Right Shift with its clicks saved, and the stand-ins that ask
// whether their addon is active (zoom, toggle sprint, fullbright, the crosshair).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "client/addon_steps.h"
#include "client/game_contexts.h"
#include "client/addon_rig.h"
#include "client/camera_step.h"
#include "client/frame_environment.h"
#include "client/frame_loop.h"
#include "client/game_fixture.h"
#include "client/game_tick.h"
#include "client/input_routing.h"
#include "platform/window.h"
#include "addons/server_rules.h"
#include "addons/view_addons.h"
#include "client/addon_contexts.h"
#include "ui/draw_list.h"

namespace {

using Tag = WindowEventTag;
// Nanoseconds in a millisecond, for the game's nanosecond clock.
constexpr uint64_t kMs = 1'000'000;

namespace addon_hooks_test {

// Asks for the decision only: the draw list is a local one and is dropped on return.
bool crosshair_wanted(const AddonRig& r, bool debug_shown) {
    UiDrawList layer;
    return addon_custom_crosshair_wanted(addon_crosshair_context(r.game, layer, 1280, 720, debug_shown));
}

}  // namespace addon_hooks_test

}  // namespace

TEST(AddonHooks, FeatureListIsLoggedAppliedAndForgottenAtTheNextLogin) {
    AddonRig r;
    r.game.now_nanos = 5 * kMs;
    // The names come from the server as raw text: one has a leading space and a capital, another a
    // terminal escape sequence.
    apply_game_message(r.game, GameMessage{GameMessage::ServerFeatures{{" Zoom", "fullbright", "\x1b[31mrood"}}});
    ASSERT_FALSE(r.f.log.empty());
    EXPECT_EQ(r.f.log.back().find('\x1b'), std::string::npos);
    // rfind from position 0 tests for a prefix. The log keeps the name's leading space, hence the
    // two spaces after the colon, while the rule below still matches plain zoom.
    EXPECT_EQ(r.f.log.back().rfind("Zarn-plugin: uit op deze server:  Zoom, fullbright, ", 0), 0u) << r.f.log.back();
    EXPECT_TRUE(server_rules_blocks(*r.game.server_rules, "zoom"));
    EXPECT_TRUE(r.game.server_has_plugin);
    EXPECT_EQ(r.game.rules_notice_since, 5 * kMs);
    EXPECT_FALSE(addon_steps::active(r.game, addon_index::kZoom));

    // A new list replaces the one before it instead of adding to it, so an empty list lifts every
    // block.
    apply_game_message(r.game, GameMessage{GameMessage::ServerFeatures{{}}});
    EXPECT_TRUE(r.game.server_rules->disabled.empty());
    EXPECT_EQ(r.f.log.back(), "Zarn-plugin: uit op deze server: niets");

    // Zoom is blocked again first, so that the login has something to forget.
    apply_game_message(r.game, GameMessage{GameMessage::ServerFeatures{{"zoom"}}});
    apply_game_message(r.game, GameMessage{GameMessage::LoggedIn{"tester"}});
    EXPECT_TRUE(r.game.server_rules->disabled.empty());
    EXPECT_FALSE(r.game.server_has_plugin);
    EXPECT_FALSE(r.game.rules_notice_since);
    // The block never touched the player's own choice, so zoom is active again as soon as the rule
    // is gone.
    EXPECT_TRUE(addon_steps::active(r.game, addon_index::kZoom));
}

TEST(AddonHooks, RightShiftOpensTheModMenuWhoseClicksAreSaved) {
    AddonRig r;
    *r.game.server_rules = server_rules_disabled_set({"zoom"});
    r.run({key_down(kVkShift), key_down(kVkRightShift)});
    ASSERT_TRUE(r.game.addons->pages.mod_menu.open);
    EXPECT_FALSE(r.game.mouse_grabbed);
    // Typing goes to the search, not to the game's keys.
    r.run({WindowEvent::plain(Tag::Char, 0, 'z'), WindowEvent::plain(Tag::Char, 0, 'o')});
    // Escape below empties this text first, so the clicks after it count cards in the full list.
    EXPECT_EQ(r.game.addons->pages.mod_menu.search, "zo");
    r.run({key_down(27)});  // Escape clears the search first
    EXPECT_TRUE(r.game.addons->pages.mod_menu.open);
    // Zoom is the fifth card: row 2, left. Blocked: no change, no file.
    r.click_at(400, 191 + 2 * 68 + 10);
    // Cards stand two to a row, 68 pixels apart from 191 down. The fifth has index 4, so row 4 / 2
    // = 2, and the click falls at y = 337.
    EXPECT_EQ(r.addons_file(), "");
    // Freelook, the seventh: row 3, left.
    r.click_at(400, 191 + 3 * 68 + 10);
    // One change writes the other addons' states as well. Zoom is saved as on although the server
    // blocks it, so a server's rule does not end up in the player's file.
    EXPECT_NE(r.addons_file().find("freelook=false\n"), std::string::npos);
    EXPECT_NE(r.addons_file().find("zoom=true\n"), std::string::npos);
    // Right Shift again closes it and gives the mouse back to the game.
    r.run({key_down(kVkRightShift)});
    EXPECT_FALSE(r.game.addons->pages.mod_menu.open);
    EXPECT_TRUE(r.game.mouse_grabbed);
    // The menu's own receivers must be gone after closing, leaving as many as the resident set
    // has. One left behind could go on taking input meant for the game.
    EXPECT_TRUE(r.game.receivers.receivers.size() == input_resident_receivers().receivers.size());
}

// Two separate conditions keep the menu shut: first a player not yet spawned, then a spawned
// player with the chat open.
TEST(AddonHooks, RightShiftNeedsThePlayerInTheWorld) {
    AddonRig r;
    r.game.spawned = false;
    r.run({key_down(kVkRightShift)});
    EXPECT_FALSE(r.game.addons->pages.mod_menu.open);
    r.game.spawned = true;
    r.game.gui.chat.open = true;
    r.run({key_down(kVkRightShift)});
    EXPECT_FALSE(r.game.addons->pages.mod_menu.open);
}

TEST(AddonHooks, TheRulesAndSettingsPagesReturnToTheMenu) {
    AddonRig r;
    r.run({key_down(kVkRightShift)});
    r.click_at(200, 600);  // the server box
    EXPECT_TRUE(r.game.addons->pages.rules_page_open);
    EXPECT_FALSE(r.game.addons->pages.mod_menu.open);
    // Escape on the rules page goes one step back to the menu, not straight to the game.
    r.run({key_down(27)});
    EXPECT_TRUE(r.game.addons->pages.mod_menu.open);
    // The crosshair's gear: the eighth card, row 3 right.
    r.click_at(749 + 290, 191 + 3 * 68 + 20);
    // The columns start at x 370 and 749, with the gear 290 further on. The eighth card has index
    // 7: row 7 / 2 = 3 with remainder 1, so the right column.
    EXPECT_EQ(r.game.addons->pages.settings_page.addon, addon_index::kCrosshair);
    r.click_at(300, 90);  // back
    EXPECT_TRUE(r.game.addons->pages.mod_menu.open);
    // The minimap's gear opens its page; a click beside its panel gives the game the
    // mouse back.
    r.click_at(370 + 290, 191 + 20);
    EXPECT_TRUE(r.game.addons->pages.minimap_page.open);
    EXPECT_FALSE(r.game.addons->pages.mod_menu.open);
    r.click_at(60, 300);
    // Unlike the back button, a click beside the panel closes the pages altogether instead of
    // returning to the menu.
    EXPECT_FALSE(addon_pages_open(r.game.addons->pages));
    EXPECT_TRUE(r.game.mouse_grabbed);
}

TEST(AddonHooks, ZoomOnlyWithItsAddonActive) {
    for (const bool blocked : {false, true}) {
        AddonRig r;
        if (blocked) *r.game.server_rules = server_rules_disabled_set({"zoom"});
        r.game.input.held_keys[67] = true;
        // The zoom eases in over the frames, so it takes a run of steps before the factor is far
        // enough from 1 to check.
        for (int i = 0; i < 30; ++i) view_frame_step(r.game.camera, view_easing_of(r.game), 0, 0.05f, 70);
        if (blocked) {
            // Exactly 1 after all 30 steps: blocked, the held key does not even start the easing.
            EXPECT_FLOAT_EQ(r.game.zoom_current, 1.0f);
        } else {
            EXPECT_GT(r.game.zoom_current, 3.0f);
        }
    }
}

TEST(AddonHooks, ToggleSprintKeepsSprintingOnlyWhenActive) {
    for (const bool on : {false, true}) {
        AddonRig r;
        addons_set_enabled(r.game.addons->enabled, addon_index::kToggleSprint, on);
        // Taken from the key bindings, so the test does not depend on which key sprint is bound
        // to.
        const uint32_t ctrl = r.game.keys->key_of[static_cast<size_t>(KeyAction::Sprint)];
        r.game.input.held_keys[ctrl] = true;
        // One step sees the key down and the next sees it released. Sprinting that lasts past the
        // release can then only come from the toggle.
        movement_input_step(r.game, *r.game.server_rules, *r.game.screens);
        r.game.input.held_keys[ctrl] = false;
        movement_input_step(r.game, *r.game.server_rules, *r.game.screens);
        EXPECT_EQ(r.game.movement_input.sprint, on);
    }
}

TEST(AddonHooks, FullbrightAndCrosshairFollowTheirAddons) {
    AddonRig r;
    // The plain values before the addons are switched on, so the checks after it show a real
    // change.
    EXPECT_NE(frame_environment_sample(environment_sampling_of(r.game), 0).night_vision, 1.0f);
    EXPECT_FALSE(addon_hooks_test::crosshair_wanted(r, false));
    addons_set_enabled(r.game.addons->enabled, addon_index::kFullbright, true);
    addons_set_enabled(r.game.addons->enabled, addon_index::kCrosshair, true);
    EXPECT_EQ(frame_environment_sample(environment_sampling_of(r.game), 0).night_vision, 1.0f);
    EXPECT_EQ(frame_environment_sample(environment_sampling_of(r.game), 0).gamma, 1.0f);
    EXPECT_TRUE(addon_hooks_test::crosshair_wanted(r, false));
    // The addon's crosshair gives way to the debug display, and below to any view other than first
    // person.
    EXPECT_FALSE(addon_hooks_test::crosshair_wanted(r, true));
    r.game.perspective = 1;
    EXPECT_FALSE(addon_hooks_test::crosshair_wanted(r, false));
    // Back to first person, or the last check would be false because of the view and would say
    // nothing about the server's rule.
    r.game.perspective = 0;
    *r.game.server_rules = server_rules_disabled_set({"fullbright", "crosshair"});
    // Both addons are still on in the player's set, so the rule alone brings back the plain
    // values.
    EXPECT_NE(frame_environment_sample(environment_sampling_of(r.game), 0).night_vision, 1.0f);
    EXPECT_FALSE(addon_hooks_test::crosshair_wanted(r, false));
}
