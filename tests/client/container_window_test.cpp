// `zarn play` in survival against the scripted server's play-containers scenario,
// driven like a player with xdotool: E opens the player's own inventory, then the
// server opens a chest, a furnace, a villager and a lectern in turn. The server checks
// every click, trade choice, page button and close the client sends; the test reads
// the screens off the window. The jar holds flat-coloured panels and sprites and a
// flat dirt icon, so each probe knows its colour. At 1280 x 720 the GUI scale is 3 and
// the GUI 427 x 240 units; a 176 x 166 panel has its corner at (125, 37).
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "client/game_process_fixture.h"
#include "client/flat_gui_jar.h"
#include "client/scenario_turns.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/x_display.h"
#include "support/x_tools.h"
#include "support/test_paths.h"

namespace {
namespace container_window_test {

using ContainerWindow = GameProcessTest;
using ScreenRgb = std::array<int, 3>;

constexpr ScreenRgb kInventoryPanel{60, 110, 60}, kChestPanel{120, 60, 60}, kFurnacePanel{60, 60, 130};
constexpr ScreenRgb kVillagerPanel{110, 110, 40}, kBookPage{210, 190, 140};
constexpr ScreenRgb kHighlight{250, 10, 240}, kDirt{150, 90, 30}, kFlame{250, 140, 10}, kArrow{10, 200, 200};
constexpr ScreenRgb kScroller{30, 220, 30};
constexpr int kTolerance = 6;

TestJar container_jar() {
    TestJar jar;
    jar.texture("gui/container/inventory", flat_png(256, 256, kInventoryPanel))
        .texture("gui/container/generic_54", flat_png(256, 256, kChestPanel))
        .texture("gui/container/furnace", flat_png(256, 256, kFurnacePanel))
        .texture("gui/container/villager", flat_png(512, 256, kVillagerPanel))
        .texture("gui/book", flat_png(256, 256, kBookPage))
        .texture("gui/sprites/container/slot_highlight_back", flat_png(24, 24, kHighlight))
        .texture("gui/sprites/container/furnace/lit_progress", flat_png(14, 14, kFlame))
        .texture("gui/sprites/container/furnace/burn_progress", flat_png(24, 16, kArrow))
        .texture("gui/sprites/container/villager/scroller", flat_png(6, 27, kScroller));
    add_flat_dirt_icon(jar, kDirt);
    return jar;
}

// The panel corners in GUI units: the 176-wide panels, the three-row chest (168
// high), the villager (276 wide) and the book's left edge.
constexpr int kLeft = 125, kTop = 37, kChestTop = 36, kVillagerLeft = 75, kBookLeft = 117;

// The pointer near a slot's lower right corner (GUI units of its top-left corner): the
// slot is hovered, and the stack carried on the pointer leaves the slot's upper left
// quarter in view.
void point_at_slot(const std::string& window, int x, int y) {
    xdotool({"mousemove", "--window", window, std::to_string(gui_px(x + 15)), std::to_string(gui_px(y + 15))});
}

void point_at(const std::string& window, int x, int y) {
    xdotool({"mousemove", "--window", window, std::to_string(gui_px(x)), std::to_string(gui_px(y))});
}

TEST_F(ContainerWindow, InventoryChestFurnaceVillagerAndLecternAnswerThePlayer) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    const std::filesystem::path data = data_folder_with(container_jar());
    // The 26.3 item list, so that the slots know their items' names and stack sizes.
    std::filesystem::copy_file(test_source_path("/tests/client/fixtures/items_26.3.txt"), data / "items.txt");
    std::ofstream(folder_ / "zarn-settings.txt") << "fps_limit=60\n";
    const std::filesystem::path signals = signals_folder();

    ScratchFile record_file;
    ScenarioRecord record{record_file};
    std::optional<ScriptedPeer> peer =
        start_peer("python3", {test_source_path("/tests/tools/container_scenarios.py"), "play-containers", "--seconds",
                               "600", "--reason", "bye", "--record", record_file.path.string(), "--signals",
                               signals.string()});
    ASSERT_TRUE(peer);
    auto child = start_game({{"ZARN_DATA", data.string()}},
                            {"play", "127.0.0.1:" + std::to_string(peer->port), "tester"});
    ASSERT_TRUE(child.ok()) << child.error().message;
    EndsTheGame game{*child};
    const std::string window = x_wait_for_window(child->id, "Zarn Client");
    ASSERT_FALSE(window.empty()) << "no window appeared";
    xdotool({"windowfocus", "--sync", window});
    const auto signal = [&](const char* name) { std::ofstream(signals / name) << "\n"; };
    signal("focused");
    const std::string info = x_tool_output("xwininfo", {"-id", window});
    // Nothing is pressed on time: before a press the slot's highlight shows (left of
    // where its icon or a carried stack could cover it), so the game has seen the
    // pointer there, and the next move waits for the server's record of the click.
    const auto hover_slot = [&](int x, int y) {
        point_at_slot(window, x, y);
        wait_near(info, gui_px(x - 3), gui_px(y + 8), kHighlight, kTolerance);
    };
    const auto clicked = [&](const std::string& what) { return record.wait_for("\"what\": \"" + what + "\""); };

    // E opens the inventory and frees the pointer. Hotbar slot 36 (at (8, 142) in the
    // panel) holds the dirt: hovered, its highlight shows around the icon.
    ASSERT_TRUE(record.step("inventory", "ready"));
    EXPECT_TRUE(wait_pointer_free(false)) << "the spawn did not grab the pointer";
    xdotool({"key", "e"});
    EXPECT_TRUE(wait_pointer_free(true)) << "E did not free the pointer";
    wait_near(info, gui_px(kLeft + 60), gui_px(kTop + 4), kInventoryPanel, kTolerance);
    hover_slot(kLeft + 8, kTop + 142);
    wait_near(info, gui_px(kLeft + 8 + 3), gui_px(kTop + 142 + 3), kDirt, kTolerance);
    // Above the highlight, the panel shows.
    wait_near(info, gui_px(kLeft + 12), gui_px(kTop + 130), kInventoryPanel, kTolerance);
    // Take the dirt, put it into main slot 9 at (8, 84), where it then shows.
    xdotool({"click", "1"});
    ASSERT_TRUE(clicked("take the dirt"));
    hover_slot(kLeft + 8, kTop + 84);
    xdotool({"click", "1"});
    ASSERT_TRUE(clicked("put the dirt down"));
    wait_near(info, gui_px(kLeft + 8 + 3), gui_px(kTop + 84 + 3), kDirt, kTolerance);
    xdotool({"key", "e"});
    EXPECT_TRUE(wait_pointer_free(false)) << "E did not close the inventory";
    ASSERT_TRUE(record.step("inventory", "done"));
    signal("chest");

    // The chest: slot 0 at (8, 18) holds 20 dirt; hotbar slot 1 is window slot 55 at
    // (26, 143). A close for another window came first and left the chest open.
    ASSERT_TRUE(record.step("chest", "ready"));
    EXPECT_TRUE(wait_pointer_free(true)) << "the chest did not free the pointer";
    wait_near(info, gui_px(kLeft + 60), gui_px(kChestTop + 4), kChestPanel, kTolerance);
    hover_slot(kLeft + 8, kChestTop + 18);
    wait_near(info, gui_px(kLeft + 8 + 3), gui_px(kChestTop + 18 + 3), kDirt, kTolerance);
    // Key 2 moves the dirt to hotbar slot 1, a right press there takes half of it.
    xdotool({"key", "2"});
    ASSERT_TRUE(clicked("key 2 over the dirt"));
    wait_near(info, gui_px(kLeft + 26 + 3), gui_px(kChestTop + 143 + 3), kDirt, kTolerance);
    // The emptied slot, still hovered, shows its highlight.
    wait_near(info, gui_px(kLeft + 8 + 3), gui_px(kChestTop + 18 + 3), kHighlight, kTolerance);
    hover_slot(kLeft + 26, kChestTop + 143);
    xdotool({"click", "3"});
    ASSERT_TRUE(clicked("half of the dirt"));
    // A right drag over chest slots 0, 1 and 2, the half carried: each slot the drag
    // has taken shows its preview once a second one joined.
    hover_slot(kLeft + 8, kChestTop + 18);
    xdotool({"mousedown", "3"});
    point_at_slot(window, kLeft + 26, kChestTop + 18);
    wait_near(info, gui_px(kLeft + 8 + 3), gui_px(kChestTop + 18 + 3), kDirt, kTolerance);
    wait_near(info, gui_px(kLeft + 26 + 3), gui_px(kChestTop + 18 + 3), kDirt, kTolerance);
    point_at_slot(window, kLeft + 44, kChestTop + 18);
    wait_near(info, gui_px(kLeft + 44 + 3), gui_px(kChestTop + 18 + 3), kDirt, kTolerance);
    xdotool({"mouseup", "3"});
    ASSERT_TRUE(clicked("drag end"));
    xdotool({"key", "Escape"});
    EXPECT_TRUE(wait_pointer_free(false)) << "Escape did not close the chest";
    ASSERT_TRUE(record.step("chest", "done"));
    signal("furnace");

    // The furnace at half its fuel and half done: the flame 8 high from (56, 42), the
    // arrow 12 wide from (79, 34). Q over the raw iron in slot 0 at (56, 17), Ctrl+Q over
    // the coal in slot 1 at (56, 53), then E closes.
    ASSERT_TRUE(record.step("furnace", "ready"));
    EXPECT_TRUE(wait_pointer_free(true)) << "the furnace did not free the pointer";
    wait_near(info, gui_px(kLeft + 63), gui_px(kTop + 46), kFlame, kTolerance);
    wait_near(info, gui_px(kLeft + 63), gui_px(kTop + 40), kFurnacePanel, kTolerance);
    wait_near(info, gui_px(kLeft + 85), gui_px(kTop + 42), kArrow, kTolerance);
    wait_near(info, gui_px(kLeft + 95), gui_px(kTop + 42), kFurnacePanel, kTolerance);
    hover_slot(kLeft + 56, kTop + 17);
    xdotool({"key", "q"});
    ASSERT_TRUE(clicked("Q over the raw iron"));
    hover_slot(kLeft + 56, kTop + 53);
    xdotool({"key", "ctrl+q"});
    ASSERT_TRUE(clicked("Ctrl+Q over the coal"));
    xdotool({"key", "e"});
    EXPECT_TRUE(wait_pointer_free(false)) << "E did not close the furnace";
    ASSERT_TRUE(record.step("furnace", "done"));
    signal("villager");

    // Eight trades: the scroller starts at the top of its track (94, 18); one notch
    // down puts it at the bottom (113 lower), and the first row then holds trade 1.
    ASSERT_TRUE(record.step("villager", "ready"));
    EXPECT_TRUE(wait_pointer_free(true)) << "the villager did not free the pointer";
    wait_near(info, gui_px(kVillagerLeft + 97), gui_px(kTop + 28), kScroller, kTolerance);
    wait_near(info, gui_px(kVillagerLeft + 97), gui_px(kTop + 141), kVillagerPanel, kTolerance);
    point_at(window, kVillagerLeft + 50, kTop + 28);
    xdotool({"click", "5"});
    wait_near(info, gui_px(kVillagerLeft + 97), gui_px(kTop + 141), kScroller, kTolerance);
    wait_near(info, gui_px(kVillagerLeft + 97), gui_px(kTop + 28), kVillagerPanel, kTolerance);
    xdotool({"click", "1"});
    // The server closes the screen, which gives the pointer back to the camera.
    ASSERT_TRUE(record.step("villager", "chosen"));
    EXPECT_TRUE(wait_pointer_free(false)) << "the server's close did not grab the pointer";
    ASSERT_TRUE(record.step("villager", "done"));
    signal("lectern");

    // The lectern shows the book; E leaves it open (the forward arrow at (116, 159)
    // from the book's edge then asks the server), Escape closes it.
    ASSERT_TRUE(record.step("lectern", "ready"));
    EXPECT_TRUE(wait_pointer_free(true)) << "the lectern did not free the pointer";
    wait_near(info, gui_px(kBookLeft + 8), gui_px(150), kBookPage, kTolerance);
    xdotool({"key", "e"});
    point_at(window, kBookLeft + 127, 165);
    xdotool({"click", "1"});
    ASSERT_TRUE(clicked("next page"));
    xdotool({"key", "Escape"});
    EXPECT_TRUE(wait_pointer_free(false)) << "Escape did not close the lectern";
    ASSERT_TRUE(record.step("lectern", "done"));
    signal("end");

    EXPECT_TRUE(record.wait_for("{\"event\": \"scenario_ok\"}"));
    EXPECT_EQ(peer->wait(), 0);
    if (HasFailure()) {
        for (const std::string& line : record_file.lines()) std::printf("%s\n", line.c_str());
    }
    close_window_and_finish(window, *child, game);
}

}  // namespace container_window_test
}  // namespace
