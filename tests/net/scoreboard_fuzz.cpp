// Runs the six scoreboard and boss-bar decoders over the input. The first byte picks
// the decoder, the rest is the packet body. Checks what callers rely on: no crash,
// no read past the body, the same answer twice, a printable debug line, and an
// error message on every failure.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "net/scoreboard.h"
#include "cli/event_debug_form.h"

namespace {

std::string decode(uint8_t which, std::span<const uint8_t> body) {
    auto line = [](const Result<ScoreboardEvent>& event) {
        if (!event) {
            if (event.error().message.empty()) std::abort();
            return std::string("fout: ") + event.error().message;
        }
        std::string text = scoreboard_event_debug_format(*event);
        if (text.empty()) std::abort();
        return text;
    };
    switch (which % 6) {
        case 0: return line(decode_update_objectives(body));
        case 1: return line(decode_display_objective(body));
        case 2: return line(decode_update_score(body));
        case 3: return line(decode_reset_score(body));
        case 4: return line(decode_update_teams(body));
        default: {
            const Result<BossBarPacket> bar = decode_boss_bar(body);
            if (!bar) {
                if (bar.error().message.empty()) std::abort();
                return "fout: " + bar.error().message;
            }
            std::string text = boss_bar_uuid_hex(bar->uuid) + ": " + boss_bar_event_debug_format(bar->event);
            if (text.size() < 4) std::abort();
            return text;
        }
    }
}

}  // namespace

int scoreboard_fuzz_one_input(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::span<const uint8_t> body(data + 1, size - 1);
    const std::string first = decode(data[0], body);
    // Every control character in a debug line is escaped, so it can go to a terminal.
    for (unsigned char c : first)
        if ((c < 0x20 || c == 0x7F) && first.rfind("fout: ", 0) != 0) std::abort();
    if (decode(data[0], body) != first) std::abort();
    return 0;
}
