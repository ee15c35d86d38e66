/*
 * Checks when the idle watcher ends the launcher, which folders the environment selects, and how
 * the lock file's text is read. The watcher tests pass launcher_watch_pass a LauncherState and a
 * chosen time, so long limits are tested without waiting for them. The state carries what one pass
 * found into the next, so the order of the passes matters. Only the browser test starts a real
 * process.
 */
#include <gtest/gtest.h>

#include "launcher/launcher_main.h"
#include "launcher/watcher.h"
#include "platform/console.h"
#include "platform/process.h"

#include <thread>
#include "support/scoped_env.h"

namespace {

// Each limit is tried at its last allowed millisecond and one past it: 15000 ms stays, 15001 ms
// ends.
TEST(LauncherIdle, LimitsDependOnTheWindowAndOnAFirstRequest) {
    using namespace std::chrono_literals;
    const auto start = LauncherClock::now();
    struct Case {
        bool request_seen;
        std::chrono::milliseconds after;
        bool ends;
    };
    // No window to watch: 15 s once the page has been used, 120 s before any request.
    for (const Case& c : {Case{true, 15000ms, false}, Case{true, 15001ms, true}, Case{false, 16000ms, false},
                          Case{false, 120000ms, false}, Case{false, 120001ms, true}}) {
        LauncherState state;
        state.last_request = start;
        state.request_seen = c.request_seen;
        EXPECT_EQ(launcher_watch_pass(state, start + c.after).end, c.ends) << c.after.count() << " " << c.request_seen;
    }
    // A game in the state suspends the limits: an hour is far past the 15 s that request_seen
    // would otherwise give.
    LauncherState playing;
    playing.last_request = start;
    playing.request_seen = true;
    playing.game.emplace();
    EXPECT_FALSE(launcher_watch_pass(playing, start + 1h).end);
}

// A browser that ends before the page was loaded (no display, say) is told once, and
// from then on the launcher waits as after a closed window: 15 s from that moment.
TEST(LauncherIdle, WindowEndedBeforeThePageLoadedIsToldAndCountsAsClosed) {
    using namespace std::chrono_literals;
    const std::optional<std::string> self = console_program_path();
    ASSERT_TRUE(self);
    ProcessOptions options;
    options.program = *self;
    // The test program plays the browser: a filter that matches no test makes it end quickly.
    options.args = {"--gtest_filter=NoSuchTest"};
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Null;
    options.stderr_mode = StdioMode::Null;
    options.window = ConsoleWindow::Hidden;
    LauncherState state;
    state.app_window = process_start(options).value();
    const auto start = LauncherClock::now();
    state.last_request = start;
    // 60 s lies past the short limit and within the long one, so a pass that does not end shows
    // which is in force.
    const auto gone = start + 60s;
    // Passes until the browser is seen gone: the long limit holds meanwhile.
    WatchOutcome first;
    // At most 400 x 25 ms, about 10 s of real time, while the passes' own time stands still.
    for (int i = 0; i < 400 && state.app_window; ++i) {
        first = launcher_watch_pass(state, gone);
        if (state.app_window) std::this_thread::sleep_for(25ms);
    }
    ASSERT_FALSE(state.app_window);
    EXPECT_TRUE(first.window_ended_unused);
    EXPECT_FALSE(first.end);
    // The second pass no longer reports the ended window.
    EXPECT_FALSE(launcher_watch_pass(state, gone + 15s).window_ended_unused);
    EXPECT_FALSE(launcher_watch_pass(state, gone + 15s).end);
    EXPECT_TRUE(launcher_watch_pass(state, gone + 15001ms).end);
    const std::string message = window_ended_message(4242, "abc");
    EXPECT_NE(message.find("http://127.0.0.1:4242/?t=abc"), std::string::npos) << message;
}

TEST(LauncherFolders, HomeAndLocalFollowTheEnvironment) {
    // An empty ZARN_HOME gives data_home_dir the same fallback as an unset one, but local_data_dir
    // turns to LOCALAPPDATA only once it is unset.
    EnvGuard zarn_home("ZARN_HOME"), app_data("APPDATA"), local_app_data("LOCALAPPDATA"), home("HOME");
    (void)env_set("ZARN_HOME", "/z");
    (void)env_set("APPDATA", "/roaming");
    (void)env_set("LOCALAPPDATA", "/localapp");
    EXPECT_EQ(data_home_dir(), std::filesystem::path("/z"));
    EXPECT_EQ(local_data_dir(), std::filesystem::path("/z") / "local");
    (void)env_set("ZARN_HOME", "");
    EXPECT_EQ(data_home_dir(), std::filesystem::path("/roaming") / "Zarn Client");
    EXPECT_EQ(local_data_dir(), std::filesystem::path("/roaming") / "Zarn Client" / "local");
    (void)env_unset("ZARN_HOME");
    EXPECT_EQ(local_data_dir(), std::filesystem::path("/localapp") / "Zarn Client");
    (void)env_unset("APPDATA");
    (void)env_unset("LOCALAPPDATA");
    (void)env_set("HOME", "/home/u");
    EXPECT_EQ(data_home_dir(), std::filesystem::path("/home/u") / ".local" / "share" / "zarn-client");
    EXPECT_EQ(local_data_dir(), data_home_dir() / "local");
}

// Spaces and line breaks around the words and a plus sign are accepted; a port above 65535, a
// stray letter or a missing token is not.
TEST(LauncherLock, PortAndTokenWords) {
    EXPECT_EQ(parse_lock_file("35045 abc")->port, 35045);
    EXPECT_EQ(parse_lock_file(" +80\n tok ")->token, "tok");
    for (const char* bad : {"70000 abc", "single", "", "-1 abc", "8o abc", "123456 abc"}) EXPECT_FALSE(parse_lock_file(bad)) << bad;
}

}  // namespace
