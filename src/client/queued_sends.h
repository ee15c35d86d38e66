// What the frame's handlers queued for the server, written once after the frame's
// last window event: the digging actions (with the local prediction that makes a
// broken block vanish at once), the creative slots and the container clicks.
#pragma once

#include <cstdint>
#include <vector>

#include "net/item_types.h"
#include "net/play_send.h"
#include "net/play_types.h"

struct BlockEffects;
struct ConnectionState;
struct WorldState;

// A slot the creative inventory set; slot -1 throws the stack out of the screen.
struct CreativeSlotSend {
    int16_t slot = -1;
    ItemStack stack;
    friend bool operator==(const CreativeSlotSend&, const CreativeSlotSend&) = default;
};

// The connection's queues go out through its sender; a broken block is predicted in
// the world with its effects.
void input_flush_queued_sends(ConnectionState& connection, WorldState& world, const BlockEffects& effects);

