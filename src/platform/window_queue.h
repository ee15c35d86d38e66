// Shared by the window files of each system: the per-thread queue the system's event
// handlers fill and the pump empties.
#pragma once

#include <vector>

#include "platform/window.h"

// Moves the calling thread's queued events to the end of `events`, in arrival order,
// and applies them to the window: a new client size, a grab let go on focus loss.
void window_take_queued_events(GameWindow& window, std::vector<WindowEvent>& events);

// What each system does for the grab: confine the pointer to the client area and hide
// it, confine it again after a resize or move, and free and show it.
void window_system_grab_start(GameWindow& window);
void window_system_renew_clip(GameWindow& window);
void window_system_grab_end(GameWindow& window);
