// The scripted server's record of a window scenario, read as it grows: the test waits
// on it for the server's steps, so nothing waits a fixed time for the other side.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "support/scripted_peer.h"

struct ScenarioRecord {
    // Generous bounds on waiting for the other side, not measurements: a slow machine
    // only makes the test slower.
    static constexpr int kPatienceMillis = 60000;
    static constexpr int kPollMillis = 20;

    const ScratchFile& file;

    // Whether the record came to hold `wanted` (false, with a failure, when it never
    // came, or when the server found a fault first: then the failure says which).
    bool wait_for(const std::string& wanted) const {
        std::string text;
        for (int waited = 0; waited < kPatienceMillis; waited += kPollMillis) {
            text.clear();
            for (const std::string& line : file.lines()) text += line + "\n";
            if (text.find(wanted) != std::string::npos) return true;
            const size_t fault = text.find("\"event\": \"protocol_error\"");
            if (fault != std::string::npos) {
                ADD_FAILURE() << "the server found a fault while waiting for " << wanted << ": "
                              << text.substr(text.rfind('\n', fault) + 1);
                return false;
            }
            clock_sleep_millis(kPollMillis);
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
