// Building the block state table from the block list and the client jar, and loading
// both from the data folder.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "foundation/zip.h"
#include "gamedata/block_list.h"
#include "gamedata/block_state_table.h"

// Never fails: what the jar lacks becomes plain colours, hidden states or missing
// particle textures.
// With entries_read set, every jar entry the build reads is appended to it. threads
// is how many threads read and decode the jar's files first (0: one per processor;
// 1: none, each file read where the build first needs it); the table is the same.
BlockStateTable blocks_build_state_table(std::span<const BlockListLine> lines, ZipArchive& jar,
                                         std::vector<std::string>* entries_read = nullptr, unsigned threads = 0);

// Reads "blocks.txt" and "client-jar.txt" from the data folder, opens the jar and
// builds the table. The error texts are for the player; the caller then runs with
// block_table_fallback().
Result<BlockStateTable> blocks_load(const std::filesystem::path& data_folder);

// The two lists of the data folder as text, read once for a cache key and a build.
struct BlockTableTexts {
    std::string block_list;  // "blocks.txt"
    std::string jar_list;    // "client-jar.txt"
};

// Reads both lists; the errors are blocks_load's for a list that is missing (or, with
// the jar list missing too, empty).
Result<BlockTableTexts> blocks_read_texts(const std::filesystem::path& data_folder);

// blocks_load's part after the reads: the parsed block list (list_path names it in
// errors) and the text of "client-jar.txt".
Result<BlockStateTable> blocks_load_listed(const std::filesystem::path& list_path, std::span<const BlockListLine> lines,
                                           std::string_view jar_list);
