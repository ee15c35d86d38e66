// The one question the ray casts and mining ask of the world: which state is at a
// cell. Kept this narrow so they run against the world store and against small
// hand-made worlds alike.
#pragma once

#include <cstdint>
#include <optional>

#include "net/play_types.h"

class BlockLookup {
public:
    virtual ~BlockLookup() = default;
    // The state id at the cell; none when its chunk is not loaded (air outside the
    // chunk's sections).
    virtual std::optional<uint16_t> block_at(const BlockPosition& cell) const = 0;
};

struct World;

// The world store as a BlockLookup, for the ray casts and mining in the game.
class WorldBlocks final : public BlockLookup {
public:
    explicit WorldBlocks(const World& world) : world_(world) {}
    std::optional<uint16_t> block_at(const BlockPosition& cell) const override;

private:
    const World& world_;
};
