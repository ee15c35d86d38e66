/*
 * Converts the minimap options to and from lines of key=value text, loads and saves that text, and
 * translates the server's rules into what the minimap may show. Reading starts from the default
 * options and overwrites them key by key, so an incomplete text still gives usable settings. The
 * writer and the parser must use the same key names and words.
 */
#include "addons/minimap_settings.h"

#include <algorithm>

#include "addons/key_value_lines.h"
#include "addons/server_rules.h"
#include "foundation/settings_file.h"
#include "platform/file_write.h"
#include "platform/files.h"

namespace {

// Used when the range line holds no valid number; a text without that line keeps the default of
// MinimapSettings.
constexpr uint32_t kDefaultRange = 64;

// An unsigned 32-bit decimal with an optional "+": anything else, or an overflow, is none.
bool parse_range(std::string_view text, uint64_t& out) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        // The limit is tested after each digit, so the value is at most 0xFFFFFFFF before the next
        // multiplication and can't overflow 64 bits.
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > 0xFFFF'FFFFull) return false;
    }
    out = value;
    return true;
}

std::string_view flag_text(bool on) { return on ? "true" : "false"; }

std::string_view cave_text(CaveMode mode) {
    switch (mode) {
        case CaveMode::Always: return "always";
        case CaveMode::Off: return "off";
        default: return "auto";
    }
}

}  // namespace

// Clamps first, then rounds down to a multiple of 8: 5 gives 16, 100 gives 96, 500 gives 128. Both
// limits are multiples of 8, so rounding can't leave the range.
uint32_t minimap_range_clamp(uint64_t value) {
    const uint64_t clamped = std::clamp<uint64_t>(value, 16, 128);
    return static_cast<uint32_t>(clamped / 8 * 8);
}

// Unknown keys are skipped and the later of two equal keys wins. A flag is on only for exactly
// "true", and an unknown cave word means Auto.
MinimapSettings minimap_settings_parse_text(std::string_view text) {
    MinimapSettings s;
    for (const auto& [key, value] : key_value_lines(text)) {
        const bool on = value == "true";
        if (key == "players") s.players = on;
        else if (key == "hostile") s.hostile = on;
        else if (key == "passive") s.passive = on;
        else if (key == "items") s.items = on;
        else if (key == "names") s.names = on;
        else if (key == "round") s.round = on;
        else if (key == "north_up") s.north_up = on;
        else if (key == "coords") s.coords = on;
        else if (key == "cave") s.cave = value == "always" ? CaveMode::Always : value == "off" ? CaveMode::Off : CaveMode::Auto;
        else if (key == "range") {
            uint64_t parsed = 0;
            s.range = parse_range(value, parsed) ? minimap_range_clamp(parsed) : kDefaultRange;
        }
    }
    return s;
}

std::string minimap_settings_file_text(const MinimapSettings& s) {
    std::string out;
    auto line = [&out](std::string_view key, std::string_view value) {
        out.append(key).append("=").append(value).append("\n");
    };
    line("players", flag_text(s.players));
    line("hostile", flag_text(s.hostile));
    line("passive", flag_text(s.passive));
    line("items", flag_text(s.items));
    line("names", flag_text(s.names));
    line("range", std::to_string(s.range));
    line("cave", cave_text(s.cave));
    line("round", flag_text(s.round));
    line("north_up", flag_text(s.north_up));
    line("coords", flag_text(s.coords));
    return out;
}

MinimapSettings minimap_settings_load(const std::string& path) {
    return minimap_settings_parse_text(settings_file_read(path_from_utf8(path)));
}

void minimap_settings_save(const MinimapSettings& settings, const std::string& path) {
    // Through a temporary file, so a crash mid-write keeps the old options.
    (void)settings_file_write(path_from_utf8(path), minimap_settings_file_text(settings));
}

// The rules say what is blocked and the result what is allowed, hence the negations.
MinimapAllowances minimap_server_allowances(const ServerRules& rules) {
    MinimapAllowances allow;
    allow.players = !server_rules_blocks(rules, "radar_players");
    allow.mobs = !server_rules_blocks(rules, "radar_mobs");
    allow.items = !server_rules_blocks(rules, "radar_items");
    allow.cave = !server_rules_blocks(rules, "cave");
    return allow;
}
