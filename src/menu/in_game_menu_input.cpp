/*
 * Turns clicks, drags, wheel turns and steps back into changes of the menu and the options, and
 * returns a code for what the caller still has to do. The pointer handlers build the page's
 * widgets anew and look for the one concerned. A click on a slider stores its action and argument
 * in the menu, and menu_drag_slider finds the slider again by that pair. Of the functions here
 * only menu_go_back clears it.
 */
#include <algorithm>

#include "menu/in_game_menu.h"
#include "ui/own_texts.h"

namespace {

bool widget_contains(const MenuWidget& w, float x, float y) {
    return x >= w.x && x < w.x + w.w && y >= w.y && y < w.y + w.h;
}

bool is_list_page(InGamePage page) {
    return page == InGamePage::Video || page == InGamePage::Sound || page == InGamePage::Controls;
}

// The slider's value at the mouse's x: the code of its action when that changed anything.
MenuResult slide_to(const MenuWidget& w, GameOptions& options, float mouse_x) {
    // The position may leave 0..1 during a drag: a slider at x 100, 300 wide, with the mouse at 40
    // gives -0.2. It is passed on unclamped. The width test avoids a division by zero.
    const float position = w.w > 0 ? (mouse_x - w.x) / w.w : 0.0f;
    // An empty result carries code 255, so a movement that changes no value reports no changed
    // option.
    if (!options_set_from_slider(w.action, w.arg, options, position)) return {};
    return MenuResult{static_cast<uint8_t>(w.action), w.arg};
}

bool flip_switch(MenuAction action, GameOptions& o) {
    using A = MenuAction;
    switch (action) {
        case A::Vsync: o.vsync = !o.vsync; return true;
        case A::SmoothLight: o.smooth_light = !o.smooth_light; return true;
        case A::Fullscreen: o.fullscreen = !o.fullscreen; return true;
        case A::InvertMouse: o.invert_mouse = !o.invert_mouse; return true;
        case A::ShowStats: o.show_stats = !o.show_stats; return true;
        case A::Dxgi: o.dxgi = !o.dxgi; return true;
        case A::Clouds: o.clouds = !o.clouds; return true;
        case A::ViewBobbing: o.bobbing = !o.bobbing; return true;
        case A::AutoJump: o.auto_jump = !o.auto_jump; return true;
        case A::Discord: o.discord = !o.discord; return true;
        // False means the action is no switch, and menu_handle_click goes on to its own cases.
        default: return false;
    }
}

void open_list_page(InGameMenu& menu, InGamePage page) {
    // The list pages share one scroll value, so without this a page would open at the offset left
    // by another.
    menu.scroll = 0;
    menu.page = page;
}

}  // namespace

MenuResult menu_handle_click(InGameMenu& menu, GameOptions& options, const MenuPointer& pointer) {
    using A = MenuAction;
    const MenuWidgets built = menu_build_widgets(menu, options, pointer.width, pointer.height, pointer.now_nanos);
    const MenuWidget* hit = nullptr;
    for (const MenuWidget& w : built.widgets) {
        // Disabled widgets are passed over, so the death buttons ignore clicks until they wake.
        if (w.enabled && widget_contains(w, pointer.x, pointer.y)) {
            hit = &w;
            break;
        }
    }
    // A miss returns before click_sound is touched, so a click still waiting to be played is kept.
    if (!hit) return {};
    const bool slider = menu_is_slider(hit->action);
    menu.click_sound = !slider;
    if (slider) {
        // Stored before the value is set, so a drag can follow even when the click itself changed
        // nothing.
        menu.held_slider = static_cast<uint8_t>(hit->action);
        menu.held_slider_arg = hit->arg;
        return slide_to(*hit, options, pointer.x);
    }
    if (flip_switch(hit->action, options)) return MenuResult{static_cast<uint8_t>(hit->action), hit->arg};
    switch (hit->action) {
        case A::ReturnToGame: menu.page = InGamePage::None; return {kMenuReturnToGame, 0};
        case A::OpenOptions: menu.page = InGamePage::Options; return {};
        case A::LeaveWorld: return {kMenuLeave, 0};
        // The code can be dropped: from the options and list pages, going back yields kMenuNothing
        // anyway.
        case A::Done: (void)menu_go_back(menu); return {};
        case A::Respawn: menu.page = InGamePage::None; return {kMenuRespawn, 0};
        // Gives the same code as LeaveWorld, but closes the page at once, whereas LeaveWorld
        // leaves it open.
        case A::TitleScreen: menu.page = InGamePage::None; return {kMenuLeave, 0};
        case A::OpenVideo: open_list_page(menu, InGamePage::Video); return {};
        case A::OpenSound: open_list_page(menu, InGamePage::Sound); return {};
        case A::OpenControls: open_list_page(menu, InGamePage::Controls); return {};
        case A::Language:
            options.language = std::string(language_next_code(options.language));
            return {static_cast<uint8_t>(A::Language), 0};
        default: return {};
    }
}

MenuResult menu_drag_slider(const InGameMenu& menu, GameOptions& options, const MenuPointer& pointer) {
    if (menu.held_slider == kNoSlider) return {};
    const auto held = static_cast<MenuAction>(menu.held_slider);
    const MenuWidgets built = menu_build_widgets(menu, options, pointer.width, pointer.height, pointer.now_nanos);
    // The match is by control and not by position, so the drag goes on when the mouse leaves the
    // slider. If the page no longer has that control, nothing happens.
    for (const MenuWidget& w : built.widgets)
        if (menu_same_control(w.action, w.arg, held, menu.held_slider_arg)) return slide_to(w, options, pointer.x);
    return {};
}

MenuResult menu_scroll_slider(InGameMenu& menu, GameOptions& options, const MenuPointer& pointer, float delta) {
    const MenuWidgets built = menu_build_widgets(menu, options, pointer.width, pointer.height, pointer.now_nanos);
    for (const MenuWidget& w : built.widgets) {
        if (!w.enabled || !menu_is_slider(w.action) || !widget_contains(w, pointer.x, pointer.y)) continue;
        // One step a turn, whatever the turn's size.
        const float step = 1.0f / static_cast<float>(options_slider_steps(w.action));
        // With 20 steps, a turn up moves 0.5 to 0.55.
        const float position = options_slider_position(w.action, w.arg, options) + (delta > 0 ? step : -step);
        // A slider already at its end still takes the turn, so the page does not suddenly scroll
        // under the mouse.
        if (!options_set_from_slider(w.action, w.arg, options, position)) return {};
        return MenuResult{static_cast<uint8_t>(w.action), w.arg};
    }
    if (is_list_page(menu.page) && delta != 0) {
        const MenuFrame f = menu_frame_for(pointer.width, pointer.height, options.gui_scale);
        const float largest = menu_list_largest_scroll(menu.page, f.gui_height);
        // A turn up lowers the offset. With largest 30, a turn down from 25 stops at 30 and not
        // 37.5; the clamp also pulls back an offset that became too large after a resize.
        menu.scroll = std::clamp(menu.scroll + (delta > 0 ? -12.5f : 12.5f), 0.0f, largest);
    }
    return {};
}

uint8_t menu_go_back(InGameMenu& menu) {
    menu.held_slider = kNoSlider;
    menu.scroll = 0;
    switch (menu.page) {
        // With nothing open, going back opens the pause page.
        case InGamePage::None: menu.page = InGamePage::GameMenu; return kMenuNothing;
        case InGamePage::GameMenu: menu.page = InGamePage::None; return kMenuReturnToGame;
        case InGamePage::Options:
            // Over the title menu this closes the menu, but still returns kMenuNothing and not the
            // code for returning to the game.
            menu.page = menu.options_from_title ? InGamePage::None : InGamePage::GameMenu;
            return kMenuNothing;
        case InGamePage::Video:
        case InGamePage::Sound:
        case InGamePage::Controls: menu.page = InGamePage::Options; return kMenuNothing;
        default: return kMenuNothing;  // the death and disconnected screens wait for their buttons
    }
}
