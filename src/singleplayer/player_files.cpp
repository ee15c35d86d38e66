/*
 * Names the three files a player has in a world and copies them from one UUID to another where the
 * source is newer. Both path lists come from player_file_paths in the same order, so source and
 * target are paired by index.
 */
#include "singleplayer/player_files.h"

#include <system_error>

#include "platform/files.h"
#include "singleplayer/server_config.h"

namespace {

// The first word ends up highest: {1, 0, 0, 0} is formatted as
// 00000001-0000-0000-0000-000000000000.
unsigned __int128 uuid_value(const PlayerUuid& uuid) {
    unsigned __int128 value = 0;
    for (uint32_t word : uuid) value = (value << 32) | word;
    return value;
}

}  // namespace

std::vector<std::filesystem::path> player_file_paths(const std::filesystem::path& world, const PlayerUuid& uuid) {
    const std::string name = uuid_format_dashed(uuid_value(uuid));
    const std::filesystem::path players = world / "players";
    return {players / "data" / (name + ".dat"), players / "stats" / (name + ".json"),
            players / "advancements" / (name + ".json")};
}

void world_copy_player_files(const std::filesystem::path& world, const PlayerUuid& from, const PlayerUuid& to) {
    if (from == to) return;
    const std::vector<std::filesystem::path> sources = player_file_paths(world, from);
    const std::vector<std::filesystem::path> targets = player_file_paths(world, to);
    for (size_t i = 0; i < sources.size(); ++i) {
        std::error_code error;
        const auto source_time = std::filesystem::last_write_time(sources[i], error);
        if (error || !is_file(sources[i])) continue;
        const auto target_time = std::filesystem::last_write_time(targets[i], error);
        // An error here means the target's time could not be read, as when it does not exist, and
        // then the copy goes ahead. Equal times count as up to date.
        if (!error && source_time <= target_time) continue;
        (void)file_copy_replace(sources[i], targets[i]);
    }
}
