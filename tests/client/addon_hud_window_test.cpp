// `zarn play` with the HUD addon on: the frame-rate box sits at the top left over the
// sky; through the HUD card's gear in the mod menu the editor opens, a drag moves the
// box and "zarn-hud.txt" holds its new place, Ctrl+Z puts it back and Escape leaves the
// editor with the old place saved. At 1280 x 720 the reference units are pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "client/game_process_fixture.h"
#include "client/mod_menu_window.h"
#include "platform/clock.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {

using AddonHudWindow = GameProcessTest;

constexpr uint64_t kHudPatience = 90'000;
constexpr std::array<int, 3> kLime{198, 243, 94};
constexpr const char* kDefaultFpsLine = "fps=1,0,0,12,12,1,1\n";

void hud_xdotool(std::vector<std::string> args) { (void)x_tool_output("xdotool", std::move(args)); }

std::string hud_file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The box's fill, (12, 13, 16) at 0.55, over the sky just left of the box.
bool fps_box_shows(const std::string& info) {
    const std::array<int, 3> sky = x_window_pixel(info, 6, 23), box = x_window_pixel(info, 15, 23);
    if (sky[0] < 0 || box[0] < 0 || colour_distance(sky, box) < 60) return false;
    const std::array<int, 3> fill{12, 13, 16};
    std::array<int, 3> expected{};
    for (size_t i = 0; i < 3; ++i) expected[i] = static_cast<int>(std::lround(sky[i] * 0.45 + fill[i] * 0.55));
    return colour_distance(box, expected) <= 6;
}

TEST_F(AddonHudWindow, TheFpsBoxShowsAndTheEditorMovesUndoesAndSavesIt) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    std::ofstream(folder_ / "zarn-addons.txt") << "minimap=false\n";
    const std::filesystem::path hud_file = folder_ / "zarn-hud.txt";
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
    const std::string window = x_wait_for_window(child->id, "Zarn Client", kHudPatience);
    ASSERT_FALSE(window.empty()) << "no window appeared";
    const std::string info = x_tool_output("xwininfo", {"-id", window});

    EXPECT_TRUE(wait_for_sight([&] { return fps_box_shows(info); }))
        << "sky " << x_window_pixel(info, 6, 23)[0] << ", box " << x_window_pixel(info, 15, 23)[0];

    // The mod menu, then the gear of the HUD card (the fourth card, right column).
    hud_xdotool({"windowfocus", "--sync", window});
    hud_xdotool({"mousemove", "--window", window, "1135", "620"});
    ASSERT_TRUE(mod_menu_open_by_right_shift(info, kHudPatience)) << "no mod menu";
    hud_xdotool({"mousemove", "--window", window, "1046", "289"});
    hud_xdotool({"click", "1"});
    ASSERT_TRUE(wait_for_sight([&] { return colour_distance(x_window_pixel(info, 764, 36), kLime) <= 6; }))
        << "no editor: its done button is not there";

    // A drag from inside the box: its top-left lands on (212, 312), the grid takes it to
    // (216, 312), and the middle third of the height anchors it at the middle.
    hud_xdotool({"mousemove", "--window", window, "20", "23"});
    hud_xdotool({"mousedown", "1"});
    hud_xdotool({"mousemove", "--window", window, "80", "120"});
    hud_xdotool({"mousemove", "--window", window, "220", "323"});
    hud_xdotool({"mouseup", "1"});
    EXPECT_TRUE(wait_for_sight([&] { return hud_file_text(hud_file).find("fps=1,0,0.5,216,-37,1,1\n") != std::string::npos; }))
        << hud_file_text(hud_file);

    hud_xdotool({"key", "ctrl+z"});
    EXPECT_TRUE(wait_for_sight([&] { return hud_file_text(hud_file).find(kDefaultFpsLine) != std::string::npos; }))
        << hud_file_text(hud_file);
    hud_xdotool({"key", "Escape"});
    EXPECT_TRUE(wait_for_sight([&] { return colour_distance(x_window_pixel(info, 764, 36), kLime) > 60; }))
        << "the editor stayed open";
    EXPECT_NE(hud_file_text(hud_file).find(kDefaultFpsLine), std::string::npos) << hud_file_text(hud_file);
    EXPECT_TRUE(wait_for_sight([&] { return fps_box_shows(info); })) << "the box is back at the top left";

    close_window_and_finish(window, *child, game);
    EXPECT_EQ(peer->wait(), 0);
}

}  // namespace
