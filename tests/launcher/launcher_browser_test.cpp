// The launcher page in Debian's chromium, headless, driven by playwright-core
// (tests/tools/launcher_browser.js): sign-in, a new client, markup in names shown as
// text, the same account, clients and servers after "Launcher sluiten" and a new
// start, and the Microsoft sign-in's code against the stand-in services; and playing.
#include <gtest/gtest.h>

#include <filesystem>

#include "tool_run.h"
#include "support/platform_skip.h"
#include "support/x_display.h"
#include "support/test_paths.h"

namespace {

TEST(LauncherBrowser, PageWorksInChromium) {
    ZARN_SKIP_ON_WINDOWS("starts node and chromium");
    if (!std::filesystem::exists(test_source_path("/tests/peers/node_modules/playwright-core")))
        GTEST_SKIP() << "tests/peers/node_modules/playwright-core is missing; run `npm ci` in tests/peers";
    if (!std::filesystem::exists("/usr/bin/chromium")) GTEST_SKIP() << "chromium is missing (scripts/install-deps.sh --tests)";
    expect_tool_passes("node", {test_source_path("/tests/tools/launcher_browser.js"), "--zarn", test_binary_path("/zarn")});
}

// Every view and state of the page, with the Zarn service unreachable and reachable
// (tests/tools/launcher_pages.js): no "[object ", "undefined", "NaN" or curl's own
// lines on screen, no text out of its panel, and the first sign-in greeted as such.
TEST(LauncherBrowser, EveryViewShowsOnlyItsText) {
    ZARN_SKIP_ON_WINDOWS("starts node and chromium");
    if (!std::filesystem::exists(test_source_path("/tests/peers/node_modules/playwright-core")))
        GTEST_SKIP() << "tests/peers/node_modules/playwright-core is missing; run `npm ci` in tests/peers";
    if (!std::filesystem::exists("/usr/bin/chromium")) GTEST_SKIP() << "chromium is missing (scripts/install-deps.sh --tests)";
    expect_tool_passes("node", {test_source_path("/tests/tools/launcher_pages.js"), "--zarn", test_binary_path("/zarn")});
}

// "Spelen" starts the real game on the test's X server: the page says so and marks the
// card, "Zarn afsluiten" ends it, and a crash notice whose log line is markup shows as
// text.
TEST(LauncherBrowser, PlayingShowsInChromium) {
    ZARN_SKIP_ON_WINDOWS("starts node, chromium and the game under X");
    if (!std::filesystem::exists(test_source_path("/tests/peers/node_modules/playwright-core")))
        GTEST_SKIP() << "tests/peers/node_modules/playwright-core is missing; run `npm ci` in tests/peers";
    if (!std::filesystem::exists("/usr/bin/chromium")) GTEST_SKIP() << "chromium is missing (scripts/install-deps.sh --tests)";
    ZARN_SKIP_WITHOUT_DISPLAY();
    expect_tool_passes("node",
                       {test_source_path("/tests/tools/launcher_browser.js"), "--zarn", test_binary_path("/zarn"), "--play"});
}

}  // namespace
