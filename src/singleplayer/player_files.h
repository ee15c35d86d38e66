// The player's own files in a world: the local server runs offline, so it keeps the
// player under the offline UUID of the name, while the world may know the player by
// another UUID. The files are copied across at the start and back at the end.
#pragma once

#include <filesystem>
#include <vector>

#include "singleplayer/level_dat_tag.h"

// The player data, statistics and advancements of one UUID, in that order.
std::vector<std::filesystem::path> player_file_paths(const std::filesystem::path& world, const PlayerUuid& uuid);

// Copies each of `from`'s files over `to`'s when the target is missing or older; a
// newer target is kept. Nothing for equal UUIDs. Failures leave the target as it was
// and are not reported: the run goes on either way.
void world_copy_player_files(const std::filesystem::path& world, const PlayerUuid& from, const PlayerUuid& to);
