// The scale of the interface drawn in GUI units: as large as the window allows while
// it still holds 320 x 240 units, capped by the player's own choice.
#pragma once

#include <cstdint>

// Grows from 1 while the next scale still leaves the window at least 320 units wide
// and 240 high; `setting` (the gui_scale option, 0 = automatic) stops it early.
uint32_t menu_gui_scale(uint32_t width, uint32_t height, uint32_t setting);
