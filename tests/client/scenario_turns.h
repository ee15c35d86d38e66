// Taking turns with a scripted play scenario that a window test drives with xdotool:
// the server records each step as it gets there and once the client's packets for it
// matched, and the test reads that record as it grows; the pointer's grab shows
// whether the game or a screen has the mouse. Nothing waits a fixed time for the other
// side.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "support/scripted_peer.h"
#include "support/x_tools.h"

// Generous bounds on waiting for the other side, not measurements: a slow machine
// only makes the test slower.
inline constexpr int kTurnPatienceMillis = 60000;
inline constexpr int kTurnPollMillis = 20;

// The scenario's record, read as it grows.
struct ScenarioRecord {
    const ScratchFile& file;

    // Whether a line holding `wanted` came; false (with the failure saying why) when it
    // never came or the server found a fault first.
    bool wait_for(const std::string& wanted) const {
        std::string text;
        for (int waited = 0; waited < kTurnPatienceMillis; waited += kTurnPollMillis) {
            text.clear();
            for (const std::string& line : file.lines()) text += line + "\n";
            if (text.find(wanted) != std::string::npos) return true;
            const size_t fault = text.find("\"event\": \"protocol_error\"");
            if (fault != std::string::npos) {
                ADD_FAILURE() << "the server found a fault while waiting for " << wanted << ": "
                              << text.substr(text.rfind('\n', fault) + 1);
                return false;
            }
            clock_sleep_millis(kTurnPollMillis);
        }
        ADD_FAILURE() << "no " << wanted << " in the record; its end:\n"
                      << text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
        return false;
    }

    // An event by its name, whatever other fields come with it (the keys are sorted).
    bool event(const std::string& name) const { return wait_for("\"event\": \"" + name + "\""); }

    bool step(const std::string& name, const std::string& phase) const {
        return wait_for("{\"event\": \"step\", \"name\": \"" + name + "\", \"phase\": \"" + phase + "\"}");
    }
};

inline void xdotool(std::vector<std::string> args) { (void)x_tool_output("xdotool", std::move(args)); }

// Whether the pointer goes where it is sent, to a point outside the window: it does
// not while the game holds it inside (the grab confines it).
inline bool pointer_free() {
    xdotool({"mousemove", "1800", "1000"});
    return x_tool_output("xdotool", {"getmouselocation"}).starts_with("x:1800 y:1000 ");
}

inline bool wait_pointer_free(bool free) {
    for (int waited = 0; waited < kTurnPatienceMillis; waited += kTurnPollMillis) {
        if (pointer_free() == free) return true;
        clock_sleep_millis(kTurnPollMillis);
    }
    return false;
}
