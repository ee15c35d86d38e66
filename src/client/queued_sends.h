// What the frame's handlers queued for the server, written once after the frame's
// last window event: the digging actions (with the local prediction that makes a
// broken block vanish at once), the creative slots and the container clicks.
#pragma once

struct GameState;

void input_flush_queued_sends(GameState& game);
