// `zarn play` with the auto-GG addon switched on in "zarn-addons.txt", against a
// server that announces the end of a match with a system message: the client answers
// in the chat with "gg", once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/driven_window.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {

using AutoGgWindow = DrivenGameWindow;

size_t lines_with(const ScratchFile& record, const std::string& text) {
    size_t n = 0;
    for (const std::string& line : record.lines()) n += line.find(text) != std::string::npos;
    return n;
}

TEST_F(AutoGgWindow, AWinnerLineFromTheServerIsAnsweredWithGg) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    TestJar jar;
    const std::filesystem::path data = data_folder_with(jar);
    std::ofstream(folder_ / "zarn-addons.txt", std::ios::binary) << "autogg=true\n";
    std::optional<ScriptedPeer> peer =
        start_peer("python3", {test_source_path("/tests/tools/dragon_scenarios.py"), "play-autogg", "--seconds", "600",
                               "--record", record_file_.path.string()});
    ASSERT_TRUE(peer);
    peer_.emplace(std::move(*peer));
    ASSERT_TRUE(open_window({{"ZARN_DATA", data.string()}},
                            {"play", "127.0.0.1:" + std::to_string(peer_->port), "tester"}));
    ASSERT_TRUE(record_.event("match_end_sent"));
    EXPECT_TRUE(record_.wait_for("{\"event\": \"chat\", \"message\": \"gg\"}"));
    // The line also reached the chat, as any other.
    EXPECT_NE(log_text().find("WINNER: Team Blauw"), std::string::npos);
    close_and_finish();
    EXPECT_EQ(lines_with(record_file_, "\"chat\""), 1u) << "one reply only";
}

}  // namespace
