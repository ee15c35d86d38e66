// `zarn play` against a server whose plugin switches zoom off, then, after that server
// drops the player, through "Direct verbinden" to one without the plugin. Facing a
// stone block at eye height 6.5 blocks ahead: C held zooms four times, so the block
// covers the sky beside it. Where the server switched zoom off the view stays as it
// was for 40 client ticks of a held C; the new login empties the rules, and C zooms.
// At 1280 x 720 the block spans about x 600..680 and y 330..409 unzoomed, x 460..820
// and y 223..583 zoomed; the crosshair covers the middle 46 pixels.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "client/cube_blocks_jar.h"
#include "client/driven_window.h"
#include "client/scenario_turns.h"
#include "menu/title_layout.h"
#include "platform/clock.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {
namespace addons_zoom_window_test {

using ScreenRgb = std::array<int, 3>;
using AddonsZoomWindow = DrivenGameWindow;

constexpr uint32_t kWidth = 1280, kHeight = 720;
constexpr int kTolerance = 9;
// On the block's face beside the crosshair, and in the sky right of the block where
// only the zoomed block reaches.
constexpr int kBlockX = 672, kBlockY = 400, kBesideX = 760, kBesideY = 280;

void click_button(const std::string& window, const TitleMenu& plan, uint64_t action) {
    for (const MenuButton& b : title_menu_layout(plan, kWidth, kHeight)) {
        if (b.action != action) continue;
        xdotool({"mousemove", "--window", window, std::to_string(static_cast<int>(b.x + b.width / 2)),
                 std::to_string(static_cast<int>(b.y + b.height / 2))});
        xdotool({"click", "1"});
        return;
    }
    ADD_FAILURE() << "no button for action " << action;
}

TEST_F(AddonsZoomWindow, CNoLongerZoomsWhereTheServerSaysSoUntilAReconnectEmptiesTheRules) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    TestJar jar;
    add_cube_blocks(jar, test_png_filled(16, 16, 200, 200, 200));
    const std::filesystem::path data = data_folder_with(jar);
    write_cube_block_list(data);
    std::ofstream(folder_ / "zarn-settings.txt") << "fps_limit=60\n";
    const std::filesystem::path signals = signals_folder();
    const auto signal = [&](const char* name) { std::ofstream(signals / name) << "\n"; };
    std::optional<ScriptedPeer> peer =
        start_peer("python3", {test_source_path("/tests/tools/play_scenarios.py"), "play-addons-zoom,play-addons-again",
                               "--seconds", "600", "--record", record_file_.path.string(), "--signals",
                               signals.string()});
    ASSERT_TRUE(peer);
    peer_.emplace(std::move(*peer));
    const std::string address = "127.0.0.1:" + std::to_string(peer_->port);
    ASSERT_TRUE(open_window({{"ZARN_DATA", data.string()}}, {"play", address, "tester"}));

    ASSERT_TRUE(record_.event("features_sent"));
    EXPECT_TRUE(wait_pointer_free(false)) << "the spawn did not grab the pointer";
    const uint64_t deadline = clock_monotonic_millis() + kPixelWaitMillis;
    while (log_text().find("Zarn-plugin: uit op deze server: zoom, fullbright") == std::string::npos &&
           clock_monotonic_millis() < deadline)
        clock_sleep_millis(50);
    ASSERT_NE(log_text().find("Zarn-plugin: uit op deze server: zoom, fullbright"), std::string::npos) << log_text();
    wait_for_terrain(info_);
    const ScreenRgb block = settled(kBlockX, kBlockY), sky = settled(kBesideX, kBesideY);
    ASSERT_GT(colour_distance(block, sky), 40) << "the block does not stand out against the sky";

    // C held while the server counts 40 of the client's ticks: the view stays.
    xdotool({"keydown", "c"});
    signal("held");
    EXPECT_TRUE(record_.event("held"));
    EXPECT_LE(colour_distance(settled(kBesideX, kBesideY), sky), kTolerance) << "C zoomed where zoom is off";
    keep_screenshot(window_, "zoom-switched-off.png");
    xdotool({"keyup", "c"});

    // The server drops the player; "Terug" leads to the server list, whose "Direct
    // verbinden" joins the second server by its address.
    signal("drop");
    EXPECT_TRUE(wait_pointer_free(true)) << "the kick did not free the pointer";
    TitleMenu plan;
    plan.screen = MenuScreen{MenuScreen::Message{"Verbinding verbroken", "Tot ziens"}};
    click_button(window_, plan, 10);
    plan.screen = MenuScreen{MenuScreen::Multiplayer{}};
    click_button(window_, plan, 5);
    xdotool({"type", "--delay", "30", address});
    plan.screen = MenuScreen{MenuScreen::DirectConnect{address}};
    click_button(window_, plan, 4);
    ASSERT_TRUE(record_.wait_for("{\"event\": \"spawned\", \"server\": 2}"));
    EXPECT_TRUE(wait_pointer_free(false)) << "the second spawn did not grab the pointer";

    // Without the plugin's list everything is allowed again: C zooms the block over the sky.
    wait_near(info_, kBlockX, kBlockY, block, kTolerance);
    xdotool({"keydown", "c"});
    wait_near(info_, kBesideX, kBesideY, block, kTolerance);
    keep_screenshot(window_, "zoom-after-reconnect.png");
    xdotool({"keyup", "c"});
    wait_near(info_, kBesideX, kBesideY, sky, kTolerance);
    close_and_finish();
}

}  // namespace addons_zoom_window_test
}  // namespace
