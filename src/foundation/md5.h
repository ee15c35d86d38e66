// Offline-player UUIDs: the version-3 UUID made from the MD5 of "OfflinePlayer:" and
// the player name, the way an offline-mode server names its players. MD5 serves
// nothing else here, so there is no general MD5 function.
#pragma once

#include <string_view>

// The 16 UUID bytes in their usual order, the first one most significant.
unsigned __int128 offline_player_uuid(std::string_view name);
