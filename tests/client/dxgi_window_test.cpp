// `zarn menu` with the dxgi option: on a system without DXGI the start-up says once
// that it keeps the OpenGL swap, and the frames still reach the window; the Windows
// program under Wine says which way it presents, and its frames reach the window too.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "client/game_process_fixture.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "support/platform_skip.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {
namespace dxgi_window_test {

using DxgiWindow = GameProcessTest;

constexpr uint64_t kPatienceMillis = 90'000;

// Waits until the window's client pixel (20, 600), beside the title menu, shows the
// title backdrop's clear colour (0.08, 0.09, 0.11), drawn and presented frame after frame.
void expect_backdrop(const std::string& info) {
    const std::array<int, 3> backdrop{20, 23, 28};
    std::array<int, 3> seen{};
    const uint64_t deadline = clock_monotonic_millis() + kPatienceMillis;
    while (clock_monotonic_millis() < deadline) {
        seen = x_window_pixel(info, 20, 600);
        if (colour_distance(seen, backdrop) <= 3) break;
        clock_sleep_millis(50);
    }
    EXPECT_LE(colour_distance(seen, backdrop), 3) << seen[0] << ", " << seen[1] << ", " << seen[2];
}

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
    expect_backdrop(x_tool_output("xwininfo", {"-id", window}));

    close_window_and_finish(window, *child);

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

// The Windows program on Wine's OpenGL: DXGI starts where the driver shares its
// textures with OpenGL, else the fallback line names what is missing (on Mesa, the
// interop extension); either way the title menu's frames reach the window.
TEST_F(DxgiWindow, TheWindowsProgramUnderWineSaysHowItPresentsAndFramesShow) {
    ZARN_SKIP_ON_WINDOWS("starts Wine from the Linux side");
    const std::optional<std::string> exe = env_get("ZARN_GAME_WINE");
    if (!exe || exe->empty()) GTEST_SKIP() << "ZARN_GAME_WINE names no zarn.exe (scripts/test-windows.sh sets it)";
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    std::ofstream(folder_ / "zarn-settings.txt") << "dxgi=true\n";
    std::filesystem::create_directories(folder_ / "leeg");
    auto child = start_windows_game(*exe, {{"ZARN_DATA", (folder_ / "leeg").string()}});
    ASSERT_TRUE(child.ok()) << child.error().message;
    const std::string window = x_wait_for_window(child->id, "Zarn Client", kPatienceMillis);
    ASSERT_FALSE(window.empty()) << "no window appeared";
    expect_backdrop(x_tool_output("xwininfo", {"-id", window}));

    close_window_and_finish(window, *child);
    std::vector<std::string> chosen;
    std::istringstream in(log_text());
    for (std::string line; std::getline(in, line);) {
        if (line.ends_with("\r")) line.pop_back();
        if (line.starts_with("Weergave: DXGI op ") ||
            (line.starts_with("DXGI-weergave niet beschikbaar (") && line.ends_with("); gewone OpenGL-weergave.")))
            chosen.push_back(line);
    }
    EXPECT_EQ(chosen.size(), 1u) << log_text();
    EXPECT_EQ(log_text().find("DXGI-weergave gestopt"), std::string::npos) << log_text();
}

}  // namespace dxgi_window_test
}  // namespace
