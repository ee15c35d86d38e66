// The item models kept in a file of the data folder between runs, as the block table
// is (gamedata/cache_file.h): a start with the same jar, item list, grass colours and
// program reads them back instead of reading and decoding every item definition,
// model and texture again. A file for other inputs, or one cut short or damaged, is
// refused and the models built again.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "foundation/png.h"
#include "foundation/zip.h"
#include "gamedata/cache_file.h"
#include "gamedata/item_models.h"
#include "gamedata/jar_digest.h"

inline constexpr std::string_view kItemModelsCacheName = "items-cache.bin";

// The digest of everything the models depend on: the jar's SHA-1, the item names in
// their order, the grass colour map (or its absence), the program version and the
// file layout.
CacheKey item_models_cache_key(const JarDigest& jar_digest, std::span<const std::string> item_names,
                               const PngImage* grass_colormap);

std::string item_models_cache_encode(const ItemModels& models, const CacheKey& key);

// The models the bytes hold, when they were written for this key, are whole and every
// index in them points inside them; else why not.
Result<ItemModels> item_models_cache_decode(std::span<const uint8_t> bytes, const CacheKey& key);

// assets_load_item_models through the cache file of the data folder, the jar known by
// its digest record (jar_path as listed in the folder). A folder that cannot be
// written only costs the next start the build.
ItemModels item_models_load_cached(const std::filesystem::path& data_folder, const std::string& jar_path,
                                   const std::vector<std::string>& item_names, ZipArchive& jar,
                                   const PngImage* grass_colormap);
