// The sounds and particles the game itself makes for a few entity messages: an item of
// the player's that breaks (its sound and five fragments), an item or an experience orb
// picked up, and a lightning bolt's thunder and impact.
#pragma once

#include "net/entity_packet.h"

struct EntityEventRecords;

// Before the store applies the packet: a picked-up entity must still be in it.
void entity_event_sounds(const EntityEventRecords& records, const EntityPacket& packet);
