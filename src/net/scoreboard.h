// Scoreboard and boss-bar packets as the play loop reports them: five packets change
// the scoreboard (objectives, display slots, scores, score resets, teams) and one
// drives the boss bars. Each decoder takes one packet body (everything after the id)
// and returns one event; texts are flattened to section-sign strings on the spot, so
// no component tree outlives the packet.
//
// Values are kept as sent: modes, colours, overlays and flags outside the ranges the
// interface knows pass through unchecked, and it is the interface that decides what
// to make of them. A failing read fails the whole packet with the reader's message.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/error.h"
#include "foundation/packet_reader.h"
#include "net/text_component.h"

// Byte bound of every name, owner, objective and player string in these packets.
inline constexpr size_t kScoreboardStringMax = 32767;
// Most players one team packet may list.
inline constexpr size_t kTeamPlayersMax = 65536;

// Objective modes as servers send them.
inline constexpr uint8_t kObjectiveModeCreate = 0;
inline constexpr uint8_t kObjectiveModeRemove = 1;
inline constexpr uint8_t kObjectiveModeUpdate = 2;

// Team modes as servers send them.
inline constexpr uint8_t kTeamModeCreate = 0;
inline constexpr uint8_t kTeamModeRemove = 1;
inline constexpr uint8_t kTeamModeUpdate = 2;
inline constexpr uint8_t kTeamModeAddPlayers = 3;
inline constexpr uint8_t kTeamModeRemovePlayers = 4;

// What a team create or update sets; the display name and the visibility, collision
// and friendly-fire settings are read past, as the client shows none of them.
struct TeamParams {
    std::string prefix;            // section-sign text
    std::string suffix;            // section-sign text
    std::optional<int32_t> color;  // formatting colour as sent: 0-15 are the colour codes
};

// The alternatives are declared in the order of their tags.
struct ScoreboardEvent {
    struct Objective {
        std::string name;
        uint8_t mode = 0;     // 0 create, 1 remove, 2 update, or whatever was sent
        std::string display;  // section-sign text; empty when the mode carries none
        std::optional<ScoreNumberFormat> format;
    };
    struct Display {
        int32_t slot = 0;  // display slot as sent: 0 list, 1 sidebar, 2 below name, 3-18 team colours
        std::string name;  // the objective; empty clears the slot
    };
    struct Score {
        std::string owner;
        std::string objective;
        int32_t value = 0;
        std::optional<std::string> display;  // section-sign text shown instead of the owner
        std::optional<ScoreNumberFormat> format;
    };
    struct Reset {
        std::string owner;
        std::optional<std::string> objective;  // absent: every score of the owner
    };
    struct Team {
        std::string name;
        uint8_t mode = 0;                  // 0 create, 1 remove, 2 update, 3 add, 4 remove players
        std::optional<TeamParams> params;  // modes 0 and 2 only
        std::vector<std::string> players;  // empty unless the mode is 0, 3 or 4
    };

    std::variant<Objective, Display, Score, Reset, Team> value;
};

// The alternatives are declared in the order of their tags. Colours 0-6 are pink,
// blue, red, green, yellow, purple and white; overlay 0 is a plain bar and 1-4 the
// bars notched in 6, 10, 12 and 20.
struct BossBarEvent {
    struct Add {
        std::string name;     // section-sign text
        float progress = 0;   // 0.0 to 1.0 from a sane server, kept as sent
        int32_t color = 0;
        int32_t overlay = 0;
        uint8_t flags = 0;    // darken sky 1, boss music 2, fog 4
    };
    struct Remove {};
    struct Progress {
        float progress = 0;
    };
    struct Name {
        std::string name;  // section-sign text
    };
    struct Style {
        int32_t color = 0;
        int32_t overlay = 0;
    };
    struct Flags {
        uint8_t flags = 0;
    };

    std::variant<Add, Remove, Progress, Name, Style, Flags> value;
};

// One boss-bar packet: the bar it is about and what changes.
struct BossBarPacket {
    Uuid uuid;
    BossBarEvent event;
};

// Update objectives: name, mode, and for create and update the display text, the
// render type (dropped) and an optional number format. Gives `Objective`.
Result<ScoreboardEvent> decode_update_objectives(std::span<const uint8_t> body);
// Display objective: slot and objective name. Gives `Display`.
Result<ScoreboardEvent> decode_display_objective(std::span<const uint8_t> body);
// Update score: owner, objective, value, optional display text, optional number
// format. Gives `Score`.
Result<ScoreboardEvent> decode_update_score(std::span<const uint8_t> body);
// Reset score: owner and an optional objective. Gives `Reset`.
Result<ScoreboardEvent> decode_reset_score(std::span<const uint8_t> body);
// Update teams: name, mode, the parameters for create and update, the players for
// create, add and remove (at most 65536, else "ongeldig aantal in pakket"). Gives `Team`.
Result<ScoreboardEvent> decode_update_teams(std::span<const uint8_t> body);
// Boss bar: the bar's UUID and an action: 0 add, 1 remove, 2 progress, 3 name,
// 4 style; every other action, negative ones included, is a flags byte.
Result<BossBarPacket> decode_boss_bar(std::span<const uint8_t> body);

// The UUID as one 128-bit number in lower-case hex without leading zeros ("0" for
// the nil UUID), as the boss-bar line names the bar.
std::string boss_bar_uuid_hex(const Uuid& uuid);
