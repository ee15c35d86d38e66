// The start of every frame: the window's events, taken in arrival order and each
// handed to exactly one receiver: an addon page, the in-game menu's page, the title
// menu, or the game layer. Routing reads the open flags per event, so an event that
// opens a page sends the next event of the same frame to that page.
#pragma once

#include <cstdint>

struct FrameIo;
struct FrameState;
struct WindowEvent;

// Refreshes the flags the handlers read once a frame, empties the frame's event list
// and fills it from the window.
void input_frame_begin(FrameState& state, FrameIo& io);

// Routes every event of state.events in order; false when a Close ended the drain
// (the events after it are not routed). Each event's timing rules (the double tap,
// the clicks per second) read the time it happened; now_nanos stands in for an event
// that carries none.
bool input_drain_events(FrameState& state, uint64_t now_nanos);

// One event that happened at at_nanos; false for Close.
bool input_route_event(FrameState& state, const WindowEvent& event, uint64_t at_nanos);
