/*
 * Reads an entity's custom name from its synced data, as optional or plain text; the pointer aims
 * into the entity's own record and goes stale when that value is replaced or the record erased.
 */
#include "world/entity_names.h"

#include <variant>

const std::string* entity_custom_name(const Entity& entity) {
    const EntityDataValue* value = entity_data_get(entity, 2);
    if (!value) return nullptr;
    if (const auto* text = std::get_if<EntityDataValue::OptionalText>(&value->value))
        return text->value ? &*text->value : nullptr;
    if (const auto* text = std::get_if<EntityDataValue::Text>(&value->value)) return &text->value;
    return nullptr;
}
