// The player list's rows, from the server's player-info entries: listed players only,
// higher list order first, then players before spectators, then by name.
#pragma once

#include <unordered_map>
#include <vector>

#include "client/scoreboard.h"
#include "hud/gui_state.h"
#include "world/entity_store.h"

// The list never shows more than this many players, so no more rows are built.
inline constexpr size_t kPlayerListRowsMax = 80;

// Each row shows the entry's display name, else the player name in its team's colours.
std::vector<PlayerListRow> player_list_rows(const std::unordered_map<Uuid, PlayerListEntry, UuidHash>& players,
                                            const Scoreboard& board);
