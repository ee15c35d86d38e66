// Taking the window off the screen before the program's way out: the player asked to
// close it, and what the game still does after its last frame (a local world saving,
// the threads' ends) should not leave a frozen window behind. The window stays made;
// the end of the process releases it.
#pragma once

struct GameWindow;

// Unmaps (hides) the window and waits until the display server has done it.
void window_hide(GameWindow& window);

// Leaves the window, its OpenGL context and the display connection to the end of the
// process: the GameWindow keeps nothing and its destructor gives nothing back. Freeing
// a software renderer's context one object at a time costs a tenth of a second and more,
// where the process's end drops it all at once. Nothing may draw through it afterwards.
void window_leave_to_process_end(GameWindow& window);
