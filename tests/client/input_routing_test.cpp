// The window's events routed through the pages, the in-game menu, the title layer and
// the game layer, in sequences as one frame brings them, with what reaches the server
// read back from a loopback socket: the key table, the F3+F4 switcher, the double-tap
// flight toggle, the mouse look and input no window should ever send.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "client/chat_keys.h"
#include "client/connection.h"
#include "client/frame_loop.h"
#include "client/game_fixture.h"
#include "client/game_keys.h"
#include "client/game_tick.h"
#include "client/input_contexts.h"
#include "client/input_receivers.h"
#include "client/input_routing.h"
#include "client/switcher_input.h"
#include "foundation/lang.h"
#include "net/play_send_rig.h"
#include "menu/in_game_menu.h"
#include "menu/title_menu.h"
#include "hud/world_screens.h"

namespace {
namespace input_routing_test {

using play_send_rig::SenderRig;
using play_send_rig::to_hex;
using Tag = WindowEventTag;

constexpr uint64_t kMs = 1'000'000;
constexpr uint32_t kEsc = 27, kSpace = 32, kW = 87, kE = 69, kF = 70, kQ = 81, kT = 84, kCtrl = 17, kF3 = 114,
                   kF4 = 115, kF6 = 117, kF11 = 122;

WindowEvent down(uint32_t code) { return WindowEvent::plain(Tag::Key, 1, code); }
WindowEvent up(uint32_t code) { return WindowEvent::plain(Tag::Key, 0, code); }
WindowEvent raw(float dx, float dy) { return WindowEvent::floats(Tag::RawMouse, dx, dy); }
WindowEvent plain(Tag tag, uint8_t flag = 0) { return WindowEvent::plain(tag, flag); }

// A joined and spawned survival player with the mouse grabbed, sending over loopback.
struct InputRig {
    GameFixture f;
    SenderRig rig = SenderRig::make();
    FrameState state;
    GameState& game = f.game;
    uint64_t now = 1000 * kMs;

    InputRig() {
        state.game = &game;
        game.play_sender = rig.handles;
        game.in_game = game.spawned = true;
        game.mouse_grabbed = true;
    }
    bool run(std::vector<WindowEvent> events) {
        state.events = std::move(events);
        return input_drain_events(state, now);
    }
    // "id:body" of every packet sent since the last call.
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        for (const ReceivedPacket& p : rig.sent()) out.push_back(std::to_string(p.id) + ":" + to_hex(p.body));
        return out;
    }
    std::vector<uint8_t> actions() const {
        std::vector<uint8_t> codes;
        for (const UiAction& a : state.pending_ui_actions) codes.push_back(a.code);
        return codes;
    }
};

InputReceiver::Route passing() {
    return [](FrameState&, const WindowEvent&, uint64_t) { return Routed::Passed; };
}

// Player action body: the action, position (0, 0, 0), protocol face 0 (down), sequence 0.
std::string blockless(int action) { return "41:0" + std::to_string(action) + "00000000000000000000"; }

TEST(InputRouting, FlagsAreReadPerEventSoAPageOpenedByAKeyTakesTheNextEvents) {
    struct Case {
        const char* name;
        std::vector<WindowEvent> events;
        InGamePage page;
        bool grabbed;
        std::vector<uint8_t> actions;
        size_t chat_lines;
    };
    const Case cases[] = {
        // The click and the keys after Escape reach the game menu page, not the world.
        {"escape then click and keys",
         {down(kEsc), plain(Tag::LeftDown), plain(Tag::LeftUp), down(kF6), down(kW), down(kQ)},
         InGamePage::GameMenu, false, {}, 0},
        {"escape twice returns", {down(kEsc), up(kEsc), down(kEsc)}, InGamePage::None, false, {UiAction::kReturnToGame}, 0},
        {"keys before escape still act", {down(kF6), down(kEsc), down(kF6)}, InGamePage::GameMenu, false,
         {setting_id::kSmoothLight}, 1},
        {"nothing after close", {down(kF6), plain(Tag::Close), down(kF6), down(kEsc)}, InGamePage::None, true,
         {setting_id::kSmoothLight}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputRig r;
        const bool closed = std::find(c.events.begin(), c.events.end(), plain(Tag::Close)) != c.events.end();
        EXPECT_EQ(r.run(c.events), !closed);
        EXPECT_EQ(r.game.in_game_menu->page, c.page);
        EXPECT_EQ(r.game.mouse_grabbed, c.grabbed);
        EXPECT_EQ(r.actions(), c.actions);
        EXPECT_EQ(r.game.gui.chat.lines.size(), c.chat_lines);
        EXPECT_FALSE(r.game.input.held_keys[kW]);
        EXPECT_EQ(r.sent(), std::vector<std::string>{});
    }
    // The return to the game grabs the mouse again once the interface actions run.
    InputRig r;
    r.run({down(kEsc), down(kEsc)});
    for (const UiAction& a : r.state.pending_ui_actions) lifecycle_ui_action(r.game, a);
    EXPECT_TRUE(r.game.mouse_grabbed);
}

TEST(InputRouting, APushedPageTakesEventsBeforeTheGameAndGivesThemBackWhenPopped) {
    InputRig r;
    std::vector<uint32_t> page_keys;
    InputReceiver page{receiver_rank::kPage, [&page_keys](FrameState&, const WindowEvent& e, uint64_t) {
                           if (e.tag == Tag::Key) page_keys.push_back(e.a);
                           return e.tag == Tag::Key ? Routed::Taken : Routed::Passed;
                       }};
    const uint32_t id = receiver_push(r.game.receivers, page);
    r.run({down(kQ), down(kW), up(kW), raw(10, 0), plain(Tag::LeftDown)});
    EXPECT_EQ(page_keys, (std::vector<uint32_t>{kQ, kW, kW}));
    EXPECT_FALSE(r.game.input.held_keys[kW]);
    EXPECT_EQ(r.game.left_clicks.size(), 1u);  // what it passes on reaches the world: the left press
    r.sent();
    // Above the in-game menu too, whichever opened first.
    *r.game.in_game_menu = in_game_menu_game_page(InGameMenu{});
    r.run({down(kEsc)});
    EXPECT_EQ(page_keys.back(), kEsc);
    EXPECT_EQ(r.game.in_game_menu->page, InGamePage::GameMenu);
    *r.game.in_game_menu = {};
    receiver_pop(r.game.receivers, id);
    r.run({down(kQ), down(kW)});
    EXPECT_EQ(page_keys.size(), 4u);
    EXPECT_EQ(r.sent(), std::vector<std::string>{blockless(5)});
    EXPECT_TRUE(r.game.input.held_keys[kW]);

    // A page a key opens takes the next event of the same frame; one a key closes gives it back.
    InputRig o;
    uint32_t opened = 0;
    std::vector<uint32_t> taken;
    InputReceiver opener{receiver_rank::kPage - 1, [&](FrameState&, const WindowEvent& e, uint64_t) {
                             if (e.tag != Tag::Key || e.a != kT || e.flag == 0) return Routed::Passed;
                             opened = receiver_push(o.game.receivers,
                                                    InputReceiver{receiver_rank::kPage, [&](FrameState&, const WindowEvent& k, uint64_t) {
                                                                      if (k.tag != Tag::Key) return Routed::Passed;
                                                                      taken.push_back(k.a);
                                                                      if (k.a == kEsc) receiver_pop(o.game.receivers, opened);
                                                                      return Routed::Taken;
                                                                  }});
                             return Routed::Taken;
                         }};
    receiver_push(o.game.receivers, opener);
    o.run({down(kT), down(kW), down(kEsc), down(116)});  // F5 reaches the game again
    EXPECT_EQ(taken, (std::vector<uint32_t>{kW, kEsc}));
    EXPECT_EQ(o.game.perspective, 1);
    EXPECT_FALSE(o.game.in_game_menu->open());
}

TEST(InputRouting, EscapeMovesBetweenMenuPagesAndLeavesTheEndScreensAlone) {
    struct Case {
        InGamePage from;
        bool from_title;
        InGamePage to;
    };
    const Case cases[] = {
        {InGamePage::Options, false, InGamePage::GameMenu}, {InGamePage::Options, true, InGamePage::None},
        {InGamePage::Video, false, InGamePage::Options},    {InGamePage::Controls, false, InGamePage::Options},
        {InGamePage::DeathScreen, false, InGamePage::DeathScreen},
        {InGamePage::Disconnected, false, InGamePage::Disconnected},
    };
    for (const Case& c : cases) {
        InputRig r;
        r.game.in_game_menu->page = c.from;
        r.game.in_game_menu->held_slider = 12;
        r.game.in_game_menu->scroll = 30;
        r.game.in_game_menu->options_from_title = c.from_title;
        r.run({down(kEsc)});
        EXPECT_EQ(r.game.in_game_menu->page, c.to) << int(c.from);
        EXPECT_EQ(r.game.in_game_menu->held_slider, kNoSlider);
        EXPECT_EQ(r.game.in_game_menu->scroll, 0);
        EXPECT_TRUE(r.state.pending_ui_actions.empty());
    }
}

TEST(InputRouting, TheMenuTakesClicksWheelTurnsAndDragsAndTheWorldNothing) {
    InputRig r;
    r.state.width = 1280;
    r.state.height = 720;
    int clicks = 0;
    r.game.sounds.play_click = [&clicks] { ++clicks; };
    *r.game.in_game_menu = in_game_menu_game_page(InGameMenu{});
    auto over = [](const MenuWidget& w, float fraction) {
        return WindowEvent::floats(Tag::MouseMove, w.x + w.w * fraction, w.y + w.h / 2);
    };
    const auto widgets = [&r] {
        return menu_build_widgets(*r.game.in_game_menu, r.state.options, 1280, 720, r.game.now_nanos).widgets;
    };
    const MenuWidget options_button = widgets()[7];
    ASSERT_EQ(options_button.action, MenuAction::OpenOptions);
    r.run({over(options_button, 0.5f), plain(Tag::LeftDown, 1), plain(Tag::LeftUp)});
    EXPECT_EQ(r.game.in_game_menu->page, InGamePage::Options);
    EXPECT_EQ(clicks, 1);

    // The field-of-view slider: a press sets it, a drag off its right end holds it at the
    // end, and after the release the mouse moves it no more. Sliders do not click.
    const MenuWidget fov = widgets()[0];
    r.run({over(fov, 0.25f), plain(Tag::LeftDown, 1), WindowEvent::floats(Tag::MouseMove, 5000, 0)});
    EXPECT_EQ(r.state.options.fov, 110u);
    r.run({plain(Tag::LeftUp), WindowEvent::floats(Tag::MouseMove, 0, 0)});
    EXPECT_EQ(r.state.options.fov, 110u);
    EXPECT_EQ(r.actions(), (std::vector<uint8_t>{setting_id::kFov, setting_id::kFov}));
    EXPECT_EQ(clicks, 1);
    // A wheel turn over it steps it down by one.
    r.run({over(fov, 0.5f), WindowEvent::floats(Tag::Wheel, -1.0f)});
    EXPECT_EQ(r.state.options.fov, 109u);
    // None of it reached the world; Escape goes back to the pause page without a code.
    r.run({down(kEsc)});
    EXPECT_EQ(r.game.in_game_menu->page, InGamePage::GameMenu);
    EXPECT_EQ(r.actions().size(), 3u);
    EXPECT_TRUE(r.sent().empty());
}

// The raw motion goes down the stack to the game layer, which turns the camera while
// the mouse is grabbed: a screen that frees the pointer releases the grab, the chat
// does not, and a page that takes the motion keeps it from the world.
TEST(InputRouting, RawMouseReachesTheLookThroughTheStackWhileTheMouseIsGrabbed) {
    enum class Page : uint8_t { None, Taking, Passing };
    struct Case {
        const char* name;
        std::vector<WindowEvent> before;
        bool chat_open, menu_open;
        Page page;
        float yaw;
    };
    const Case cases[] = {
        {"playing", {}, false, false, Page::None, 12.0f},
        {"chat open, still grabbed", {}, true, false, Page::None, 12.0f},
        {"the inventory opened by E", {down(kE)}, false, false, Page::None, 0.0f},
        {"the game menu opened by Escape", {down(kEsc)}, false, false, Page::None, 0.0f},
        {"the switcher opened by F3+F4", {down(kF3), down(kF4)}, false, false, Page::None, 0.0f},
        {"a menu page over a grabbed mouse", {}, false, true, Page::None, 12.0f},
        {"a page that takes the motion", {}, false, false, Page::Taking, 0.0f},
        {"a page that passes it", {}, false, false, Page::Passing, 12.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputRig r;
        r.game.permission_level = 2;
        r.game.gui.switcher_start_mode = switcher_start_mode_of(r.game);
        r.game.gui.chat.open = c.chat_open;
        if (c.menu_open) *r.game.in_game_menu = in_game_menu_game_page(InGameMenu{});
        if (c.page != Page::None) {
            const Routed routed = c.page == Page::Taking ? Routed::Taken : Routed::Passed;
            receiver_push(r.game.receivers, InputReceiver{receiver_rank::kPage, [routed](FrameState&, const WindowEvent&, uint64_t) {
                              return routed;
                          }});
        }
        r.run(c.before);
        r.run({raw(100, 0)});
        EXPECT_NEAR(r.game.yaw, c.yaw, 1e-4);
    }
    InputRig r;
    r.game.mouse_grabbed = false;
    r.run({raw(100, 0)});
    EXPECT_EQ(r.game.yaw, 0.0f);
}

// Ctrl and Shift are followed above every receiver: a page that takes the keys reads
// them as of each key, and the game layer under it sees what happened while it was
// covered.
TEST(InputRouting, EveryReceiverReadsCtrlAndShiftAsOfItsEvent) {
    InputRig r;
    std::vector<std::pair<bool, bool>> seen;
    const uint32_t page = receiver_push(
        r.game.receivers, InputReceiver{receiver_rank::kPage, [&seen](FrameState& state, const WindowEvent& e, uint64_t) {
                              if (e.tag != Tag::Key) return Routed::Passed;
                              if (e.a == kW) seen.emplace_back(state.game->input.ctrl_held, state.game->input.shift_held);
                              return Routed::Taken;
                          }});
    r.run({down(kCtrl), down(kW), down(kVkShift), down(kW), up(kCtrl), down(kW), up(kVkShift), down(kW), down(kCtrl)});
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, false}, {true, true}, {false, true}, {false, false}}));
    // The Ctrl pressed over the page still drops the stack once the page is gone.
    receiver_pop(r.game.receivers, page);
    r.run({down(kQ)});
    r.run({up(kCtrl), down(kQ)});
    EXPECT_EQ(r.sent(), (std::vector<std::string>{blockless(4), blockless(5)}));
}

TEST(InputRouting, FocusLossClearsInputAndOpensTheGameMenuOnlyWhenNothingElseIsOpen) {
    struct Case {
        const char* name;
        bool spawned, chat_open;
        InGamePage page;
        bool grabbed;
    };
    const Case cases[] = {
        {"playing", true, false, InGamePage::GameMenu, false},
        {"chat open", true, true, InGamePage::None, true},
        {"not spawned", false, false, InGamePage::None, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputRig r;
        r.game.spawned = c.spawned;
        r.game.gui.chat.open = c.chat_open;
        r.game.permission_level = 2;
        r.run({down(kW), down(kF3), down(kF4)});
        // A page that closes on every focus loss, like the world map, and one that stays.
        const uint32_t closing =
            receiver_push(r.game.receivers, InputReceiver{receiver_rank::kPage, passing(), [](FrameState&) { return true; }});
        receiver_push(r.game.receivers, InputReceiver{receiver_rank::kPage, passing()});
        const size_t resident = input_resident_receivers().receivers.size();
        const size_t switcher = r.game.gui.switcher_open ? 1 : 0;  // the open switcher's own
        ASSERT_EQ(r.game.receivers.receivers.size(), resident + switcher + 2);
        r.run({plain(Tag::Focus, 0)});
        EXPECT_FALSE(r.state.focused);
        EXPECT_FALSE(r.game.input.held_keys[kW]);
        EXPECT_FALSE(r.game.input.f3_held);
        EXPECT_FALSE(r.game.gui.switcher_open);
        EXPECT_EQ(r.game.receivers.receivers.size(), resident + 1);
        EXPECT_TRUE(std::none_of(r.game.receivers.receivers.begin(), r.game.receivers.receivers.end(),
                                 [closing](const InputReceiver& x) { return x.id == closing; }));
        EXPECT_EQ(r.game.in_game_menu->page, c.page);
        EXPECT_EQ(r.game.mouse_grabbed, c.grabbed);
        r.run({plain(Tag::Focus, 1)});
        EXPECT_TRUE(r.state.focused);
    }
}

// Every receiver hears the loss of focus and lets go of its own: the switcher closes
// unapplied and leaves the stack, the game layer forgets F3 and the held keys, the
// modifier keys let go, the menu drops its slider. What comes after the focus is back
// finds none of it.
TEST(InputRouting, FocusLossIsHeardByEveryReceiverAndEachLetsGoOfItsOwn) {
    struct Case {
        const char* name;
        std::vector<WindowEvent> before, after;  // after: once the game menu is closed again
        std::vector<std::string> sent;
        uint32_t held = 256;  // a code held at the end; 256: none
        InGamePage page = InGamePage::GameMenu;
    };
    const Case cases[] = {
        // Its release would otherwise toggle the overlay.
        {"F3 held", {down(kF3)}, {up(kF3)}, {}},
        // Its release would otherwise apply creative; F4 alone is then a plain key.
        {"the switcher open", {down(kF3), down(kF4)}, {up(kF3), down(kF4)}, {}, kF4},
        {"the switcher under the chat", {down(kF3), down(kF4), down(kT)}, {}, {}, 256, InGamePage::None},
        {"Ctrl held", {down(kCtrl)}, {down(kQ)}, {blockless(5)}},
        {"Shift held", {down(kVkShift)}, {down(kQ)}, {blockless(5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputRig r;
        r.game.permission_level = 2;
        r.game.gui.switcher_start_mode = switcher_start_mode_of(r.game);
        const size_t resident = r.game.receivers.receivers.size();
        r.run(c.before);
        r.game.in_game_menu->held_slider = 3;
        r.run({plain(Tag::Focus, 0), plain(Tag::Focus, 1)});
        EXPECT_FALSE(r.game.gui.switcher_open);
        EXPECT_EQ(r.game.receivers.receivers.size(), resident);
        EXPECT_FALSE(r.game.input.f3_held || r.game.input.ctrl_held || r.game.input.shift_held);
        EXPECT_EQ(r.game.in_game_menu->page, c.page);
        EXPECT_FALSE(r.game.mouse_grabbed);
        EXPECT_EQ(r.game.in_game_menu->held_slider, kNoSlider);
        // Back in the game, as the menu's return does it.
        *r.game.in_game_menu = {};
        game_grab_mouse(r.game, true);
        r.run(c.after);
        EXPECT_FALSE(r.state.options.show_stats);
        EXPECT_EQ(r.sent(), c.sent);
        for (uint32_t code = 0; code < 256; ++code) EXPECT_EQ(r.game.input.held_keys[code], code == c.held) << code;
    }
}

TEST(InputRouting, TheTitleLayerKeepsF11AndACharFollowingAnOpeningKeyIsDroppedOnce) {
    InputRig r;
    r.game.in_game = false;
    r.run({down(kW), down(kF11), up(kF11), down(kF6)});
    EXPECT_FALSE(r.game.input.held_keys[kW]);
    EXPECT_TRUE(r.state.options.fullscreen);
    EXPECT_EQ(r.actions(), std::vector<uint8_t>{setting_id::kFullscreen});
    EXPECT_TRUE(r.game.gui.chat.lines.empty());

    // Without a game at all (a menu-only run) F11 works the same and nothing else breaks.
    FrameState bare;
    bare.events = {down(kF11), raw(5, 5), plain(Tag::LeftDown), plain(Tag::Focus, 0), plain(Tag::Char)};
    EXPECT_TRUE(input_drain_events(bare, 0));
    EXPECT_TRUE(bare.options.fullscreen);
    EXPECT_FALSE(bare.focused);

    InputRig t;
    t.run({down(kT), WindowEvent::plain(Tag::Char, 0, 't')});
    EXPECT_FALSE(t.game.input.swallow_next_char);
    EXPECT_EQ(t.game.gui.chat.input.text, "");
    t.run({down(kEsc)});  // the open chat would take the next key
    t.game.game_mode = 1;
    t.run({down(kE)});
    EXPECT_TRUE(t.game.input.swallow_next_char);
    EXPECT_FALSE(t.game.mouse_grabbed);
}

TEST(InputRouting, TheTitleLayerDrivesTheTitleMenuWithItsClickSound) {
    InputRig r;
    r.game.in_game = false;
    int clicks = 0;
    r.game.sounds.play_click = [&clicks] { ++clicks; };
    r.state.width = 1280, r.state.height = 720;
    // "Multiplayer" lies at (340, 396) to (940, 456) at scale 3.
    r.run({WindowEvent::floats(Tag::MouseMove, 640, 400), plain(Tag::LeftDown), plain(Tag::LeftUp)});
    EXPECT_TRUE(r.game.title_menu->screen.is<MenuScreen::Multiplayer>());
    EXPECT_EQ(clicks, 1);
    // A click on nothing is silent; Escape goes back without a sound.
    r.run({WindowEvent::floats(Tag::MouseMove, 5, 5), plain(Tag::LeftDown), down(kEsc)});
    EXPECT_TRUE(r.game.title_menu->screen.is<MenuScreen::Title>());
    EXPECT_EQ(clicks, 1);

    // Typed characters go into the field; Enter hands the connection to the frame's end.
    r.game.title_menu->screen = MenuScreen{MenuScreen::DirectConnect{}};
    r.run({WindowEvent::plain(Tag::Char, 0, 'a'), WindowEvent::plain(Tag::Char, 0, 8), down(13)});
    ASSERT_EQ(r.game.menu_requests.size(), 1u);
    EXPECT_EQ(std::get<MenuRequest::Connect>(r.game.menu_requests[0].value).address, "a");
    EXPECT_TRUE(r.sent().empty());
}

TEST(GameKeys, ReboundKeysDoTheirActionAndTheDefaultKeysNoLonger) {
    InputRig r;
    KeyBindings keys = key_bindings_default();
    keys.key_of[size_t(KeyAction::Drop)] = 46;     // Delete
    keys.key_of[size_t(KeyAction::Forward)] = 38;  // the up arrow
    keys.key_of[size_t(KeyAction::Hotbar1)] = 82;  // R
    game_state_set_keys(r.game, keys);
    r.run({down(kQ), down(46), down(82), down(38)});
    EXPECT_EQ(r.sent(), (std::vector<std::string>{blockless(5), "54:0000"}));  // the drop, then hotbar slot 0
    EXPECT_TRUE(r.game.input.held_keys[kQ]);  // an unbound key is only held
    movement_input_step(r.game, *r.game.server_rules, *r.game.screens);
    EXPECT_EQ(r.game.movement_input.forward, 1.0);
    r.run({up(38), down(kW)});
    movement_input_step(r.game, *r.game.server_rules, *r.game.screens);
    EXPECT_EQ(r.game.movement_input.forward, 0.0);
}

TEST(GameKeys, TheKeyTable) {
    struct Case {
        const char* name;
        uint8_t mode;
        bool spawned;
        std::vector<WindowEvent> events;
        std::vector<std::string> sent;
        uint32_t held = 256;  // a code that must be held afterwards; 256: none
    };
    const Case cases[] = {
        {"3 twice", 0, true, {down(51), up(51), down(51)}, {"54:0002", "54:0002"}},
        {"Q drops one", 0, true, {down(kQ)}, {blockless(5)}},
        {"Ctrl+Q drops the stack", 0, true, {down(kCtrl), down(kQ)}, {blockless(4)}, kCtrl},
        {"Ctrl released first", 0, true, {down(kCtrl), up(kCtrl), down(kQ)}, {blockless(5)}},
        {"F swaps hands", 2, true, {down(kF)}, {blockless(7)}},
        {"Q in spectator is a plain key", 3, true, {down(kQ)}, {}, kQ},
        {"F before the spawn is a plain key", 0, false, {down(kF)}, {}, kF},
        {"W held", 0, true, {down(kW)}, {}, kW},
        {"W released", 0, true, {down(kW), up(kW)}, {}},
        {"codes past the table", 0, true, {down(256), down(0xFFFFFFFF), up(300)}, {}},
        {"F4 without F3 is a plain key", 0, true, {down(kF4)}, {}, kF4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputRig r;
        r.game.game_mode = c.mode;
        r.game.spawned = c.spawned;
        r.run(c.events);
        EXPECT_EQ(r.sent(), c.sent);
        for (uint32_t code = 0; code < 256; ++code) EXPECT_EQ(r.game.input.held_keys[code], code == c.held) << code;
    }
    InputRig r;
    r.run({down(kQ)});
    EXPECT_TRUE(r.game.hand.swinging);
    r.run({down(51)});
    EXPECT_EQ(r.game.server_hud->selected_slot, 2);
    // Without a connection the keys still act locally.
    r.game.play_sender.reset();
    r.run({down(57), down(kQ), down(kF)});
    EXPECT_EQ(r.game.server_hud->selected_slot, 8);
}

TEST(GameKeys, OptionAndViewKeys) {
    InputRig r;
    r.run({down(kF6), up(kF6), down(kF6), down(116), down(116), down(113), down(kF11)});
    EXPECT_EQ(chat_texts(r.game),
              (std::vector<std::string>{"Zachte belichting: aan (F6)", "Zachte belichting: uit (F6)"}));
    EXPECT_FALSE(r.state.options.smooth_light);
    EXPECT_TRUE(r.state.options.fullscreen);
    EXPECT_EQ(r.actions(),
              (std::vector<uint8_t>{setting_id::kSmoothLight, setting_id::kSmoothLight, setting_id::kFullscreen}));
    EXPECT_EQ(r.game.perspective, 2);
    EXPECT_TRUE(r.game.third_person);
    EXPECT_TRUE(r.game.input.screenshot_requested);
    r.run({down(116)});
    EXPECT_EQ(r.game.perspective, 0);
    EXPECT_FALSE(r.game.third_person);
}

TEST(GameKeys, F3AloneTogglesTheOverlayAndF3F4CyclesAndAppliesTheSwitcher) {
    InputRig r;
    r.run({down(kF3), up(kF3)});
    EXPECT_TRUE(r.state.options.show_stats);
    r.run({down(kF3), down(kF3), up(kF3)});  // a second F3 without F4 between still toggles
    EXPECT_FALSE(r.state.options.show_stats);
    EXPECT_EQ(r.actions(), (std::vector<uint8_t>{setting_id::kShowStats, setting_id::kShowStats}));

    // With permission: opens on creative (survival now, no previous mode), F4 cycles,
    // F3's release applies the selection and does not touch the overlay.
    r.state.pending_ui_actions.clear();
    r.game.permission_level = 2;
    r.game.gui.switcher_start_mode = switcher_start_mode_of(r.game);
    r.run({down(kF3), down(kF4)});
    EXPECT_TRUE(r.game.gui.switcher_open);
    EXPECT_EQ(r.game.gui.switcher_selection, 0);
    EXPECT_FALSE(r.game.mouse_grabbed);
    r.run({down(kF4), down(kF4), down(kF4), down(kF4), plain(Tag::LeftDown), plain(Tag::RightDown), raw(100, 0)});
    EXPECT_EQ(r.game.gui.switcher_selection, 0);
    // A press on the switcher does not take the mouse back, so the camera stays.
    EXPECT_EQ(r.game.yaw, 0.0f);
    EXPECT_TRUE(r.game.left_clicks.empty());
    r.run({up(kF3)});
    EXPECT_FALSE(r.game.gui.switcher_open);
    EXPECT_TRUE(r.game.mouse_grabbed);
    EXPECT_EQ(r.sent(), std::vector<std::string>{"5:01"});
    EXPECT_TRUE(r.actions().empty());
    EXPECT_FALSE(r.state.options.show_stats);

    // The current mode selected again sends nothing; Escape closes without applying.
    r.run({down(kF3), down(kF4), down(kF4), up(kF3)});  // slot 1, survival, the current mode
    r.run({down(kF3), down(kF4), up(kF4), down(kEsc)});
    EXPECT_FALSE(r.game.gui.switcher_open);
    EXPECT_TRUE(r.game.mouse_grabbed);
    r.run({up(kF3)});
    EXPECT_EQ(r.sent(), std::vector<std::string>{});
    EXPECT_EQ(r.game.in_game_menu->page, InGamePage::None);
    EXPECT_FALSE(r.state.options.show_stats);
}

// The switcher's receiver is on the stack exactly while it is open, even when the
// record holding the switcher is replaced under it (a new world or connection).
TEST(GameKeys, TheSwitchersReceiverIsThereExactlyWhileItIsOpen) {
    InputRig r;
    r.game.permission_level = 2;
    r.game.gui.switcher_start_mode = switcher_start_mode_of(r.game);
    const size_t resident = r.game.receivers.receivers.size();
    r.run({down(kF3), down(kF4)});
    EXPECT_EQ(r.game.receivers.receivers.size(), resident + 1);
    r.game.gui.switcher_open = false;  // closed by a fresh record, not by its input
    r.run({down(kW)});
    EXPECT_TRUE(r.game.input.held_keys[kW]);
    EXPECT_EQ(r.game.receivers.receivers.size(), resident);
    r.run({down(kF4)});  // F3 still held: opens again, with one receiver
    EXPECT_TRUE(r.game.gui.switcher_open);
    EXPECT_EQ(r.game.receivers.receivers.size(), resident + 1);
    r.run({down(kEsc)});
    EXPECT_EQ(r.game.receivers.receivers.size(), resident);
    EXPECT_EQ(r.game.in_game_menu->page, InGamePage::None);
}

TEST(GameKeys, TheSwitcherWithoutPermissionPrintsOncePerF4) {
    const std::string prefix = "§e§l[Debug]:§r ";
    for (const bool table : {false, true}) {
        // Other tests of this program may have installed a whole table before.
        if (table) {
            lang_install_minecraft_table(LangTable{{"debug.gamemodes.error", "Geen toestemming"}});
        } else {
            lang_remove_minecraft_table();
        }
        InputRig r;
        r.game.permission_level = 1;
        r.run({down(kF3), down(kF4), up(kF4), down(kF4), up(kF3)});
        const std::string text = prefix + (table ? "Geen toestemming" : "Unable to open game mode switcher, no permission");
        EXPECT_EQ(chat_texts(r.game), (std::vector<std::string>{text, text}));
        EXPECT_FALSE(r.game.gui.switcher_open);
        EXPECT_FALSE(r.state.options.show_stats);
        EXPECT_TRUE(r.game.mouse_grabbed);
    }
    lang_remove_minecraft_table();
}

TEST(GameKeys, SwitcherStartsOnThePreviousModeWhenItDiffers) {
    GameFixture f;
    struct Case {
        uint8_t mode;
        bool known;
        uint8_t previous, start;
    };
    const Case cases[] = {{0, false, 0, 1}, {1, false, 0, 0}, {1, true, 2, 2}, {2, true, 2, 1}};
    for (const Case& c : cases) {
        f.game.game_mode = c.mode;
        f.game.previous_game_mode_known = c.known;
        f.game.previous_game_mode = c.previous;
        EXPECT_EQ(switcher_start_mode_of(f.game), c.start);
    }
    EXPECT_EQ(switcher_slot_of_mode(3), 3);
    EXPECT_EQ(switcher_slot_of_mode(0), 1);
}

TEST(GameKeys, SpaceTwiceWithinThreeTenthsOfASecondTogglesFlight) {
    struct Case {
        const char* name;
        uint8_t mode;
        bool may_fly;
        std::vector<uint64_t> gaps_ms;  // between presses
        std::vector<std::string> sent;
        bool flying;
    };
    const Case cases[] = {
        {"0.25 s", 1, true, {250}, {"40:02"}, true},
        {"0.35 s", 1, true, {350}, {}, false},
        {"just under", 1, true, {299}, {"40:02"}, true},
        {"0.3 s exactly", 1, true, {300}, {}, false},
        {"three quick taps", 1, true, {250, 250}, {"40:02", "40:00"}, false},
        {"flying not allowed", 0, false, {250}, {}, false},
        {"spectator", 3, true, {250}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputRig r;
        r.game.game_mode = c.mode;
        r.game.player.may_fly = c.may_fly;
        r.run({down(kSpace), up(kSpace)});
        for (uint64_t gap : c.gaps_ms) {
            r.now += gap * kMs;
            r.run({down(kSpace), up(kSpace)});
        }
        EXPECT_EQ(r.sent(), c.sent);
        EXPECT_EQ(r.game.player.flying, c.flying);
    }
    // Out of the play phase the toggle is local only.
    InputRig r;
    r.game.game_mode = 1;
    r.game.player.may_fly = true;
    r.rig.handles.in_play->store(false);
    r.run({down(kSpace)});
    r.now += 100 * kMs;
    r.run({down(kSpace)});
    EXPECT_TRUE(r.game.player.flying);
    EXPECT_TRUE(r.game.input.held_keys[kSpace]);
    r.rig.handles.in_play->store(true);
    EXPECT_EQ(r.sent(), std::vector<std::string>{});
}

TEST(InputRouting, TimingRulesReadWhenEachEventHappenedNotWhenTheFrameDrainsIt) {
    // A hitch: two Space taps a second apart and three clicks arrive in one frame.
    InputRig r;
    r.game.game_mode = 1;
    r.game.player.may_fly = true;
    const uint64_t t = r.now;
    r.now = t + 2'000 * kMs;
    r.run({down(kSpace).at(t), up(kSpace).at(t + 50 * kMs), down(kSpace).at(t + 1'000 * kMs),
           up(kSpace).at(t + 1'050 * kMs), plain(Tag::LeftDown).at(t), plain(Tag::LeftUp).at(t),
           plain(Tag::LeftDown).at(t + 1'100 * kMs), plain(Tag::LeftUp).at(t + 1'100 * kMs),
           plain(Tag::RightDown).at(t + 1'200 * kMs), plain(Tag::RightUp).at(t + 1'200 * kMs)});
    EXPECT_FALSE(r.game.player.flying);
    EXPECT_EQ(r.game.input.last_jump_press, t + 1'000 * kMs);
    // The first click is more than a second older than the second: it no longer counts.
    EXPECT_EQ(r.game.left_clicks, (std::deque<uint64_t>{t + 1'100 * kMs}));
    EXPECT_EQ(r.game.right_clicks, (std::deque<uint64_t>{t + 1'200 * kMs}));
    // Two taps 0.2 s apart are a double tap even when the frame drains them much later.
    r.run({down(kSpace).at(t + 1'500 * kMs), up(kSpace).at(t + 1'510 * kMs), down(kSpace).at(t + 1'700 * kMs)});
    EXPECT_TRUE(r.game.player.flying);
}

TEST(MouseLook, TurnsBySensitivityAndZoomAndKeepsTheAnglesInRange) {
    struct Case {
        const char* name;
        uint32_t sensitivity;
        bool invert, freelook;
        float zoom, yaw, pitch, dx, dy;
        float want_yaw, want_pitch;
    };
    const Case cases[] = {
        {"100 counts at 100", 100, false, false, 1, 0, 0, 100, 0, 12, 0},
        {"down", 100, false, false, 1, 0, 0, 0, 100, 0, 12},
        {"inverted", 100, true, false, 1, 0, 0, 0, 100, 0, -12},
        {"zoomed four times", 100, false, false, 4, 0, 0, 100, 0, 3, 0},
        {"sensitivity 200", 200, false, false, 1, 0, 0, 100, 0, 24, 0},
        {"wraps below 0", 100, false, false, 1, 5, 0, -100, 0, 353, 0},
        {"wraps past 360", 100, false, false, 1, 355, 0, 100, 0, 7, 0},
        {"pitch clamps", 100, false, false, 1, 0, 80, 0, 1000, 0, 89.9f},
        {"a hair below 0 is 0, not 360", 100, false, false, 1, 0, 0, -1e-6f, 0, 0, 0},
        {"huge but finite", 100, false, false, 1, 0, 0, 1e30f, -1e30f, std::fmod(1e30f * 0.12f, 360.0f), -89.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFixture f;
        GameOptions options;
        options.sensitivity = c.sensitivity;
        options.invert_mouse = c.invert;
        f.game.zoom_current = c.zoom;
        f.game.yaw = c.yaw, f.game.pitch = c.pitch;
        mouse_look(f.game, options, c.dx, c.dy);
        EXPECT_NEAR(f.game.yaw, c.want_yaw, 1e-3);
        EXPECT_NEAR(f.game.pitch, c.want_pitch, 1e-3);
        EXPECT_GE(f.game.yaw, 0.0f);
        EXPECT_LT(f.game.yaw, 360.0f);
    }
    // Free look turns its own angles and leaves the player's.
    GameFixture f;
    f.game.freelook_active = true;
    mouse_look(f.game, GameOptions{}, 100, 100);
    EXPECT_EQ(f.game.yaw, 0.0f);
    EXPECT_NEAR(f.game.freelook_yaw, 12, 1e-4);
    EXPECT_NEAR(f.game.freelook_pitch, 12, 1e-4);
}

TEST(MouseLook, MotionThatIsNotFiniteIsDropped) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float bad[][2] = {{nan, 0}, {0, nan}, {inf, 0}, {-inf, 0}, {0, inf}, {3.4e38f, 0}};
    for (const auto& d : bad) {
        GameFixture f;
        f.game.yaw = 45, f.game.pitch = 10;
        GameOptions options;
        options.sensitivity = 200;
        f.game.zoom_current = 0.01f;  // pushes 3.4e38 past the float range
        mouse_look(f.game, options, d[0], d[1]);
        EXPECT_EQ(f.game.yaw, 45.0f);
        EXPECT_EQ(f.game.pitch, 10.0f);
    }
}

// Every kind of event with arbitrary payloads, NaN and huge floats among them, ten
// thousand in one frame: the drain ends, and the state stays in its ranges.
TEST(InputRouting, TenThousandArbitraryEventsInOneFrame) {
    InputRig r;
    r.game.permission_level = 4;
    r.game.game_mode = 1;
    r.game.player.may_fly = true;
    r.game.play_sender.reset();  // a frame of this is not about the socket
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    auto next = [&seed] {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return seed;
    };
    const uint32_t specials[] = {0x7FC00000u, 0x7F800000u, 0xFF800000u, 0x7F7FFFFFu, 0x80000000u, 0xFFFFFFFFu};
    std::vector<WindowEvent> events;
    for (int i = 0; i < 10'000; ++i) {
        const uint64_t v = next();
        auto tag = static_cast<Tag>(1 + v % 12);  // every kind but Close
        uint32_t a = static_cast<uint32_t>(v >> 16), b = static_cast<uint32_t>(v >> 40);
        if (v & 0x100) a = specials[(v >> 9) % 6];
        if (tag == Tag::Key && (v & 0x200)) a %= 256;
        events.push_back(WindowEvent{tag, static_cast<uint8_t>(v >> 12), a, b});
    }
    EXPECT_TRUE(r.run(events));
    EXPECT_TRUE(std::isfinite(r.game.yaw) && r.game.yaw >= 0 && r.game.yaw < 360);
    EXPECT_TRUE(r.game.pitch >= -89.9f && r.game.pitch <= 89.9f);
    EXPECT_LT(r.game.server_hud->selected_slot, 9);
    EXPECT_LT(r.game.gui.switcher_selection, 4);
    EXPECT_LT(r.game.perspective, 3);
}

constexpr uint32_t kEnter = 13, kTab = 9, kShift = 16, kPageUp = 33, kHome = 36, kDelete = 46, kX = 88, kV = 86;

WindowEvent typed(char32_t c) { return WindowEvent::plain(Tag::Char, 0, static_cast<uint32_t>(c)); }

std::vector<WindowEvent> typing(std::string_view text) {
    std::vector<WindowEvent> out;
    for (char c : text) out.push_back(typed(static_cast<unsigned char>(c)));
    return out;
}

std::string hex_of(std::string_view text) { return to_hex(std::vector<uint8_t>(text.begin(), text.end())); }

// The chat rig: the window's clipboard is a string here.
struct ChatRig : InputRig {
    std::optional<std::string> clipboard;
    ChatRig() {
        game.clipboard_get = [this] { return clipboard; };
        game.clipboard_set = [this](std::string_view text) { clipboard = std::string(text); };
    }
    const ChatInput& input() const { return game.gui.chat.input; }
};

TEST(ChatKeys, TheChatKeyOpensWithoutItsLetterAndEnterSendsAChatMessage) {
    ChatRig r;
    std::vector<WindowEvent> events = {down(kT), typed('t'), typed('t')};
    for (const WindowEvent& e : typing("hallo")) events.push_back(e);
    r.run(events);
    EXPECT_TRUE(r.game.gui.chat.open);
    EXPECT_EQ(r.input().text, "thallo");
    EXPECT_TRUE(r.game.mouse_grabbed);
    r.run({down(kHome), down(kDelete)});
    r.run({down(kW), down(kEnter)});
    EXPECT_FALSE(r.game.input.held_keys[kW]);  // the chat takes every key
    EXPECT_FALSE(r.game.gui.chat.open);
    EXPECT_EQ(r.input().text, "");
    EXPECT_EQ(r.input().history, std::vector<std::string>{"hallo"});
    const std::vector<ReceivedPacket> sent = r.rig.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 9);
    const std::string body = to_hex(sent[0].body);
    // The text, then after the time: salt 0, no signature, no acknowledgements, checksum 0.
    EXPECT_EQ(body.substr(0, 12), "05" + hex_of("hallo"));
    EXPECT_EQ(body.substr(28), "0000000000000000" "00" "00" "000000" "00");

    // Blanks only: the chat closes, nothing is kept or sent.
    r.run({down(kT), typed('t'), typed(' '), typed(' '), down(kEnter)});
    EXPECT_FALSE(r.game.gui.chat.open);
    EXPECT_EQ(r.input().history.size(), 1u);
    EXPECT_EQ(r.sent(), std::vector<std::string>{});
}

TEST(ChatKeys, SlashOpensACommandThatTabCompletesFromTheServersReply) {
    ChatRig r;
    r.game.screens->container = ContainerScreen{};
    r.run({typed('/')});
    EXPECT_FALSE(r.game.gui.chat.open);
    r.game.screens->container.reset();
    r.run(typing("/gamem"));
    ASSERT_TRUE(r.game.gui.chat.open);
    EXPECT_EQ(r.input().text, "/gamem");
    chat_frame(chat_context_of(r.game), false);
    chat_frame(chat_context_of(r.game), false);  // one request for one line
    EXPECT_EQ(r.sent(), std::vector<std::string>{"15:01" + hex_of("\x06/gamem")});

    auto [sender, receiver] = channel_new<GameMessage>();
    r.game.game_events = std::move(receiver);
    ASSERT_TRUE(sender.send(GameMessage{GameMessage::CommandSuggestions{::CommandSuggestions{1, 1, 5, {"gamemode", "gamerule"}}}}));
    r.f.drain();
    ASSERT_TRUE(r.input().suggestions);
    r.run({down(kTab)});
    EXPECT_EQ(r.input().text, "/gamemode");
    chat_frame(chat_context_of(r.game), false);
    EXPECT_EQ(r.sent(), std::vector<std::string>{});  // Tab's own line asks nothing
    r.run({down(kEnter)});
    EXPECT_EQ(r.sent(), std::vector<std::string>{"7:08" + hex_of("gamemode")});
    EXPECT_FALSE(r.game.gui.chat.open);
}

TEST(ChatKeys, EscapeClosesTheListThenTheChatAndTheClipboardKeysWork) {
    ChatRig r;
    r.run(typing("/ab"));
    r.game.gui.chat.input.suggestions = ChatSuggestions{{"abc"}, "/ab", 1, 3, 0, 0, false};
    r.run({down(kEsc)});
    EXPECT_TRUE(r.game.gui.chat.open);
    EXPECT_FALSE(r.input().suggestions);
    EXPECT_EQ(r.input().dismissed_text, "/ab");
    chat_frame(chat_context_of(r.game), false);
    EXPECT_EQ(r.sent(), std::vector<std::string>{});  // no new request for the dismissed line

    r.run({down(kCtrl), down(kX)});
    EXPECT_EQ(r.clipboard, "");  // nothing selected: an empty text
    EXPECT_EQ(r.input().text, "/ab");
    r.run({down(kShift), down(kHome), up(kShift), down(kX), up(kCtrl)});
    EXPECT_EQ(r.clipboard, "/ab");
    EXPECT_EQ(r.input().text, "");
    r.clipboard = std::string(1 << 20, 'x') + "\n";
    r.run({down(kCtrl), down(kV), up(kCtrl)});
    EXPECT_EQ(r.input().text, std::string(256, 'x'));
    r.run({down(kEsc)});
    EXPECT_FALSE(r.game.gui.chat.open);
    EXPECT_EQ(r.input().text, std::string(256, 'x'));  // Escape keeps the line
}

TEST(ChatKeys, PagesAndTheWheelScrollTheLines) {
    ChatRig r;
    r.run({down(kT)});
    r.run({down(kPageUp), WindowEvent::floats(Tag::Wheel, 1, 0)});
    EXPECT_EQ(r.game.gui.chat.scroll, 26u);
    r.run({down(kShift), WindowEvent::floats(Tag::Wheel, -1, 0), up(kShift), down(34), down(34)});
    EXPECT_EQ(r.game.gui.chat.scroll, 0u);
    EXPECT_EQ(r.game.server_hud->selected_slot, 0u);  // the wheel is the chat's, not the hotbar's
}

TEST(ChatKeys, TheBedScreenAsksToLeaveTheBed) {
    ChatRig r;
    r.game.entities.local_player_id = 5;
    chat_frame(chat_context_of(r.game), true);
    ASSERT_TRUE(r.game.gui.chat.open);
    EXPECT_TRUE(r.game.gui.chat.bed_mode);
    r.run({down(kEsc)});
    EXPECT_TRUE(r.game.gui.chat.open);
    EXPECT_EQ(r.sent(), std::vector<std::string>{"42:050000"});
    // The button, 200 x 20 at H - 40 (1280 x 720: GUI scale 3, 427 x 240 units).
    r.state.width = 1280;
    r.state.height = 720;
    r.game.input.mouse_x = 213 * 3;
    r.game.input.mouse_y = 205 * 3;
    r.run({plain(Tag::LeftDown)});
    EXPECT_EQ(r.sent(), std::vector<std::string>{"42:050000"});
    r.game.input.mouse_y = 230 * 3;
    r.run({plain(Tag::LeftDown)});
    EXPECT_EQ(r.sent(), std::vector<std::string>{});
    chat_frame(chat_context_of(r.game), false);  // awake with an empty line: closed
    EXPECT_FALSE(r.game.gui.chat.open);
    chat_frame(chat_context_of(r.game), true);
    r.run(typing("hoi"));
    chat_frame(chat_context_of(r.game), false);  // a typed line stays open for sending
    EXPECT_TRUE(r.game.gui.chat.open);
    EXPECT_FALSE(r.game.gui.chat.bed_mode);
}

}  // namespace input_routing_test
}  // namespace
