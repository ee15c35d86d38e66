// Java processes: this test program is none, and a hold on it reads its own command
// line (the Windows side asks PowerShell, which only real Windows has).
#include "platform/java_processes.h"

#include <gtest/gtest.h>

#include "platform/running_copies.h"
#include "support/platform_skip.h"

namespace {

TEST(JavaProcesses, ThisProgramIsNoJavaAndItsHoldReadsItsCommandLine) {
    const auto self = static_cast<uint32_t>(current_process_id());
    EXPECT_FALSE(java_process_alive(self));
    EXPECT_FALSE(process_hold(0).has_value());
    for (const JavaProcess& java : java_processes_list()) EXPECT_NE(java.id, self);
    std::optional<HeldProcess> held = process_hold(self);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->id(), self);
    ZARN_SKIP_ON_WINDOWS("the command line comes from PowerShell, which Wine lacks");
    const std::optional<std::string> line = held_process_command_line(*held);
    ASSERT_TRUE(line.has_value());
    EXPECT_NE(line->find("zarn_platform_tests"), std::string::npos) << *line;
}

}  // namespace
