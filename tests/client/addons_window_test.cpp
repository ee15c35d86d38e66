// `zarn play` against a server whose plugin switches zoom and fullbright off: the list
// reaches the log, Right Shift (a lone right Shift key) opens the mod menu over the
// world, a click on the blocked zoom card changes nothing and one on free look is
// saved. At 1280 x 720 the addon pages' layout units are pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "client/game_process_fixture.h"
#include "client/mod_menu_window.h"
#include "platform/clock.h"
#include "support/file_text.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {

using AddonsWindow = GameProcessTest;

constexpr uint64_t kPatience = 90'000;
constexpr int kTolerance = 3;
constexpr std::array<int, 3> kPanelFill{21, 23, 28}, kCardBorder{35, 38, 46};

void xdotool_run(std::vector<std::string> args) { (void)x_tool_output("xdotool", std::move(args)); }

TEST_F(AddonsWindow, TheServerSwitchesZoomOffAndRightShiftOpensTheModMenu) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    TestJar jar;
    const std::filesystem::path data = data_folder_with(jar);
    ScratchFile record;
    std::optional<ScriptedPeer> peer =
        start_peer("python3", {test_source_path("/tests/tools/play_scenarios.py"), "play-addons", "--seconds", "600",
                               "--record", record.path.string()});
    ASSERT_TRUE(peer);
    auto child = start_game({{"ZARN_DATA", data.string()}}, {"play", "127.0.0.1:" + std::to_string(peer->port), "tester"});
    ASSERT_TRUE(child.ok()) << child.error().message;
    EndsTheGame game{*child};
    const std::string window = x_wait_for_window(child->id, "Zarn Client", kPatience);
    ASSERT_FALSE(window.empty()) << "no window appeared";
    const std::string info = x_tool_output("xwininfo", {"-id", window});

    const uint64_t deadline = clock_monotonic_millis() + kPatience;
    while (log_text().find("Zarn-plugin: uit op deze server: zoom, fullbright") == std::string::npos &&
           clock_monotonic_millis() < deadline)
        clock_sleep_millis(50);
    ASSERT_NE(log_text().find("Zarn-plugin: uit op deze server: zoom, fullbright"), std::string::npos) << log_text();

    xdotool_run({"windowfocus", "--sync", window});
    // The pointer away from every card, so no border shows hovered.
    xdotool_run({"mousemove", "--window", window, "1135", "620"});
    const std::filesystem::path addons_file = folder_ / "zarn-addons.txt";
    (void)mod_menu_open_by_right_shift(info, kPatience);
    // The panel beside the cards, and the left border of the first card.
    wait_near(info, 1135, 300, kPanelFill, kTolerance);
    wait_near(info, 370, 221, kCardBorder, kTolerance);

    // Zoom (row 2, left) is switched off by the server: nothing is saved.
    xdotool_run({"mousemove", "--window", window, "400", "337"});
    xdotool_run({"click", "1"});
    // Free look (row 3, left): switched off and saved.
    xdotool_run({"mousemove", "--window", window, "400", "405"});
    xdotool_run({"click", "1"});
    const uint64_t save_deadline = clock_monotonic_millis() + kPatience;
    while (file_text(addons_file).find("freelook=false") == std::string::npos && clock_monotonic_millis() < save_deadline)
        clock_sleep_millis(50);
    const std::string saved = file_text(addons_file);
    EXPECT_NE(saved.find("freelook=false\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("zoom=true\n"), std::string::npos) << saved;
    close_window_and_finish(window, *child, game);
    EXPECT_EQ(peer->wait(), 0);
}

}  // namespace
