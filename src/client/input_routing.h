// The start of every frame: the window's events, taken in arrival order. Keys, typed
// text, the buttons, the wheel and the raw mouse motion go down the game's receiver
// stack (client/input_receivers.h) until one takes them: a page, the in-game menu's
// page, the title menu, the game's screens, the game-mode switcher, or the game layer.
// Each event is routed on its own, so an event that opens a page sends the next event
// of the same frame to it. A pointer move goes down the whole stack, and every
// receiver hears a loss of focus; the close and the size are the frame's.
#pragma once

#include <cstdint>

struct FrameIo;
struct FrameState;
struct GuiState;
struct WindowEvent;
struct WorldScreens;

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

// Chat, a container or the creative inventory is open: the game's own screens, which
// take the mouse and keep the world's keys from the game layer.
bool game_screens_open(const GuiState& gui, const WorldScreens& screens);
