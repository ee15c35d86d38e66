/*
 * Finds a block's sound by turning its state into a name and that name into a gamedata row, and
 * makes a found sound into a positioned request.
 */
#include "client/block_sound.h"

std::optional<BlockSound> block_sound(const GamedataTables* tables, const BlockStateTable& blocks, uint16_t state,
                                      BlockSoundKind kind) {
    const BlockInfo* info = gamedata_block(tables, block_state_name(blocks, state));
    if (!info) return std::nullopt;
    // The kind's number is the index, so Hit reads entry 3.
    const std::string& event = info->sound_events[static_cast<size_t>(kind)];
    if (event.empty()) return std::nullopt;
    return BlockSound{event, info->volume, info->pitch};
}

SoundRequest block_sound_at(const BlockSound& sound, const BlockPosition& cell, float volume, float pitch) {
    return SoundRequest{sound.event, Vec3d{cell.x + 0.5, cell.y + 0.5, cell.z + 0.5}, volume, pitch,
                        sound_category::kBlocks};
}
