// The minimap's picture of the world: a colour per block state taken from its texture,
// per chunk a surface tile (the top visible block of each column, water shaded by its
// depth) and a cave tile (a slice at the player's height), and the 256 x 256 image
// centred on the player, composed from the tiles with biome tints and a height shading.
// Tiles are built a few a frame, nearest chunks first, and kept until their chunk
// changes or leaves; each surface rebuild also yields the world map's tile of the chunk.
// Game thread only.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "addons/minimap_settings.h"
#include "addons/worldmap_store.h"
#include "gamedata/block_state_table.h"
#include "world/world.h"

enum class MinimapTint : uint8_t { None = 0, Grass = 1, Foliage = 2, Water = 3 };

struct MinimapBlockColour {
    bool has_colour = false;
    uint32_t colour = 0;  // R | G << 8 | B << 16
    MinimapTint tint = MinimapTint::None;
};

inline constexpr int16_t kMinimapNoHeight = -32768;
inline constexpr size_t kMinimapImageSide = 256;
inline constexpr size_t kMinimapImageBytes = kMinimapImageSide * kMinimapImageSide * 4;

// One chunk, column (x, z) at z * 16 + x.
struct MinimapTile {
    std::array<uint32_t, 256> colours{};
    std::array<int16_t, 256> heights{};
    std::array<uint8_t, 256> tints{};  // MinimapTint
};

struct CaveTile {
    int32_t built_for_y = 0;
    MinimapTile tile;
};

// What the world map takes of a rebuilt chunk: tinted, shaded colours and the heights.
struct RebuiltChunk {
    int32_t chunk_x = 0, chunk_z = 0;
    WorldMapTile tile;
};

enum class MinimapMode : uint8_t { Surface = 0, Cave = 1, Nothing = 2 };

struct MinimapTiles {
    std::vector<MinimapBlockColour> colours;  // per state id, at least one entry
    std::deque<ChunkPos> queue;               // waiting for a surface rebuild, each once
    std::unordered_set<ChunkPos, ChunkPosHash> queued;
    ChunkMap<MinimapTile> surface;
    ChunkMap<CaveTile> cave;
    std::vector<uint8_t> image = std::vector<uint8_t>(kMinimapImageBytes, 0);  // RGBA rows, top first
    std::vector<RebuiltChunk> outbox;  // surface rebuilds the game has not taken yet
    int32_t last_x = 0, last_z = 0, last_y = 0;
    MinimapMode last_mode = MinimapMode::Nothing;
    uint64_t last_composed = 0;  // monotonic nanoseconds
    int32_t image_x = 0, image_z = 0;  // the block column at the image's centre
    bool image_cave = false;
    bool upload = false;  // the image changed and waits for its upload
    bool dirty = true;    // tiles changed since the last composition
};

struct Minimap {
    MinimapSettings settings;
    MinimapTiles tiles;
};

std::vector<MinimapBlockColour> minimap_colour_table(const BlockStateTable& blocks);

void minimap_queue_chunk(MinimapTiles& tiles, int32_t chunk_x, int32_t chunk_z);
void minimap_drop_chunk(MinimapTiles& tiles, int32_t chunk_x, int32_t chunk_z);
void minimap_clear_tiles(MinimapTiles& tiles);

MinimapTile minimap_surface_tile(const std::vector<MinimapBlockColour>& colours, const Chunk& chunk);
MinimapTile minimap_cave_tile(const std::vector<MinimapBlockColour>& colours, const Chunk& chunk, int32_t player_y);

// The per-frame step: up to 12 surface tiles from the queue, up to 16 cave tiles around
// the player when cave is set, and the image composed again when its inputs changed and
// 50 ms have passed. The tint grid holds three 1024 x 1024 layers (grass, foliage,
// water) of R | G << 8 | B << 16 | A << 24; an empty one tints nothing.
void minimap_update_tiles(Minimap& minimap, const World& world, std::span<const uint32_t> tint_grid,
                          int32_t player_x, int32_t player_z, bool cave, int32_t player_y, uint64_t now_nanos);
