// What a block does when it breaks or is struck: its sound at the block's centre and
// fragments of its texture, for the player's own breaking and for the server's level
// events (2001 a block broken, 2019 and 2020 a block struck, 2020 with its sound).
#pragma once

#include <cstdint>

#include "client/block_sound.h"
#include "net/play_types.h"

struct BlockStateTable;
struct GameSounds;
struct GamedataTables;
struct ParticleSystem;
struct World;

// Where a block's sounds and fragments come from and go: the world the block is read
// from, the particles the fragments join, and the run's tables and sound requests.
struct BlockEffects {
    const World& world;
    ParticleSystem& particles;
    const BlockStateTable* blocks;  // none in a game without block data
    const GamedataTables* tables;   // none until the boot's are installed
    const GameSounds& sounds;
};

// The block's sound of that kind at the cell's centre, at (volume + 1) x volume_scale
// and pitch x pitch_scale; nothing when the column is not loaded.
void block_cell_sound(const BlockEffects& effects, const BlockPosition& cell, BlockSoundKind kind, float volume_scale,
                      float pitch_scale);

// The break sound and the fragments of the block now at the cell; nothing when the
// column is not loaded.
void block_break_effects(const BlockEffects& effects, const BlockPosition& cell);

// The break sound and the fragments of the given state at the cell, loaded or not.
void block_state_break_effects(const BlockEffects& effects, const BlockPosition& cell, uint16_t state);

// One fragment off the struck face (the server's numbering: down, up, north, south,
// west, east) of the block at the cell, and its hit sound when
// asked; nothing when the column is not loaded.
void block_hit_effects(const BlockEffects& effects, const BlockPosition& cell, int32_t face,
                       bool with_sound);

// The level events of blocks breaking and being struck; false for any other event.
bool block_level_event(const BlockEffects& effects, int32_t event, const BlockPosition& cell,
                       int32_t data);
