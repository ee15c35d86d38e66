/*
 * Answers block lookups by passing the cell's coordinates to the world store.
 */
#include "world/block_lookup.h"

#include "world/world.h"

std::optional<uint16_t> WorldBlocks::block_at(const BlockPosition& cell) const {
    return world_get_block(world_, cell.x, cell.y, cell.z);
}
