// The in-game menu's state: which page is up. Its receiver on the event stack reads
// it per event, so a page opened by one event receives the next one of the same
// frame.
#pragma once

#include <cstdint>

enum class InGamePage : uint8_t { None, GameMenu, Options, Video, Sound, Controls, DeathScreen, Disconnected };

// The in-game menu: which page is up, the slider the mouse holds and the list's scroll.
struct InGameMenu {
    InGamePage page = InGamePage::None;
    uint8_t held_slider = 255;  // 255: none
    int32_t scroll_offset = 0;
    bool options_from_title = false;  // the options page was opened from the title menu

    bool open() const { return page != InGamePage::None; }
};

// The game menu page as Escape and the loss of focus open it.
inline InGameMenu in_game_menu_game_page() { return InGameMenu{InGamePage::GameMenu, 255, 0, false}; }
