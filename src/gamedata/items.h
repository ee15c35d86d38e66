// Readable names for items the language table does not know.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The words of an id split at '_', empty words skipped, each with its first character
// in upper case ("diamond_sword" gives Diamond and Sword). Ids are ASCII.
std::vector<std::string> capitalize_split_word(std::string_view id);
