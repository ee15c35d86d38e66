// Whether the data folder holds what setup makes, for this game version. Reads only
// the first line of "blocks.txt" and a few file states: the launcher runs it at
// every start.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Nothing when all is in order, else the first problem found.
std::optional<std::string> setup_check_data();
// The same check of another folder.
std::optional<std::string> check_data_folder(const std::filesystem::path& folder);
// Everything the game needs to start, which is all but the mobs' shapes: without
// those it draws plain ones.
std::optional<std::string> check_playable_data_folder(const std::filesystem::path& folder);
