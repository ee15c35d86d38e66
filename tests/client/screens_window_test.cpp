// `zarn play` on the scripted server's screen scenarios, driven by xdotool: the game
// menu over the world and its leave button, the death screen and its respawn button,
// and the chat with a line, a command and the server's completions. The server checks
// the client's bytes; the screen is read back and compared with colours worked out
// here from what the window showed before. The data folder has no game files, so every
// button is drawn in its fallback colours and the texts in the built-in font. At
// 1280 x 720 the GUI scale is 3 and the frame 427 x 240 units, its middle at 213.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/driven_window.h"
#include "client/game_process_fixture.h"
#include "client/scenario_turns.h"
#include "platform/clock.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {
namespace screens_window_test {

using ScreenRgb = std::array<int, 3>;
struct ScreenRgba {
    float r, g, b, a;
};

constexpr uint64_t kWaitMillis = 90'000;
constexpr int kTolerance = 6;

// What the colour drawn over the pixel leaves there, blended as the draw lists blend.
ScreenRgb over(const ScreenRgb& below, ScreenRgba c) {
    const float top[3] = {c.r, c.g, c.b};
    ScreenRgb out{};
    for (int i = 0; i < 3; ++i) out[i] = static_cast<int>(std::lround(top[i] * 255 * c.a + below[i] * (1 - c.a)));
    return out;
}

// A button drawn without its sprites: a black frame at 0.9, its inside over that.
ScreenRgb fallback_button(const ScreenRgb& below, ScreenRgba inside) { return over(over(below, {0, 0, 0, 0.9f}), inside); }
constexpr ScreenRgba kButtonInside{0.3f, 0.3f, 0.33f, 0.92f}, kButtonLit{0.42f, 0.42f, 0.48f, 0.95f};

// The death screen's band j of 32: dark red at the top, lighter and more opaque below.
ScreenRgba death_band(int j) {
    const float t = (static_cast<float>(j) + 0.5f) / 32;
    return {(80 + 48 * t) / 255, 48 * t / 255, 48 * t / 255, (96 + 64 * t) / 255};
}

// Whether some pixel of the box passes `test` (with `present`), or none does (without),
// before the wait runs out.
bool wait_box(const std::string& info, int x, int y, int w, int h, const std::function<bool(const ScreenRgb&)>& test,
              bool present) {
    const uint64_t deadline = clock_monotonic_millis() + kWaitMillis;
    while (clock_monotonic_millis() < deadline) {
        const std::vector<ScreenRgb> pixels = x_window_pixels(info, x, y, w, h);
        if (!pixels.empty() && std::any_of(pixels.begin(), pixels.end(), test) == present) return true;
        clock_sleep_millis(50);
    }
    return false;
}

bool whitish(const ScreenRgb& p) { return p[0] >= 240 && p[1] >= 240 && p[2] >= 240; }

class ScreensWindow : public DrivenGameWindow {
protected:
    // The scenario's server and the game connected to it, with the window focused
    // before the player spawns; false (with a failure) when either did not start.
    bool start(const char* scenario) {
        signals_ = signals_folder();
        std::optional<ScriptedPeer> peer =
            start_peer("python3", {test_source_path("/tests/tools/screen_scenarios.py"), scenario, "--seconds", "600",
                                   "--record", record_file_.path.string(), "--signals", signals_.string()});
        if (!peer) return false;
        peer_.emplace(std::move(*peer));
        // No game files: the buttons and the texts come in their fallbacks.
        const std::filesystem::path data = data_folder_with(TestJar{});
        std::ofstream(folder_ / "zarn-settings.txt") << "fps_limit=60\n";
        if (!open_window({{"ZARN_DATA", data.string()}}, {"play", "127.0.0.1:" + std::to_string(peer_->port), "tester"}))
            return false;
        signal("focused");
        if (!record_.event("spawned")) return false;
        wait_for_terrain(info_);
        return !HasFailure();
    }

    void signal(const char* name) { std::ofstream(signals_ / name) << "\n"; }

    void click_at(int x, int y) {
        xdotool({"mousemove", "--window", window_, std::to_string(x), std::to_string(y)});
        xdotool({"click", "1"});
    }

    std::filesystem::path signals_;
};

TEST_F(ScreensWindow, EscapeVeilsTheWorldWithTheGameMenuAndItsLeaveButtonGoesBackToTheServerList) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    ASSERT_TRUE(start("play-pause"));
    // The sky above the horizon (pitch 0): even, so the blur behind the menu keeps it.
    // The page's base line is (240 - 166) / 4 = 18 units: "Terug naar het spel" spans
    // x 111..315 and y 68..88, the leave button y 164..184.
    const ScreenRgb sky = settled(100, 100), behind_button = settled(345, 215);
    xdotool({"key", "Escape"});
    // Out of the buttons' way, so that none is lit.
    xdotool({"mousemove", "--window", window_, "20", "700"});
    const ScreenRgb veiled_sky = over(sky, {0, 0, 0, 0x40 / 255.0f});
    wait_near(info_, 100, 100, veiled_sky, kTolerance);
    wait_near(info_, 345, 215, fallback_button(over(behind_button, {0, 0, 0, 0x40 / 255.0f}), kButtonInside), kTolerance);

    click_at(640, 520);
    EXPECT_TRUE(record_.event("end_of_stream")) << "leaving did not close the connection";
    // The server list, empty in this scratch folder, says so in grey at y 63 units.
    EXPECT_TRUE(wait_box(
        info_, 300, 186, 680, 30, [](const ScreenRgb& p) { return colour_distance(p, {160, 160, 160}) <= 9; }, true))
        << "no server list";
    close_and_finish();
}

TEST_F(ScreensWindow, DeathShowsTheRedScreenAndRespawnAskedASecondLaterBringsTheWorldBack) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    ASSERT_TRUE(start("play-death"));
    // Band 0 covers y 0..21 (sky), band 31 y 697..719 (ground), band 18 y 405..426,
    // where the respawn button (x 339..938, y 396..455) has its inside.
    const ScreenRgb top = settled(100, 10), bottom = settled(100, 708), behind_button = settled(350, 415);
    signal("die");
    ASSERT_TRUE(record_.event("killed"));
    wait_near(info_, 100, 10, over(top, death_band(0)), kTolerance);
    wait_near(info_, 100, 708, over(bottom, death_band(31)), kTolerance);
    // "Je bent doodgegaan!" at twice the text size, 60 units down, and the message at 85.
    EXPECT_TRUE(wait_box(info_, 300, 180, 680, 48, whitish, true)) << "no title";
    EXPECT_TRUE(wait_box(info_, 400, 255, 480, 24, whitish, true)) << "no death message";
    // The respawn button wakes a second after the screen opened; lit under the pointer.
    xdotool({"mousemove", "--window", window_, "350", "430"});
    wait_near(info_, 350, 415, fallback_button(over(behind_button, death_band(18)), kButtonLit), kTolerance);
    click_at(350, 430);
    EXPECT_TRUE(record_.event("respawn_requested"));
    // The screen closes with the request.
    const ScreenRgb band = over(top, death_band(0));
    EXPECT_TRUE(wait_box(
        info_, 100, 10, 1, 1, [&](const ScreenRgb& p) { return colour_distance(p, band) > 3 * kTolerance; }, true))
        << "the death screen stayed";
    close_and_finish();
}

TEST_F(ScreensWindow, ChatLinesShowAndFadeAndTheChatSendsALineAndACompletedCommand) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    ASSERT_TRUE(start("play-chat"));
    // The newest line's background spans x 0..983 and y 573..599 (40 units above the
    // bottom, 9 high); the input box x 6..1274 and y 678..713. The game's own line
    // about the login comes first: once it has faded, the place shows the ground as it
    // is beside the lines.
    EXPECT_TRUE(wait_box(info_, 600, 590, 1, 1,
                         [&](const ScreenRgb& p) { return colour_distance(p, x_window_pixel(info_, 1100, 590)) <= 2; },
                         true))
        << "the login line stayed";
    const ScreenRgb behind_line = settled(600, 590), behind_box = settled(1000, 700);
    const uint64_t sent_at = clock_monotonic_millis();
    signal("lines");
    ASSERT_TRUE(record_.event("lines_sent"));
    const ScreenRgb line_background = over(behind_line, {0, 0, 0, 0.5f});
    wait_near(info_, 600, 590, line_background, kTolerance);
    // Shown for 9 s, then fading out within the next second.
    wait_near(info_, 600, 590, behind_line, kTolerance);
    EXPECT_GE(clock_monotonic_millis() - sent_at, 9000u) << "the lines faded early";

    // T opens the chat without typing its letter; the open chat shows every line.
    xdotool({"key", "t"});
    wait_near(info_, 1000, 700, over(behind_box, {0, 0, 0, 0.5f}), kTolerance);
    wait_near(info_, 600, 590, line_background, kTolerance);
    x_tool_output("import", {"-window", window_, (folder_ / "chat.png").string()});
    EXPECT_TRUE(std::filesystem::exists(folder_ / "chat.png") && std::filesystem::file_size(folder_ / "chat.png") > 0);
    xdotool({"type", "--delay", "30", "hallo"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(record_.event("chat_ok"));
    wait_near(info_, 1000, 700, behind_box, kTolerance);

    // "/" opens the chat holding "/", which the server is asked to complete.
    xdotool({"key", "slash"});
    ASSERT_TRUE(record_.wait_for("\"text\": \"/\"}"));
    xdotool({"type", "--delay", "30", "gamem"});
    ASSERT_TRUE(record_.wait_for("\"text\": \"/gamem\"}"));
    // The reply's one item, selected in yellow, above the input box.
    EXPECT_TRUE(wait_box(info_, 20, 639, 300, 36, [](const ScreenRgb& p) { return p[0] > 200 && p[1] > 200 && p[2] < 90; },
                         true))
        << "no completion shown";
    xdotool({"key", "Tab"});
    xdotool({"type", "--delay", "30", " creative"});
    xdotool({"key", "Return"});
    EXPECT_TRUE(record_.event("command_ok"));
    close_and_finish();
}

}  // namespace screens_window_test
}  // namespace
