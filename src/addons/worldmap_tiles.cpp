/*
 * Stores tiles in a hash map and, per region, a table of pointers into it; the tables stay valid
 * because unordered_map does not move its elements when it grows.
 */
#include "addons/worldmap_tiles.h"

WorldMapTiles::WorldMapTiles(const WorldMapTiles& other) : chunks_(other.chunks_) {
    // The copied tiles live elsewhere: the tables are made again for them.
    for (const auto& [key, tile] : chunks_) index(key, &tile);
}

WorldMapTiles& WorldMapTiles::operator=(const WorldMapTiles& other) {
    if (this != &other) *this = WorldMapTiles(other);
    return *this;
}

void WorldMapTiles::insert_or_assign(uint64_t key, const WorldMapTile& tile) {
    const auto [it, added] = chunks_.insert_or_assign(key, tile);
    // A replaced tile keeps its address, so its table entry is already right.
    if (added) index(key, &it->second);
}

void WorldMapTiles::clear() {
    chunks_.clear();
    regions_.clear();
}

const WorldMapTiles::Region* WorldMapTiles::region(int32_t region_x, int32_t region_z) const {
    const auto it = regions_.find(worldmap_key(region_x, region_z));
    return it == regions_.end() ? nullptr : &it->second;
}

void WorldMapTiles::index(uint64_t key, const WorldMapTile* tile) {
    const auto chunk_x = static_cast<int32_t>(key >> 32), chunk_z = static_cast<int32_t>(key & 0xFFFFFFFFu);
    Region& region = regions_.try_emplace(worldmap_key(chunk_x >> 5, chunk_z >> 5)).first->second;
    // Chunk (-1, 33) lands in region (-1, 1) at place 1 * 32 + 31 = 63.
    region[static_cast<size_t>((chunk_z & 31) * 32 + (chunk_x & 31))] = tile;
}
