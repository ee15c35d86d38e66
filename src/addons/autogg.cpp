#include "addons/autogg.h"

#include <array>
#include <cmath>
#include <string>

#include "addons/addon_hooks.h"
#include "addons/addon_state.h"
#include "base/lower_case.h"
#include "foundation/formatting_codes.h"
#include "net/play_send.h"

namespace {

constexpr std::array<std::string_view, 12> kAutoGgPhrases = {
    "won the game", "has won the game", "winner:",        "winners:",   "1st killer", "game over!",
    "victory!",     "you won",          "heeft gewonnen", "winnaar:",   "game ended", "won the match"};

constexpr std::array<std::string_view, 3> kAutoGgReplies = {"gg", "GG", "gg wp"};

}  // namespace

bool autogg_detect_match_end(std::string_view line) {
    const std::string text = lower_case_text(strip_formatting_codes(line));
    if (text.starts_with('<')) return false;
    for (std::string_view phrase : kAutoGgPhrases)
        if (text.find(phrase) != std::string::npos) return true;
    return false;
}

std::string_view autogg_reply_text(const AddonSettings& settings) {
    const float value = addon_setting_get(settings, "autogg.message");
    const float rounded = std::round(std::max(value, 0.0f));  // also turns NaN into 0
    return kAutoGgReplies[rounded >= 2 ? 2 : rounded >= 1 ? 1 : 0];
}

bool autogg_may_reply(const std::optional<uint64_t>& last_reply, uint64_t now) {
    return !last_reply || (now >= *last_reply && now - *last_reply >= kAutoGgSpacingNanos);
}

namespace {

// A detected match end answered when the addon is on and the last answer is far enough
// back. The time is noted also when sending failed: the spacing holds either way.
void autogg_chat_line(const ChatLineContext& c) {
    if (!addon_on(c.on, addon_index::kAutoGg) || !autogg_detect_match_end(c.line)) return;
    if (!c.session || !autogg_may_reply(c.autogg_last_reply, c.now_nanos)) return;
    (void)send_chat(play_sender_of(*c.session), autogg_reply_text(c.on.addons.settings));
    c.autogg_last_reply = c.now_nanos;
}

}  // namespace

void autogg_hooks(AddonHooks& hooks) { hooks.chat_line.push_back(autogg_chat_line); }
