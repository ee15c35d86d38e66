#include "gamedata/java_runtime.h"

#include <gtest/gtest.h>

#include "gamedata/setup_fixture.h"
#include "platform/env.h"
#include "support/platform_skip.h"

namespace {

using namespace setup_test;

TEST(JavaVersionText, MajorVersions) {
    const std::vector<std::pair<std::string, std::optional<uint32_t>>> cases = {
        {"25", 25}, {"21.0.7", 21}, {"17-ea", 17}, {"1.8.0_392", 8}, {"25+36", 25}, {"", std::nullopt},
        {"abc", std::nullopt}, {"1", std::nullopt}, {"1.x", std::nullopt}, {"4294967296", std::nullopt},
        {"+25", std::nullopt}};
    for (const auto& [text, major] : cases) EXPECT_EQ(java_major_version(text), major) << text;
}

TEST(JavaVersionText, ReleaseFileUsesTheFirstVersionLineOnly) {
    EXPECT_EQ(java_release_version("IMPLEMENTOR=\"x\"\nJAVA_VERSION=\"21.0.7\"\nOS_NAME=\"Linux\"\n"), 21u);
    EXPECT_EQ(java_release_version("JAVA_VERSION=\"25"), 25u);
    EXPECT_EQ(java_release_version("JAVA_VERSION=25\nJAVA_VERSION=\"25\"\n"), std::nullopt);
    EXPECT_EQ(java_release_version(" JAVA_VERSION=\"25\"\n"), std::nullopt);
    EXPECT_EQ(java_probe_version("openjdk version \"25\" 2025-09-16\n"), 25u);
    EXPECT_EQ(java_probe_version("java version \"1.8.0_392\"\nJava(TM) SE"), 8u);
    EXPECT_EQ(java_probe_version("no quotes"), std::nullopt);
}

// The runtime search over a fake HOME: the launchers' folders, the own runtime
// folder and the "java" on PATH. The java on PATH is a shell script made here, not the
// setup tests' Python fixture: that fixture is built on first use by whichever test
// processes start first, a Python run of seconds that takes minutes on a loaded
// machine, and the search waits for `java -version` only so long.
class JavaSearch : public ::testing::Test {
protected:
    void SetUp() override {
        ZARN_SKIP_ON_WINDOWS("the fake java is a shell script");
        scratch_ = make_scratch("JavaSearch." + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fake_java_ = scratch_ / "bin-java" / "java";
        write_text(fake_java_, "#!/bin/sh\necho \"openjdk version \\\"${FAKE_JAVA_VERSION:-25.0.1}\\\" 2025-10-21\" >&2\n");
        fs::permissions(fake_java_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
        for (const char* name : {"HOME", "PATH", "ZARN_DATA", "XDG_DATA_HOME", "APPDATA", "LOCALAPPDATA",
                                 "FAKE_JAVA_VERSION"})
            saved_.emplace_back(name);
        (void)env_unset("APPDATA");
        (void)env_unset("LOCALAPPDATA");
        (void)env_unset("XDG_DATA_HOME");
        (void)env_set("HOME", (scratch_ / "home").string());
        (void)env_set("ZARN_DATA", (scratch_ / "data").string());
        (void)env_set("PATH", (scratch_ / "nothing").string());
    }
    fs::path runtime(const fs::path& top, const std::string& version) {
        write_text(top / "release", "JAVA_VERSION=\"" + version + "\"\n");
        write_text(top / "bin" / "java", "");
        return top / "bin" / "java";
    }
    std::optional<JavaRuntime> find() { return java_find_runtime(user_home_dirs()); }

    fs::path scratch_;
    fs::path fake_java_;  // prints FAKE_JAVA_VERSION (25.0.1 when unset) as `java -version` does
    std::vector<EnvGuard> saved_;
};

TEST_F(JavaSearch, NewestLauncherRuntimeOfVersion25OrMore) {
    runtime(scratch_ / "home/.minecraft/runtime/java-runtime-delta/linux/java-runtime-delta", "21.0.7");
    EXPECT_EQ(find(), std::nullopt);
    const fs::path epsilon = runtime(scratch_ / "home/.minecraft/runtime/java-runtime-epsilon/linux/x", "25.0.1");
    runtime(scratch_ / "home/.minecraft/runtime/too/shallow", "26");
    runtime(scratch_ / "home/.minecraft/runtime/a/b/c/too-deep", "26");
    auto found = find();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->major, 25u);
    EXPECT_EQ(found->exe, epsilon);
    // A release file without its program does not count.
    write_text(scratch_ / "home/.local/share/ATLauncher/runtimes/minecraft/a/b/c/release", "JAVA_VERSION=\"30\"\n");
    EXPECT_EQ(find()->major, 25u);
}

TEST_F(JavaSearch, OwnRuntimeCountsWithItsMarkerAndPathJavaWinsTies) {
    const fs::path own = runtime(scratch_ / "data/runtime/java-runtime-epsilon", "25");
    runtime(scratch_ / "home/.minecraft/runtime/a/b/c", "25");
    EXPECT_NE(find()->exe, own);  // no marker yet
    write_text(scratch_ / "data/runtime/java-runtime-epsilon/.zarn-compleet", "java-runtime-epsilon");
    EXPECT_EQ(find()->exe, own);
    EXPECT_EQ(java_runtime_complete()->exe, own);

    (void)env_set("PATH", fake_java_.parent_path().string());
    (void)env_set("FAKE_JAVA_VERSION", "25.0.1");
    auto on_path = find();
    ASSERT_TRUE(on_path);
    EXPECT_EQ(on_path->exe, fake_java_);  // by its full path
    (void)env_set("FAKE_JAVA_VERSION", "1.8.0_392");
    EXPECT_EQ(find()->exe, own);
}

TEST_F(JavaSearch, ARelativePathEntryIsNeverSearched) {
    fs::create_directories(scratch_ / "here");
    fs::copy_file(fake_java_, scratch_ / "here" / "java");
    CurrentDirGuard enter(scratch_ / "here");
    (void)env_set("PATH", ".:here");
    EXPECT_EQ(find(), std::nullopt);
}

}  // namespace
