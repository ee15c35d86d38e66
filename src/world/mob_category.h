// Which entity types are hostile and which passive mobs, by registry name. The
// interface sorts entities into categories with these, and a targeted entity counts
// as a creature when it is a player or on either list.
#pragma once

#include <string_view>

// Whole-name, byte-for-byte comparison without namespace: "Zombie" and
// "minecraft:zombie" are on neither list.
bool mob_is_hostile(std::string_view type_name);
bool mob_is_passive(std::string_view type_name);
