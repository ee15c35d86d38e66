// The F3+F4 game-mode switcher's input. While it is open it has its own receiver on
// the input stack, over the game layer and under the screens a key may open over it:
// Escape closes it, F4 (with F3 still held) moves the selection, F3's release applies
// the selected mode, the pointer hovers its slots, and the world's left and right
// presses do nothing. Every other event goes on to the game layer, which keeps the F3
// combination itself. A loss of focus closes it without applying.
#pragma once

#include <cstdint>

struct ConnectionState;
struct ProcessState;

// The switcher slot that shows a game mode (survival 1, creative 0, adventure 2, spectator 3).
uint8_t switcher_slot_of_mode(uint8_t mode);

// The mode the switcher opens on: the previous mode when the server reported one that
// differs from the current, else creative unless already creative, else survival.
uint8_t switcher_start_mode_of(const ConnectionState& connection);

// F4 while F3 is held: opens the switcher on the start mode when the player is spawned
// with permission level 2 or more (else a debug line in the chat says it may not), or
// moves the open switcher's selection on.
void switcher_f4(ProcessState& process, bool spawned, uint8_t permission_level);
