/*
 * Checks for the two entity messages in turn; the packet is handed over by move, the id copied,
 * and anything else returns false.
 */
#include "world/entity_messages.h"

#include <utility>

bool entity_store_apply_message(EntityStore& store, GameMessage& message) {
    if (auto* update = message.get<GameMessage::EntityUpdate>()) {
        entity_store_apply_event(store, std::move(update->packet));
        return true;
    }
    if (const auto* local = message.get<GameMessage::LocalEntityId>()) {
        store.local_player_id = local->entity_id;
        return true;
    }
    return false;
}
