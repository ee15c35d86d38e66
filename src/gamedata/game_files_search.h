// What setup takes from other launchers' installations: the client jar of the game
// version, and the Dutch language file from an asset store.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/folders.h"

struct ClientJarCandidate {
    std::vector<uint32_t> version;
    std::filesystem::path jar;
};

// A version folder name made only of dot-separated unsigned 32-bit numbers
// ("26.3" -> {26, 3}); nothing for "26.3-rc1", "26..3" or an overflow.
std::optional<std::vector<uint32_t>> version_folder_numbers(std::string_view name);

// Every installed client jar of the three launchers, ordered by version numbers and
// then by path.
std::vector<ClientJarCandidate> client_jar_candidates(const UserHomeDirs& homes);

// The first candidate of the game version (numbers exactly 26, 3), or nothing.
std::optional<std::filesystem::path> find_client_jar(const UserHomeDirs& homes);

// Orders asset index names as their launcher numbers them: runs of digits by value,
// so that "5.json" comes before "26.json".
bool asset_index_name_less(std::string_view a, std::string_view b);

// Copies Minecraft's Dutch language object from the newest asset index that names
// it, and whose object is present with its listed hash, to "lang.json" in the data
// folder. The object's path, or nothing (an older "lang.json" then stays).
std::optional<std::filesystem::path> setup_fetch_language_file(const UserHomeDirs& homes,
                                                               const std::filesystem::path& data_folder);

// The data folder's "assets" folder joined with a relative asset path.
std::filesystem::path assets_dir(std::string_view relative);
