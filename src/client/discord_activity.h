// What Discord shows while the game runs: the activity the game thread builds twice a
// second, and the JSON payloads the presence thread sends for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct DiscordActivity {
    std::string details;  // "In het hoofdmenu", "Singleplayer" or "Speelt op {}"
    std::string state;    // the game-mode name, or empty
    uint64_t start = 0;   // Unix seconds at which the activity with these details began

    friend bool operator==(const DiscordActivity&, const DiscordActivity&) = default;
};

// What the game is doing, as the activity needs it.
struct DiscordScene {
    bool in_world = false;
    bool local_server = false;  // a singleplayer world
    std::string host;           // the server's address, empty when none is known
    uint16_t port = 0;
    uint8_t game_mode = 0;      // 0 survival .. 3 spectator
};

// The previous details and when they began: a new text starts a new activity, the
// same text (a new game mode on the same server) keeps its start.
struct DiscordActivityTrack {
    std::string details;
    uint64_t start = 0;
};

// "Speelt op HOST" for the default port 25565, else "Speelt op HOST:PORT"; the text
// after "Speelt op " is empty when no server is known.
std::string discord_server_text(std::string_view host, uint16_t port);

// The activity for the scene at `now_unix` seconds, moving the track on.
DiscordActivity discord_activity_build(const DiscordScene& scene, DiscordActivityTrack& track, uint64_t now_unix);

// The handshake: {"client_id": id, "v": 1}.
std::string discord_handshake_payload(std::string_view application_id);

// One SET_ACTIVITY command, keys sorted; "activity" null without an activity. Texts
// shorter than two characters are left out.
std::string discord_set_activity_payload(uint64_t nonce, const std::optional<DiscordActivity>& activity,
                                         uint32_t pid);
