// The world map's memory: every chunk the player has seen, per world and dimension, as
// the minimap's 16 x 16 column colours and heights, kept on disk in region files of
// 32 x 32 chunks ("r.<x>.<z>.bin", magic "ZAM1", one 1282-byte record per chunk) under
// the data folder's "maps/<world>/<dimension>".
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "addons/worldmap_tiles.h"
#include "base/error.h"

inline constexpr size_t kWorldMapRecordBytes = 1282;
inline constexpr std::string_view kWorldMapMagic = "ZAM1";

// The region files of one opening, read on a thread of their own: a world of 100 full
// regions is 130 MB to read and would stall the game for a good part of a second.
struct WorldMapLoad;

struct WorldMap {
    std::string world_key;
    std::string dimension;
    std::optional<std::filesystem::path> folder;
    WorldMapTiles tiles;                         // by worldmap_key
    std::unordered_set<uint64_t> dirty_regions;                         // by worldmap_key
    bool changed = false;
    std::filesystem::path maps_dir;  // empty: the data folder's "maps"
    // The files of the current opening still being read; none once they are in.
    std::shared_ptr<WorldMapLoad> loading;
    // The last world left whose changes are still being written; the next opening reads
    // its files only once they are on disk.
    std::shared_ptr<WorldMapLoad> saving;
    bool load_on_this_thread = false;  // read and write within the call (tests, fuzzing)
};

// A key or dimension as one folder name: ASCII letters, digits, '-' and '.' stay, any
// other character (of any byte length) becomes one '_'; a name of dots alone (or an
// empty one) becomes underscores, so it never means this folder or the one above.
std::string worldmap_folder_name(std::string_view text);
// "r.-1.2.bin" gives (-1, 2); names that are not region files give nothing.
std::optional<std::array<int32_t, 2>> worldmap_region_of_name(std::string_view name);
std::string worldmap_region_name(int32_t region_x, int32_t region_z);

// Adds the records of one region file's bytes; false when the bytes are no region.
bool worldmap_read_region(WorldMap& map, int32_t region_x, int32_t region_z, std::string_view bytes);
std::string worldmap_region_bytes(const WorldMap& map, int32_t region_x, int32_t region_z);

// Switches to that world and dimension: the one left is closed (worldmap_close), the
// new one's region files are read on a thread of their own and their tiles come into
// the map in a later call (a tile put meanwhile is newer and stays). With both the
// current ones it only takes in what the reading has finished. Never waits for a file.
void worldmap_open(WorldMap& map, std::string_view world_key, std::string_view dimension);
// Leaves the current world and dimension without waiting for their files: the changed
// regions are written on a thread of their own, which first takes in the files still
// being read (a region rewritten from memory alone would lose the chunks on disk). The
// map is left empty and belongs to no world.
void worldmap_close(WorldMap& map);
// Waits up to `timeout_ms` for the writing of the worlds left; true when it is done.
bool worldmap_wait_saved(const WorldMap& map, uint32_t timeout_ms);
// Waits for the current opening's files and takes them in.
void worldmap_wait_loaded(WorldMap& map);
// Whether the current opening's files are still being read.
bool worldmap_reading(const WorldMap& map);
// Every region file of a folder.
WorldMapTiles worldmap_read_folder(const std::filesystem::path& folder);
void worldmap_put_chunk(WorldMap& map, int32_t chunk_x, int32_t chunk_z, const WorldMapTile& tile);
// Writes the dirty regions; one that could not be written stays dirty for the next
// save. The error names the last failure. While the current world's files are still
// being read nothing is written (a region rewritten from memory before its file came
// in would lose the chunks on disk): the regions stay dirty.
Result<void> worldmap_save_dirty(WorldMap& map);
const WorldMapTile* worldmap_tile(const WorldMap& map, int32_t chunk_x, int32_t chunk_z);
