/*
 * Drives the minimap settings page with clicks at window positions and checks the returned action,
 * the changed settings and the state of the page. Positions are in a 1280 x 720 frame that is
 * scaled and centred in other windows. The choice buttons are as wide as their measured text, so
 * the tests ask minimap_choice_layout where they are instead of using fixed numbers.
 * MinimapPageState lives on between clicks, which is why some checks depend on the clicks before
 * them.
 */
#include "addons/minimap_page.h"

#include <gtest/gtest.h>

#include <cmath>

#include "addon_test_list.h"
#include "support/put_back.h"
#include "support/ui_quads.h"
#include "ui/own_texts.h"

namespace {
namespace minimap_page_test {

MinimapPageAction click(MinimapPageState& page, float x, float y, MinimapSettings& settings,
                        MinimapAllowances allow = {}, float width = 1280, float height = 720) {
    // A click needs a draw list too, since the widths of the choice buttons come from measuring
    // text.
    UiDrawList list = addon_test_list();
    return minimap_settings_click(page, list, width, height, x, y, settings, allow);
}

// The centre of the cave row's button i as the page draws it.
UiPoint cave_button(size_t i) {
    UiDrawList list = addon_test_list();
    AddonUi ui = addon_ui_for_window(list, 1280, 720);
    const std::string_view labels[3] = {own_text("minimap.cave.auto", "Automatisch"),
                                        own_text("minimap.cave.always", "Altijd"), own_text("minimap.cave.off", "Uit")};
    const ChoiceButton b = minimap_choice_layout(&ui, 442, 48, labels)[i];
    return {b.x + b.width / 2, b.y + b.height / 2};
}

TEST(MinimapPage, RangeTrackClicksAndDrags) {
    // 1920 x 1080: scale 1.5, origin (0, 0); mouse pixels are reference units times 1.5.
    struct Case {
        float x;
        MinimapPageAction action;
        uint32_t range;
    };
    // The track runs from 854 to 1034 and covers 16 to 128 blocks, so its middle, 944, gives 16 +
    // 112 / 2 = 72. A click a little past the right end still counts and is held at 128. 845 is
    // too far to the left, so the range keeps its default of 64.
    const Case cases[] = {{854, MinimapPageAction::Changed, 16}, {944, MinimapPageAction::Changed, 72},
                          {1034, MinimapPageAction::Changed, 128}, {1100, MinimapPageAction::Changed, 128},
                          {845, MinimapPageAction::None, 64}};
    for (const Case& c : cases) {
        MinimapPageState page{true, false, false};
        MinimapSettings s;
        EXPECT_EQ(click(page, c.x * 1.5f, 389 * 1.5f, s, {}, 1920, 1080), c.action) << c.x;
        EXPECT_EQ(s.range, c.range) << c.x;
        // A press on the track also starts a drag, which minimap_drag_range_slider then follows.
        EXPECT_EQ(page.dragging_range, c.action == MinimapPageAction::Changed) << c.x;
    }
    MinimapPageState page{true, false, true};
    MinimapSettings s;
    EXPECT_TRUE(minimap_drag_range_slider(page, 1280, 720, 854, s));
    EXPECT_EQ(s.range, 16u);
    // One unit is worth 112 / 180, about 0.6 block, and this small move is reported as no change.
    EXPECT_FALSE(minimap_drag_range_slider(page, 1280, 720, 855, s));
    page.dragging_range = false;
    EXPECT_FALSE(minimap_drag_range_slider(page, 1280, 720, 1000, s));

    // The language is shared by the whole process, so its state is captured here, before the next
    // line changes it.
    const PutBack put_back{[before = lang_installed_state()] { lang_restore_language(before); }};
    lang_install_language("nl_nl");
    EXPECT_EQ(minimap_range_text(64), "64 blokken");
    EXPECT_EQ(minimap_preview_tab_label(true), "Grotweergave");
}

TEST(MinimapPage, ChoiceRowsFollowTheDrawnButtons) {
    MinimapPageState page{true, false, false};
    MinimapSettings s;
    const UiPoint always = cave_button(1);
    EXPECT_EQ(click(page, always.x, always.y, s), MinimapPageAction::Changed);
    EXPECT_EQ(s.cave, CaveMode::Always);
    // Choosing Always also turns the preview to the cave image, and Off further down turns it
    // back.
    EXPECT_TRUE(page.preview_cave);
    const UiPoint automatic = cave_button(0);
    EXPECT_EQ(click(page, automatic.x, automatic.y, s), MinimapPageAction::Changed);
    EXPECT_TRUE(page.preview_cave);  // Auto leaves the tab alone
    const UiPoint off = cave_button(2);
    EXPECT_EQ(click(page, off.x, off.y, s), MinimapPageAction::Changed);
    EXPECT_EQ(s.cave, CaveMode::Off);
    EXPECT_FALSE(page.preview_cave);

    // Wherever the measured buttons and the 7.4-per-character estimate disagree, the
    // click goes to the button drawn there.
    UiDrawList list = addon_test_list();
    AddonUi ui = addon_ui_for_window(list, 1280, 720);
    const std::string_view labels[3] = {own_text("minimap.cave.auto", "Automatisch"),
                                        own_text("minimap.cave.always", "Altijd"), own_text("minimap.cave.off", "Uit")};
    const std::vector<ChoiceButton> drawn = minimap_choice_layout(&ui, 442, 48, labels);
    const std::vector<ChoiceButton> estimated = minimap_choice_layout(nullptr, 442, 48, labels);
    // Both edges count as part of a button, and -1 stands for a gap between buttons.
    auto hit = [](const std::vector<ChoiceButton>& buttons, float x) {
        for (size_t i = 0; i < buttons.size(); ++i)
            if (x >= buttons[i].x && x <= buttons[i].x + buttons[i].width) return static_cast<int>(i);
        return -1;
    };
    int checked = 0;
    for (float x = 700; x < 1116; x += 0.5f) {
        const int want = hit(drawn, x);
        // Only positions where the two layouts name different buttons can show which one the click
        // used; the rest are skipped.
        if (want < 0 || want == hit(estimated, x)) continue;
        MinimapSettings t;
        // Starts from another mode than the wanted one, since choosing the current mode would not
        // prove that the click did anything.
        t.cave = static_cast<CaveMode>((want + 1) % 3);
        EXPECT_EQ(click(page, x, drawn[0].y + 15, t), MinimapPageAction::Changed) << x;
        EXPECT_EQ(static_cast<int>(t.cave), want) << x;
        ++checked;
    }
    // Without this the test would pass with nothing checked if the two layouts ever agreed
    // everywhere.
    EXPECT_GT(checked, 0);

    // Shape: the first button is round, the second square.
    const std::string_view shapes[2] = {own_text("minimap.shape.round", "Rond"), own_text("minimap.shape.square", "Vierkant")};
    const ChoiceButton square = minimap_choice_layout(&ui, 522, 42, shapes)[1];
    EXPECT_EQ(click(page, square.x + 5, square.y + 5, s), MinimapPageAction::Changed);
    EXPECT_FALSE(s.round);
}

TEST(MinimapPage, ServerBlockedRowsTakeNoClicks) {
    // The last allowance is for the cave view.
    const MinimapAllowances no_cave{true, true, true, false};
    MinimapPageState page{true, false, false};
    MinimapSettings s;
    s.cave = CaveMode::Always;
    EXPECT_EQ(minimap_cave_choice(s, no_cave), 2u);  // shown as Off
    EXPECT_TRUE(minimap_row_blocked(6, no_cave));
    const UiPoint automatic = cave_button(0);
    EXPECT_EQ(click(page, automatic.x, automatic.y, s, no_cave), MinimapPageAction::None);
    // The block changes what is shown, not what is stored, so the player's own choice is kept.
    EXPECT_EQ(s.cave, CaveMode::Always);
    // The preview tabs still switch.
    EXPECT_EQ(click(page, 380, 170, s, no_cave), MinimapPageAction::None);
    // The tab changed although the action was None: the preview belongs to the page state and not
    // to the settings.
    EXPECT_TRUE(page.preview_cave);
    EXPECT_EQ(click(page, 260, 170, s, no_cave), MinimapPageAction::None);
    EXPECT_FALSE(page.preview_cave);

    const MinimapAllowances no_mobs{true, false, true, true};
    EXPECT_EQ(click(page, 700, 221, s, no_mobs), MinimapPageAction::None);  // hostile
    EXPECT_TRUE(s.hostile);
    // The same position works once the allowance is back, so the None above came from the block
    // and not from a missed row.
    EXPECT_EQ(click(page, 700, 221, s), MinimapPageAction::Changed);
    EXPECT_FALSE(s.hostile);
    EXPECT_FALSE(minimap_row_blocked(4, MinimapAllowances{false, false, false, false}));  // names never
}

TEST(MinimapPage, HeaderPanelAndReset) {
    MinimapPageState page{true, false, false};
    MinimapSettings s;
    // Moved away from their defaults first, so that the reset has something to undo.
    s.range = 128;
    s.round = false;
    s.cave = CaveMode::Off;
    EXPECT_EQ(click(page, 950, 90, s), MinimapPageAction::Changed);  // Standaard
    EXPECT_EQ(s, MinimapSettings{});
    // 140 is the left edge of the panel and still inside; 139 further down is outside and closes
    // the page.
    EXPECT_EQ(click(page, 140, 300, s), MinimapPageAction::None);
    EXPECT_TRUE(page.open);
    EXPECT_EQ(click(page, 1050, 90, s), MinimapPageAction::Move);
    EXPECT_FALSE(page.open);
    page.open = true;
    EXPECT_EQ(click(page, 200, 90, s), MinimapPageAction::Back);
    page.open = true;
    EXPECT_EQ(click(page, 139, 300, s), MinimapPageAction::Close);
    EXPECT_FALSE(page.open);
    // At 1000 x 1000 the frame is scaled by 0.78125 and moved down by 218 pixels.
    page.open = true;
    // The scale is the smaller of 1000 / 1280 and 1000 / 720. The frame is then 562.5 high, and
    // half of the remaining 437.5 is 218.75, used as 218. The two clicks fall one pixel either
    // side of the panel edge at 109.375, with the inside one first because the other closes the
    // page.
    EXPECT_EQ(click(page, 140 * 0.78125f + 1, 218 + 300 * 0.78125f, s, {}, 1000, 1000), MinimapPageAction::None);
    EXPECT_EQ(click(page, 140 * 0.78125f - 1, 218 + 300 * 0.78125f, s, {}, 1000, 1000), MinimapPageAction::Close);

    UiDrawList list = addon_test_list();
    minimap_draw_settings_page(false, list, 1280, 720, 0, 0, MinimapSettings{}, {}, MinimapView{});
    EXPECT_FALSE(list.vertices.empty());
    EXPECT_FALSE(list.markers.empty());
}

}  // namespace minimap_page_test
}  // namespace
