// The debug forms of decoded particle options, scoreboard and boss-bar events, as the
// text-only client prints them.
#pragma once

#include <string>

#include "net/particle.h"
#include "net/scoreboard.h"

// The debug text the event printer shows: "None", "Block(4464)", "Color(-1)",
// "Item(812)", "Dust { color: 16711680, scale: 1.0 }".
std::string particle_options_debug_format(const ParticleOptions& options);

// The debug forms the text-only client prints, for instance
// `Display { slot: 1, name: "kills" }` and `Progress(0.5)`. Team parameters print as
// the tuple (prefix, suffix, colour); number formats as Blank, Styled(<the style's
// JSON value>) or Fixed("<text>").
std::string scoreboard_event_debug_format(const ScoreboardEvent& event);
std::string boss_bar_event_debug_format(const BossBarEvent& event);
std::string score_number_format_debug_format(const ScoreNumberFormat& format);
