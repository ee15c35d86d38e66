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

// A real level.dat inflates to kilobytes, a modded one to a few megabytes; a file
// that inflates beyond this is no level.dat, and stopping here bounds what a hostile
// one costs. Only the tags the summary needs are decoded; the rest is passed over.
inline constexpr size_t kLevelDatMaxBytes = 16u << 20;

// worlds_folder/folder/level.dat read, inflated and summarised; nothing when it
// cannot be read or decoded. Thread-compatible: it shares nothing.
std::optional<WorldEntry> read_level_dat(const std::filesystem::path& worlds_folder, const std::string& folder,
                                         bool from_launcher);

// The same over the file's bytes, for callers that have them already (and the fuzzer).
std::optional<WorldEntry> level_dat_summary(std::span<const uint8_t> file_bytes,
                                            const std::filesystem::path& worlds_folder, const std::string& folder,
                                            bool from_launcher);
