// A world's "level.dat" read into its WorldEntry. Singleplayer reads it again after
// its server has started, to learn which player last played the world; the world
// list reads it for every row. A file that is not a gzip-compressed NBT document
// gives no entry; a document without the expected tags gives an entry of fallbacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "menu/world_entry.h"

// A real level.dat is a few kilobytes; anything that inflates beyond this is not one,
// and stopping here keeps a hostile file from costing more than a few hundred MB of
// decoded tags.
inline constexpr size_t kLevelDatMaxBytes = 4u << 20;

// worlds_folder/folder/level.dat read, inflated and summarised; nothing when it
// cannot be read or decoded. Thread-compatible: it shares nothing.
std::optional<WorldEntry> read_level_dat(const std::filesystem::path& worlds_folder, const std::string& folder,
                                         bool from_launcher);

// The same over the file's bytes, for callers that have them already (and the fuzzer).
std::optional<WorldEntry> level_dat_summary(std::span<const uint8_t> file_bytes,
                                            const std::filesystem::path& worlds_folder, const std::string& folder,
                                            bool from_launcher);
