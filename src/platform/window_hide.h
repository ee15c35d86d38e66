// Taking the window off the screen before the program's way out: the player asked to
// close it, and what the game still does after its last frame (a local world saving,
// the threads' ends) should not leave a frozen window behind. The window stays made;
// the end of the process releases it.
#pragma once

struct GameWindow;

// Unmaps (hides) the window and waits until the display server has done it.
void window_hide(GameWindow& window);
