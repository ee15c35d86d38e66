// The server's scoreboard as the client keeps it between packets (objectives, scores,
// display slots and teams) and the sidebar built from it for the local player. Holder,
// objective and team names come from the server, so the tables hash them with a key
// of the process's own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "hud/gui_state.h"
#include "net/scoreboard.h"

struct ScoreboardNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const;
};

template <class V>
using ScoreboardMap = std::unordered_map<std::string, V, ScoreboardNameHash, std::equal_to<>>;

struct ObjectiveInfo {
    std::string display;  // section-sign text
    std::optional<ScoreNumberFormat> format;

    friend bool operator==(const ObjectiveInfo&, const ObjectiveInfo&) = default;
};

struct ScoreEntry {
    int32_t value = 0;
    std::optional<std::string> display;  // shown instead of the holder's name
    std::optional<ScoreNumberFormat> format;

    friend bool operator==(const ScoreEntry&, const ScoreEntry&) = default;
};

struct TeamInfo {
    std::string prefix, suffix;  // section-sign texts
    std::optional<int32_t> color;
    std::string color_code;  // "§" and the colour's hex digit for colours 0-15, else empty
    std::vector<std::string> members;  // in the order they joined, each once
    std::unordered_set<std::string, ScoreboardNameHash, std::equal_to<>> member_set;

    friend bool operator==(const TeamInfo&, const TeamInfo&) = default;
};

struct Scoreboard {
    ScoreboardMap<ObjectiveInfo> objectives;
    ScoreboardMap<ScoreboardMap<ScoreEntry>> scores;  // holder -> objective -> score
    std::unordered_map<int32_t, std::string> display_slots;  // slot -> objective
    ScoreboardMap<TeamInfo> teams;

    friend bool operator==(const Scoreboard&, const Scoreboard&) = default;
};

inline constexpr size_t kSidebarLinesMax = 15;

void scoreboard_apply(Scoreboard& board, ScoreboardEvent event);

// The sidebar the player sees: the objective of their team colour's slot when their
// team has a colour and that slot is set, else the sidebar slot's; none without an
// objective there.
std::optional<Sidebar> scoreboard_sidebar(const Scoreboard& board, std::string_view player_name);

// The text with the holder's team around it: colour, prefix, colour, text, suffix.
std::string scoreboard_team_name(const Scoreboard& board, std::string_view holder, std::string_view text);

// One holder's score for an objective.
std::optional<std::pair<std::string, ScoreEntry>> scoreboard_holder_score(const Scoreboard& board,
                                                                          std::string_view holder,
                                                                          std::string_view objective);

// Orders names as the lists show them: by their lower-cased bytes, a name first when it
// begins the other; <0, 0 or >0.
int name_compare_lower(std::string_view a, std::string_view b);

// The score as the sidebar shows it: nothing, the value in a style, or a fixed text.
std::string scoreboard_score_text(int32_t value, const ScoreNumberFormat& format);
