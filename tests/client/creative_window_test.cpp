// `zarn play` in creative on the scripted server, driven like a player: E opens the
// creative inventory (read off the window: the panel's flat colour from the test jar),
// a left press takes the grid's first item and a second puts it into the first hotbar
// slot, and the server checks the creative set-slot packet that brings it there. At
// 1280 x 720 the GUI scale is 3, the frame 427 x 240 units and the creative panel's
// corner at (116, 52).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "client/game_process_fixture.h"
#include "platform/clock.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {

using CreativeWindow = GameProcessTest;

constexpr uint64_t kCreativePatienceMillis = 90'000;
constexpr std::array<int, 3> kPanelColour{40, 160, 80};

// The window's pixel at a point of the creative panel, in GUI units.
int panel_px(float panel_unit, float corner) { return static_cast<int>((corner + panel_unit) * 3); }

// Waits for the scenario's record to hold `wanted`; false on a protocol fault or after
// the patience ran out.
bool wait_record(const ScratchFile& record, const std::string& wanted, std::string& text) {
    const uint64_t deadline = clock_monotonic_millis() + kCreativePatienceMillis;
    while (clock_monotonic_millis() < deadline) {
        text.clear();
        for (const std::string& line : record.lines()) text += line + "\n";
        if (text.find(wanted) != std::string::npos) return true;
        if (text.find("\"protocol_error\"") != std::string::npos) return false;
        clock_sleep_millis(50);
    }
    return false;
}

bool wait_pointer_grabbed(bool grabbed) {
    const uint64_t deadline = clock_monotonic_millis() + kCreativePatienceMillis;
    while (clock_monotonic_millis() < deadline) {
        (void)x_tool_output("xdotool", {"mousemove", "1800", "1000"});
        const bool free = x_tool_output("xdotool", {"getmouselocation"}).starts_with("x:1800 y:1000 ");
        if (free != grabbed) return true;
        clock_sleep_millis(50);
    }
    return false;
}

TEST_F(CreativeWindow, EOpensTheInventoryAndAGridItemPutIntoTheHotbarReachesTheServer) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    TestJar jar;
    jar.texture("gui/container/creative_inventory/tab_items",
                test_png_filled(256, 256, kPanelColour[0], kPanelColour[1], kPanelColour[2]));
    const std::filesystem::path data = data_folder_with(jar);
    std::filesystem::copy_file(test_source_path("/tests/client/fixtures/items_26.3.txt"), data / "items.txt");

    ScratchFile record;
    std::optional<ScriptedPeer> peer = start_peer(
        "python3", {test_source_path("/tests/tools/play_scenarios.py"), "play-creative", "--seconds", "600", "--record",
                    record.path.string()});
    ASSERT_TRUE(peer);
    auto child = start_game({{"ZARN_DATA", data.string()}}, {"play", "127.0.0.1:" + std::to_string(peer->port), "tester"});
    ASSERT_TRUE(child.ok()) << child.error().message;
    EndsTheGame game{*child};
    const std::string window = x_wait_for_window(child->id, "Zarn Client", kCreativePatienceMillis);
    ASSERT_FALSE(window.empty()) << "no window appeared";
    (void)x_tool_output("xdotool", {"windowfocus", "--sync", window});
    const std::string info = x_tool_output("xwininfo", {"-id", window});

    std::string events;
    ASSERT_TRUE(wait_record(record, "\"spawned\"", events)) << events;
    ASSERT_TRUE(wait_pointer_grabbed(true)) << "the spawn did not grab the pointer";
    (void)x_tool_output("xdotool", {"key", "e"});
    EXPECT_TRUE(wait_pointer_grabbed(false)) << "E did not free the pointer";
    // The panel's right border, beside the scroller.
    wait_near(info, panel_px(192, 116), panel_px(70, 52), kPanelColour, 3);
    keep_screenshot(window, "creative-screen.png");

    const std::string x_grid = std::to_string(panel_px(17, 116)), y_grid = std::to_string(panel_px(26, 52));
    const std::string y_hotbar = std::to_string(panel_px(120, 52));
    (void)x_tool_output("xdotool", {"mousemove", "--window", window, x_grid, y_grid, "click", "1"});
    (void)x_tool_output("xdotool", {"mousemove", "--window", window, x_grid, y_hotbar, "click", "1"});
    EXPECT_TRUE(wait_record(record, "\"scenario_ok\"", events)) << events;
    close_window_and_finish(window, *child, game);
    EXPECT_EQ(peer->wait(), 0);
}

}  // namespace
