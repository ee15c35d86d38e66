/*
 * Gathers pointers to the listed entries, sorts only as many as fit the list and builds a row of
 * text, latency and spectator flag for each. The pointers lead into the caller's map, which stays
 * unchanged during the call.
 */
#include "client/player_list_rows.h"

#include <algorithm>

namespace {

constexpr int32_t kSpectatorMode = 3;

// The map has no useful order of its own, so ties must be settled here: names equal but for case
// go by their bytes, and equal names by uuid. Without that, rows could change places between
// calls.
bool listed_before(const PlayerListEntry* a, const PlayerListEntry* b) {
    if (a->list_order != b->list_order) return a->list_order > b->list_order;
    const bool a_spectates = a->game_mode == kSpectatorMode, b_spectates = b->game_mode == kSpectatorMode;
    // They differ here, so a goes first exactly when b is the spectator.
    if (a_spectates != b_spectates) return b_spectates;
    if (const int order = name_compare_lower(a->name, b->name); order != 0) return order < 0;
    if (a->name != b->name) return a->name < b->name;
    return a->uuid.most != b->uuid.most ? a->uuid.most < b->uuid.most : a->uuid.least < b->uuid.least;
}

}  // namespace

std::vector<PlayerListRow> player_list_rows(const std::unordered_map<Uuid, PlayerListEntry, UuidHash>& players,
                                            const Scoreboard& board) {
    std::vector<const PlayerListEntry*> listed;
    for (const auto& [uuid, entry] : players)
        if (entry.listed) listed.push_back(&entry);
    const size_t shown = std::min(listed.size(), kPlayerListRowsMax);
    std::partial_sort(listed.begin(), listed.begin() + static_cast<ptrdiff_t>(shown), listed.end(), listed_before);
    std::vector<PlayerListRow> rows;
    rows.reserve(shown);
    for (size_t i = 0; i < shown; ++i) {
        const PlayerListEntry& entry = *listed[i];
        std::string text =
            entry.display_name ? *entry.display_name : scoreboard_team_name(board, entry.name, entry.name);
        rows.push_back({std::move(text), entry.latency, entry.game_mode == kSpectatorMode});
    }
    return rows;
}
