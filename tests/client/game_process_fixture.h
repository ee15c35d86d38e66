// The game program as a child process on the test's X server: a scratch working
// folder of its own, starting `zarn` there, collecting its end, the log it leaves, and
// waiting for what its window shows.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/env.h"
#include "platform/process.h"
#include "support/file_text.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_tools.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARN_GAME_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZARN_GAME_UNDER_ASAN 1
#endif

// Ends the game when a failed assertion leaves the test early.
struct EndsTheGame {
    ChildProcess& child;
    bool finished = false;
    ~EndsTheGame() {
        if (finished) return;
        (void)process_kill(child);
        (void)process_wait(child);
    }
};

class GameProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("zarn-game-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                   std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    Result<ChildProcess> start_game(std::vector<std::pair<std::string, std::string>> env = {},
                                    std::vector<std::string> args = {"menu", "tester"}) {
#ifdef ZARN_GAME_UNDER_ASAN
        // The game draws from its first screen on, and llvmpipe's JIT-compiled drawing
        // code keeps allocations whose frames belong to no module, so no suppression
        // can name them: as in the GL tests, the process that draws goes unchecked
        // for leaks (the other sanitizer checks stay on).
        env.emplace_back("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1");
#endif
        // The boot would fetch the extra game files the data folder lacks and the sound
        // loader the asset index; a test that wants a fetch sets the variable itself, or
        // clears `offline_` to leave it out (with a stand-in curl on PATH).
        if (offline_ && std::none_of(env.begin(), env.end(), [](const auto& e) { return e.first == "ZARN_OFFLINE"; }))
            env.emplace_back("ZARN_OFFLINE", "1");
        // The cosmetics worker asks the vendor's service about every other player it
        // sees; a test never reaches the internet, so unless it names its own service
        // the address is a closed port on this machine.
        if (std::none_of(env.begin(), env.end(), [](const auto& e) { return e.first == "ZARN_UPDATE_URL"; }))
            env.emplace_back("ZARN_UPDATE_URL", "https://127.0.0.1:9");
        return start_in_folder(test_binary_path("/zarn"), std::move(args), std::move(env));
    }

    // The Windows program `exe` under Wine, offline, at the title menu.
    Result<ChildProcess> start_windows_game(const std::string& exe, std::vector<std::pair<std::string, std::string>> env) {
        env.emplace_back("ZARN_OFFLINE", "1");
        return start_in_folder("wine", {exe, "menu", "tester"}, std::move(env));
    }

    // The HUD and the minimap draw into the screen's corners, which tests probe: a test
    // that writes no addon file of its own plays without them.
    void write_quiet_addons_file() const {
        const std::filesystem::path file = folder_ / "zarn-addons.txt";
        if (!std::filesystem::exists(file)) std::ofstream(file, std::ios::binary) << "hud=false\nminimap=false\n";
    }

    // Without a limit the game draws as many frames as it can, and a focused window
    // under llvmpipe then takes a core or more while the test mostly waits for what a
    // few frames show: a test's game draws at most 60 a second unless the test names
    // its own limit, or clears `frame_limit_` to leave the settings file to the game.
    void write_frame_limit() const {
        if (!frame_limit_) return;
        const std::filesystem::path file = folder_ / "zarn-settings.txt";
        std::string text = std::filesystem::exists(file) ? file_text(file) : std::string();
        if (text.starts_with("fps_limit=") || text.find("\nfps_limit=") != std::string::npos) return;
        if (!text.empty() && !text.ends_with('\n')) text += '\n';
        write_file_text(file, text + "fps_limit=60\n");
    }

    // A test that gives the game a HOME of its own would otherwise give Mesa an empty
    // shader cache too, and every shader would be compiled again: the game keeps the
    // cache this test program's own start would use (which changes no pixel).
    static void keep_shader_cache(std::vector<std::pair<std::string, std::string>>& env) {
        const auto named = [&](const char* name) {
            return std::any_of(env.begin(), env.end(), [&](const auto& e) { return e.first == name; });
        };
        if (named("MESA_SHADER_CACHE_DIR") || !(named("HOME") || named("XDG_CACHE_HOME"))) return;
        std::string cache;
        if (auto dir = env_get("MESA_SHADER_CACHE_DIR"); dir && !dir->empty()) {
            cache = *dir;
        } else if (auto xdg = env_get("XDG_CACHE_HOME"); xdg && !xdg->empty()) {
            cache = *xdg + "/mesa_shader_cache";
        } else if (auto home = env_get("HOME"); home && !home->empty()) {
            cache = *home + "/.cache/mesa_shader_cache";
        }
        if (!cache.empty()) env.emplace_back("MESA_SHADER_CACHE_DIR", cache);
    }

    Result<ChildProcess> start_in_folder(std::string program, std::vector<std::string> args,
                                         std::vector<std::pair<std::string, std::string>> env) {
        write_quiet_addons_file();
        write_frame_limit();
        keep_shader_cache(env);
        ProcessOptions options;
        options.program = std::move(program);
        options.args = std::move(args);
        options.working_dir = folder_.string();
        options.stdin_mode = StdioMode::Null;
        options.stdout_mode = StdioMode::Pipe;
        options.stderr_mode = StdioMode::Pipe;
        options.env = std::move(env);
        return process_start(options);
    }

    ProcessOutput finish(ChildProcess& child) {
        CommunicateLimits limits;
        limits.timeout_millis = 60000;
        auto output = process_communicate(child, "", limits);
        EXPECT_TRUE(output.ok());
        return output.ok() ? *output : ProcessOutput{};
    }

    // A busy machine running the sanitized program may take long to show a frame.
    static constexpr uint64_t kPixelWaitMillis = 90'000;

    // Waits until the window's client pixel (x, y) on screen shows the colour, as
    // ImageMagick names it; the first frames may not be on screen yet when the window
    // maps. The window's place comes from its xwininfo text.
    // A colour given as "srgb(r,g,b)" is compared with the pixel as read in this process.
    static void wait_for(const std::string& info, int x, int y, const char* colour) {
        std::array<int, 3> wanted{};
        if (std::sscanf(colour, "srgb(%d,%d,%d)", &wanted[0], &wanted[1], &wanted[2]) == 3) {
            wait_near(info, x, y, wanted, 0);
            return;
        }
        const std::string crop = x_window_crop(info, x, y);
        std::string pixel;
        const uint64_t deadline = clock_monotonic_millis() + kPixelWaitMillis;
        while (pixel.find(colour) == std::string::npos && clock_monotonic_millis() < deadline) {
            pixel = x_tool_output("import", {"-window", "root", "-crop", crop, "txt:-"});
            if (pixel.find(colour) == std::string::npos) clock_sleep_millis(50);
        }
        EXPECT_NE(pixel.find(colour), std::string::npos) << pixel;
    }

    // Waits until the pixel is within `tolerance` (the sum of the channel differences)
    // of the colour: for colours blended over the clear, whose last bit the driver rounds.
    // Polls until `seen` holds; false when it still does not after kPixelWaitMillis.
    static bool wait_for_sight(const std::function<bool()>& seen) {
        const uint64_t deadline = clock_monotonic_millis() + kPixelWaitMillis;
        for (;;) {
            if (seen()) return true;
            if (clock_monotonic_millis() >= deadline) return false;
            clock_sleep_millis(50);
        }
    }

    static void wait_near(const std::string& info, int x, int y, std::array<int, 3> colour, int tolerance) {
        std::array<int, 3> pixel{-1, -1, -1};
        const uint64_t deadline = clock_monotonic_millis() + kPixelWaitMillis;
        while (colour_distance(pixel, colour) > tolerance && clock_monotonic_millis() < deadline) {
            pixel = x_window_pixel(info, x, y);
            if (colour_distance(pixel, colour) > tolerance) clock_sleep_millis(50);
        }
        EXPECT_LE(colour_distance(pixel, colour), tolerance)
            << "(" << pixel[0] << ", " << pixel[1] << ", " << pixel[2] << ") at " << x << ", " << y;
    }

    // Waits for the world frame in the 1280 x 720 window: its lower part, where the
    // floor lies in front of the spawn, far from the colour of the sky above, and
    // neither of them the title backdrop nor a plain clear to the sky colour.
    static void wait_for_terrain(const std::string& info) {
        std::array<int, 3> sky{}, floor{};
        const auto plain = [](const std::array<int, 3>& c) {
            return c == std::array<int, 3>{20, 23, 28} || c == std::array<int, 3>{120, 167, 255} || c[0] < 0;
        };
        const uint64_t deadline = clock_monotonic_millis() + kPixelWaitMillis;
        while (clock_monotonic_millis() < deadline) {
            sky = x_window_pixel(info, 640, 60);
            floor = x_window_pixel(info, 640, 660);
            if (!plain(sky) && !plain(floor) && colour_distance(sky, floor) > 90) return;
            clock_sleep_millis(50);
        }
        ADD_FAILURE() << "no terrain below the sky: sky (" << sky[0] << ", " << sky[1] << ", " << sky[2]
                      << "), floor (" << floor[0] << ", " << floor[1] << ", " << floor[2] << ")";
    }

    // A picture of the window, kept in the build folder for whoever looks at the run
    // afterwards.
    static void keep_screenshot(const std::string& window, const std::string& name) {
        const std::filesystem::path pictures = test_binary_path("/screenshots");
        std::filesystem::create_directories(pictures);
        (void)x_tool_output("import", {"-window", window, (pictures / name).string()});
    }

    // The data folder, with the jar as the client jar the boot reads.
    std::filesystem::path data_folder_with(const TestJar& jar) {
        const std::filesystem::path data = folder_ / "data";
        std::filesystem::create_directories(data);
        jar.write(data / "client.jar");
        std::ofstream(data / "client-jar.txt") << (data / "client.jar").string() << "\n";
        return data;
    }

    // The folder whose files move the scripted server on to its next step.
    std::filesystem::path signals_folder() {
        const std::filesystem::path signals = folder_ / "signals";
        std::filesystem::create_directories(signals);
        return signals;
    }

    std::string log_text() {
        std::ifstream file(folder_ / "tovi.log", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Closes the game's window as a player would; the game must end cleanly. After a
    // failure the game's log is printed first, to say why.
    void close_window_and_finish(const std::string& window, ChildProcess& child) {
        if (HasFailure()) std::printf("%s\n", log_text().c_str());
        x_close_window(window);
        const ProcessOutput output = finish(child);
        EXPECT_EQ(output.exit_code, 0) << output.err;
    }

    void close_window_and_finish(const std::string& window, ChildProcess& child, EndsTheGame& ends) {
        close_window_and_finish(window, child);
        ends.finished = true;
    }

    std::filesystem::path folder_;
    bool offline_ = true;
    bool frame_limit_ = true;
};
