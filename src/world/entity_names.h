// The name an entity carries in its synced data, for the name tags and the minimap's radar.
#pragma once

#include <string>

#include "world/entity_store.h"

// The entity's custom name (synced data 2) as sent, shown or not; null without one.
const std::string* entity_custom_name(const Entity& entity);
