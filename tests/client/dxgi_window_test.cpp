// `zarn menu` with the dxgi option on a system without DXGI: the start-up says once
// that it keeps the OpenGL swap, and the frames still reach the window.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "client/game_process_fixture.h"
#include "platform/clock.h"
#include "support/platform_skip.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {

using DxgiWindow = GameProcessTest;

constexpr uint64_t kPatienceMillis = 90'000;

TEST_F(DxgiWindow, WithoutDxgiTheOptionFallsBackToTheSwapOnceAndFramesShow) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    std::ofstream(folder_ / "zarn-settings.txt") << "dxgi=true\n";
    std::filesystem::create_directories(folder_ / "leeg");
    auto child = start_game({{"ZARN_DATA", (folder_ / "leeg").string()}});
    ASSERT_TRUE(child.ok()) << child.error().message;
    const std::string window = x_wait_for_window(child->id, "Zarn Client", kPatienceMillis);
    ASSERT_FALSE(window.empty()) << "no window appeared";
    const std::string info = x_tool_output("xwininfo", {"-id", window});
    // The title backdrop's clear colour (0.08, 0.09, 0.11) beside the menu, drawn and
    // swapped frame after frame.
    const std::array<int, 3> backdrop{20, 23, 28};
    std::array<int, 3> seen{};
    const uint64_t deadline = clock_monotonic_millis() + kPatienceMillis;
    while (clock_monotonic_millis() < deadline) {
        seen = x_window_pixel(info, 20, 600);
        if (colour_distance(seen, backdrop) <= 3) break;
        clock_sleep_millis(50);
    }
    EXPECT_LE(colour_distance(seen, backdrop), 3) << seen[0] << ", " << seen[1] << ", " << seen[2];

    x_tool_output("python3", {ZARN_SOURCE_DIR "/tests/tools/x_close_window.py", window});
    const ProcessOutput output = finish(*child);
    EXPECT_EQ(output.exit_code, 0) << output.err;

    std::vector<std::string> lines;
    std::istringstream in(log_text());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::string fallback =
        "DXGI-weergave niet beschikbaar (DXGI bestaat alleen op Windows); gewone OpenGL-weergave.";
    const auto at = std::find(lines.begin(), lines.end(), fallback);
    ASSERT_NE(at, lines.end()) << log_text();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), fallback), 1);
    // After the processor line, before the help lines.
    ASSERT_NE(at, lines.begin());
    EXPECT_TRUE((at - 1)->ends_with(" mesh-threads")) << *(at - 1);
    ASSERT_NE(at + 1, lines.end());
    EXPECT_TRUE((at + 1)->starts_with("Besturing: ")) << *(at + 1);
    EXPECT_EQ(log_text().find("DXGI-weergave gestopt"), std::string::npos);
}

}  // namespace
