// How far other players have broken blocks, as the server reports it, merged each
// frame with the local player's own digging into the list of blocks that show cracks.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "net/play_types.h"

struct BreakingReport {
    BlockPosition cell;
    uint32_t stage = 0;  // 0 to 9

    friend bool operator==(const BreakingReport&, const BreakingReport&) = default;
};

// Breaker entity id to the block it cracks: one block a breaker.
using BreakingProgress = std::unordered_map<int32_t, BreakingReport>;

// The most breakers kept: a server naming ever new breakers cannot grow the map
// further; reports of known breakers still move and end their cracks.
inline constexpr size_t kBreakersLimit = 65536;

struct BreakingStage {
    BlockPosition cell;
    uint32_t stage = 0;
    friend bool operator==(const BreakingStage&, const BreakingStage&) = default;
};

// A stage of 10 or more as an unsigned number (every negative stage too) ends the
// breaker's crack; a lower one puts it on the block.
void block_breaking_progress_update(BreakingProgress& progress, int32_t breaker, const BlockPosition& cell,
                                    uint32_t stage);

struct MiningState;

// Every reported crack of the state's map except the local player's own (when its id
// is known), then the local digging: progress above 0 shows stage progress x 10 (0 to
// 9) and replaces any other crack on that block.
std::vector<BreakingStage> block_breaking_progress_list(const MiningState& mining, std::optional<int32_t> local_entity);
