/*
 * Translates one ping state and the current time into the icon, text and player count of a row,
 * without drawing or keeping anything between calls.
 */
#include "menu/server_row.h"

namespace {

constexpr const char* kUnreachableIcon = "server_list/unreachable";

std::string players_text(const PingResult& result) {
    return std::to_string(result.online) + "/" + std::to_string(result.max);
}

}  // namespace

uint32_t ping_bars(uint64_t latency_ms) {
    if (latency_ms < 150) return 5;
    if (latency_ms < 300) return 4;
    if (latency_ms < 600) return 3;
    if (latency_ms < 1000) return 2;
    return 1;
}

ServerRowView server_row_view(const PingState* state, uint64_t now_nanos) {
    // No state gives the icon without a text, unlike a failed ping, which also says that no
    // connection could be made.
    if (!state) return {kUnreachableIcon, "", ""};
    if (const auto* pending = std::get_if<PingState::Pending>(&state->value)) {
        // A start later than `now_nanos` counts as 0 ms, since the unsigned subtraction would
        // wrap.
        const uint64_t elapsed_ms = now_nanos > pending->started_nanos ? (now_nanos - pending->started_nanos) / 1'000'000 : 0;
        // Five frames numbered from 1: after 730 ms, 7 % 5 + 1 gives frame 3.
        return {"server_list/pinging_" + std::to_string(elapsed_ms / 100 % 5 + 1), "Pingen...", ""};
    }
    if (const auto* done = std::get_if<PingState::Done>(&state->value)) {
        const PingResult& result = done->result;
        if (result.compatible) {
            return {"server_list/ping_" + std::to_string(ping_bars(result.latency_ms)), result.motd,
                    players_text(result)};
        }
        // The version note in the row's own grey, whatever colour the description ended in.
        const std::string reset = result.motd.find("\xC2\xA7") != std::string::npos ? "\xC2\xA7r" : "";
        // A description without a section sign needs no reset code before the note.
        return {"server_list/incompatible", result.motd + reset + " (andere versie: " + result.version + ")",
                players_text(result)};
    }
    return {kUnreachableIcon, "Kan geen verbinding maken met de server", ""};
}
