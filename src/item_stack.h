// One inventory slot as the server sends it. The item-component decoder fills in the
// fields beyond id and count as it arrives; until then a decoded stack carries the
// id, the count and the component patch bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ItemStack {
    bool empty = true;  // an empty slot: every other field is meaningless
    int32_t item_id = 0;
    int32_t count = 0;
    int32_t damage = 0;
    int32_t max_damage = 0;
    std::string display_name;  // plain text
    std::vector<std::string> lore;
    std::optional<uint32_t> dye_colour;
    bool glint = false;
    bool unbreakable = false;
    std::string book_title;
    std::vector<std::string> book_pages;
    std::vector<uint8_t> component_patch;  // as received, kept when not empty
};
