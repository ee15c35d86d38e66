// The auto-GG addon: whether a received chat line announces the end of a minigame
// match, and the short reply the game then sends at most once per 15 seconds.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "addons/addon_settings.h"

// The line's formatting codes removed and its text lowered; a player's own line
// ("<name> ...") never counts.
bool autogg_detect_match_end(std::string_view line);

// "gg", "GG" or "gg wp" by the "autogg.message" setting (rounded, held to 0..2).
std::string_view autogg_reply_text(const AddonSettings& settings);

inline constexpr uint64_t kAutoGgSpacingNanos = 15'000'000'000ull;

// Whether a reply may go out now: none sent yet in this run, or 15 whole seconds
// since the last.
bool autogg_may_reply(const std::optional<uint64_t>& last_reply, uint64_t now);
