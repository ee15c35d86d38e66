// Shared by the window files of each system: the per-thread queue the system's event
// handlers fill and the pump empties.
#pragma once

#include <vector>

#include "platform/window.h"

// Moves the calling thread's queued events to the end of `events`, in arrival order.
void window_take_queued_events(std::vector<WindowEvent>& events);
