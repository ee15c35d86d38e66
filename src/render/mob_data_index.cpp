/*
 * Answers both lookups from one constant table that is included as data at compile time.
 * mob_data_row finds the kind's row by binary search, and present_index turns the number stored
 * there into an optional.
 */
#include "render/mob_data_index.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

struct MobDataIndices {
    std::string_view type_name;
    // -1 stands for a field the kind lacks; present_index gives nullopt for any negative number.
    int16_t baby = -1;
    int16_t size = -1;
};

constexpr MobDataIndices kMobDataIndices[] = {
#include "data/mob_data_indices.inc"
};

static_assert(std::is_sorted(std::begin(kMobDataIndices), std::end(kMobDataIndices),
                             [](const MobDataIndices& a, const MobDataIndices& b) { return a.type_name < b.type_name; }),
              "the table is searched by halving");

const MobDataIndices* mob_data_row(std::string_view type_name) {
    const auto found = std::lower_bound(
        std::begin(kMobDataIndices), std::end(kMobDataIndices), type_name,
        [](const MobDataIndices& row, std::string_view name) { return row.type_name < name; });
    // lower_bound stops at the first name not below the one asked for, so an unknown kind lands on
    // a neighbour or on the end, and both have to be ruled out.
    return found != std::end(kMobDataIndices) && found->type_name == type_name ? found : nullptr;
}

std::optional<uint8_t> present_index(int16_t index) {
    if (index < 0) return std::nullopt;
    return uint8_t(index);
}

}  // namespace

std::optional<uint8_t> mob_baby_flag_index(std::string_view type_name) {
    const MobDataIndices* row = mob_data_row(type_name);
    return row ? present_index(row->baby) : std::nullopt;
}

std::optional<uint8_t> mob_size_index(std::string_view type_name) {
    const MobDataIndices* row = mob_data_row(type_name);
    return row ? present_index(row->size) : std::nullopt;
}
