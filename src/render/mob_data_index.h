// Where a mob kind keeps its baby flag and its size among its synced values. The
// positions shift with each kind's ancestry, so they come from the game's own list of
// fields; a kind without such a field has none.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

std::optional<uint8_t> mob_baby_flag_index(std::string_view type_name);
std::optional<uint8_t> mob_size_index(std::string_view type_name);
