// A game window that a test drives with xdotool: the game started in its own folder,
// its window found and focused, optionally a scripted server beside it with the record
// of what that server saw, and a clean end when the window closes.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/game_process_fixture.h"
#include "client/scenario_turns.h"
#include "platform/clock.h"
#include "support/scripted_peer.h"
#include "support/x_tools.h"

class DrivenGameWindow : public GameProcessTest {
protected:
    // Starts the game and waits for its window, focused; false (with a failure) when
    // either does not come.
    bool open_window(std::vector<std::pair<std::string, std::string>> env, std::vector<std::string> args) {
        auto child = start_game(std::move(env), std::move(args));
        if (!child.ok()) {
            ADD_FAILURE() << child.error().message;
            return false;
        }
        child_.emplace(std::move(*child));
        ends_.reset(new EndsTheGame{*child_});
        window_ = x_wait_for_window(child_->id, "Zarn Client", kPixelWaitMillis);
        if (window_.empty()) {
            ADD_FAILURE() << "no window appeared";
            return false;
        }
        xdotool({"windowfocus", "--sync", window_});
        info_ = x_tool_output("xwininfo", {"-id", window_});
        return true;
    }

    // Closes the window; the game must end cleanly, and the server with it when there is one.
    void close_and_finish() {
        close_window_and_finish(window_, *child_, *ends_);
        if (peer_) {
            EXPECT_EQ(peer_->wait(), 0);
        }
    }

    // The pixel once two readings a moment apart agree: the world has settled.
    std::array<int, 3> settled(int x, int y) {
        std::array<int, 3> last = x_window_pixel(info_, x, y);
        const uint64_t deadline = clock_monotonic_millis() + kPixelWaitMillis;
        while (clock_monotonic_millis() < deadline) {
            clock_sleep_millis(200);
            const std::array<int, 3> now = x_window_pixel(info_, x, y);
            if (now[0] >= 0 && colour_distance(now, last) <= 2) return now;
            last = now;
        }
        ADD_FAILURE() << "the pixel at " << x << ", " << y << " never settled";
        return last;
    }

    ScratchFile record_file_;
    ScenarioRecord record_{record_file_};
    std::optional<ScriptedPeer> peer_;
    std::optional<ChildProcess> child_;
    std::unique_ptr<EndsTheGame> ends_;
    std::string window_, info_;
};
