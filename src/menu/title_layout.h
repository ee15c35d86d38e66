// The title menu's buttons: every screen is operated through one list of buttons, text
// fields and list rows included, so drawing and the hit test of a click agree. Built
// afresh for each frame and each click from the menu and the window size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "menu/title_menu.h"

struct MenuButton {
    uint64_t action = 0;
    uint64_t argument = 0;  // the row index of a list row, else 0
    std::string label;      // empty for text fields and list rows
    float x = 0, y = 0;     // top left, window pixels
    float width = 0, height = 0;
    bool enabled = true;
};

// A screen's plan in GUI units: s the scale, cx the horizontal middle and h the
// height of the window, both in units.
struct MenuUnits {
    float s = 1;
    float cx = 160;
    float h = 240;
};

MenuUnits menu_units(uint32_t width, uint32_t height, uint32_t setting);

// A button planned at (gx, gy) units, gw units wide and 20 high: its corner rounded to
// whole pixels, its size not.
MenuButton menu_button(const MenuUnits& u, uint64_t action, std::string label, float gx, float gy, float gw,
                       bool enabled = true);

// How many list rows fit between the list's top and the buttons below it.
size_t visible_server_rows(float height_units);
size_t visible_world_rows(float height_units);

// The button list of the current screen at this window size.
std::vector<MenuButton> title_menu_layout(const TitleMenu& menu, uint32_t width, uint32_t height);

// Whether the point lies on the button: left and top edges inside, right and bottom out.
bool menu_button_contains(const MenuButton& button, float x, float y);
