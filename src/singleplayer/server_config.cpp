/*
 * Produces the text of the server's configuration files and picks its two ports.
 * write_server_properties puts the settings together line by line and passes text from the world
 * or the player through properties_escape, while ops_json_text does its own cleaning for JSON. The
 * functions share no state and write nothing to disk; the text is returned to the caller.
 */
#include "singleplayer/server_config.h"

#include <algorithm>
#include <array>

#include "base/utf8.h"
#include "foundation/md5.h"
#include "platform/socket.h"

namespace {

// "\u" and four hex digits: the escape both Java's properties reader and JSON know.
void append_unicode_escape(std::string& out, uint32_t unit) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

// Works on a view and copies once at the end; text of nothing but white space gives an empty
// string.
std::string trim_property_white(std::string_view text) {
    const auto white = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && white(text.front())) text.remove_prefix(1);
    while (!text.empty() && white(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// Game type 0 and unknown numbers both fall to survival, so a damaged value still gives a valid
// setting.
const char* mode_name(int32_t game_type) {
    switch (game_type) {
        case 1: return "creative";
        case 2: return "adventure";
        case 3: return "spectator";
        default: return "survival";
    }
}

Error no_port(const Error& error) { return other_error("geen vrije poort: " + error.message); }

}  // namespace

// Goes by code point, not by byte, because the escapes need the decoded character. `out.empty()`
// marks the start of the value, the one place where the reader would drop a plain space; once the
// first space is escaped, those after it are kept as they are.
std::string properties_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t pos = 0; pos < text.size();) {
        const Utf8Char c = utf8_decode(text, pos);
        pos += c.length;
        const char32_t cp = c.code_point;
        if (cp == '\\' || cp == ':' || cp == '=') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp == '\n' || cp == '\r') {
            // A line break at the very start becomes a space too, and so needs the same escape as
            // a leading space.
            out += out.empty() ? "\\ " : " ";
        } else if (cp == ' ' && out.empty()) {
            out += "\\ ";
        } else if (cp < 0x20 || cp == 0x7F) {
            append_unicode_escape(out, cp);
        } else if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x10000) {
            append_unicode_escape(out, cp);
        } else {
            const uint32_t rest = cp - 0x10000;
            append_unicode_escape(out, 0xD800 + (rest >> 10));
            append_unicode_escape(out, 0xDC00 + (rest & 0x3FF));
        }
    }
    return out;
}

// Going byte by byte is fine for UTF-8, as no byte of a longer character equals a quote or a
// backslash.
std::string json_strip_quotes(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '"' && c != '\\') out += c;
    return out;
}

std::string uuid_format_dashed(unsigned __int128 value) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (int digit = 0; digit < 32; ++digit) {
        if (digit == 8 || digit == 12 || digit == 16 || digit == 20) out += '-';
        // Digit 0 is shifted down by 124 bits and digit 31 by 0, so the highest four bits are
        // written first and leading zeros are kept.
        out += kHex[static_cast<unsigned>(value >> (124 - 4 * digit)) & 0xF];
    }
    return out;
}

std::string write_server_properties(uint16_t game_port, const WorldEntry& world,
                                    const std::optional<WorldCreateOptions>& create, uint32_t render_distance,
                                    const std::optional<RconSettings>& rcon) {
    std::string gamemode = mode_name(world.game_type);
    std::string difficulty = world.difficulty;
    bool hardcore = world.hardcore;
    // The options win over the world entry when a world is created. Mode 1 is creative; mode 2 is
    // hardcore, written as survival with difficulty "hard" whatever difficulty was chosen; any
    // other mode is survival with the chosen difficulty.
    if (create) {
        gamemode = create->game_mode == 1 ? "creative" : "survival";
        difficulty = create->game_mode == 2 ? "hard" : create->difficulty;
        hardcore = create->game_mode == 2;
    }
    const auto flag = [](bool value) { return value ? "true" : "false"; };
    std::string out;
    const auto line = [&out](std::string_view text) {
        out += text;
        out += '\n';
    };
    line("#Gemaakt door Zarn voor singleplayer");
    line("online-mode=false");
    // With online-mode off the server does not check who a player is, so it must listen on this
    // computer alone.
    line("server-ip=127.0.0.1");
    line("server-port=" + std::to_string(game_port));
    line("enable-status=true");
    line("max-players=8");
    line("motd=Zarn singleplayer");
    line("gamemode=" + gamemode);
    // The difficulty comes from the world's own level.dat: a downloaded world decides
    // it, so it is escaped like every other outside value.
    line("difficulty=" + properties_escape(difficulty));
    line(std::string("hardcore=") + flag(hardcore));
    line("force-gamemode=false");
    // The two distances have their own limits: a render distance of 16 gives view 16 and
    // simulation 12, while 3 gives view 3 and simulation 5.
    line("view-distance=" + std::to_string(std::clamp<uint32_t>(render_distance, 2, 32)));
    line("simulation-distance=" + std::to_string(std::clamp<uint32_t>(render_distance, 5, 12)));
    line("spawn-protection=0");
    line("allow-flight=true");
    line("enable-command-block=true");
    line("enforce-secure-profile=false");
    line("network-compression-threshold=-1");
    line("pause-when-empty-seconds=0");
    line("player-idle-timeout=0");
    line("white-list=false");
    line("enable-query=false");
    line("management-server-enabled=false");
    line("log-ips=false");
    line("sync-chunk-writes=false");
    line("op-permission-level=4");
    if (rcon) {
        line("enable-rcon=true");
        line("rcon.port=" + std::to_string(rcon->port));
        // The password is escaped like other values, so the server reads back exactly the one the
        // login will send.
        line("rcon.password=" + properties_escape(rcon->password));
        line("broadcast-rcon-to-ops=false");
    } else {
        line("enable-rcon=false");
    }
    if (create) {
        // Trimmed before escaping: the escape would otherwise preserve a leading space and make it
        // part of the seed.
        line("level-seed=" + properties_escape(trim_property_white(create->seed)));
        line("level-type=" + properties_escape(create->world_type));
        line(std::string("generate-structures=") + flag(create->structures));
    }
    return out;
}

std::string ops_json_text(const WorldEntry& world, std::string_view player_name) {
    if (!world.cheats) return "[]";
    // The name cannot break out of its string once quotes and backslashes are gone;
    // control characters are escaped so the file stays valid JSON.
    std::string name;
    for (char c : json_strip_quotes(player_name)) {
        if (static_cast<unsigned char>(c) < 0x20) {
            append_unicode_escape(name, static_cast<unsigned char>(c));
        } else {
            name += c;
        }
    }
    // The entry needs the offline UUID of the name, since that is how a server with online-mode
    // off knows the player; another UUID would leave the player without commands.
    return "[{\"uuid\":\"" + uuid_format_dashed(offline_player_uuid(player_name)) + "\",\"name\":\"" + name +
           "\",\"level\":4,\"bypassesPlayerLimit\":false}]";
}

Result<std::pair<uint16_t, uint16_t>> free_local_port_pair() {
    std::array<Socket, 2> listeners;
    std::array<uint16_t, 2> ports{};
    for (size_t i = 0; i < 2; ++i) {
        Result<Socket> listener = socket_listen_loopback(0);
        if (!listener) return no_port(listener.error());
        listeners[i] = std::move(listener).value();
        Result<uint16_t> port = socket_local_port(listeners[i]);
        if (!port) return no_port(port.error());
        ports[i] = *port;
    }
    // Both sockets have to be closed before the server starts, or its own bind would fail. From
    // here on the ports are free but not reserved.
    for (Socket& listener : listeners) socket_close(listener);
    return std::pair{ports[0], ports[1]};
}
