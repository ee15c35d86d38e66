// The one change the client makes to a world's level.dat: after a run of a world that
// names no player, the "Data" compound gets the int array "singleplayer_uuid" with
// the offline UUID the local server used, so that the next run finds the player's
// files under it. Every other byte of the file stays as the game wrote it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "base/error.h"

// Most significant 32-bit word first, as the world list keeps it.
using PlayerUuid = std::array<uint32_t, 4>;
PlayerUuid player_uuid_words(unsigned __int128 value);

// The 40 bytes added as Data's last child.
std::vector<uint8_t> singleplayer_uuid_tag(const PlayerUuid& uuid);

// The decompressed level.dat with the tag added; nothing when Data already has a
// "Player" or a "singleplayer_uuid" child. "level.dat heeft geen Data" or
// "level.dat is beschadigd" when the bytes are not such a file.
Result<std::optional<std::vector<uint8_t>>> level_dat_insert_uuid(std::span<const uint8_t> nbt, const PlayerUuid& uuid);

// The edit of the world's own file, written through a private temporary file
// ("level.dat.zarn-tmp") that reaches the disk before it replaces the old file, so a
// crash or a power cut leaves the old level.dat or the new one, never an empty one.
// True when the file was rewritten, false when it already named a player. On any
// failure the file is as it was.
Result<bool> level_dat_add_singleplayer_uuid(const std::filesystem::path& world, const PlayerUuid& uuid);
