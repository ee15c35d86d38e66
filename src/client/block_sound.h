// The sounds a block makes, by state: the block's row of the built-in block table
// gives the event names of its five kinds and their volume and pitch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "client/game_sound.h"
#include "gamedata/block_state_table.h"
#include "gamedata/gamedata_tables.h"
#include "net/play_types.h"

enum class BlockSoundKind : uint8_t { Break = 0, Step = 1, Place = 2, Hit = 3, Fall = 4 };

struct BlockSound {
    std::string event;
    float volume = 1.0f;
    float pitch = 1.0f;
};

// None for a state beyond the table, a block the built-in table does not list, or a
// kind whose event name is empty. tables may be null (not installed yet).
std::optional<BlockSound> block_sound(const GamedataTables* tables, const BlockStateTable& blocks, uint16_t state,
                                      BlockSoundKind kind);

// The request for a block's sound at the cell's centre, in the blocks category.
SoundRequest block_sound_at(const BlockSound& sound, const BlockPosition& cell, float volume, float pitch);
