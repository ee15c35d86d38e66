// The install and uninstall pages in Debian's chromium, headless, driven by
// playwright-core (tests/tools/installer_browser.js): intro and button for a fresh
// and an installed folder, the update badge, a refused folder and "Opnieuw proberen",
// a note that keeps the program from starting, the uninstall page's size lines and
// keepData, and a partial uninstall that keeps the user's data.
#include <gtest/gtest.h>

#include <filesystem>

#include "tool_run.h"
#include "support/platform_skip.h"
#include "support/test_paths.h"

namespace {

TEST(InstallerBrowser, PagesWorkInChromium) {
    ZARN_SKIP_ON_WINDOWS("starts node and chromium");
    if (!std::filesystem::exists(test_source_path("/tests/peers/node_modules/playwright-core")))
        GTEST_SKIP() << "tests/peers/node_modules/playwright-core is missing; run `npm ci` in tests/peers";
    if (!std::filesystem::exists("/usr/bin/chromium")) GTEST_SKIP() << "chromium is missing (scripts/install-deps.sh --tests)";
    expect_tool_passes("node", {test_source_path("/tests/tools/installer_browser.js"), "--zarn", test_binary_path("/zarn")});
}

}  // namespace
