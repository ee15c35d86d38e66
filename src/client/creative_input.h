// The creative inventory's share of the window events: opening it with the inventory
// key, presses on its tabs, scroller, grid and slots, the scroller's drag, the wheel,
// its keys and the search field's typed text, and closing it. Every change the
// server must learn waits in the creative send queue until the frame's sends.
#pragma once

#include <cstdint>

#include "client/input_contexts.h"

// The inventory key in creative mode: the screen opens and the key's letter is not
// typed into its search.
void creative_open(const CreativeContext& c);
// Escape, or E outside the search tab: a carried stack is thrown out.
void creative_close(const CreativeContext& c);

// A press of button 0 left, 1 right, 2 middle, in a window of width x height pixels.
void creative_press(const CreativeContext& c, uint32_t width, uint32_t height, uint8_t button);
void creative_left_release(GuiState& gui, InputState& input);
void creative_mouse_move(GuiState& gui, const InputState& input, uint32_t width, uint32_t height);
// A wheel turn in notches; up scrolls towards the top.
void creative_wheel(GuiState& gui, float notches);
// A key press (releases do nothing there).
void creative_key(const CreativeContext& c, uint32_t width, uint32_t height, uint32_t virtual_key);
void creative_char(const CreativeContext& c, char32_t typed);
