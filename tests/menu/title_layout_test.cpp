// The title menu's button lists: the scale rule, where the buttons land at the two
// window sizes the players use most, which ones are enabled, and how many list rows
// a window shows.
#include <gtest/gtest.h>

#include "hud/gui_scale.h"
#include "menu/title_layout.h"

namespace {
namespace title_layout_test {

// Each test starts from a default menu with just the screen set, so selection, scroll and lists
// hold their defaults until the test changes them. The layout is then computed straight from that
// menu and a window size, with no window or draw list needed.
TitleMenu menu_on(MenuScreen::Value screen) {
    TitleMenu menu;
    menu.screen = MenuScreen{std::move(screen)};
    return menu;
}

// Keeps the layout's order, so comparing the result checks order and count as well as text. Tests
// that index into the buttons afterwards rely on that.
std::vector<std::string> labels(const std::vector<MenuButton>& buttons) {
    std::vector<std::string> out;
    for (const MenuButton& b : buttons) out.push_back(b.label);
    return out;
}

// Setting 0 takes the largest whole scale that fits both ways: 1920 x 1080 gives min(6, 4) = 4.
// Any other setting is a ceiling on that, so 9 at 1280 x 720 still gives 3. One pixel short of 640
// x 480 drops to 1, and 1 is also the floor, even for a 0 x 0 window.
TEST(TitleLayout, ScaleGrowsWhileTheWindowHolds320By240Units) {
    const struct {
        uint32_t width, height, setting, scale;
    } cases[] = {
        {1280, 720, 0, 3}, {1280, 720, 2, 2}, {1920, 1080, 2, 2}, {1920, 1080, 0, 4}, {640, 480, 0, 2},
        {639, 480, 0, 1},  {640, 479, 0, 1},  {1, 1, 0, 1},       {0, 0, 0, 1},       {1280, 720, 9, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gui_scale_rule(c.width, c.height, static_cast<uint8_t>(c.setting)), c.scale) << c.width << "x" << c.height << " " << c.setting;
    }
}

TEST(TitleLayout, TitleButtonsAtBothWindowSizes) {
    const TitleMenu menu = menu_on(MenuScreen::Title{});
    // 1280 x 720 at scale 3: cx 213.33, h 240. 640 x 480 at scale 2: cx 160, h 240.
    const struct {
        // Expected pixels per button, in layout order; s is the GUI scale, used for the height of
        // 20 units. The last two buttons share a row: at scale 3 the fourth starts at (213.33 + 2)
        // * 3 = 646.
        uint32_t width, height;
        float x[4], y[4], w[4], s;
    } cases[] = {
        {1280, 720, {340, 340, 340, 646}, {324, 396, 576, 576}, {600, 600, 294, 294}, 3},
        {640, 480, {120, 120, 120, 324}, {216, 264, 384, 384}, {400, 400, 196, 196}, 2},
    };
    for (const auto& c : cases) {
        const std::vector<MenuButton> buttons = title_menu_layout(menu, c.width, c.height);
        // Has to stop the test on a mismatch, because the loop below indexes four buttons.
        ASSERT_EQ(labels(buttons), (std::vector<std::string>{"Singleplayer", "Multiplayer", "Opties...", "Afsluiten"}));
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(buttons[i].action, i);
            EXPECT_FLOAT_EQ(buttons[i].x, c.x[i]) << c.width << " " << i;
            EXPECT_FLOAT_EQ(buttons[i].y, c.y[i]) << c.width << " " << i;
            EXPECT_FLOAT_EQ(buttons[i].width, c.w[i]);
            EXPECT_FLOAT_EQ(buttons[i].height, 20 * c.s);
            EXPECT_TRUE(buttons[i].enabled);
        }
    }
}

// Joining, editing and deleting act on a selected server, so these three are off without a
// selection while the other four stay on.
TEST(TitleLayout, ServerListButtonsNeedASelection) {
    TitleMenu menu = menu_on(MenuScreen::Multiplayer{});
    std::vector<MenuButton> buttons = title_menu_layout(menu, 1280, 720);
    ASSERT_EQ(labels(buttons), (std::vector<std::string>{"Server betreden", "Direct verbinden", "Server toevoegen",
                                                         "Bewerken", "Verwijderen", "Vernieuwen", "Terug"}));
    const bool enabled_without[] = {false, true, true, false, false, true, true};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(buttons[i].enabled, enabled_without[i]) << buttons[i].label;
    // "Terug" at (cx + 80, h - 30) units: round(293.33 * 3) and 210 * 3.
    EXPECT_FLOAT_EQ(buttons[6].x, 880);
    EXPECT_FLOAT_EQ(buttons[6].y, 630);

    // The server list is still empty here, so the layout holds just these seven buttons and the
    // selection alone switches the three on.
    menu.server_selection = 0;
    for (const MenuButton& b : title_menu_layout(menu, 1280, 720)) EXPECT_TRUE(b.enabled) << b.label;
}

TEST(TitleLayout, ListRowsFollowTheScrollAndTheWindowHeight) {
    TitleMenu menu = menu_on(MenuScreen::Multiplayer{});
    menu.servers.resize(10);
    const struct {
        uint32_t width, height;
        size_t scroll;
        // Server indices expected in the rows' arguments, not places on the screen: scroll 8
        // starts at 8.
        std::vector<uint64_t> rows;
    } cases[] = {
        {1280, 720, 0, {0, 1, 2}},  // h 240: floor((240 - 101) / 36) = 3 rows
        {1280, 720, 8, {8, 9}},     // never past the last server
        {1280, 720, 10, {}},        // a scroll past the end shows nothing
        {320, 120, 4, {4}},         // a low window still shows one row
        {1280, 2880, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},  // scale 4, 17 places
    };
    for (const auto& c : cases) {
        menu.server_scroll = c.scroll;
        std::vector<uint64_t> rows;
        for (const MenuButton& b : title_menu_layout(menu, c.width, c.height)) {
            // Action 15 marks a server row; this skips the seven fixed buttons that come before
            // the rows.
            if (b.action == 15) rows.push_back(b.argument);
        }
        EXPECT_EQ(rows, c.rows) << c.height << " scroll " << c.scroll;
    }
    menu.server_scroll = 1;
    // Index 8 is the second row, after the seven fixed buttons at 0 to 6. With scroll 1 its
    // argument is 1 + 1 = 2.
    const MenuButton row = title_menu_layout(menu, 1280, 720)[8];
    EXPECT_EQ(row.argument, 2u);  // the second visible place
    EXPECT_FLOAT_EQ(row.x, 184);  // round((213.33 - 152) * 3)
    EXPECT_FLOAT_EQ(row.y, 219);  // (37 + 36) * 3
    EXPECT_FLOAT_EQ(row.width, 915);
    // 36 units, the same as the step between rows, so rows touch without a gap.
    EXPECT_FLOAT_EQ(row.height, 108);

    menu.screen = MenuScreen{MenuScreen::WorldSelect{}};
    menu.worlds.resize(5);
    size_t world_rows = 0;
    // Action 16 marks a world row. Five worlds are more than fit, so the count is set by the
    // window height.
    for (const MenuButton& b : title_menu_layout(menu, 1280, 720)) world_rows += b.action == 16;
    EXPECT_EQ(world_rows, 3u);  // floor((240 - 100) / 36)
}

// An address of only spaces or tabs counts as empty, while spaces around real text do no harm. The
// last case shows that a server's name may be empty as long as its address is filled.
TEST(TitleLayout, BlankAddressesCannotBeUsed) {
    const struct {
        MenuScreen::Value screen;
        uint64_t action;
        bool enabled;
    } cases[] = {
        {MenuScreen::DirectConnect{"   "}, 4, false},
        {MenuScreen::DirectConnect{" a "}, 4, true},
        {MenuScreen::EditServer{std::nullopt, "naam", "\t ", 1}, 11, false},
        {MenuScreen::EditServer{std::nullopt, "", "localhost", 1}, 11, true},
    };
    for (const auto& c : cases) {
        const TitleMenu menu = menu_on(c.screen);
        // Without this the test would pass when the layout has no button with that action at all.
        bool found = false;
        for (const MenuButton& b : title_menu_layout(menu, 1280, 720)) {
            if (b.action != c.action) continue;
            found = true;
            EXPECT_EQ(b.enabled, c.enabled) << b.label;
        }
        EXPECT_TRUE(found);
    }
}

// The button sits at the smaller of h/2 + 40 and h - 30 units. At 1280 x 720 that is min(160, 210)
// = 160, times scale 3; at 320 x 100 the scale is 1 and the bottom limit wins.
TEST(TitleLayout, MessageBackButtonStaysAboveTheWindowBottom) {
    const TitleMenu menu = menu_on(MenuScreen::Message{"Titel", "tekst"});
    const struct {
        uint32_t width, height;
        float y;
    } cases[] = {
        {1280, 720, 480},  // h/2 + 40 = 160 units
        {320, 100, 70},    // h - 30 = 70 lies above h/2 + 40 = 90
    };
    for (const auto& c : cases) {
        const std::vector<MenuButton> buttons = title_menu_layout(menu, c.width, c.height);
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(buttons[0].label, "Terug");
        EXPECT_FLOAT_EQ(buttons[0].y, c.y) << c.height;
    }
}

// The menus here have no worlds, so the index 0 in the delete and upgrade screens refers to
// nothing, yet their buttons must still appear. The world list likewise gives its six fixed
// buttons and no rows.
TEST(TitleLayout, EveryScreenHasItsButtons) {
    const struct {
        MenuScreen::Value screen;
        std::vector<std::string> labels;
    } cases[] = {
        {MenuScreen::Connecting{"a"}, {"Annuleren"}},
        {MenuScreen::Eula{}, {"Akkoord", "Annuleren"}},
        {MenuScreen::DeleteWorld{0}, {"Verwijderen", "Annuleren"}},
        {MenuScreen::UpgradeWorld{0}, {"Reservekopie maken en openen", "Alleen openen", "Annuleren"}},
        {MenuScreen::Progress{"Wereld laden", "x"}, {"Annuleren"}},
        {MenuScreen::WorldSelect{},
         {"Wereld spelen", "Nieuwe wereld maken", "Verwijderen", "Map openen", "Vernieuwen", "Terug"}},
    };
    for (const auto& c : cases) EXPECT_EQ(labels(title_menu_layout(menu_on(c.screen), 640, 480)), c.labels);
}

bool contains(const MenuButton& b, float x, float y) { return menu_button_contains(b, x, y); }

// The left and top edges belong to the button, the right edge at 10 + 30 = 40 and the bottom at 20
// + 40 = 60 do not. Touching list rows depend on this: a pointer on their shared edge hits only
// the lower one.
TEST(TitleLayout, ButtonEdgesForTheHitTest) {
    MenuButton b;
    b.x = 10, b.y = 20, b.width = 30, b.height = 40;
    EXPECT_TRUE(contains(b, 10, 20));
    EXPECT_TRUE(contains(b, 39.9f, 59.9f));
    EXPECT_FALSE(contains(b, 40, 30));
    EXPECT_FALSE(contains(b, 20, 60));
    EXPECT_FALSE(contains(b, 9.9f, 30));
}

}  // namespace title_layout_test
}  // namespace
