// The player's own files as named pipes that nobody writes to, in the whole program:
// the settings file, "servers.json" and a world's "level.dat". A plain open of such a
// file waits for a writer for ever; the game must read past it with a word in its log,
// keep drawing, and still end when the window manager asks the window to close.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "client/game_process_fixture.h"
#include "support/platform_skip.h"
#include "support/test_jar.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {
namespace fifo_window_test {

namespace fs = std::filesystem;

using FifoWindow = GameProcessTest;

void make_fifo(const fs::path& path) {
    fs::create_directories(path.parent_path());
    ASSERT_EQ(std::system(("mkfifo '" + path.string() + "'").c_str()), 0) << path;
}

// A left click on a window pixel of the 1280 x 720 window (GUI scale 3).
void click_at(const std::string& window, int x, int y) {
    (void)x_tool_output("xdotool", {"mousemove", "--window", window, std::to_string(x), std::to_string(y)});
    clock_sleep_millis(100);
    (void)x_tool_output("xdotool", {"click", "1"});
}

struct FifoCase {
    const char* what;
    // Where the pipe goes, from the working folder and the data folder.
    std::function<fs::path(const fs::path& folder, const fs::path& data)> pipe;
    // The log's word on it.
    const char* logged;
    // Whether the file is read only once the title menu's Singleplayer is clicked.
    bool singleplayer;
};

TEST_F(FifoWindow, APipeForAPlayerFileIsPassedOverAndTheCloseStillEndsTheGame) {
    ZARN_SKIP_ON_WINDOWS("makes named pipes and drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    const FifoCase cases[] = {
        {"instellingen", [](const fs::path& folder, const fs::path&) { return folder / "zarn-settings.txt"; },
         "zarn-settings.txt", false},
        {"servers.json", [](const fs::path& folder, const fs::path&) { return folder / "servers.json"; },
         "geen gewoon bestand", false},
        {"level.dat",
         [](const fs::path&, const fs::path& data) { return data / "saves" / "pijp" / "level.dat"; },
         "Wereld overgeslagen: ", true},
    };
    // The fixture would read the settings file to add its frame limit.
    frame_limit_ = false;
    for (const FifoCase& fifo : cases) {
        SCOPED_TRACE(fifo.what);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        const fs::path data = data_folder_with(TestJar{});
        make_fifo(fifo.pipe(folder_, data));
        auto child = start_game({{"ZARN_DATA", data.string()}, {"HOME", folder_.string()}});
        ASSERT_TRUE(child.ok()) << child.error().message;
        EndsTheGame ends{*child};
        const std::string window = x_wait_for_window(child->id, "Zarn Client");
        ASSERT_FALSE(window.empty()) << "no window appeared";
        (void)x_tool_output("xdotool", {"windowfocus", "--sync", window});

        // The word in the log; for the world, after Singleplayer is clicked (again until
        // it comes, since the first clicks may reach the loading screen).
        bool logged = false;
        for (const uint64_t deadline = clock_monotonic_millis() + kPixelWaitMillis;
             !logged && clock_monotonic_millis() < deadline;) {
            if (fifo.singleplayer) click_at(window, 640, 354);
            for (int i = 0; i < 20 && !logged; ++i) {
                logged = log_text().find(fifo.logged) != std::string::npos;
                if (!logged) clock_sleep_millis(50);
            }
        }
        EXPECT_TRUE(logged) << log_text();
        // Frames go on past the file: the help lines come just before the first one.
        EXPECT_TRUE(wait_for_sight([&] { return log_text().find("T opent de chat") != std::string::npos; }))
            << log_text();
        // The window manager's close request is answered (the fixture's wait is a
        // generous bound, not a measurement) with exit 0.
        close_window_and_finish(window, *child, ends);
    }
}

}  // namespace fifo_window_test
}  // namespace
