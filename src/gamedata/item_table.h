// The game's item list by protocol id, as the boot builds it from the generated id list
// and the client jar: names, display names and the model each item is drawn with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gamedata/item_models.h"

// One item protocol id. An id that items.txt does not list has an empty name.
struct ItemEntry {
    std::string name;  // registry name without namespace
    std::string display_name;
    std::optional<uint16_t> model;  // index into ItemTable::models.entries
};

struct ItemTable {
    std::vector<ItemEntry> entries;  // index = item protocol id
    ItemModels models;
    std::unordered_map<std::string, uint32_t> by_name;  // non-empty names only
};
