// The launcher page in Debian's chromium, headless, driven by playwright-core
// (tests/tools/launcher_browser.js): sign-in, a new client, markup in names shown as
// text, and the same account, clients and servers after "Launcher sluiten" and a new
// start.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/process.h"
#include "support/platform_skip.h"

namespace {

TEST(LauncherBrowser, PageWorksInChromium) {
    ZARN_SKIP_ON_WINDOWS("starts node and chromium");
    if (!std::filesystem::exists(ZARN_SOURCE_DIR "/tests/peers/node_modules/playwright-core"))
        GTEST_SKIP() << "tests/peers/node_modules/playwright-core is missing; run `npm ci` in tests/peers";
    if (!std::filesystem::exists("/usr/bin/chromium")) GTEST_SKIP() << "chromium is missing (scripts/install-deps.sh --tests)";
    ProcessOptions options;
    options.program = "node";
    options.args = {ZARN_SOURCE_DIR "/tests/tools/launcher_browser.js", "--zarn", ZARN_BINARY_DIR "/zarn"};
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Pipe;
    options.stderr_mode = StdioMode::Pipe;
    Result<ChildProcess> child = process_start(options);
    ASSERT_TRUE(child) << child.error().message;
    CommunicateLimits limits;
    limits.timeout_millis = 180000;
    Result<ProcessOutput> out = process_communicate(*child, "", limits);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->end, CommunicateEnd::Exited);
    EXPECT_EQ(out->exit_code, 0) << out->out << out->err;
}

}  // namespace
