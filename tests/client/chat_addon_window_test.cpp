// The chat addon in the running game: `zarn play` on the scripted server, which sends
// the system message "hallo wereld" twice; the chat opened with T shows its lines over
// a sky-only view, in a font whose every glyph is a solid cell, so each character shows
// as a block in its colour. With the addon on (its time stamps, merging and copying
// switched on in its settings) the two make one line with a dark grey time stamp
// before it and a grey "x2" after it, and a click on the line puts its text on the
// clipboard (read back with xclip). With the addon off the same settings do nothing:
// two plain white lines, and a click copies nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/driven_window.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {
namespace chat_addon_window_test {

// The chat's corner of the 1280 x 720 window.
constexpr int kTop = 360, kWidth = 700, kHeight = 360;

// One line of text as the screen shows it: its rows and the columns of its white
// glyphs, with the darker greys of the chat's colour codes before and after them.
struct TextBand {
    int top = 0, bottom = 0;  // window rows, bottom exclusive
    int left = kWidth, right = -1;
    int dark_grey_before = 0, grey_after = 0;
};

bool is(const std::array<int, 3>& p, int v) {
    return std::abs(p[0] - v) <= 3 && std::abs(p[1] - v) <= 3 && std::abs(p[2] - v) <= 3;
}

// The bands of rows holding white glyphs, at least 8 rows tall (a cursor is one GUI
// unit), top to bottom.
std::vector<TextBand> text_bands(const std::string& info) {
    const std::vector<std::array<int, 3>> pixels = x_window_pixels(info, 0, kTop, kWidth, kHeight);
    std::vector<TextBand> bands;
    if (pixels.size() != size_t(kWidth) * kHeight) return bands;
    const auto at = [&](int x, int y) { return pixels[size_t(y) * kWidth + size_t(x)]; };
    std::optional<TextBand> open;
    for (int y = 0; y <= kHeight; ++y) {
        int left = kWidth, right = -1;
        for (int x = 0; y < kHeight && x < kWidth; ++x)
            if (is(at(x, y), 255)) left = std::min(left, x), right = std::max(right, x);
        if (right >= 0) {
            if (!open) open = TextBand{kTop + y, 0};
            open->left = std::min(open->left, left), open->right = std::max(open->right, right);
            continue;
        }
        if (open) {
            open->bottom = kTop + y;
            if (open->bottom - open->top >= 8) bands.push_back(*open);
            open.reset();
        }
    }
    for (TextBand& band : bands)
        for (int y = band.top - kTop; y < band.bottom - kTop; ++y)
            for (int x = 0; x < kWidth; ++x) {
                band.dark_grey_before += x < band.left && is(at(x, y), 85);
                band.grey_after += x > band.right && is(at(x, y), 170);
            }
    return bands;
}

std::string clipboard() { return x_tool_output("xclip", {"-selection", "clipboard", "-o"}); }

class ChatAddonRun : public DrivenGameWindow {
protected:
    // Joins with the chat addon switched as given (its options all on), lets the server
    // send the two messages, opens the chat and waits until what shows is `ready`
    // (a frame may be read before the second message is drawn).
    std::vector<TextBand> join_and_open_chat(bool addon, const std::function<bool(const std::vector<TextBand>&)>& ready) {
        TestJar jar;
        // Lower-case letters, digits, the time stamp's signs and the capital I: no "_"
        // (the input's blinking cursor) and none of the keystroke display's letters.
        jar.add("assets/minecraft/font/include/default.json",
                R"({"providers": [{"type": "bitmap", "file": "minecraft:font/ascii.png", "ascent": 7, "height": 8,
                    "chars": ["abcdefghijklmnop", "qrstuvwxyz012345", "6789[]:I.,;!?#$%"]}]})");
        jar.texture("font/ascii", test_png_filled(128, 24, 255, 255, 255));
        const std::filesystem::path data = data_folder_with(jar);
        std::ofstream(folder_ / "zarn-addons.txt", std::ios::binary) << "chat=" << (addon ? "true" : "false") << "\n";
        std::ofstream(folder_ / "zarn-instellingen.txt", std::ios::binary)
            << "chat.timestamps=1\nchat.merge=1\nchat.copy=1\n";
        std::ofstream(folder_ / "zarn-settings.txt", std::ios::binary) << "clouds=false\n";
        const std::filesystem::path signals = signals_folder();
        std::optional<ScriptedPeer> peer =
            start_peer("python3", {test_source_path("/tests/tools/play_scenarios.py"), "play-chat-lines", "--seconds",
                                   "600", "--record", record_file_.path.string(), "--signals", signals.string()});
        EXPECT_TRUE(peer);
        if (!peer) return {};
        peer_.emplace(std::move(*peer));
        if (!open_window({{"ZARN_DATA", data.string()}}, {"play", "127.0.0.1:" + std::to_string(peer_->port), "tester"}))
            return {};
        // The focus goes to the window before the player spawns: a focus change after it
        // would open the game menu.
        std::ofstream(signals / "focused") << "\n";
        if (!record_.step("chat", "ready")) return {};
        std::ofstream(signals / "chat") << "\n";
        if (!record_.step("chat", "sent")) return {};
        xdotool({"key", "t"});
        std::vector<TextBand> bands;
        EXPECT_TRUE(wait_for_sight([&] {
            bands = text_bands(info_);
            return ready(bands);
        })) << bands.size() << " lines";
        return bands;
    }
};

TEST_F(ChatAddonRun, OnTheTwoMessagesMergeWithATimeStampAndAClickCopiesTheLine) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    if (!find_program("xclip")) GTEST_SKIP() << "xclip missing";
    // The game's own "Ingelogd als tester", then the merged line.
    const std::vector<TextBand> bands = join_and_open_chat(true, [](const std::vector<TextBand>& seen) {
        return seen.size() == 2 && seen[1].grey_after > 0;
    });
    ASSERT_EQ(bands.size(), 2u) << "one merged line";
    const TextBand& line = bands[1];
    EXPECT_GT(line.dark_grey_before, 100) << "the time stamp before the text";
    EXPECT_GT(line.grey_after, 100) << "\"x2\" after the text";

    xdotool({"mousemove", "--window", window_, std::to_string((line.left + line.right) / 2),
             std::to_string((line.top + line.bottom) / 2)});
    xdotool({"click", "1"});
    EXPECT_TRUE(wait_for_sight([] { return clipboard() == "hallo wereld"; })) << "clipboard: " << clipboard();
    close_and_finish();
}

TEST_F(ChatAddonRun, OffTheMessagesStandPlainAndAClickCopiesNothing) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    if (!find_program("xclip")) GTEST_SKIP() << "xclip missing";
    const std::vector<TextBand> bands =
        join_and_open_chat(false, [](const std::vector<TextBand>& seen) { return seen.size() == 3; });
    ASSERT_EQ(bands.size(), 3u) << "\"Ingelogd als tester\" and two lines";
    for (const TextBand& line : bands) {
        EXPECT_EQ(line.dark_grey_before, 0);
        EXPECT_EQ(line.grey_after, 0);
    }
    EXPECT_EQ(std::make_pair(bands[1].left, bands[1].right), std::make_pair(bands[2].left, bands[2].right))
        << "the same text twice";
    xdotool({"mousemove", "--window", window_, std::to_string((bands[2].left + bands[2].right) / 2),
             std::to_string((bands[2].top + bands[2].bottom) / 2)});
    xdotool({"click", "1"});
    // A key after the click shows in the input line (a cell of its light grey, larger
    // than the cursor) once the click has been handled.
    xdotool({"type", "a"});
    int typed = 0;
    EXPECT_TRUE(wait_for_sight([&] {
        typed = 0;
        for (const std::array<int, 3>& p : x_window_pixels(info_, 0, 660, 200, 60)) typed += is(p, 224);
        return typed >= 400;
    })) << typed << " pixels of the input's grey";
    EXPECT_NE(clipboard(), "hallo wereld");
    close_and_finish();
}

}  // namespace chat_addon_window_test
}  // namespace
