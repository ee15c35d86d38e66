// `zarn menu` driven by xdotool as a player would: the title screen, the server list,
// adding a server that the scripted server then answers a status ping for, and a
// double click on its row that joins it; and a new world through the EULA's consent. Where to click comes from the menu's own
// button plan at 1280 x 720 (GUI scale 3); what the screen must show is worked out
// here from the backdrop's colours. Each screen is kept as a PNG in the build folder
// ("title-screens") for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/driven_window.h"
#include "menu/title_layout.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {

using Rgb = std::array<int, 3>;

constexpr uint32_t kWidth = 1280, kHeight = 720;
constexpr int kTolerance = 6;
// The title backdrop's clear, below the faint band of the upper half.
constexpr Rgb kClear{20, 23, 28};

// What `alpha` of black leaves of the colour below.
Rgb darkened(const Rgb& below, float alpha) {
    Rgb out{};
    for (int i = 0; i < 3; ++i) out[i] = static_cast<int>(std::lround(below[i] * (1 - alpha)));
    return out;
}

// The middle of the first button of the screen's plan with this label or action.
std::array<int, 2> centre_of(const MenuButton& b) {
    return {static_cast<int>(b.x + b.width / 2), static_cast<int>(b.y + b.height / 2)};
}
MenuButton planned(const TitleMenu& menu, uint64_t action) {
    for (const MenuButton& b : title_menu_layout(menu, kWidth, kHeight))
        if (b.action == action) return b;
    ADD_FAILURE() << "no button for action " << action;
    return {};
}

class TitleWindow : public DrivenGameWindow {
protected:
    // The game at the title screen, with the scripted server of the scenarios first
    // when any are named.
    bool start(const std::string& scenarios = "", std::vector<std::pair<std::string, std::string>> env = {}) {
        if (!scenarios.empty()) {
            std::optional<ScriptedPeer> peer =
                start_peer("python3", {ZARN_SOURCE_DIR "/tests/tools/play_scenarios.py", scenarios, "--seconds", "600",
                                       "--record", record_file_.path.string()});
            if (!peer) return false;
            peer_.emplace(std::move(*peer));
        }
        // No game files but the test jar: the buttons and texts come in their fallbacks.
        const std::filesystem::path data = data_folder_with(TestJar{});
        std::ofstream(folder_ / "zarn-settings.txt") << "fps_limit=60\n";
        env.emplace_back("ZARN_DATA", data.string());
        if (!open_window(std::move(env), {"menu", "tester"})) return false;
        // The title screen once the loading screen's fade has passed.
        wait_for(info_, 20, 600, "srgb(20,23,28)");
        return !HasFailure();
    }

    void click(const MenuButton& b, int clicks = 1) {
        const auto [x, y] = centre_of(b);
        xdotool({"mousemove", "--window", window_, std::to_string(x), std::to_string(y)});
        xdotool({"click", "--repeat", std::to_string(clicks), "--delay", "60", "1"});
    }

    // The window as it stands, kept under the build folder for a person to look at.
    void keep_screen(const std::string& name) {
        const std::filesystem::path folder = ZARN_BINARY_DIR "/title-screens";
        std::filesystem::create_directories(folder);
        x_tool_output("import", {"-window", window_, (folder / (name + ".png")).string()});
    }

    // Waits until some pixel of the box is brighter than `at_least` in every channel.
    bool wait_for_ink(int x, int y, int w, int h, int at_least) {
        const uint64_t deadline = clock_monotonic_millis() + kPixelWaitMillis;
        while (clock_monotonic_millis() < deadline) {
            const std::vector<Rgb> pixels = x_window_pixels(info_, x, y, w, h);
            if (std::any_of(pixels.begin(), pixels.end(), [&](const Rgb& p) {
                    return p[0] >= at_least && p[1] >= at_least && p[2] >= at_least;
                }))
                return true;
            clock_sleep_millis(50);
        }
        return false;
    }

    // Waits until the pixel is near the colour; read through the listed channels, so a
    // grey that ImageMagick names "gray(128)" reads as well.
    void wait_rgb(int x, int y, const Rgb& colour) {
        Rgb pixel{-1, -1, -1};
        const uint64_t deadline = clock_monotonic_millis() + kPixelWaitMillis;
        while (colour_distance(pixel, colour) > kTolerance && clock_monotonic_millis() < deadline) {
            const std::vector<Rgb> pixels = x_window_pixels(info_, x, y, 1, 1);
            if (!pixels.empty()) pixel = pixels[0];
            if (colour_distance(pixel, colour) > kTolerance) clock_sleep_millis(50);
        }
        EXPECT_LE(colour_distance(pixel, colour), kTolerance)
            << "(" << pixel[0] << ", " << pixel[1] << ", " << pixel[2] << ") at " << x << ", " << y;
    }

};

TEST_F(TitleWindow, AddsAServerSeesItPingedAndJoinsItWithADoubleClick) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    // One status ping, then the join.
    ASSERT_TRUE(start("status,hold-play"));
    const std::string address = "127.0.0.1:" + std::to_string(peer_->port);
    keep_screen("title-1280x720");

    // The title screen's "Multiplayer" opens the empty server list: its panel, 45 %
    // black over the 35 % veil, fills the middle of the window.
    TitleMenu plan;
    ASSERT_EQ(planned(plan, 1).label, "Multiplayer");
    click(planned(plan, 1));
    const Rgb panel = darkened(darkened(kClear, 0.35f), 0.45f);
    wait_near(info_, 20, 400, panel, kTolerance);
    keep_screen("multiplayer-empty-1280x720");

    // "Server toevoegen": the form over the veil alone; the address goes into its second field.
    plan.screen = MenuScreen{MenuScreen::Multiplayer{}};
    click(planned(plan, 6));
    wait_near(info_, 20, 400, darkened(kClear, 0.35f), kTolerance);
    plan.screen = MenuScreen{MenuScreen::EditServer{}};
    click(planned(plan, 14));
    xdotool({"type", "--delay", "30", address});
    keep_screen("edit-server-1280x720");
    // "Klaar" stores the server under the name "Minecraft-server", selects it and
    // pings its address only: the scripted server sees one status handshake.
    plan.screen = MenuScreen{MenuScreen::EditServer{std::nullopt, "", address, 1}};
    ASSERT_TRUE(planned(plan, 11).enabled);
    click(planned(plan, 11));
    ASSERT_TRUE(record_.wait_for("\"next\": 1"));
    wait_near(info_, 20, 400, panel, kTolerance);

    // The selected row: its grey frame around a black inside, and once the answer is in,
    // the player count right of the name, in grey on the black.
    plan.screen = MenuScreen{MenuScreen::Multiplayer{}};
    plan.servers.push_back({"Minecraft-server", address});
    const MenuButton row = planned(plan, 15);
    wait_rgb(static_cast<int>(row.x) - 2, static_cast<int>(row.y + row.height / 2), {128, 128, 128});
    wait_rgb(static_cast<int>(row.x + row.width / 2), static_cast<int>(row.y + row.height - 3), {0, 0, 0});
    EXPECT_TRUE(wait_for_ink(static_cast<int>(row.x + row.width - 120), static_cast<int>(row.y + 9), 60, 24, 150))
        << "no player count on the row";
    keep_screen("multiplayer-pinged-1280x720");
    std::ifstream saved(folder_ / "servers.json");
    const std::string servers((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(servers.find("\"Minecraft-server\""), std::string::npos) << servers;
    EXPECT_NE(servers.find(address), std::string::npos) << servers;

    // A double click on the row joins the server: login, the world, the spawn.
    click(row, 2);
    ASSERT_TRUE(record_.wait_for("\"next\": 2"));
    wait_for_terrain(info_);
    keep_screen("joined-1280x720");
    const std::string log = log_text();
    EXPECT_NE(log.find("Ingelogd als tester"), std::string::npos) << log;
    close_and_finish();
}

TEST_F(TitleWindow, ANewWorldAsksForTheEulaAndAgreeingWritesItsConsent) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    // A world start fetches what it lacks (a Java runtime, the server); here the only
    // program on the path is a curl that fails at once, as without a network.
    const std::filesystem::path bin = folder_ / "bin";
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "curl") << "#!/bin/sh\nexit 6\n";
    std::filesystem::permissions(bin / "curl", std::filesystem::perms::owner_all);
    ASSERT_TRUE(start("", {{"PATH", bin.string()}}));
    const Rgb veil = darkened(kClear, 0.35f);

    TitleMenu plan;
    ASSERT_EQ(planned(plan, 0).label, "Singleplayer");
    click(planned(plan, 0));
    wait_near(info_, 20, 400, darkened(veil, 0.45f), kTolerance);
    keep_screen("worlds-empty-1280x720");

    plan.screen = MenuScreen{MenuScreen::WorldSelect{}};
    ASSERT_EQ(planned(plan, 18).label, "Nieuwe wereld maken");
    click(planned(plan, 18));
    wait_near(info_, 20, 400, veil, kTolerance);
    keep_screen("create-world-1280x720");

    // The form's own "Nieuwe wereld maken" meets the consent screen: no eula.txt yet.
    plan.screen = MenuScreen{MenuScreen::CreateWorld{}};
    click(planned(plan, 22));
    plan.screen = MenuScreen{MenuScreen::Eula{}};
    const MenuButton agree = planned(plan, 30);
    ASSERT_EQ(agree.label, "Akkoord");
    // A point of "Akkoord" that no button of the screens after it covers.
    const int probe_x = static_cast<int>(agree.x) + 12, probe_y = static_cast<int>(agree.y + agree.height / 2);
    EXPECT_TRUE(wait_for_ink(probe_x - 2, probe_y - 2, 4, 4, 30)) << "no consent screen with its button";
    keep_screen("eula-1280x720");

    click(agree);
    const std::filesystem::path consent = folder_ / "data" / "singleplayer" / "eula.txt";
    const uint64_t deadline = clock_monotonic_millis() + kPixelWaitMillis;
    while (!std::filesystem::exists(consent) && clock_monotonic_millis() < deadline) clock_sleep_millis(50);
    // Once agreed the parked world goes on: the consent screen gives way.
    wait_near(info_, probe_x, probe_y, veil, kTolerance);
    keep_screen("after-eula-1280x720");
    std::ifstream file(consent);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "# Geaccepteerd door de speler in Zarn (https://aka.ms/MinecraftEULA)\neula=true\n");
    close_and_finish();
}

}  // namespace
