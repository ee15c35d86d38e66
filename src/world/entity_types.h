// The entity type table: one entry per entity type in protocol-id order, with the
// standing box the client gives an entity of that type until something says better.
// Names come from the data folder's list (or the built-in table), sizes from the
// built-in size table, which is generated from the game's own data.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// Size of a type that the size table does not know, and of an unknown type index.
inline constexpr float kEntityDefaultWidth = 0.6f;
inline constexpr float kEntityDefaultHeight = 1.8f;

struct EntityType {
    std::string name;  // registry name without namespace; empty for an unlisted id
    float width = kEntityDefaultWidth;   // blocks
    float height = kEntityDefaultHeight;  // blocks

    friend bool operator==(const EntityType&, const EntityType&) = default;
};

// The built-in size table: lines of name, width and height separated by blanks, in the
// protocol-id order of the supported game version.
std::string_view entity_size_table_text();

// One entry per name, in the given order, each with its size from the table (a later
// table line for the same name wins; a line whose numbers do not read is skipped), or
// the default box when the table does not list the name.
std::vector<EntityType> entity_types_build(std::span<const std::string> names,
                                           std::string_view size_table);

// The table's own rows as a type table: right for a server of the supported version
// when no list of names is at hand.
std::vector<EntityType> entity_types_builtin();
