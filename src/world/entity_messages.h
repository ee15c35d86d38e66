// The game-channel messages that concern the entity store, applied as the game thread
// drains the channel: entity updates, and the local player's entity id from the
// join-game packet.
#pragma once

#include "world/entity_store.h"
#include "world/game_message.h"

// Applies the message when it is one of these, taking what it carries, and says so;
// any other message is left untouched for the rest of the game thread.
bool entity_store_apply_message(EntityStore& store, GameMessage& message);
