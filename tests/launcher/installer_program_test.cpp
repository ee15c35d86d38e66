// The installer and the uninstaller end to end: tests/tools/installer_table.py runs
// `zarn --setup`, `zarn --uninstall` and the launcher's "/api/uninstall" on a scratch
// HOME full of decoys, and compares a snapshot of the whole tree after every run.
#include <gtest/gtest.h>

#include <string>

#include "tool_run.h"
#include "support/platform_skip.h"
#include "support/test_paths.h"

namespace {

class InstallerProgram : public ::testing::TestWithParam<const char*> {};

TEST_P(InstallerProgram, Scenario) {
    ZARN_SKIP_ON_WINDOWS("starts python3, curl and Linux programs");
    expect_tool_passes("python3", {test_source_path("/tests/tools/installer_table.py"), GetParam(), "--zarn",
                                   test_binary_path("/zarn")});
}

// routes: guards and route refusals over curl; install: the files, the record, the
// shortcuts and nothing else, ZARN_HOME unset and set, and an install over the running
// file; refusals: folders that are not empty and not an installation; uninstall: every
// mode, ZARN_HOME unset and set, with and without a user's file in Zarn's home folder;
// copies: an uninstaller outside an installation, and running copies matched by their
// exact folder; launcher: the launcher's hand-over to the uninstaller.
INSTANTIATE_TEST_SUITE_P(Scenarios, InstallerProgram,
                         ::testing::Values("routes", "install", "refusals", "uninstall", "copies", "launcher"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
