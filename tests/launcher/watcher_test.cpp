#include <gtest/gtest.h>

#include "launcher/launcher_main.h"
#include "launcher/watcher.h"
#include "support/scoped_env.h"

namespace {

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
    LauncherState playing;
    playing.last_request = start;
    playing.request_seen = true;
    playing.game.emplace();
    EXPECT_FALSE(launcher_watch_pass(playing, start + 1h).end);
}

TEST(LauncherFolders, HomeAndLocalFollowTheEnvironment) {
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

TEST(LauncherLock, PortAndTokenWords) {
    EXPECT_EQ(parse_lock_file("35045 abc")->port, 35045);
    EXPECT_EQ(parse_lock_file(" +80\n tok ")->token, "tok");
    for (const char* bad : {"70000 abc", "single", "", "-1 abc", "8o abc", "123456 abc"}) EXPECT_FALSE(parse_lock_file(bad)) << bad;
}

}  // namespace
