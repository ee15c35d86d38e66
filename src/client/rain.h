// The rain around the player: once a frame the generator start and the number of
// attempts from the clock and the rain level, then per tick drops on the column tops
// within ten blocks (smoke where they land on something hot) and now and then the
// sound of the rain, muffled when it falls on a roof above the player.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "net/biome.h"

struct BlockStateTable;
struct GameSounds;
struct WorldState;

enum class Precipitation : uint8_t { None, Rain, Snow };

// What falls on a column top at height y of the biome: nothing where the biome is
// unknown or dry, snow where it is cold at that height (the higher, the colder), rain
// elsewhere. The one rule for the drops and for the drawn weather.
Precipitation precipitation_at(std::span<const BiomeEntry> biomes, std::optional<uint8_t> biome_id, int32_t y);

// The frame's generator start and the attempts a tick at this clock and level.
struct RainFrame {
    int64_t seed = 0;
    int32_t count = 0;
};
RainFrame rain_frame(double animation_ticks, float rain_level);

// Once a frame, before its ticks, at the frame's clock.
void rain_prepare(WorldState& world, double animation_ticks);
// One tick's drops and sound over the server's biomes; nothing while the level is 0 or
// without block data.
void rain_tick_step(WorldState& world, std::span<const BiomeEntry> biomes, const BlockStateTable* blocks,
                    const GameSounds& sounds);
