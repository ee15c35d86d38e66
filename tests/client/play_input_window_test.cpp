// `zarn play` on an X server driven like a player: xdotool presses keys, moves the
// mouse and clicks, and the scripted server's play-input scenario checks every byte
// the client sends for it. The two take turns through the scenario's record (the
// server's steps) and files in a signals folder (the test's answers), so nothing here
// waits a fixed time for the other side. What sends nothing is read from the window
// (the pointer's grab, the pixels of a broken block), the options file and the log.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "client/game_process_fixture.h"
#include "client/scenario_turns.h"
#include "platform/clock.h"
#include "support/file_text.h"
#include "support/gamedata_fixture.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {
namespace play_input_window_test {

using PlayInputWindow = GameProcessTest;

// Waits for the file to hold `wanted`; its text at the end.
std::string wait_file_holds(const std::filesystem::path& path, const std::string& wanted) {
    std::string text;
    for (int waited = 0; waited < kTurnPatienceMillis; waited += kTurnPollMillis) {
        text = file_text(path);
        if (text.find(wanted) != std::string::npos) return text;
        clock_sleep_millis(kTurnPollMillis);
    }
    ADD_FAILURE() << path.filename() << " never held " << wanted << ":\n" << text;
    return text;
}

// Pixels of the broken-block probe: one inside the dirt block the player faces (up
// and to the right of the crosshair), and one at the same height beside the block,
// where the sky is. The dirt is gone when the first shows what the second shows, up to
// the sky's own fading: the jar's sun and moon put the sky disc in, whose colour
// shifts by some 20 between the two places.
constexpr int kProbeX = 720, kSkyX = 1140, kProbeY = 300;

bool wait_probe(const std::string& info, bool block_shown, std::array<int, 3>& probe, std::array<int, 3>& sky) {
    for (int waited = 0; waited < kTurnPatienceMillis; waited += kTurnPollMillis) {
        probe = x_window_pixel(info, kProbeX, kProbeY);
        sky = x_window_pixel(info, kSkyX, kProbeY);
        const int distance = colour_distance(probe, sky);
        if (probe[0] >= 0 && sky[0] >= 0 && (block_shown ? distance > 60 : distance <= 30)) return true;
        clock_sleep_millis(kTurnPollMillis);
    }
    return false;
}

TEST_F(PlayInputWindow, TheServerSeesWhatThePlayerDoes) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    ZARN_SKIP_WITHOUT_GAMEDATA_FIXTURE();
    // The game data: the fixture's blocks and jar with the 26.3 items, so that the
    // client knows the stick, the bow and the dirt of its hotbar by name.
    const std::filesystem::path data = folder_ / "data";
    std::filesystem::create_directories(data);
    for (const char* file : {"blocks.txt", "client-jar.txt"})
        std::filesystem::copy_file(*gamedata_fixture_dir() / file, data / file);
    std::filesystem::copy_file(test_source_path("/tests/client/fixtures/items_26.3.txt"), data / "items.txt");
    // Sensitivity 100 makes 100 counts 12 degrees; 60 frames a second spare the machine.
    std::ofstream(folder_ / "zarn-settings.txt") << "sensitivity=100\nfps_limit=60\n";
    const std::filesystem::path signals = folder_ / "signals";
    std::filesystem::create_directories(signals);
    const auto signal = [&](const char* name) { std::ofstream(signals / name) << "\n"; };

    ScratchFile record_file;
    ScenarioRecord record{record_file};
    std::optional<ScriptedPeer> peer =
        start_peer("python3", {test_source_path("/tests/tools/play_scenarios.py"), "play-input", "--seconds", "600",
                               "--reason", "bye", "--record", record_file.path.string(), "--signals",
                               signals.string()});
    ASSERT_TRUE(peer);
    auto child = start_game({{"ZARN_DATA", data.string()}},
                            {"play", "127.0.0.1:" + std::to_string(peer->port), "tester"});
    ASSERT_TRUE(child.ok()) << child.error().message;
    EndsTheGame game{*child};
    const std::string window = x_wait_for_window(child->id, "Zarn Client");
    ASSERT_FALSE(window.empty()) << "no window appeared";
    // The focus goes to the window before the player spawns: a focus change after it
    // would open the game menu.
    xdotool({"windowfocus", "--sync", window});
    signal("focused");
    const std::string info = x_tool_output("xwininfo", {"-id", window});

    // Keys that send nothing. The spawn grabbed the pointer; Escape lets it go and
    // opens the game menu, Escape again closes it and grabs the pointer again.
    ASSERT_TRUE(record.step("keys", "ready"));
    wait_for_terrain(info);
    EXPECT_TRUE(wait_pointer_free(false)) << "the spawn did not grab the pointer";
    xdotool({"key", "Escape"});
    EXPECT_TRUE(wait_pointer_free(true)) << "Escape did not release the pointer";
    xdotool({"key", "Escape"});
    EXPECT_TRUE(wait_pointer_free(false)) << "a second Escape did not grab the pointer again";
    // F3 alone toggles the statistics overlay, which the options file keeps. F3+F4
    // without operator rights adds the debug line and leaves the overlay alone on
    // F3's release; F3 alone again turns it off, and F6 turns smooth lighting on: once
    // that is saved, the overlay must be off.
    const std::filesystem::path settings = folder_ / "zarn-settings.txt";
    xdotool({"key", "F3"});
    wait_file_holds(settings, "show_stats=true\n");
    xdotool({"keydown", "F3", "key", "F4", "keyup", "F3"});
    xdotool({"key", "F3"});
    xdotool({"key", "F6"});
    EXPECT_NE(wait_file_holds(settings, "smooth_light=true\n").find("show_stats=false\n"), std::string::npos);
    signal("keys_done");

    // W held walks along the view; the server records when it saw the player move.
    ASSERT_TRUE(record.step("walk", "ready"));
    xdotool({"keydown", "w"});
    EXPECT_TRUE(record.step("walk", "walking"));
    xdotool({"keyup", "w"});
    ASSERT_TRUE(record.step("walk", "done"));

    // 100 counts to the right with the pointer grabbed: 12 degrees.
    ASSERT_TRUE(record.step("look", "ready"));
    xdotool({"mousemove_relative", "--", "100", "0"});
    ASSERT_TRUE(record.step("look", "done"));

    // The hotbar: 3 twice, 1, the wheel up from slot 0 (to slot 8), 1.
    ASSERT_TRUE(record.step("slots", "ready"));
    for (const char* key : {"3", "3", "1"}) xdotool({"key", key});
    xdotool({"click", "4"});
    xdotool({"key", "1"});
    ASSERT_TRUE(record.step("slots", "done"));

    // The left button held on the dirt in survival, by hand. The server holds its own
    // answer back until the probe has seen the block vanish: the client's prediction.
    ASSERT_TRUE(record.step("dig", "ready"));
    std::array<int, 3> probe{}, sky{};
    EXPECT_TRUE(wait_probe(info, true, probe, sky))
        << "no dirt block in front: (" << probe[0] << ", " << probe[1] << ", " << probe[2] << ") beside the sky ("
        << sky[0] << ", " << sky[1] << ", " << sky[2] << ")";
    xdotool({"mousedown", "1"});
    EXPECT_TRUE(record.wait_for("{\"event\": \"dig_finished\""));
    EXPECT_TRUE(wait_probe(info, false, probe, sky))
        << "the dirt block is still shown before the server's answer: (" << probe[0] << ", " << probe[1] << ", "
        << probe[2] << ") beside the sky (" << sky[0] << ", " << sky[1] << ", " << sky[2] << ")";
    signal("dig_seen");
    xdotool({"mouseup", "1"});
    ASSERT_TRUE(record.step("dig", "done"));

    // The right button: on the oak door; with the stick, sneaking, on the chest; with
    // the bow into the air. The server turns the player towards each.
    ASSERT_TRUE(record.step("door", "ready"));
    xdotool({"click", "3"});
    ASSERT_TRUE(record.step("door", "done"));
    ASSERT_TRUE(record.step("chest", "ready"));
    xdotool({"key", "2"});
    xdotool({"keydown", "shift"});
    xdotool({"click", "3"});
    xdotool({"keyup", "shift"});
    ASSERT_TRUE(record.step("chest", "done"));
    ASSERT_TRUE(record.step("bow", "ready"));
    xdotool({"key", "3"});
    xdotool({"click", "3"});
    ASSERT_TRUE(record.step("bow", "done"));

    // Q, Ctrl+Q, F.
    ASSERT_TRUE(record.step("drop", "ready"));
    for (const char* key : {"q", "ctrl+q", "f"}) xdotool({"key", key});
    ASSERT_TRUE(record.step("drop", "done"));

    // Creative: the middle button picks the dirt, the left button breaks it at once.
    ASSERT_TRUE(record.step("pick", "ready"));
    xdotool({"click", "2"});
    ASSERT_TRUE(record.step("pick", "done"));
    ASSERT_TRUE(record.step("creative_dig", "ready"));
    EXPECT_TRUE(wait_probe(info, true, probe, sky)) << "no dirt block in front in creative";
    xdotool({"click", "1"});
    EXPECT_TRUE(record.wait_for("{\"event\": \"dig_started\"}"));
    EXPECT_TRUE(wait_probe(info, false, probe, sky)) << "the start alone did not remove the block in creative";
    signal("creative_dig_seen");
    ASSERT_TRUE(record.step("creative_dig", "done"));

    // Space twice in quick succession flies (the server has put the player high in
    // the air, off the ground whatever the timing); twice a second apart does not (the
    // slot key after them shows the server that they were handled). The gaps keep
    // well clear of the 0.3 s limit, whose exact edge the in-process tests hold: 20 ms
    // between the first two presses, a second before and between the other two.
    ASSERT_TRUE(record.step("fly", "ready"));
    xdotool({"key", "--delay", "20", "space", "space"});
    ASSERT_TRUE(record.step("fly", "done"));
    ASSERT_TRUE(record.step("no_fly", "ready"));
    xdotool({"sleep", "1", "key", "space", "sleep", "1", "key", "space", "key", "1"});
    ASSERT_TRUE(record.step("no_fly", "done"));

    // With operator rights F3+F4 opens the game-mode switcher; releasing F3 asks for
    // the mode it shows. Then the server says goodbye.
    ASSERT_TRUE(record.step("switch", "ready"));
    xdotool({"keydown", "F3", "key", "F4", "keyup", "F3"});
    ASSERT_TRUE(record.step("switch", "done"));
    EXPECT_TRUE(record.wait_for("{\"event\": \"scenario_ok\"}"));
    EXPECT_EQ(peer->wait(), 0);

    close_window_and_finish(window, *child, game);
    // The chat lines of F6 and of F3+F4 without rights reach neither the log nor the
    // screen yet (the chat is not drawn): the in-process tests of the keys hold them.
}

}  // namespace play_input_window_test
}  // namespace
