/*
 * Drives the settings page and the server rules notice and page through simulated clicks, drags
 * and drawing, without a real window. Clicks go in at fixed positions of a 1280 by 720 window, and
 * the tests check the returned result together with the settings map and page state it leaves
 * behind. An AddonSettingsPage carries the open addon and the held slider from one click to the
 * next, so the order of the calls within a test matters. Drawing is judged by the quads left in
 * the draw list.
 */
#include "addons/addon_settings_page.h"

#include <gtest/gtest.h>

#include "addon_test_list.h"
#include "addons/server_rules_draw.h"
#include "support/put_back.h"
#include "support/ui_quads.h"
#include "ui/own_texts.h"

namespace {

// At 1280 by 720 the layout scale is 1 and its origin 0, so x and y are layout units and pixels at
// once. The draw list is new for each click; only page and settings carry state over.
SettingsClick click(AddonSettingsPage& page, float x, float y, AddonSettings& settings,
                    std::string_view locked = {}) {
    UiDrawList list = addon_test_list();
    return addon_settings_handle_click(page, list, 1280, 720, x, y, settings, locked);
}

}  // namespace

TEST(AddonSettingsPage, CrosshairRowsAndPreview) {
    const std::vector<SettingsRow> rows = addon_settings_rows(7);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[4].height, 56);
    // From y 144, five rows of 48 and one of 56 add up to 296, which ends the last row at 440, 16
    // above the preview.
    EXPECT_EQ(rows.back().y + rows.back().height, 440);
    EXPECT_TRUE(addon_settings_rows(0).empty());

    UiDrawList list = addon_test_list();
    addon_settings_draw_page(7, list, 1280, 720, 0, 0, {}, {});
    const std::vector<UiQuadBox> boxes = ui_quad_boxes(list);
    // The grass-green preview box from y 456 to 632 (its border under it).
    bool preview = false;
    // Red and green alone pick out the preview colour. Each match overwrites the flag, so the last
    // box of that colour decides.
    for (const UiQuadBox& b : boxes)
        if (std::abs(b.rgba[0] - 0.36f) < 1e-3f && std::abs(b.rgba[1] - 0.5f) < 1e-3f) preview = b.y < 458 && b.bottom > 630;
    EXPECT_TRUE(preview);
    UiDrawList closed = addon_test_list();
    // 255 stands for no open page, the value page.addon takes after Back, and must draw nothing.
    addon_settings_draw_page(255, closed, 1280, 720, 0, 0, {}, {});
    EXPECT_TRUE(closed.vertices.empty());
}

TEST(AddonSettingsPage, SliderClicksAndDragging) {
    AddonSettingsPage page;
    page.addon = 14;  // motion blur: one row from 144, 56 high
    AddonSettings settings;
    EXPECT_EQ(click(page, 720, 170, settings), SettingsClick::Nothing);
    // Four pixels further right than the miss above is already on the slider and gives its lowest
    // value here, 10. The hit also sets page.held, which the drags below depend on.
    EXPECT_EQ(click(page, 724, 170, settings), SettingsClick::Changed);
    EXPECT_EQ(addon_setting_get(settings, "motionblur.strength"), 10);
    EXPECT_TRUE(page.held);
    EXPECT_TRUE(addon_settings_drag_slider(page, 1280, 720, 800, settings));
    EXPECT_EQ(addon_setting_get(settings, "motionblur.strength"), 35);
    EXPECT_EQ(addon_settings_slider_text(*setting_def_of_key("motionblur.strength"), 35), "35%");
    // The same x gives 35 again, so nothing changes and the drag reports false.
    EXPECT_FALSE(addon_settings_drag_slider(page, 1280, 720, 800, settings));
    EXPECT_EQ(click(page, 944, 170, settings), SettingsClick::Changed);
    EXPECT_EQ(addon_setting_get(settings, "motionblur.strength"), 90);
    // The stored value is 90 and x 800 would make it 35, so the false below can only come from the
    // released slider.
    page.held = false;
    EXPECT_FALSE(addon_settings_drag_slider(page, 1280, 720, 800, settings));
}

TEST(AddonSettingsPage, LockedRowDefaultsBackAndOutside) {
    AddonSettingsPage page;
    page.addon = 16;  // durability: warn 144..200, threshold 200..256, replace 256..312
    AddonSettings settings;
    addon_setting_set(settings, "durability.replace", 1);
    // y 280 falls in the replace row, 256 to 312. Naming its key as locked makes the click do
    // nothing and keeps the 1; the same click without the lock turns it to 0.
    EXPECT_EQ(click(page, 980, 280, settings, "durability.replace"), SettingsClick::Nothing);
    EXPECT_EQ(addon_setting_get(settings, "durability.replace"), 1);
    EXPECT_EQ(click(page, 980, 280, settings), SettingsClick::Changed);
    EXPECT_EQ(addon_setting_get(settings, "durability.replace"), 0);
    EXPECT_EQ(click(page, 700, 170, settings), SettingsClick::Nothing);  // between label and switch
    // The label switches the row as well, while the space between label and switch does not.
    EXPECT_EQ(click(page, 300, 170, settings), SettingsClick::Changed);
    // The defaults button empties the map rather than storing default values, and it reports
    // Changed even when the map was already empty, as the second press shows.
    EXPECT_EQ(click(page, 950, 90, settings), SettingsClick::Changed);
    EXPECT_TRUE(settings.empty());
    AddonSettings nothing;
    EXPECT_EQ(click(page, 950, 90, nothing), SettingsClick::Changed);
    EXPECT_EQ(click(page, 300, 90, settings), SettingsClick::Back);
    EXPECT_EQ(page.addon, 255);
    // Back has set page.addon to 255, so the same spot no longer answers.
    EXPECT_EQ(click(page, 300, 90, settings), SettingsClick::Nothing);
    page.addon = 16;
    EXPECT_EQ(click(page, 100, 300, settings), SettingsClick::Closed);
}

TEST(AddonSettingsPage, ChoiceClicksHitTheButtonsDrawn) {
    AddonSettingsPage page;
    page.addon = 17;  // auto-GG: gg, GG, gg wp in one row from 144, 56 high
    UiDrawList list = addon_test_list();
    AddonUi ui = addon_ui_for_window(list, 1280, 720);
    // At scale 1 the drawn rectangles can be used directly as click positions, so a layout that
    // drifts apart from the hit test fails here.
    const std::vector<UiRect> rects = addon_settings_choice_layout(ui, 144, 56, {"gg", "GG", "gg wp"});
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_FLOAT_EQ(rects[2].x + rects[2].width, 1013);
    EXPECT_FLOAT_EQ(rects[0].y, 144 + 10 + 3);
    for (size_t k = 0; k < 3; ++k) {
        // A new map for each button: k = 0 is also the default, yet picking it still reports
        // Changed.
        AddonSettings settings;
        // Just inside each drawn button's left edge.
        EXPECT_EQ(click(page, rects[k].x + 0.5f, rects[k].y + 15, settings), SettingsClick::Changed);
        EXPECT_EQ(addon_setting_get(settings, "autogg.message"), static_cast<float>(k));
    }
}

TEST(AddonSettingsPage, ColourSwatches) {
    AddonSettingsPage page;
    page.addon = 7;  // crosshair: colour row 2 from 192, 48 high; swatch band y 200..232
    AddonSettings settings;
    // Swatches are 32 apart from x 728, so 889 is one pixel into the one with index 5.
    EXPECT_EQ(click(page, 728 + 32 * 5 + 1, 210, settings), SettingsClick::Changed);
    EXPECT_EQ(addon_setting_get(settings, "crosshair.color"), 5);
    // y 234 is still inside the row, which ends at 240, but below the swatch band.
    EXPECT_EQ(click(page, 728 + 32 * 5 + 1, 234, settings), SettingsClick::Nothing);
}

TEST(ServerRulesDraw, NoticeSlidesInAndWraps) {
    // At time 0.125 the notice is still 172 to the right of its resting place, at 1116 instead of
    // 944.
    EXPECT_FLOAT_EQ(server_rules_notice_left(1280, 720, 0.125) - server_rules_notice_left(1280, 720, 3), 172);
    EXPECT_FLOAT_EQ(server_rules_notice_left(1280, 720, 3), 944);
    const ServerRules rules = server_rules_disabled_set({"zoom", "fullbright"});
    UiDrawList later = addon_test_list();
    server_rules_draw_notice(later, 1280, 720, rules, 7);
    EXPECT_TRUE(later.vertices.empty());
    UiDrawList list = addon_test_list();
    server_rules_draw_notice(list, 1280, 720, rules, 1);
    EXPECT_FALSE(list.vertices.empty());
    AddonUi ui = addon_ui_for_window(list, 1280, 720);
    for (const std::string& line : server_rules_wrap(ui, server_rules_notice_sentence(rules), 12, 0, 248))
        EXPECT_LE(addon_ui_text_width(ui, 12, 0, line), 248) << line;
    // A word wider than the limit gets a line to itself instead of being split or dropped: "a",
    // the long word, "b".
    const std::vector<std::string> alone = server_rules_wrap(ui, "a verylongwordthatcannotfitanywhere b", 12, 0, 20);
    EXPECT_EQ(alone.size(), 3u);
}

TEST(ServerRulesDraw, PageClicks) {
    EXPECT_EQ(server_rules_page_click(1280, 720, 400, 90), RulesPageClick::Back);
    EXPECT_EQ(server_rules_page_click(1280, 720, 1000, 300), RulesPageClick::Closed);
    EXPECT_EQ(server_rules_page_click(1280, 720, 600, 300), RulesPageClick::Nothing);
    UiDrawList list = addon_test_list();
    server_rules_draw_page(list, 1280, 720, 0, 0, "Niet verbonden", {}, false);
    EXPECT_FALSE(list.vertices.empty());
}
