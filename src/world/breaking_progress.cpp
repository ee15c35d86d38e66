/*
 * Tracks how far each breaker has got with a block and lists the crack stages to show. Reports are
 * stored per breaker id, so a new one replaces that breaker's last cell. The list merges them with
 * the local player's own mining state.
 */
#include "world/breaking_progress.h"

#include "world/mining.h"

#include <algorithm>
#include <cmath>

void block_breaking_progress_update(BreakingProgress& progress, int32_t breaker, const BlockPosition& cell,
                                    uint32_t stage) {
    if (stage >= 10) {
        progress.erase(breaker);
        return;
    }
    // When full, new breakers are dropped while known ones can still update.
    if (progress.size() >= kBreakersLimit && !progress.contains(breaker)) return;
    progress[breaker] = {cell, stage};
}

std::vector<BreakingStage> block_breaking_progress_list(const MiningState& mining, std::optional<int32_t> local_entity) {
    const BreakingProgress& progress = mining.breakers;
    std::vector<BreakingStage> out;
    out.reserve(progress.size() + 1);
    // The local player's reported entry is skipped, since mining holds the current state.
    for (const auto& [breaker, report] : progress)
        if (!local_entity || breaker != *local_entity) out.push_back({report.cell, report.stage});
    if (mining.active && mining.progress > 0) {
        // Progress 0.37 shows stage 3; the cap keeps finished blocks at 9.
        const float tenths = std::min(mining.progress * 10.0f, 9.0f);
        const auto stage = uint32_t(std::clamp(int32_t(tenths), 0, 9));
        // Local progress replaces other breakers' stages on the same cell.
        std::erase_if(out, [&](const BreakingStage& s) { return s.cell == mining.cell; });
        out.push_back({mining.cell, stage});
    }
    return out;
}
