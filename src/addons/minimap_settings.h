// The minimap's own options and their file "zarn-minimap.txt": which radar markers it
// shows, how far it reaches, when the cave view takes over, its shape and turning, and
// the coordinates line. Read once at start-up and written back whole after every change
// on the minimap page. A server can take parts away; the stored options stay, so they
// apply again on a server that allows them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct ServerRules;

enum class CaveMode : uint8_t { Auto = 0, Always = 1, Off = 2 };

struct MinimapSettings {
    uint32_t range = 64;  // half the shown side in blocks: a multiple of 8 from 16 to 128
    CaveMode cave = CaveMode::Auto;
    bool players = false;
    bool hostile = true;
    bool passive = true;
    bool items = true;
    bool names = true;
    bool round = true;
    bool north_up = true;
    bool coords = true;
    friend bool operator==(const MinimapSettings&, const MinimapSettings&) = default;
};

// What the server allows of the minimap; all true without its list.
struct MinimapAllowances {
    bool players = true;
    bool mobs = true;
    bool items = true;
    bool cave = true;
    friend bool operator==(const MinimapAllowances&, const MinimapAllowances&) = default;
};

inline constexpr std::string_view kMinimapFileName = "zarn-minimap.txt";

// Field by field: a bad or missing value keeps its default.
MinimapSettings minimap_settings_parse_text(std::string_view text);
// The ten lines in the file's order.
std::string minimap_settings_file_text(const MinimapSettings& settings);
// Never fails: a missing or unreadable file gives the defaults.
MinimapSettings minimap_settings_load(const std::string& path = std::string(kMinimapFileName));
// Replaces the file whole; a failed write is dropped, the settings stay in memory.
void minimap_settings_save(const MinimapSettings& settings, const std::string& path = std::string(kMinimapFileName));

MinimapAllowances minimap_server_allowances(const ServerRules& rules);

// A range as the file and the slider store it: clamped to 16..128, down to a multiple of 8.
uint32_t minimap_range_clamp(uint64_t value);
