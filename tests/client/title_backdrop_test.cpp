// The interface list outside a world: the band over the upper half, the veil behind
// every screen but the first, the title menu only while no options page covers it,
// and the fade out of the loading screen.
#include <gtest/gtest.h>

#include <array>

#include "client/title_backdrop.h"
#include "support/ui_quads.h"

namespace {

constexpr uint64_t kSecond = 1'000'000'000;

using Quad = UiQuadBox;

bool whole_window(const Quad& q, float w, float h) { return q.x == 0 && q.y == 0 && q.right == w && q.bottom == h; }

TEST(TitleBackdrop, BandVeilMenuAndFade) {
    TitleMenu menu;
    UiDrawList list;
    TitleBackdropView view{1280, 720, 0, 0, TitleDrawClock{10 * kSecond, 0}, 0};

    title_backdrop_build(list, menu, view);
    std::vector<Quad> quads = ui_quad_boxes(list);
    ASSERT_GT(quads.size(), 4u);  // the band, then the title screen's texts and buttons
    EXPECT_TRUE(quads[0].x == 0 && quads[0].y == 0 && quads[0].right == 1280 && quads[0].bottom == 360);
    EXPECT_FLOAT_EQ(quads[0].rgba[3], 0.04f);
    for (const Quad& q : quads) EXPECT_FALSE(whole_window(q, 1280, 720)) << "no veil on the first screen";

    menu.screen = MenuScreen{MenuScreen::Multiplayer{}};
    title_backdrop_build(list, menu, view);
    quads = ui_quad_boxes(list);
    ASSERT_GT(quads.size(), 2u);
    EXPECT_TRUE(whole_window(quads[1], 1280, 720));
    EXPECT_EQ(quads[1].rgba, (std::array<float, 4>{0, 0, 0, 0.35f}));

    // An options page over the title menu hides the menu; halfway through the fade, half of it.
    InGameMenu options_page;
    options_page.page = InGamePage::Options;
    options_page.options_from_title = true;
    view.in_game_menu = &options_page;
    view.fade_start_nanos = 10 * kSecond - 225'000'000;
    title_backdrop_build(list, menu, view);
    quads = ui_quad_boxes(list);
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_TRUE(whole_window(quads[2], 1280, 720));
    EXPECT_NEAR(quads[2].rgba[3], 0.5f, 1e-4);

    // With the options known the page itself is drawn in its place: its veil over the
    // backdrop, its widgets, and the fade still over everything.
    const GameOptions options;
    view.options = &options;
    title_backdrop_build(list, menu, view);
    quads = ui_quad_boxes(list);
    ASSERT_GT(quads.size(), 5u);
    EXPECT_TRUE(whole_window(quads[2], 1280, 720));
    EXPECT_EQ(quads[2].rgba, (std::array<float, 4>{0, 0, 0, 0x40 / 255.0f}));
    EXPECT_TRUE(whole_window(quads.back(), 1280, 720));
    EXPECT_NEAR(quads.back().rgba[3], 0.5f, 1e-4);

    // A clock before the fade's start, and a window of nothing, draw without trouble.
    view.fade_start_nanos = 20 * kSecond;
    view.width = view.height = 0;
    view.in_game_menu = nullptr;
    title_backdrop_build(list, menu, view);
}

TEST(TitleBackdrop, ThePanoramaTakesTheBandsPlace) {
    TitleMenu menu;
    UiDrawList list;
    TitleBackdropView view{1280, 720, 0, 0, TitleDrawClock{10 * kSecond, 0}, 0};
    view.panorama_shown = true;
    title_backdrop_build(list, menu, view);
    for (const Quad& q : ui_quad_boxes(list)) EXPECT_FALSE(q.x == 0 && q.y == 0 && q.right == 1280 && q.bottom == 360);
}

TEST(TitleBackdrop, ThePanoramaTurnsTwoAndAHalfDegreesASecondAtMostATenthOfASecondAStep) {
    const struct {
        float yaw;
        uint64_t from, to;
        float expected;
    } cases[] = {
        {0, kSecond, kSecond + kSecond / 25, 0.1f},  // 40 ms
        {10, kSecond, 5 * kSecond, 10.25f},          // a long stall counts as 0.1 s
        {359.9f, kSecond, 2 * kSecond, 0.15f},       // wraps past 360
        {20, 5 * kSecond, kSecond, 20},              // a clock that went back turns nothing
    };
    for (const auto& c : cases) {
        TitlePanoramaTurn turn{c.yaw, c.from};
        EXPECT_NEAR(title_panorama_turn(turn, c.to), c.expected, 1e-4) << c.yaw << " " << c.to;
    }
    // The clock going back does not shorten the next step either.
    TitlePanoramaTurn turn{0, 5 * kSecond};
    (void)title_panorama_turn(turn, kSecond);
    EXPECT_NEAR(title_panorama_turn(turn, 5 * kSecond + kSecond / 50), 0.05f, 1e-4);
}

}  // namespace
