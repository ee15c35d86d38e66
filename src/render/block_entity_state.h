// The small animation state of block entities near the player: chest and shulker-box
// lids, ringing bells, enchanting-table books and wobbling decorated pots, with the
// textures the block-entity renderer draws them with. Built once at start-up and kept
// for the whole run on the game thread; the server's block events start animations,
// the 20 Hz tick advances them and every frame reads them. Purely visual: nothing here
// goes back to the server.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/math.h"
#include "foundation/png.h"
#include "gamedata/block_entity_kind.h"
#include "net/entity_packet.h"
#include "net/play_types.h"
#include "render/entity_textures.h"
#include "world/world.h"

// A composed banner texture waiting for its layer in the entity texture array.
struct PendingTexture {
    std::string key;
    std::vector<uint8_t> pixels;  // RGBA8, rows top down
    uint32_t width = 0, height = 0;
};

struct LidState {
    float progress = 0;  // 0 closed, 1 open
    float previous = 0;  // one tick earlier
    bool open = false;
};

struct BellState {
    std::optional<std::string> direction;  // "down", "up", "north", "south", "west", "east"
    float ticks = 0;                       // since the ring started
    bool ringing = false;
};

struct BookState {
    float time = 0;
    float flip = 0, previous_flip = 0, flip_target = 0, flip_speed = 0;
    float open = 0, previous_open = 0;
    float rotation = 0, previous_rotation = 0, target_rotation = 0;
};

struct PotWobble {
    double start = 0;   // the state's time when the event came
    uint8_t style = 0;  // 0 positive, 1 negative
};

template <class V>
using BlockPositionMap = std::unordered_map<BlockPosition, V, BlockPositionHash>;

inline constexpr uint64_t kBlockEntityRandomSeed = 0x9E3779B97F4A7C15ULL;

struct BlockEntityState {
    // Made, copied, moved and freed in this library, once, not inline in every file of the game.
    BlockEntityState() noexcept;
    BlockEntityState(const BlockEntityState&);
    BlockEntityState(BlockEntityState&&) noexcept;
    BlockEntityState& operator=(const BlockEntityState&);
    BlockEntityState& operator=(BlockEntityState&&) noexcept;
    ~BlockEntityState();

    std::vector<PendingTexture> pending_textures;
    std::unordered_map<std::string, EntityTextureRef> textures;  // by asset path
    std::unordered_map<std::string, PngImage> banner_images;     // by file stem
    std::unordered_map<std::string, EntityTextureRef> composed_textures;  // by banner key
    // Banner keys the texture array would not take: never composed again in the run,
    // so a full array does not cost a composition every frame for every such banner.
    std::unordered_set<std::string> refused_textures;
    BlockPositionMap<LidState> lids;
    BlockPositionMap<BellState> bells;
    BlockPositionMap<BookState> books;
    BlockPositionMap<PotWobble> pot_wobbles;
    double time = 0;  // ticks counted by block_entities_tick
    uint64_t random_state = kBlockEntityRandomSeed;  // xorshift64, never 0
};

// The action and parameter of a block event at a block of that kind (none: no block
// entity there, or its chunk is not loaded). Only action 1 does anything.
void block_entity_on_block_event(BlockEntityState& state, BlockPosition position, uint8_t action,
                                 uint8_t parameter, std::optional<BlockEntityKind> kind);

// One 20 Hz tick. `players`: every other player's position, then the local player's.
void block_entities_tick(BlockEntityState& state, std::span<const Vec3d> players);

// One xorshift64 step (13 left, 7 right, 17 left).
uint64_t block_entity_random_next(uint64_t& state);

// The angle wrapped into [-pi, pi).
float block_entity_wrap_angle(float angle);
