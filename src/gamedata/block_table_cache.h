// The baked block state table kept in a file of the data folder between runs, so a
// start with the same jar, block list and program reads it back instead of baking
// every model and texture again. The file names the inputs it was made from by one
// digest and carries a digest of its own contents: a file of other inputs, or one
// that is cut short or damaged, is refused and the table is built again.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "gamedata/block_state_table.h"
#include "gamedata/cache_file.h"
#include "gamedata/jar_digest.h"

// The name of the file in the data folder.
inline constexpr std::string_view kBlockTableCacheName = "blocks-cache.bin";

using BlockTableCacheKey = CacheKey;

// The digest of everything the table depends on: the jar's SHA-1, the block list,
// the jar's path as listed, the program version, the file layout and whether the
// built-in shapes apply. Any change of one of them gives another key.
BlockTableCacheKey block_table_cache_key(const JarDigest& jar_digest, std::string_view block_list,
                                         std::string_view jar_list);

// The file's bytes for the table under the key.
std::string block_table_cache_encode(const BlockStateTable& table, const BlockTableCacheKey& key);

// The table the bytes hold, when they were written for this key, are whole and every
// index in them points inside the table; else why not.
Result<BlockStateTable> block_table_cache_decode(std::span<const uint8_t> bytes, const BlockTableCacheKey& key);

// blocks_load through the cache file of the data folder: a valid file for the current
// inputs (the jar known by its digest record, so a start with an unchanged jar does
// not read it) gives the table; otherwise the table is built and the file written for the
// next start (a folder that cannot be written only costs that next start the build).
// The errors are blocks_load's.
Result<BlockStateTable> blocks_load_cached(const std::filesystem::path& data_folder);
