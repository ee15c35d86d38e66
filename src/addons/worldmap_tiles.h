// The world map's tiles: one chunk column's colours and heights per seen chunk, found by
// chunk and, for drawing, by region.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

inline constexpr int16_t kWorldMapNoHeight = -32768;

// One chunk: colours as red in the lowest byte, then green, then blue; both arrays
// indexed z * 16 + x inside the chunk.
struct WorldMapTile {
    std::array<uint32_t, 256> colours{};
    std::array<int16_t, 256> heights{};
};
static_assert(sizeof(WorldMapTile) == 1536);

inline uint64_t worldmap_key(int32_t x, int32_t z) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(z);
}

struct WorldMapChunkHash {
    size_t operator()(uint64_t key) const;
};

// The tiles by chunk key (worldmap_key), and each one again in its region's table of
// 32 x 32 places: the map image of a zoomed-out window meets a new chunk at nearly every
// pixel, and an index into a table that stays in the cache is far cheaper there than a
// hash lookup among a hundred thousand tiles. A table costs 8 KiB a region (a full
// region's tiles 1.5 MiB). Both change together, through these calls only.
class WorldMapTiles {
public:
    using Chunks = std::unordered_map<uint64_t, WorldMapTile, WorldMapChunkHash>;
    // Place (chunk z & 31) * 32 + (chunk x & 31); null where the region has no tile.
    using Region = std::array<const WorldMapTile*, 1024>;

    WorldMapTiles() = default;
    WorldMapTiles(const WorldMapTiles& other);
    WorldMapTiles& operator=(const WorldMapTiles& other);
    // A move keeps the tiles where they are, so the tables stay right.
    WorldMapTiles(WorldMapTiles&&) noexcept = default;
    WorldMapTiles& operator=(WorldMapTiles&&) noexcept = default;

    Chunks::const_iterator begin() const { return chunks_.begin(); }
    Chunks::const_iterator end() const { return chunks_.end(); }
    Chunks::const_iterator find(uint64_t key) const { return chunks_.find(key); }
    size_t size() const { return chunks_.size(); }
    bool empty() const { return chunks_.empty(); }

    // Stores a copy of the tile, replacing an earlier one of the same chunk.
    void insert_or_assign(uint64_t key, const WorldMapTile& tile);
    void clear();
    // The table of region (chunk x >> 5, chunk z >> 5); null when it has no tile.
    const Region* region(int32_t region_x, int32_t region_z) const;

private:
    void index(uint64_t key, const WorldMapTile* tile);

    Chunks chunks_;
    std::unordered_map<uint64_t, Region, WorldMapChunkHash> regions_;
};
