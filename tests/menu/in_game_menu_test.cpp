// The in-game menu's pages and input on the CPU side: the GUI scale and the layouts at
// two window sizes, the labels and slider mappings, list scrolling and the cut at the
// list's edges, clicks, drags, wheel turns, going back, and the death screen's buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "menu/in_game_menu.h"

namespace {
namespace in_game_menu_test {

// Builds menu states by hand, lays out their pages with menu_build_widgets, and checks the
// positions, the labels and the state left behind by input. The click, drag and wheel calls take
// the menu, the options and a pointer, change the first two in place and return a MenuResult,
// which stays empty when an input has no effect or merely switches between pages. Widgets are in
// window pixels, so expected places are written as GUI units times the scale. A pointer carries
// the window size as well, and it has to match the size the widgets were built for, or a click
// aimed at one may land elsewhere.
constexpr uint64_t kSecond = 1'000'000'000;

struct MenuGlobals : ::testing::Test {};

// Sets the page and nothing else, so the scroll, the held slider and the title flag keep their
// defaults. The death screen's tests go through in_game_menu_open_death instead, because its
// buttons depend on the time of death.
InGameMenu menu_on(InGamePage page) {
    InGameMenu menu;
    menu.page = page;
    return menu;
}

// Matches on the action together with its argument, since placeholders and category volumes share
// one action and differ only in arg. The pointer leads into built, so it is valid only while that
// object lives. A null result means the control was left out of the layout, which the list tests
// check for.
const MenuWidget* find(const MenuWidgets& built, MenuAction action, uint8_t arg = 0) {
    for (const MenuWidget& w : built.widgets)
        if (menu_same_control(w.action, w.arg, action, arg)) return &w;
    return nullptr;
}

// A pointer in the middle of a widget, or at a fraction of its width.
MenuPointer at(const MenuWidget& w, uint32_t width, uint32_t height, float fraction = 0.5f, uint64_t now = 0) {
    // The height is always the widget's middle, while fraction picks the spot along a slider. now
    // matters on the death screen, where a click counts only after a delay.
    return MenuPointer{w.x + w.w * fraction, w.y + w.h / 2, width, height, now};
}

// The automatic scale is the largest whole number that leaves at least 320 by 240 GUI units, and
// never below 1. An option above zero can lower that scale but not raise it: 800 x 600 with option
// 5 still gets 2, with option 1 it gets 1.
TEST_F(MenuGlobals, GuiScaleAndCentreFollowTheWindowAndTheOption) {
    struct Case {
        uint32_t width, height;
        uint8_t option;
        float scale, gui_width, gui_height, cx;
    };
    // The odd sizes sit just under a limit: 639 / 2 = 319.5 and 479 / 2 = 239.5 both miss the
    // minimum, so the scale stays 1 however large the other side is. 1280 / 3 = 426.67 becomes a
    // width of 427, while the centre is rounded down: 639 / 2 gives 319.
    const Case cases[] = {
        {1280, 720, 0, 3, 427, 240, 213},  // 1280 / 4 = 320 but 720 / 4 = 180
        {800, 600, 0, 2, 400, 300, 200},
        {800, 600, 5, 2, 400, 300, 200},
        {800, 600, 1, 1, 800, 600, 400},
        {639, 2000, 0, 1, 639, 2000, 319},
        {2000, 479, 6, 1, 2000, 479, 1000},
    };
    for (const Case& c : cases) {
        const MenuFrame f = menu_frame_for(c.width, c.height, c.option);
        EXPECT_EQ(f.scale, c.scale) << c.width << "x" << c.height;
        EXPECT_EQ(f.gui_width, c.gui_width);
        EXPECT_EQ(f.gui_height, c.gui_height);
        EXPECT_EQ(f.cx, c.cx);
    }
}

TEST_F(MenuGlobals, PausePageLayoutAndTheLeaveLabelByLocalWorld) {
    const GameOptions options;
    // 1280 x 720: s 3, H 240, b = (240 - 166) / 4 = 18, cx 213.
    MenuWidgets built = menu_build_widgets(menu_on(InGamePage::GameMenu), options, 1280, 720, 0);
    ASSERT_EQ(built.widgets.size(), 10u);
    // A reference into built, good until built is assigned again for the second window size.
    const MenuWidget& back = built.widgets[0];
    EXPECT_EQ(back.action, MenuAction::ReturnToGame);
    EXPECT_EQ(back.label, "Terug naar het spel");
    // In GUI units the button is 204 x 20, its left edge at cx - 102 = 111 and its top at b + 50 =
    // 68. Times the scale of 3 that gives 333, 204, 612 and 60.
    EXPECT_EQ((std::array<float, 4>{back.x, back.y, back.w, back.h}), (std::array<float, 4>{333, 204, 612, 60}));
    int enabled = 0, icons = 0;
    for (const MenuWidget& w : built.widgets) {
        // A bool adds 0 or 1, so this counts the widgets that can be clicked.
        enabled += w.enabled;
        icons += w.icon.has_value();
    }
    EXPECT_EQ(enabled, 3);  // back to the game, options, leave
    EXPECT_EQ(icons, 4);
    EXPECT_EQ(*built.widgets[3].icon, "pause_menu/bug");
    // The icon's left edge lies 46 units left of the centre: 167 x 3 = 501 pixels.
    EXPECT_EQ(built.widgets[3].x, (213 - 46) * 3);
    const MenuWidget& leave = built.widgets.back();
    EXPECT_EQ(leave.action, MenuAction::LeaveWorld);
    // The last row sits 146 units below b, so 164 x 3 = 492 pixels. The second window below checks
    // the same offset with another b.
    EXPECT_EQ(leave.y, (18 + 146) * 3);
    EXPECT_EQ(leave.label, "Verbinding verbreken");

    InGameMenu local = menu_on(InGamePage::GameMenu);
    // The flag changes the last button's label alone: a local world is saved on leaving, a server
    // is disconnected from. The action stays LeaveWorld.
    local.local_world = true;
    built = menu_build_widgets(local, options, 800, 600, 0);
    // 800 x 600: s 2, H 300, b 33.
    EXPECT_EQ(built.widgets.back().label, "Opslaan en naar hoofdmenu");
    // b is rounded down here too: (300 - 166) / 4 = 33.5 becomes 33, and 179 x 2 = 358.
    EXPECT_EQ(built.widgets.back().y, (33 + 146) * 2);
}

// At 1280 x 720 the GUI height is 240, and 240 - 153 = 87 is below 91, so the grid moves up to 87.
// At 800 x 600 it is 300, and 147 is above 91, so 91 holds.
TEST_F(MenuGlobals, OptionsGridStartsAtTheSmallerOfHeightLess153And91) {
    const GameOptions options;
    struct Case {
        uint32_t width, height;
        float scale, y0, h;
    };
    for (const Case& c : {Case{1280, 720, 3, 87, 240}, Case{800, 600, 2, 91, 300}}) {
        const MenuWidgets built = menu_build_widgets(menu_on(InGamePage::Options), options, c.width, c.height, 0);
        ASSERT_EQ(built.widgets.size(), 13u);
        EXPECT_EQ(built.widgets[0].action, MenuAction::Fov);
        EXPECT_EQ(built.widgets[0].y, 29 * c.scale);
        // The placeholder with argument 4 stands in the grid's first row. The rows follow 24 units
        // apart, which the next two lines check for the second and third.
        EXPECT_EQ(find(built, MenuAction::Unavailable, 4)->y, c.y0 * c.scale);
        EXPECT_EQ(find(built, MenuAction::OpenControls)->y, (c.y0 + 24) * c.scale);
        EXPECT_EQ(find(built, MenuAction::Language)->y, (c.y0 + 48) * c.scale);
        // Placeholders are laid out like real buttons but disabled, so they keep their place in
        // the grid.
        EXPECT_FALSE(find(built, MenuAction::Unavailable, 10)->enabled);
        EXPECT_TRUE(find(built, MenuAction::OpenSound)->enabled);
        EXPECT_EQ(built.widgets.back().action, MenuAction::Done);
        // Done hangs from the bottom edge, not from the grid: 27 units above it, so (240 - 27) x 3
        // = 639 in the first window.
        EXPECT_EQ(built.widgets.back().y, (c.h - 27) * c.scale);
    }
}

// All cases share one options record, and each setter leaves its change in place for the later
// ones. That works because a label reads only the value belonging to its own action and argument.
TEST_F(MenuGlobals, LabelsOfValues) {
    GameOptions o;
    struct Case {
        MenuAction action;
        uint8_t arg;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*set)(GameOptions&);
        const char* label;
    };
    const Case cases[] = {
        {MenuAction::Fov, 0, [](GameOptions& g) { g.fov = 70; }, "Gezichtsveld: Normaal"},
        {MenuAction::Fov, 0, [](GameOptions& g) { g.fov = 71; }, "Gezichtsveld: 71"},
        {MenuAction::Fov, 0, [](GameOptions& g) { g.fov = 110; }, "Gezichtsveld: Quake Pro"},
        {MenuAction::FpsLimit, 0, [](GameOptions& g) { g.fps_limit = 0; }, "Max. framerate: Onbeperkt"},
        {MenuAction::FpsLimit, 0, [](GameOptions& g) { g.fps_limit = 144; }, "Max. framerate: 144 fps"},
        {MenuAction::RenderDistance, 0, [](GameOptions& g) { g.render_distance = 8; }, "Zichtafstand: 8 chunks"},
        {MenuAction::Brightness, 0, [](GameOptions& g) { g.brightness = 49; }, "Helderheid: +49%"},
        {MenuAction::Brightness, 0, [](GameOptions& g) { g.brightness = 50; }, "Helderheid: Standaard"},
        {MenuAction::Brightness, 0, [](GameOptions& g) { g.brightness = 0; }, "Helderheid: Somber"},
        {MenuAction::GuiScale, 0, [](GameOptions& g) { g.gui_scale = 0; }, "GUI-schaal: Auto"},
        {MenuAction::MasterVolume, 0, [](GameOptions& g) { g.volume = 0; }, "Totaalvolume: Uit"},
        {MenuAction::MasterVolume, 0, [](GameOptions& g) { g.volume = 1; }, "Totaalvolume: 1%"},
        {MenuAction::CategoryVolume, 2, [](GameOptions& g) { g.sound[2] = 40; }, "Blokken: 40%"},
        {MenuAction::Vsync, 0, [](GameOptions& g) { g.vsync = true; }, "VSync: Aan"},
        {MenuAction::Clouds, 0, [](GameOptions& g) { g.clouds = false; }, "Wolken: Uit"},
        {MenuAction::Unavailable, 13 + 5, [](GameOptions&) {}, "Taal..."},
    };
    for (const Case& c : cases) {
        c.set(o);
        // Values with a name of their own replace the number, such as 70 and 110 for the field of
        // view or 0 and 50 for brightness. Their neighbours 71 and 49 show that the match is
        // exact.
        EXPECT_EQ(menu_widget_label(c.action, c.arg, o), c.label);
    }
    // The language's own name whatever the interface's language; English for a code it
    // does not know.
    for (const char* code : {"en_us", "xx_yy", ""}) {
        o.language = code;
        // Only the end is compared, since the word before the colon may follow the interface's
        // language.
        EXPECT_TRUE(menu_widget_label(MenuAction::Language, 0, o).ends_with(": English")) << code;
    }
    o.language = "nl_nl";
    EXPECT_TRUE(menu_widget_label(MenuAction::Language, 0, o).ends_with(": Nederlands"));
}

TEST_F(MenuGlobals, SliderPositionsAndTheValuesTheyStore) {
    GameOptions o;
    o.fps_limit = 0;
    EXPECT_EQ(options_slider_position(MenuAction::FpsLimit, 0, o), 1.0f);  // unlimited at the right end
    struct Case {
        MenuAction action;
        float position;
        // A pointer to member lets one loop set and read a different option for each case.
        uint32_t GameOptions::*field;
        uint32_t value;
    };
    // Positions outside 0 to 1 are held to the ends, and NaN counts as 0. A plain range is spread
    // evenly: render distance runs from 2 to 32, so 0.5 gives 2 + 15 = 17. The frame limit snaps
    // to the nearest of its fixed steps, with 0 for unlimited at the far right, just after 1000.
    const Case cases[] = {
        {MenuAction::FpsLimit, 0.96f, &GameOptions::fps_limit, 0},
        {MenuAction::FpsLimit, 0.9f, &GameOptions::fps_limit, 1000},
        {MenuAction::FpsLimit, 0.04f, &GameOptions::fps_limit, 30},
        {MenuAction::Fov, -3.0f, &GameOptions::fov, 30},
        {MenuAction::Fov, 7.0f, &GameOptions::fov, 110},
        {MenuAction::RenderDistance, 0.5f, &GameOptions::render_distance, 17},
        {MenuAction::Sensitivity, 0.0f, &GameOptions::sensitivity, 1},
        {MenuAction::Brightness, 0.125f, &GameOptions::brightness, 13},  // 12.5: halves round away from zero
        {MenuAction::MusicVolume, std::nanf(""), &GameOptions::music, 0},
    };
    for (const Case& c : cases) {
        GameOptions g;
        // No slider can store 12345, so the first call has to change the field and return true.
        // With the defaults, the case that stores 0 in fps_limit would find 0 already there and
        // return false.
        g.*c.field = 12345;
        EXPECT_TRUE(options_set_from_slider(c.action, 0, g, c.position));
        EXPECT_EQ(g.*c.field, c.value) << static_cast<int>(c.action) << " at " << c.position;
        // The same position again changes nothing and says so.
        EXPECT_FALSE(options_set_from_slider(c.action, 0, g, c.position));
    }
    GameOptions g;
    // The category volumes live in an array indexed by the argument, 0 to 8. A quarter of 100 is
    // 25.
    EXPECT_TRUE(options_set_from_slider(MenuAction::CategoryVolume, 8, g, 0.25f));
    EXPECT_EQ(g.sound[8], 25u);
    EXPECT_FALSE(options_set_from_slider(MenuAction::CategoryVolume, 9, g, 0.25f));  // no such category
    EXPECT_FALSE(options_set_from_slider(MenuAction::Vsync, 0, g, 1.0f));            // no slider
    // A control that is no slider reports position 0 instead of failing.
    EXPECT_EQ(options_slider_position(MenuAction::Done, 0, g), 0.0f);
}

TEST_F(MenuGlobals, ListPagesLeaveOutStraddlingRowsWholeAndKeepDone) {
    GameOptions options;
    InGameMenu menu = menu_on(InGamePage::Video);
    // 800 x 600: the list area runs from pixel 65 to 535. At scroll 0 every row fits.
    MenuWidgets built = menu_build_widgets(menu, options, 800, 600, 0);
    // Eleven option rows' halves plus Done make twelve when nothing is cut.
    EXPECT_EQ(built.widgets.size(), 12u);
    EXPECT_NE(find(built, MenuAction::FpsLimit), nullptr);
    // Paired controls are 150 units wide, here at scale 2.
    EXPECT_EQ(find(built, MenuAction::Clouds)->w, 150 * 2);
    EXPECT_NE(find(built, MenuAction::ShowStats), nullptr);
    ASSERT_EQ(built.headers.size(), 3u);
    EXPECT_EQ(built.headers[0].text, "Weergave");
    EXPECT_EQ(built.headers[0].y, 45);
    // At 40 the first pair's top lies at (37 - 40 + 25 + 2) x 2 = 48: both halves go.
    menu.scroll = 40;
    built = menu_build_widgets(menu, options, 800, 600, 0);
    EXPECT_EQ(find(built, MenuAction::FpsLimit), nullptr);
    EXPECT_EQ(find(built, MenuAction::Vsync), nullptr);
    // Rows further down move up into the area as the first pair leaves it, so scrolling by 40
    // keeps this one.
    EXPECT_NE(find(built, MenuAction::GuiScale), nullptr);
    EXPECT_EQ(built.headers.size(), 3u);  // the drawing decides about headers
    EXPECT_EQ(built.widgets.back().action, MenuAction::Done);
    // A small window cuts the bottom rows the same way, and Done stays.
    menu.scroll = 0;
    // The scale is 1 here, so the list has 150 - 66 = 84 units. The first pair spans 64 to 84 from
    // the window's top and fits above the list's end at 117.
    built = menu_build_widgets(menu, options, 320, 150, 0);
    EXPECT_EQ(find(built, MenuAction::ViewBobbing), nullptr);
    EXPECT_NE(find(built, MenuAction::FpsLimit), nullptr);
    EXPECT_EQ(built.widgets.back().action, MenuAction::Done);

    // The sound page pairs the ten volumes after the master one; the controls page has
    // its two placeholders disabled.
    built = menu_build_widgets(menu_on(InGamePage::Sound), options, 1920, 1080, 0);
    // One master volume, the music, nine categories and Done. The GUI height is 1080 / 4 = 270,
    // which leaves the list 204 units, enough for all rows.
    EXPECT_EQ(built.widgets.size(), 12u);
    // The master slider takes a whole row of 310 units instead of half of one.
    EXPECT_EQ(find(built, MenuAction::MasterVolume)->w, 310 * 4);
    EXPECT_NE(find(built, MenuAction::CategoryVolume, 8), nullptr);
    built = menu_build_widgets(menu_on(InGamePage::Controls), options, 1280, 720, 0);
    EXPECT_FALSE(find(built, MenuAction::Unavailable, 11)->enabled);
    EXPECT_TRUE(find(built, MenuAction::Sensitivity)->enabled);
}

// Away from a slider the wheel moves the list by 12.5 units a turn, held between 0 and the rows'
// height less the list's height. Over a slider it changes the value and leaves the list alone.
TEST_F(MenuGlobals, WheelScrollsTheListOnlyAsFarAsItsRowsReach) {
    GameOptions options;
    struct Case {
        uint32_t width, height;
        float largest;
    };
    // Six sound rows: 154 units against a list of H - 66.
    for (const Case& c : {Case{1280, 720, 0}, Case{320, 150, 70}}) {
        InGameMenu menu = menu_on(InGamePage::Sound);
        // The window's corner lies over no widget on this page, so the turn goes to the list.
        const MenuPointer off_widgets{0, 0, c.width, c.height, 0};
        // Eight turns would make 100 units, more than the 70 there are, so the limit has to stop
        // them. Scrolling changes no option, hence the empty result.
        for (int i = 0; i < 8; ++i) EXPECT_EQ(menu_scroll_slider(menu, options, off_widgets, -1.0f), MenuResult{});
        EXPECT_EQ(menu.scroll, c.largest) << c.height;
        EXPECT_EQ(menu_scroll_slider(menu, options, off_widgets, 3.0f), MenuResult{});
        // A turn of 3 goes back a single step, 70 - 12.5 = 57.5: only the direction counts. With
        // nothing to scroll the result stays at 0.
        EXPECT_EQ(menu.scroll, std::max(c.largest - 12.5f, 0.0f));
    }
    // Over a slider the wheel moves it one step whatever the turn's size.
    InGameMenu video = menu_on(InGamePage::Video);
    options.fps_limit = 1000;
    // The widget is copied, because the list that find points into is a temporary that is gone
    // after this statement. A reference or pointer would dangle.
    const MenuWidget fps = *find(menu_build_widgets(video, options, 1280, 720, 0), MenuAction::FpsLimit);
    EXPECT_EQ(menu_scroll_slider(video, options, at(fps, 1280, 720), 0.1f), (MenuResult{14, 0}));
    // One step up from 1000 is 0, unlimited, the last step of the slider.
    EXPECT_EQ(options.fps_limit, 0u);
    EXPECT_EQ(menu_scroll_slider(video, options, at(fps, 1280, 720), -40.0f), (MenuResult{14, 0}));
    EXPECT_EQ(options.fps_limit, 1000u);
    // With the scale option already at its highest value, a turn up has nowhere to go: the result
    // is empty and the value does not wrap round to 0.
    options.gui_scale = 6;
    const MenuWidget gui = *find(menu_build_widgets(video, options, 1280, 720, 0), MenuAction::GuiScale);
    EXPECT_EQ(menu_scroll_slider(video, options, at(gui, 1280, 720), 1.0f), MenuResult{});
    EXPECT_EQ(options.gui_scale, 6);
    // None of the turns over the sliders reached the list as well.
    EXPECT_EQ(video.scroll, 0);
}

TEST_F(MenuGlobals, ClicksOnButtonsSwitchesAndPlaceholders) {
    GameOptions options;
    InGameMenu menu = menu_on(InGamePage::GameMenu);
    MenuWidgets built = menu_build_widgets(menu, options, 1280, 720, 0);
    // A disabled placeholder and the space between widgets do nothing, silently.
    EXPECT_EQ(menu_handle_click(menu, options, at(*find(built, MenuAction::Unavailable, 1), 1280, 720)), MenuResult{});
    // The flag tells the caller to play a sound, so a click on a disabled button must leave it
    // unset.
    EXPECT_FALSE(menu.click_sound);
    EXPECT_EQ(menu_handle_click(menu, options, MenuPointer{5, 5, 1280, 720, 0}), MenuResult{});
    EXPECT_EQ(menu.page, InGamePage::GameMenu);
    // Options, then video, then Done returns to the options page.
    EXPECT_EQ(menu_handle_click(menu, options, at(*find(built, MenuAction::OpenOptions), 1280, 720)), MenuResult{});
    EXPECT_TRUE(menu.click_sound);
    EXPECT_EQ(menu.page, InGamePage::Options);
    built = menu_build_widgets(menu, options, 1280, 720, 0);
    // The widgets were built before this change, yet the click below still hits its button: the
    // options page does not move with the scroll. A leftover scroll shows that opening another
    // page sets it back to 0.
    menu.scroll = 25;
    (void)menu_handle_click(menu, options, at(*find(built, MenuAction::OpenVideo), 1280, 720));
    EXPECT_EQ(menu.page, InGamePage::Video);
    EXPECT_EQ(menu.scroll, 0);
    built = menu_build_widgets(menu, options, 1280, 720, 0);
    // The first number stands for the changed option and the second for its argument, so the
    // caller learns what to apply.
    EXPECT_EQ(menu_handle_click(menu, options, at(*find(built, MenuAction::Vsync), 1280, 720)), (MenuResult{17, 0}));
    EXPECT_TRUE(options.vsync);
    EXPECT_EQ(menu_handle_click(menu, options, at(built.widgets.back(), 1280, 720)), MenuResult{});
    EXPECT_EQ(menu.page, InGamePage::Options);
    // The language cycles English, Dutch, English, each press reported.
    built = menu_build_widgets(menu, options, 1280, 720, 0);
    // The positions from before the first press serve for the second too, because a new language
    // changes the label and not the place.
    for (const char* next : {"nl_nl", "en_us"}) {
        EXPECT_EQ(menu_handle_click(menu, options, at(*find(built, MenuAction::Language), 1280, 720)),
                  (MenuResult{31, 0}));
        EXPECT_EQ(options.language, next);
    }
    // Back on the pause page: return to the game and leave.
    menu.page = InGamePage::GameMenu;
    built = menu_build_widgets(menu, options, 1280, 720, 0);
    // Leaving from here is only reported and the page stays open, which is why the next click
    // still finds the first button. Returning to the game does close it.
    EXPECT_EQ(menu_handle_click(menu, options, at(built.widgets.back(), 1280, 720)), (MenuResult{kMenuLeave, 0}));
    EXPECT_EQ(menu_handle_click(menu, options, at(built.widgets.front(), 1280, 720)),
              (MenuResult{kMenuReturnToGame, 0}));
    EXPECT_FALSE(menu.open());
}

// A press on a slider sets the value and remembers the slider, and later drags go to the
// remembered one wherever the pointer is. Only a change of value gives a result.
TEST_F(MenuGlobals, SliderClickSetsAtOnceAndDragsStopAtTheEnds) {
    GameOptions options;
    InGameMenu menu = menu_on(InGamePage::Options);
    // Copied out of the temporary list, so it can be used for the clicks below.
    const MenuWidget fov = menu_build_widgets(menu, options, 1280, 720, 0).widgets[0];
    ASSERT_EQ(fov.action, MenuAction::Fov);
    EXPECT_EQ(menu_handle_click(menu, options, at(fov, 1280, 720, 0.25f)), (MenuResult{12, 0}));
    EXPECT_FALSE(menu.click_sound);
    // held_slider stores the slider's action as a number, the same number the result carries.
    EXPECT_EQ(menu.held_slider, 12);
    // The range is 30 to 110, so a quarter of the way is 30 + 20 = 50.
    EXPECT_EQ(options.fov, 50u);
    EXPECT_EQ(menu_handle_click(menu, options, at(fov, 1280, 720, 0.25f)), MenuResult{});  // same spot
    for (const auto& [x, value] : {std::pair{-500.0f, 30u}, std::pair{5000.0f, 110u}}) {
        // The pointer's y of 0 is far from the slider. A drag looks only at x, so the mouse may
        // slip off the widget without letting go.
        EXPECT_EQ(menu_drag_slider(menu, options, MenuPointer{x, 0, 1280, 720, 0}), (MenuResult{12, 0}));
        EXPECT_EQ(options.fov, value);
    }
    // Without a held slider, or when the held one is not on the page, a drag does nothing.
    menu.held_slider = kNoSlider;
    EXPECT_EQ(menu_drag_slider(menu, options, MenuPointer{10, 0, 1280, 720, 0}), MenuResult{});
    menu.held_slider = static_cast<uint8_t>(MenuAction::MasterVolume);
    EXPECT_EQ(menu_drag_slider(menu, options, MenuPointer{10, 0, 1280, 720, 0}), MenuResult{});
    // The volume still has its default, although x = 10 would have set a low value on the sound
    // page.
    EXPECT_EQ(options.volume, 100u);
    // A category slider is held by its own argument, not a neighbour's.
    InGameMenu sound = menu_on(InGamePage::Sound);
    const MenuWidget cat3 = *find(menu_build_widgets(sound, options, 1280, 720, 0), MenuAction::CategoryVolume, 3);
    // Fraction 0 is the widget's left edge, which still counts as a hit and stores 0.
    EXPECT_EQ(menu_handle_click(sound, options, at(cat3, 1280, 720, 0.0f)), (MenuResult{27, 3}));
    EXPECT_EQ(sound.held_slider_arg, 3);
    EXPECT_EQ(options.sound[3], 0u);
    EXPECT_EQ(options.sound[4], 100u);
}

// Each page has one step back: a sub-page to the options, the options to the pause page or, when
// opened from the title, to no page at all. With no page open, going back opens the pause page.
// Only leaving the pause page gives a code.
TEST_F(MenuGlobals, GoingBackPageByPage) {
    struct Case {
        InGamePage from;
        bool from_title;
        InGamePage to;
        uint8_t code;
    };
    const Case cases[] = {
        {InGamePage::None, false, InGamePage::GameMenu, kMenuNothing},
        {InGamePage::GameMenu, false, InGamePage::None, kMenuReturnToGame},
        {InGamePage::Options, false, InGamePage::GameMenu, kMenuNothing},
        {InGamePage::Options, true, InGamePage::None, kMenuNothing},
        {InGamePage::Sound, true, InGamePage::Options, kMenuNothing},
        {InGamePage::DeathScreen, false, InGamePage::DeathScreen, kMenuNothing},
    };
    for (const Case& c : cases) {
        InGameMenu menu = menu_on(c.from);
        menu.options_from_title = c.from_title;
        // A held slider and a scroll that are not at their defaults make the reset visible. It
        // happens in every case here, even on the death screen, whose page does not change.
        menu.held_slider = 12;
        menu.scroll = 50;
        EXPECT_EQ(menu_go_back(menu), c.code);
        EXPECT_EQ(menu.page, c.to);
        EXPECT_EQ(menu.held_slider, kNoSlider);
        EXPECT_EQ(menu.scroll, 0);
    }
    // From the title, Done closes the options page without a code.
    GameOptions options;
    InGameMenu menu = menu_on(InGamePage::Options);
    menu.options_from_title = true;
    const MenuWidget done = menu_build_widgets(menu, options, 800, 600, 0).widgets.back();
    EXPECT_EQ(menu_handle_click(menu, options, at(done, 800, 600)), MenuResult{});
    EXPECT_FALSE(menu.open());
}

TEST_F(MenuGlobals, DeathScreenButtonsWakeAfterOneSecond) {
    GameOptions options;
    InGameMenu menu;
    // The time of death is 5 s, and the buttons' delay counts from there.
    in_game_menu_open_death(menu, "Steve viel uit de wereld", 5 * kSecond, 40);
    ASSERT_EQ(menu.page, InGamePage::DeathScreen);
    // 800 x 600: s 2, H 300, b 75.
    MenuWidgets built = menu_build_widgets(menu, options, 800, 600, 5 * kSecond + kSecond - 1);
    ASSERT_EQ(built.widgets.size(), 2u);
    EXPECT_EQ(built.widgets[0].label, "Respawnen");
    // The first button is 72 units below b, a quarter of the height: (75 + 72) x 2 = 294.
    EXPECT_EQ(built.widgets[0].y, (75 + 72) * 2);
    EXPECT_EQ(built.widgets[1].label, "Hoofdmenu");
    // This layout is one nanosecond short of the full second, and both buttons are still off.
    EXPECT_FALSE(built.widgets[0].enabled || built.widgets[1].enabled);
    // Whether a click counts depends on the pointer's own time, here 10 ns after the death.
    EXPECT_EQ(menu_handle_click(menu, options, at(built.widgets[0], 800, 600, 0.5f, 5 * kSecond + 10)), MenuResult{});
    EXPECT_EQ(menu.page, InGamePage::DeathScreen);
    EXPECT_EQ(menu_go_back(menu), kMenuNothing);  // Escape leaves it as it is
    EXPECT_EQ(menu.page, InGamePage::DeathScreen);

    // Exactly one second after the death, which is already enough.
    const uint64_t later = 6 * kSecond;
    built = menu_build_widgets(menu, options, 800, 600, later);
    EXPECT_TRUE(built.widgets[0].enabled && built.widgets[1].enabled);
    // A copy, so that both buttons are tried from the same open screen, since each of them closes
    // it.
    InGameMenu leaving = menu;
    EXPECT_EQ(menu_handle_click(leaving, options, at(built.widgets[1], 800, 600, 0.5f, later)),
              (MenuResult{kMenuLeave, 0}));
    // Unlike the pause page, the death screen closes at once when the player leaves.
    EXPECT_FALSE(leaving.open());
    EXPECT_EQ(menu_handle_click(menu, options, at(built.widgets[0], 800, 600, 0.5f, later)),
              (MenuResult{kMenuRespawn, 0}));
    EXPECT_TRUE(menu.click_sound);
    EXPECT_FALSE(menu.open());
}

// The message is kept to 1,024 bytes, but a character that would be cut in two is dropped whole.
TEST(InGameMenuDeath, MessageKeptToWholeCharactersAndScoreNeverNegative) {
    InGameMenu menu;
    std::string long_message(1023, 'a');
    long_message += "\xc3\xa9\xc3\xa9";  // the 1,024th byte starts a two-byte character
    in_game_menu_open_death(menu, long_message, 0, -7);
    // The first two-byte character would fill bytes 1,024 and 1,025. Only its first half fits, so
    // the cut falls back to 1,023 bytes instead of leaving broken UTF-8.
    EXPECT_EQ(menu.death_message, std::string(1023, 'a'));
    EXPECT_EQ(menu.score, 0u);
    in_game_menu_open_death(menu, "", 3, 12);
    // A second death replaces the message, the score and the time of the first, so nothing old is
    // left when the new message is empty.
    EXPECT_EQ(menu.death_message, "");
    EXPECT_EQ(menu.score, 12u);
    EXPECT_EQ(menu.died_at, 3u);
    // The pause page keeps the connection's line but drops the death's message.
    menu.info_line = "Singleplayer: Wereld";
    // The function takes the menu by value and returns the new one, so the state is moved in and
    // assigned back.
    menu = in_game_menu_game_page(std::move(menu));
    EXPECT_EQ(menu.page, InGamePage::GameMenu);
    EXPECT_EQ(menu.info_line, "Singleplayer: Wereld");
}

}  // namespace in_game_menu_test
}  // namespace
