// `zarn menu` end to end on an X server: the window it maps, what it draws, how it
// ends, the log it leaves, and the start-up failures that end it before any thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "client/game_process_fixture.h"
#include "menu/options.h"
#include "render/world_pass.h"
#include "render/world_renderer.h"
#include "support/test_jar.h"
#include "world/environment.h"
#include "platform/process.h"
#include "support/scripted_peer.h"
#include "support/platform_skip.h"
#include "support/x_display.h"
#include "support/x_tools.h"
#include "support/test_paths.h"

namespace {
namespace game_window_test {

using GameWindow = GameProcessTest;

TEST_F(GameWindow, MapsTheTitledWindowDrawsTheBackdropAndClosesCleanly) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    std::ofstream(folder_ / "tovi.log") << "regel van de vorige run\n";
    std::filesystem::create_directories(folder_ / "leeg");
    frame_limit_ = false;  // the game must write the settings file itself
    auto child = start_game({{"ZARN_DATA", (folder_ / "leeg").string()}});
    ASSERT_TRUE(child.ok()) << child.error().message;
    const std::string window = x_wait_for_window(child->id, "Zarn Client");
    ASSERT_FALSE(window.empty()) << "no window appeared";

    EXPECT_TRUE(x_tool_output("xprop", {"-id", window, "WM_NAME"}).starts_with("WM_NAME(UTF8_STRING) = \"Zarn Client"));
    const std::string info = x_tool_output("xwininfo", {"-id", window});
    EXPECT_NE(info.find("Width: 1280\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 720\n"), std::string::npos) << info;
    // First the loading screen's background (the exact probes are the loading
    // screen's own GL test), then, once the boot has handed over and the fade has
    // passed, the title screen: the clear colour (0.08, 0.09, 0.11) where nothing is
    // drawn, and the faint band (0.776, 0.953, 0.369) at 4 % over the upper half.
    wait_for(info, 2, 2, "srgb(12,13,16)");
    wait_for(info, 20, 600, "srgb(20,23,28)");
    wait_near(info, 20, 100, {27, 32, 31}, 3);

    x_close_window(window);
    const ProcessOutput output = finish(*child);
    EXPECT_EQ(output.exit_code, 0) << output.err;

    // The log: this run only, the boot's lines on the empty data folder (no game files,
    // so no mob shapes either), the graphics card, the processor line, the four help
    // lines; then the way out, step by step, with the milliseconds since the last frame.
    const std::string log = log_text();
    EXPECT_EQ(log.find("vorige run"), std::string::npos);
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const char* steps[] = {"lokale wereld", "venster weg", "verbinding", "wereld", "geluid", "alles vrijgegeven"};
    ASSERT_EQ(lines.size(), 10u + std::size(steps)) << log;
    double before = 0;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const std::string& line = lines[10 + i];
        const std::string start = std::string("Afsluiten: ") + steps[i] + " na ";
        ASSERT_TRUE(line.starts_with(start) && line.ends_with(" ms")) << line;
        const double millis = std::stod(line.substr(start.size()));
        EXPECT_GE(millis, before) << line;
        before = millis;
    }
    EXPECT_TRUE(lines[0].starts_with("Geen spelbestanden geladen (")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("blocks.txt ontbreekt). Start via de launcher om ze op te halen.")) << lines[0];
    EXPECT_EQ(lines[1], "Blokken: geen spelbestanden: effen kleuren");
    EXPECT_EQ(lines[2], "Geen voorwerpen geladen (items.txt ontbreekt)");
    EXPECT_TRUE(lines[3].starts_with("Modellen uit entity-models.txt niet gevonden: eenvoudige vormen")) << lines[3];
    EXPECT_TRUE(lines[4].starts_with("Grafische kaart: ")) << lines[4];
    EXPECT_NE(lines[4].find("(OpenGL 4."), std::string::npos) << lines[4];
    EXPECT_NE(lines[5].find(" processorkernen, "), std::string::npos);
    EXPECT_TRUE(lines[5].ends_with(" mesh-threads"));
    EXPECT_TRUE(lines[6].starts_with("Besturing: "));
    EXPECT_TRUE(lines[9].starts_with("T opent de chat"));
    EXPECT_EQ(output.out, log);  // each line is printed as it is logged
    // The first frame applied the loaded options, which rewrote the file whole.
    EXPECT_TRUE(std::filesystem::exists(folder_ / "zarn-settings.txt"));
}

TEST_F(GameWindow, PlaysOnTheScriptedServerUntilTheKickAndRunsOn) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    ScratchFile record;
    std::optional<ScriptedPeer> peer = start_peer(
        "python3", {test_source_path("/tests/tools/play_scenarios.py"), "play-world", "--seconds", "600", "--reason",
                    "bye", "--ticks", "100", "--record", record.path.string()});
    ASSERT_TRUE(peer);
    const std::string address = "127.0.0.1:" + std::to_string(peer->port);
    auto child = start_game({}, {"play", address, "tester"});
    ASSERT_TRUE(child.ok()) << child.error().message;
    const std::string window = x_wait_for_window(child->id, "Zarn Client");
    ASSERT_FALSE(window.empty()) << "no window appeared";
    // In the world the floor lies below the sky; after the kick the title menu's
    // message, under the 35 % black veil of every screen but the first.
    const std::string info = x_tool_output("xwininfo", {"-id", window});
    wait_for_terrain(info);
    wait_near(info, 20, 600, {13, 15, 18}, 3);
    EXPECT_EQ(peer->wait(), 0);
    std::string title;
    const uint64_t deadline = clock_monotonic_millis() + kPixelWaitMillis;
    while (title.find("bye\"") == std::string::npos && clock_monotonic_millis() < deadline) {
        title = x_tool_output("xprop", {"-id", window, "WM_NAME"});
        clock_sleep_millis(20);
    }
    EXPECT_NE(title.find(" fps | Verbinding gesloten door de server: bye\"\n"), std::string::npos) << title;

    close_window_and_finish(window, *child);
    const std::string log = log_text();
    for (const std::string& line :
         {"Verbinden met " + address + " als tester ...", std::string("Ingelogd als tester"),
          std::string("Spelmodus: creative"), std::string("Nieuwe wereld (laagste y en hoogte: Some((-64, 384)))"),
          std::string("Gespawnd op 8.5 / 65.0 / 8.5"), std::string("Verbinding gesloten door de server: bye")}) {
        EXPECT_NE(log.find(line + "\n"), std::string::npos) << line << "\n" << log;
    }
    // The server checked the teleport answer, the first report, every tick end and
    // the keep-alive answers as they came.
    const std::string recorded = [&] {
        std::string all;
        for (const std::string& line : record.lines()) all += line + "\n";
        return all;
    }();
    EXPECT_NE(recorded.find("\"scenario_ok\""), std::string::npos) << recorded.substr(recorded.size() > 2000 ? recorded.size() - 2000 : 0);
}

TEST_F(GameWindow, TheSunOfTheClientJarShinesOnTheSkyStraightUpAtNoon) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    // Nine celestial images in the jar: a flat sun of 80 % alpha and clear moons (until
    // the timelines drive the sky, the moon stands where the sun does).
    constexpr uint8_t sun[4] = {100, 60, 0, 204};
    TestJar jar;
    jar.texture("environment/celestial/sun", test_png_filled(16, 16, sun[0], sun[1], sun[2], sun[3]));
    for (const char* phase : {"full_moon", "waning_gibbous", "third_quarter", "waning_crescent", "new_moon",
                              "waxing_crescent", "first_quarter", "waxing_gibbous"})
        jar.texture(std::string("environment/celestial/moon/") + phase, test_png_filled(16, 16, 0, 0, 0, 0));
    std::filesystem::create_directories(folder_ / "data");
    jar.write(folder_ / "data" / "client.jar");
    std::ofstream(folder_ / "data" / "client-jar.txt") << (folder_ / "data" / "client.jar").string() << "\n";

    std::optional<ScriptedPeer> peer =
        start_peer("python3", {test_source_path("/tests/tools/play_scenarios.py"), "play-sky", "--seconds", "600"});
    ASSERT_TRUE(peer);
    auto child = start_game({{"ZARN_DATA", (folder_ / "data").string()}},
                            {"play", "127.0.0.1:" + std::to_string(peer->port), "tester"});
    ASSERT_TRUE(child.ok()) << child.error().message;
    const std::string window = x_wait_for_window(child->id, "Zarn Client");
    ASSERT_FALSE(window.empty()) << "no window appeared";

    // On the CPU: the sky at noon (the client keeps time 6000 for now), the disc
    // above 16 blocks away fading towards the fog colour at the default render
    // distance, and the sun added over it with its alpha.
    WorldRenderer sky;
    sky.environment = environment_sample_attributes(environment_default_attributes({}), 6000, {});
    sky.render_distance = float(GameOptions{}.render_distance * 16);
    const Rgb fog = world_fog_colour(sky, {0, 1, 0}, 65.0 + 1.62);
    std::array<int, 3> disc{}, expected{};
    for (int c = 0; c < 3; ++c) {
        const float above = sky.environment.sky_color[c] + (fog[c] - sky.environment.sky_color[c]) * (16.0f / sky.render_distance);
        disc[c] = int(std::lround(std::min(above, 1.0f) * 255));
        expected[c] = int(std::lround(std::min(above + sun[c] / 255.0f * (sun[3] / 255.0f), 1.0f) * 255));
    }
    const std::string info = x_tool_output("xwininfo", {"-id", window});
    std::array<int, 3> centre{};
    const uint64_t deadline = clock_monotonic_millis() + kPixelWaitMillis;
    while (colour_distance(centre, expected) > 6 && clock_monotonic_millis() < deadline) {
        centre = x_window_pixel(info, 640, 360);
        if (colour_distance(centre, expected) > 6) clock_sleep_millis(50);
    }
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(centre[c], expected[c], 2) << "channel " << c;
    // Beside the sun only the disc, a little further away and so a little nearer the fog.
    const std::array<int, 3> beside = x_window_pixel(info, 640, 200);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(beside[c], disc[c], 4) << "channel " << c;
    close_window_and_finish(window, *child);
    EXPECT_EQ(peer->wait(), 0);
}

TEST_F(GameWindow, StartUpFailuresEndWithExitOneBeforeAnyThread) {
    ZARN_SKIP_ON_WINDOWS("X11 and Mesa environment");
    ZARN_SKIP_WITHOUT_DISPLAY();
    struct Case {
        std::vector<std::pair<std::string, std::string>> env;
        const char* error;
    };
    const Case cases[] = {
        {{{"DISPLAY", ""}}, "Fout: kon het venster niet maken\n"},
        {{{"MESA_GL_VERSION_OVERRIDE", "4.2"}},
         "Fout: deze grafische kaart ondersteunt OpenGL 4.3 of nieuwer niet. Werk het stuurprogramma bij\n"},
    };
    for (const Case& c : cases) {
        auto child = start_game(c.env);
        ASSERT_TRUE(child.ok());
        const ProcessOutput output = finish(*child);
        EXPECT_EQ(output.exit_code, 1);
        EXPECT_EQ(output.err, c.error);
        EXPECT_EQ(log_text(), "");
    }
}

TEST_F(GameWindow, FourThreeWithoutClipControlStarts) {
    ZARN_SKIP_ON_WINDOWS("Mesa's version override");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    auto child = start_game({{"MESA_GL_VERSION_OVERRIDE", "4.3"}, {"MESA_EXTENSION_OVERRIDE", "-GL_ARB_clip_control"}});
    ASSERT_TRUE(child.ok());
    const std::string window = x_wait_for_window(child->id, "Zarn Client");
    ASSERT_FALSE(window.empty());
    // Past the loading screen: the line naming the context comes after the hand-over.
    wait_for(x_tool_output("xwininfo", {"-id", window}), 20, 600, "srgb(20,23,28)");
    close_window_and_finish(window, *child);
    EXPECT_NE(log_text().find("(OpenGL 4.3"), std::string::npos) << log_text();
}

TEST_F(GameWindow, ClosingDuringTheLoadingScreenEndsWithExitZero) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    auto child = start_game();
    ASSERT_TRUE(child.ok());
    const std::string window = x_wait_for_window(child->id, "Zarn Client");
    ASSERT_FALSE(window.empty());
    x_close_window(window);
    const ProcessOutput output = finish(*child);
    EXPECT_EQ(output.exit_code, 0) << output.err;
    EXPECT_EQ(output.err, "");
}

}  // namespace game_window_test
}  // namespace
