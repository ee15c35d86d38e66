// Scoreboard and boss-bar changes as the play loop reports them. A placeholder until
// their decoders arrive: the variants exist, their fields are filled in later.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "text_component.h"

struct ScoreboardEvent {
    struct Objective { std::string name; int32_t mode = 0; std::string display; std::optional<ScoreNumberFormat> format; };
    struct Display { int32_t slot = 0; std::string name; };
    struct Score { std::string owner; std::string objective; int32_t value = 0; std::optional<std::string> display; std::optional<ScoreNumberFormat> format; };
    struct Reset { std::string owner; std::optional<std::string> objective; };
    struct Team { std::string name; int32_t mode = 0; std::vector<std::string> players; };

    std::variant<Objective, Display, Score, Reset, Team> value;
};

struct BossBarEvent {
    struct Add { std::string name; float progress = 0; int32_t color = 0; int32_t overlay = 0; uint8_t flags = 0; };
    struct Remove {};
    struct Progress { float progress = 0; };
    struct Name { std::string name; };
    struct Style { int32_t color = 0; int32_t overlay = 0; };
    struct Flags { uint8_t flags = 0; };

    std::variant<Add, Remove, Progress, Name, Style, Flags> value;
};
