// Local pipes: where an endpoint's name lives, and that a missing one is an error.
// The presence tests of the client drive a real endpoint end to end.
#include <gtest/gtest.h>

#include "platform/local_pipe.h"
#include "support/platform_skip.h"
#include "support/scoped_env.h"

namespace {

TEST(LocalPipe, PathsFollowTheRuntimeFolderThenTheTemporaryOne) {
    // On Windows the name goes under the fixed pipe prefix whatever the environment says, so the
    // cases below do not apply there.
    if (running_on_windows()) {
        EXPECT_EQ(local_pipe_path("discord-ipc-0"), "\\\\.\\pipe\\discord-ipc-0");
        return;
    }
    EnvGuard runtime("XDG_RUNTIME_DIR");
    EnvGuard temporary("TMPDIR");
    struct Case {
        std::optional<std::string> runtime, temporary;
        std::string path;
    };
    // The runtime folder wins when both are set, an empty value counts as unset, a slash at the
    // end is not doubled, and /tmp is the last resort.
    const Case cases[] = {
        {"/run/user/1000", "/var/tmp", "/run/user/1000/discord-ipc-3"},
        {"/run/user/1000/", std::nullopt, "/run/user/1000/discord-ipc-3"},
        {"", "/var/tmp/", "/var/tmp/discord-ipc-3"},
        {std::nullopt, "/var/tmp", "/var/tmp/discord-ipc-3"},
        {std::nullopt, "", "/tmp/discord-ipc-3"},
        {std::nullopt, std::nullopt, "/tmp/discord-ipc-3"},
    };
    for (const Case& c : cases) {
        // Both variables are set or removed in each round, so nothing is left from the case
        // before. No value means unset, which is tested apart from set but empty.
        if (c.runtime) ASSERT_TRUE(env_set("XDG_RUNTIME_DIR", *c.runtime)); else ASSERT_TRUE(env_unset("XDG_RUNTIME_DIR"));
        if (c.temporary) ASSERT_TRUE(env_set("TMPDIR", *c.temporary)); else ASSERT_TRUE(env_unset("TMPDIR"));
        EXPECT_EQ(local_pipe_path("discord-ipc-3"), c.path);
    }
}

TEST(LocalPipe, NobodyServingIsAnErrorAndTooLongAPathIsRefused) {
    Result<LocalPipe> missing = local_pipe_open(local_pipe_path("zarn-nobody-listens-here"));
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message, "");
    if (!running_on_windows()) {
        // The path has 5 + 200 = 205 characters, while a Unix socket address on Linux has room for
        // 108 bytes.
        Result<LocalPipe> long_path = local_pipe_open("/tmp/" + std::string(200, 'a'));
        EXPECT_FALSE(long_path);
    }
    EXPECT_NE(process_current_id(), 0u);
}

}  // namespace
