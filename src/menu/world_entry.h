// One singleplayer world's summary, read from its "level.dat": what a world-list row
// shows and what singleplayer needs to start the world. A plain value: copies are
// deep, so singleplayer may keep one while the menu reloads its list.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

struct WorldEntry {
    std::filesystem::path saves_folder;  // the worlds folder the world was found in
    std::string folder;                  // the world's folder name inside it
    std::string name;                    // LevelName as stored, else the folder name
    int64_t last_played = 0;             // milliseconds since 1970 UTC; 0 = never
    int32_t game_type = 0;               // 0 survival, 1 creative, 2 adventure, 3 spectator
    std::string difficulty = "peaceful"; // "peaceful", "easy", "normal", "hard" or a newer world's own id
    bool hardcore = false;
    bool cheats = false;
    std::string version = "?";           // the game version that last saved it
    int32_t data_version = 0;
    std::optional<std::array<uint32_t, 4>> player_uuid;  // most significant word first
    bool from_launcher = false;          // found in the Minecraft launcher's saves folder

    bool operator==(const WorldEntry&) const = default;
};

inline WorldEntry world_entry_clone(const WorldEntry& entry) { return entry; }

// The world's own folder.
inline std::filesystem::path world_folder_path(const WorldEntry& entry) { return entry.saves_folder / entry.folder; }
