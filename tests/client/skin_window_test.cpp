// `zarn play` against a server whose player list names another player's skin on the
// texture server: the stand-in curl holds the download back until the player has
// been seen in the default skin, then serves the colour-coded test skin, and the
// front of that player's head, straight ahead of the spawn, turns from the default
// skin's colour to the coded head front's, whatever light falls on it (the probe
// compares the channels' ratios). The download went over https into the data
// folder's skin cache.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "client/game_process_fixture.h"
#include "gamedata/setup_fixture.h"
#include "platform/env.h"
#include "render/coded_skin.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {
namespace skin_window_test {

using SkinWindow = GameProcessTest;

constexpr const char* kTextureId = "5a524e0c0ded5c1e";  // as the play-skin scenario names it

// A colour in some white light: its channels keep the colour's ratios.
bool shows_lit(const std::array<int, 3>& pixel, const std::array<uint8_t, 3>& colour) {
    if (pixel[2] < 40) return false;
    const double green = double(pixel[1]) / pixel[2], red = double(pixel[0]) / pixel[2];
    return std::fabs(green - double(colour[1]) / colour[2]) < 0.08 &&
           std::fabs(red - double(colour[0]) / colour[2]) < 0.08;
}

bool shows_coded_head_front(const std::array<int, 3>& pixel) { return shows_lit(pixel, face_colour(0, 3)); }

// The default skin is one warm colour, far from the coded head's blue.
constexpr std::array<uint8_t, 3> kDefaultSkin{200, 150, 100};
bool shows_default_skin(const std::array<int, 3>& pixel) { return shows_lit(pixel, kDefaultSkin); }

// Polls the pixel until it shows what `shown` wants; the last pixel read.
template <typename Shown>
std::array<int, 3> wait_pixel(const std::string& info, int x, int y, Shown shown) {
    std::array<int, 3> pixel{-1, -1, -1};
    const uint64_t deadline = clock_monotonic_millis() + 90'000;  // as long as the fixture waits for a pixel
    while (!shown(pixel) && clock_monotonic_millis() < deadline) {
        pixel = x_window_pixel(info, x, y);
        if (!shown(pixel)) clock_sleep_millis(50);
    }
    return pixel;
}

TEST_F(SkinWindow, TheOtherPlayerWearsTheSkinItsProfileNames) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools, a python3 server and a python3 curl");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();

    TestJar jar;
    jar.texture("entity/player/wide/steve", test_png_filled(64, 64, kDefaultSkin[0], kDefaultSkin[1], kDefaultSkin[2]));
    jar.texture("environment/celestial/sun", test_png_filled(16, 16, 0, 0, 0, 0));
    const std::filesystem::path data = data_folder_with(jar);
    std::ofstream(data / "entities.txt") << "159\tplayer\n";
    const std::filesystem::path serve = data.parent_path() / "serve";
    const PngImage skin = coded_skin();
    const std::vector<uint8_t> png = test_png(64, 64, skin.rgba);
    std::filesystem::create_directories(serve / "textures.minecraft.net/texture");
    std::ofstream(serve / "textures.minecraft.net/texture" / kTextureId, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    const std::filesystem::path curl_log = data.parent_path() / "curl.log";
    const std::filesystem::path release = data.parent_path() / "release-downloads";

    std::optional<ScriptedPeer> peer =
        start_peer("python3", {test_source_path("/tests/tools/play_scenarios.py"), "play-skin", "--seconds", "600"});
    ASSERT_TRUE(peer);
    const std::string path = (setup_test::fixture_root() / "bin-curl").string() + ":" + env_get("PATH").value_or("");
    auto child = start_game({{"ZARN_DATA", data.string()},
                             {"PATH", path},
                             {"FAKE_CURL_ROOT", serve.string()},
                             {"FAKE_CURL_LOG", curl_log.string()},
                             {"FAKE_CURL_HOLD", release.string()},
                             {"ZARN_UPDATE_URL", "https://vendor.test"}},
                            {"play", "127.0.0.1:" + std::to_string(peer->port), "tester"});
    ASSERT_TRUE(child.ok()) << child.error().message;
    EndsTheGame ends{*child};
    const std::string window = x_wait_for_window(child->id, "Zarn Client");
    ASSERT_FALSE(window.empty()) << "no window appeared";
    const std::string info = x_tool_output("xwininfo", {"-id", window});

    // Below and right of the crosshair, inside the head's front at any usual field of view.
    const int x = 640 + 20, y = 360 + 20;
    // Until its own skin has come the player stands in the default one.
    std::array<int, 3> pixel = wait_pixel(info, x, y, shows_default_skin);
    EXPECT_TRUE(shows_default_skin(pixel)) << "(" << pixel[0] << ", " << pixel[1] << ", " << pixel[2] << ")";
    keep_screenshot(window, "skin-default.png");
    std::ofstream(release) << "\n";
    pixel = wait_pixel(info, x, y, shows_coded_head_front);
    EXPECT_TRUE(shows_coded_head_front(pixel)) << "(" << pixel[0] << ", " << pixel[1] << ", " << pixel[2] << ")";
    EXPECT_TRUE(std::filesystem::is_regular_file(data / "skins" / "5a" / kTextureId));
    const std::string runs = setup_test::read_text(curl_log);
    EXPECT_NE(runs.find(std::string("\"https://textures.minecraft.net/texture/") + kTextureId + "\""), std::string::npos)
        << runs;
    close_window_and_finish(window, *child, ends);
    EXPECT_EQ(peer->wait(), 0);
}

}  // namespace skin_window_test
}  // namespace
