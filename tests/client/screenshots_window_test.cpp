// `zarn play` against the scripted server, standing still before a stone block: F2
// saves "screenshots/YYYY-MM-DD_HH.MM.SS.png" under the data folder, the very frame
// ImageMagick reads from the screen (above the chat, which shows the saved line from
// the next frame on); presses that share a second take the next free suffix. The
// gallery then shows their thumbnails, and a click puts one on the clipboard (read back
// with xclip) and shows "Gekopieerd".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "client/cube_blocks_jar.h"
#include "client/driven_window.h"
#include "platform/clock.h"
#include "support/platform_skip.h"
#include "support/reference_run.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {

namespace fs = std::filesystem;
using ScreenshotsWindow = DrivenGameWindow;

std::vector<std::string> saved_names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator(); it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool wait_for_count(const fs::path& folder, size_t count) {
    const uint64_t deadline = clock_monotonic_millis() + 90'000;
    while (saved_names(folder).size() < count && clock_monotonic_millis() < deadline) clock_sleep_millis(50);
    return saved_names(folder).size() >= count;
}

TEST_F(ScreenshotsWindow, F2SavesTheFrameOnScreenAndTheGalleryCopiesIt) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    TestJar jar;
    add_cube_blocks(jar, test_png_filled(16, 16, 200, 200, 200));
    const fs::path data = data_folder_with(jar);
    write_cube_block_list(data);
    // Nothing in the view moves: no clouds drifting over the still frame.
    std::ofstream(folder_ / "zarn-settings.txt") << "fps_limit=60\nclouds=false\n";
    std::optional<ScriptedPeer> peer =
        start_peer("python3", {test_source_path("/tests/tools/play_scenarios.py"), "play-addons-again", "--seconds",
                               "600", "--record", record_file_.path.string()});
    ASSERT_TRUE(peer);
    peer_.emplace(std::move(*peer));
    ASSERT_TRUE(open_window({{"ZARN_DATA", data.string()}}, {"play", "127.0.0.1:" + std::to_string(peer_->port), "tester"}));
    ASSERT_TRUE(record_.wait_for("{\"event\": \"spawned\", \"server\": 2}"));
    wait_for_terrain(info_);
    (void)settled(672, 400);
    (void)settled(760, 280);

    const fs::path folder = data / "screenshots";
    xdotool({"key", "F2"});
    ASSERT_TRUE(wait_for_count(folder, 1)) << "no screenshot saved";
    const std::vector<std::string> first = saved_names(folder);
    EXPECT_TRUE(std::regex_match(first[0], std::regex(R"(\d{4}-\d\d-\d\d_\d\d\.\d\d\.\d\d\.png)"))) << first[0];
    const fs::path on_screen = folder_ / "on-screen.png";
    (void)x_tool_output("import", {"-window", window_, on_screen.string()});
    // The writer may still be writing: the file is read once its size holds still.
    uintmax_t size = 0;
    for (int tries = 0; tries < 600; ++tries) {
        clock_sleep_millis(100);
        const uintmax_t now = fs::file_size(folder / first[0]);
        if (now == size && now > 0) break;
        size = now;
    }
    // Above the chat, where the saved line shows up a frame later.
    const std::string above_chat = "[1280x420+0+0]";
    const ReferenceRun compare = reference_run("compare -metric AE '" + (folder / first[0]).string() + above_chat +
                                               "' '" + on_screen.string() + above_chat + "' null: 2>&1");
    EXPECT_EQ(compare.output, "0") << "pixels differing from the screen";

    // Three more presses, each once the one before is saved: the game takes one
    // screenshot per frame, so presses that a slow frame gathers up make only one.
    // Saves follow quickly, so names within one second count on.
    for (size_t count = 2; count <= 4; ++count) {
        xdotool({"key", "F2"});
        ASSERT_TRUE(wait_for_count(folder, count)) << "screenshot " << count << " not saved";
    }
    std::map<std::string, std::vector<std::string>> by_second;
    for (const std::string& name : saved_names(folder)) by_second[name.substr(0, 19)].push_back(name);
    for (const auto& [base, names] : by_second) {
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string expected = i == 0 ? base + ".png" : base + "_" + std::to_string(i) + ".png";
            EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
        }
    }

    // The gallery through the mod menu's search and the screenshots gear (second card):
    // the thumbnails replace "Laden…", and a click puts the picture on the clipboard
    // and shows the badge.
    xdotool({"mousemove", "--window", window_, "1135", "620"});
    const std::array<int, 3> panel{21, 23, 28};
    const uint64_t menu_deadline = clock_monotonic_millis() + kPixelWaitMillis;
    while (colour_distance(x_window_pixel(info_, 1135, 300), panel) > 3 && clock_monotonic_millis() < menu_deadline) {
        (void)x_tool_output("python3", {test_source_path("/tests/tools/x_fake_key.py"), "Shift_R"});
        clock_sleep_millis(1500);
    }
    xdotool({"type", "--delay", "60", "scr"});
    clock_sleep_millis(300);
    xdotool({"mousemove", "--window", window_, "1039", "211"});
    xdotool({"click", "1"});
    // The first cell's middle: grass or sky of the newest screenshot, not the loading grey.
    EXPECT_TRUE(wait_for_sight([&] {
        const std::array<int, 3> cell = x_window_pixel(info_, 164 + 112, 160 + 110);
        return cell[0] >= 0 && colour_distance(cell, {32, 35, 42}) > 30 && colour_distance(cell, {198, 243, 94}) > 30;
    })) << "no thumbnail";
    xdotool({"mousemove", "--window", window_, "200", "200"});
    xdotool({"click", "1"});
    wait_near(info_, 164 + 64, 160 + 63, {198, 243, 94}, 6);
    std::string bmp;
    EXPECT_TRUE(wait_for_sight([&] {
        bmp = x_tool_output("xclip", {"-selection", "clipboard", "-t", "image/bmp", "-o"});
        return bmp.size() == 54 + size_t{1280} * 720 * 4;
    })) << bmp.size() << " bytes on the clipboard";
    close_and_finish();
}

}  // namespace
