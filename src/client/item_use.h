// The right button's rules: which blocks take a right click for themselves, how long
// each usable item is used, and the sound a door, trapdoor, fence gate or button makes
// at once when the player uses it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "client/game_sound.h"
#include "client/hand_state.h"
#include "gamedata/block_state_table.h"
#include "net/play_types.h"
#include "world/world.h"

// Whether a right click on the block also uses the held item. A block that reacts to
// the click itself keeps it unless the player sneaks with something in the hand; a
// block item's click only places it.
bool item_use_allowed(std::span<const std::string> block_names, std::string_view block,
                      std::optional<std::string_view> held_item, bool sneaking_with_main_hand);

// The same for the block at the cell (an unloaded cell reads as air).
bool item_use_allowed_at(const World& world, const BlockStateTable& blocks, const BlockPosition& cell,
                         std::optional<std::string_view> held_item, bool sneaking, bool main_hand_occupied);

// Starts the use timer of the held item when it is usable and no use runs. Food is not
// eaten in survival at a full food bar, except the few foods that are always eaten.
void item_use_start(HandState& hand, std::optional<std::string_view> held_item, uint8_t game_mode,
                    int32_t food_level);

// The sound event of using the block: opening or closing a door, trapdoor or fence
// gate, pressing a button; none for the rest and for iron doors and trapdoors, which
// only redstone moves, and for a button already pressed. pitch_fixed: the sound plays
// at pitch 1 rather than the varied pitch.
struct BlockUseSound {
    std::string event;
    bool pitch_fixed = false;
};
std::optional<BlockUseSound> block_use_sound_name(std::string_view block, bool open, bool powered);

// Plays that sound at the block's centre; nothing in spectator mode, while the player
// sneaks holding an item, or when the cell is not loaded.
void play_block_use_sound(const GameSounds& sounds, const World& world, const BlockStateTable& blocks,
                          const BlockPosition& cell, bool sneaking_with_item, uint8_t game_mode);
