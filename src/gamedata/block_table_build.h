// Building the block state table from the block list and the client jar, and loading
// both from the data folder.
#pragma once

#include <filesystem>
#include <span>

#include "base/error.h"
#include "foundation/zip.h"
#include "gamedata/block_list.h"
#include "gamedata/block_state_table.h"

// Never fails: what the jar lacks becomes plain colours, hidden states or missing
// particle textures.
// With entries_read set, every jar entry the build reads is appended to it.
BlockStateTable blocks_build_state_table(std::span<const BlockListLine> lines, ZipArchive& jar,
                                         std::vector<std::string>* entries_read = nullptr);

// Reads "blocks.txt" and "client-jar.txt" from the data folder, opens the jar and
// builds the table. The error texts are for the player; the caller then runs with
// block_table_fallback().
Result<BlockStateTable> blocks_load(const std::filesystem::path& data_folder);
