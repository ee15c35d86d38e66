// `zarn play` in survival at a crafting table on the scripted server's play-recipe-book
// scenario, driven like a player with xdotool: the book button opens the recipe book,
// a press on the dirt recipe asks the server to place it, the filter button hides the
// recipe the player cannot make, Escape closes. The server checks each packet byte for
// byte; the test reads the screen off the window. The jar holds flat-coloured panels and
// sprites, so each probe knows its colour. At 1280 x 720 the GUI scale is 3 and the GUI
// 427 x 240 units: the table's panel has its corner at (125, 37), at (202, 37) beside
// the open book, whose panel has its corner at (54, 37).
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "client/driven_window.h"
#include "client/flat_gui_jar.h"
#include "client/scenario_turns.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {
namespace recipe_book_window_test {

using ScreenRgb = std::array<int, 3>;
using RecipeBookWindow = DrivenGameWindow;

constexpr ScreenRgb kTablePanel{70, 100, 140}, kBookPanel{200, 180, 120}, kButton{40, 40, 160}, kButtonOver{220, 40, 40};
constexpr ScreenRgb kFilterOff{30, 120, 30}, kFilterOffOver{30, 220, 120}, kFilterOn{150, 30, 150};
constexpr ScreenRgb kCraftable{240, 240, 40}, kUncraftable{90, 20, 20}, kDirt{150, 90, 30};
constexpr int kTolerance = 6;

TestJar recipe_book_jar() {
    TestJar jar;
    jar.texture("gui/container/crafting_table", flat_png(256, 256, kTablePanel))
        .texture("gui/recipe_book", flat_png(256, 256, kBookPanel))
        .texture("gui/sprites/recipe_book/button", flat_png(20, 18, kButton))
        .texture("gui/sprites/recipe_book/button_highlighted", flat_png(20, 18, kButtonOver))
        .texture("gui/sprites/recipe_book/filter_disabled", flat_png(26, 16, kFilterOff))
        .texture("gui/sprites/recipe_book/filter_disabled_highlighted", flat_png(26, 16, kFilterOffOver))
        .texture("gui/sprites/recipe_book/filter_enabled", flat_png(26, 16, kFilterOn))
        .texture("gui/sprites/recipe_book/filter_enabled_highlighted", flat_png(26, 16, kFilterOn))
        .texture("gui/sprites/recipe_book/slot_craftable", flat_png(25, 25, kCraftable))
        .texture("gui/sprites/recipe_book/slot_uncraftable", flat_png(25, 25, kUncraftable));
    add_flat_dirt_icon(jar, kDirt);
    return jar;
}

// GUI units: the table's panel closed and beside the book, the book's panel, its first
// two recipe slots (25 x 25, the icon inset by 4) and the filter button.
constexpr int kTableLeft = 125, kTableBesideBook = 202, kTop = 37, kBookLeft = 54;
constexpr int kFirstSlotX = kBookLeft + 11, kSecondSlotX = kBookLeft + 36, kSlotY = kTop + 31;
constexpr int kFilterX = kBookLeft + 110, kFilterY = kTop + 12;

TEST_F(RecipeBookWindow, ARecipeClickAsksForItAndTheFilterHidesWhatCannotBeMade) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    const std::filesystem::path data = data_folder_with(recipe_book_jar());
    // The 26.3 item list, so that the slots know their items and the book the names.
    std::filesystem::copy_file(test_source_path("/tests/client/fixtures/items_26.3.txt"), data / "items.txt");
    std::ofstream(folder_ / "zarn-settings.txt") << "fps_limit=60\n";
    const std::filesystem::path signals = signals_folder();
    const auto signal = [&](const char* name) { std::ofstream(signals / name) << "\n"; };
    std::optional<ScriptedPeer> peer =
        start_peer("python3", {test_source_path("/tests/tools/container_scenarios.py"), "play-recipe-book", "--seconds",
                               "600", "--reason", "bye", "--record", record_file_.path.string(), "--signals",
                               signals.string()});
    ASSERT_TRUE(peer);
    peer_.emplace(std::move(*peer));
    ASSERT_TRUE(open_window({{"ZARN_DATA", data.string()}}, {"play", "127.0.0.1:" + std::to_string(peer_->port), "tester"}));
    signal("focused");
    const auto hover = [&](int x, int y) {
        xdotool({"mousemove", "--window", window_, std::to_string(gui_px(x)), std::to_string(gui_px(y))});
    };
    const auto answered = [&](const std::string& what) { return record_.wait_for("\"what\": \"" + what + "\""); };

    // The player stands in the world; the server opens the table with the book closed.
    EXPECT_TRUE(wait_pointer_free(false)) << "the spawn did not grab the pointer";
    signal("table");
    ASSERT_TRUE(record_.step("book", "ready"));
    EXPECT_TRUE(wait_pointer_free(true)) << "the table did not free the pointer";
    wait_near(info_, gui_px(kTableLeft + 60), gui_px(kTop + 4), kTablePanel, kTolerance);

    // The book button at (130, 71), lit while the pointer is over it.
    hover(kTableLeft + 15, 80);
    wait_near(info_, gui_px(kTableLeft + 7), gui_px(73), kButtonOver, kTolerance);
    xdotool({"click", "1"});
    ASSERT_TRUE(answered("book opened"));
    // The table moves right for the book; the dirt recipe can be made from the sticks
    // at hand, the coal one cannot (each slot's frame shows beside its icon).
    wait_near(info_, gui_px(kTableBesideBook + 60), gui_px(kTop + 4), kTablePanel, kTolerance);
    wait_near(info_, gui_px(kBookLeft + 140), gui_px(kTop + 150), kBookPanel, kTolerance);
    wait_near(info_, gui_px(kFirstSlotX + 1), gui_px(kSlotY + 1), kCraftable, kTolerance);
    wait_near(info_, gui_px(kFirstSlotX + 8), gui_px(kSlotY + 8), kDirt, kTolerance);
    wait_near(info_, gui_px(kSecondSlotX + 1), gui_px(kSlotY + 1), kUncraftable, kTolerance);
    keep_screenshot(window_, "recipe-book-open.png");

    // A press on the dirt recipe asks the server to place it in the grid.
    hover(kFirstSlotX + 12, kSlotY + 12);
    xdotool({"click", "1"});
    ASSERT_TRUE(answered("dirt asked for"));

    // The filter button, lit while the pointer is over it: on, the coal recipe's slot
    // is gone and the book's panel shows where it was.
    hover(kFilterX + 13, kFilterY + 8);
    wait_near(info_, gui_px(kFilterX + 2), gui_px(kFilterY + 2), kFilterOffOver, kTolerance);
    xdotool({"click", "1"});
    ASSERT_TRUE(answered("filter on"));
    wait_near(info_, gui_px(kFilterX + 2), gui_px(kFilterY + 2), kFilterOn, kTolerance);
    wait_near(info_, gui_px(kSecondSlotX + 1), gui_px(kSlotY + 1), kBookPanel, kTolerance);
    wait_near(info_, gui_px(kFirstSlotX + 1), gui_px(kSlotY + 1), kCraftable, kTolerance);
    keep_screenshot(window_, "recipe-book-filtered.png");

    xdotool({"key", "Escape"});
    EXPECT_TRUE(wait_pointer_free(false)) << "Escape did not close the table";
    ASSERT_TRUE(record_.step("book", "done"));
    signal("end");
    EXPECT_TRUE(record_.event("scenario_ok"));
    if (HasFailure())
        for (const std::string& line : record_file_.lines()) std::printf("%s\n", line.c_str());
    close_and_finish();
}

}  // namespace recipe_book_window_test
}  // namespace
