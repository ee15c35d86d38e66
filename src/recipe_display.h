// Recipe displays and recipe-book entries. A placeholder until their decoder
// arrives: the identifying fields only.
#pragma once

#include <cstdint>
#include <vector>

struct SlotDisplay {
    int32_t kind = 0;
};

struct IdSet {
    std::vector<int32_t> ids;
};

struct RecipeDisplay {
    int32_t kind = 0;
};

struct RecipeBookEntry {
    int32_t display_id = 0;
    RecipeDisplay display;
    int32_t category = 0;
};
