// The files that configure the local server in the singleplayer folder
// ("server.properties", "ops.json") and the two local ports it listens on. The
// server reads "server.properties" with Java's properties rules, so every value that
// comes from a world or from the player is escaped for them: a value can never end
// its line early and add a key of its own (say "server-ip=0.0.0.0", which would open
// the offline server to the network).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "menu/menu_screen.h"
#include "menu/world_entry.h"

// What the create-world screen chose for a world that does not exist yet.
using WorldCreateOptions = NewWorldSettings;

struct RconSettings {
    uint16_t port = 0;
    std::string password;
};

// A value as Java's properties reader will read it back unchanged: "\", ":" and "="
// escaped with a backslash, line feed and carriage return turned into spaces (a value
// stays on its line), every other control character and every character beyond ASCII
// written as \uXXXX (so the file reads the same whichever character set the server
// assumes), and a leading space escaped, which the reader would otherwise drop.
// Broken UTF-8 becomes U+FFFD.
std::string properties_escape(std::string_view text);

// The text without any double quote or backslash.
std::string json_strip_quotes(std::string_view text);

// 32 lower-case hex digits with dashes after the 8th, 12th, 16th and 20th.
std::string uuid_format_dashed(unsigned __int128 value);

// The whole "server.properties" text: the fixed lines, the RCON lines (or
// "enable-rcon=false") and, for a world being created, its generation lines.
std::string write_server_properties(uint16_t game_port, const WorldEntry& world,
                                    const std::optional<WorldCreateOptions>& create, uint32_t render_distance,
                                    const std::optional<RconSettings>& rcon);

// "[]", or the player as the one operator when the world allows commands.
std::string ops_json_text(const WorldEntry& world, std::string_view player_name);

// Two different free ports on 127.0.0.1 (the game's, then RCON's). The first listener
// stays open while the second is taken, so the system cannot hand out the same port
// twice; both are closed before the server binds them. "geen vrije poort: " + reason.
Result<std::pair<uint16_t, uint16_t>> free_local_port_pair();
