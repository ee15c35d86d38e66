// A launcher running from a source folder rebuilds itself with the project's own build
// tool (scripts/zarn-build) in a scratch source folder whose CMake project only copies
// a prepared program into place. Gate files, which the test makes, hold the configure
// and the build steps, so each progress step is seen as it comes.
#include "launcher/source_update.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <thread>

#include "foundation/json.h"
#include "launcher/update.h"
#include "platform/files.h"
#include "support/platform_skip.h"
#include "support/scoped_env.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The code passed to the replaced exit function; -1 means that no exit was asked for. It is atomic
// because the update may set it from another thread while the test reads it.
std::atomic<int> g_source_exit{-1};

// A child's wait loop for a gate file, bounded so that a failed test leaves no child
// behind for long.
std::string wait_for_gate(const std::string& gate) {
    // 6000 sleeps of 0.02 s bound the wait at about 120 s, after which the step goes on as if the
    // gate were there. The text holds no double quotes, because project() puts it inside a
    // double-quoted CMake argument.
    return "i=0; while [ ! -e '" + gate + "' ] && [ $i -lt 6000 ]; do sleep 0.02; i=$((i+1)); done";
}

class SourceUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        ZARN_SKIP_ON_WINDOWS("the build tool is a Python script driving CMake through sh");
        root_ = fs::temp_directory_path() / ("zarn-source-" + std::to_string(std::random_device{}()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        source_ = root_ / "source";
        fs::create_directories(source_);
        fs::create_directories(root_ / "local");
        write(source_ / "zarn-build.toml", "[package]\nname = \"zarn\"\n  version = \"0.41.0\" # newer\n");
        handle_ = std::make_shared<LauncherShared>();
        LauncherState& s = handle_->state;
        s.exe_path = root_ / "zarn";
        s.lock_path = root_ / "local" / "launcher.lock";
        s.source_dir = source_;
        s.self = handle_;
        write(s.exe_path, kOldProgram);
        // The replacement records the exit code where a real exit would end the test process.
        update_use_exit([](int code) { g_source_exit = code; });
        g_source_exit = -1;
    }
    void TearDown() override {
        if (handle_) {
            // An update thread may still use the folder and the exit function, so both stay until
            // the last thread has ended. handle_ is null when SetUp skipped the test.
            EXPECT_TRUE(wait([] { return update_threads_running() == 0; }));
        }
        update_use_exit({});
        fs::remove_all(root_);
    }

    static void write(const fs::path& path, std::string_view bytes) { ASSERT_TRUE(file_write_replace(path, bytes)); }
    static bool wait(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    // The scratch project builds a program that leaves "started" beside itself when it
    // runs. Configure waits for "gate-configure", the link for "gate-build"; fail_with
    // makes the step before the link fail with that message instead.
    void project(std::string_view fail_with = {}) {
        const std::string gate_configure = path_to_utf8(source_ / "gate-configure");
        const std::string gate_build = path_to_utf8(source_ / "gate-build");
        // The program finds its folder from argv[0]: in /tmp/r/zarn the last slash is at 6, so the
        // first 7 characters, /tmp/r/, are kept. The copy run from root_ therefore leaves its mark
        // there and not in the build folder.
        write(source_ / "main.cpp",
              "#include <fstream>\n#include <string>\n"
              "int main(int, char** argv) {\n  std::string at = argv[0];\n"
              "  std::ofstream(at.substr(0, at.rfind('/') + 1) + \"started\") << \"ran\\n\";\n}\n");
        std::string text = "cmake_minimum_required(VERSION 3.20)\nproject(scratch CXX)\n";
        // execute_process runs while CMake configures, so the configure step itself stands still
        // until its gate opens.
        text += "execute_process(COMMAND sh -c \"" + wait_for_gate(gate_configure) + "\")\n";
        text += "add_executable(zarn main.cpp)\n";
        std::string step = wait_for_gate(gate_build);
        if (!fail_with.empty()) step += "; echo '" + std::string(fail_with) + "' >&2; exit 1";
        // PRE_LINK runs after main.cpp is compiled and before the link, so a failing step leaves
        // no new program. VERBATIM has CMake escape the shell text, with its $ signs, for the
        // build tool underneath.
        text += "add_custom_command(TARGET zarn PRE_LINK COMMAND sh -c \"" + step + "\" VERBATIM)\n";
        write(source_ / "CMakeLists.txt", text);
    }

    // Asks for the tool on each call, so that a changed ZARN_BUILD_TOOL counts, and holds the
    // mutex throughout. Callers must not hold it already.
    Result<void> update() {
        std::lock_guard lock(handle_->mutex);
        handle_->state.build_tool_found = build_tool_answers();
        return launcher_update(handle_->state);
    }
    // Gives a copy taken under the mutex, so the caller can look at it while the update goes on;
    // without a task it is a default one.
    LauncherTask task() {
        std::lock_guard lock(handle_->mutex);
        return handle_->state.task.value_or(LauncherTask{});
    }
    bool task_done() { return task().done; }

    static constexpr std::string_view kOldProgram = "#!/bin/sh\nexit 3\n";
    EnvGuard tool_ = env_override("ZARN_BUILD_TOOL", test_source_path("/scripts/zarn-build"));
    fs::path root_;
    fs::path source_;
    LauncherHandle handle_;
};

TEST_F(SourceUpdate, TheRebuildStepsThroughItsProgressSwapsTheProgramAndStartsIt) {
    project();
    {
        std::lock_guard lock(handle_->mutex);
        launcher_check_source_version(handle_->state);
        EXPECT_EQ(handle_->state.update_available.value_or(""), "0.41.0");
    }
    ASSERT_TRUE(update());
    LauncherTask t = task();
    EXPECT_EQ(t.title, "Bijwerken naar 0.41.0");
    EXPECT_FLOAT_EQ(t.progress, 0.05f);
    EXPECT_EQ(update().error().message, "De launcher is al bezig");

    // With configure released, a line starting with Compiling brings 0.4. The link still waits for
    // gate-build, so the exact check does not race with the end of the build.
    write(source_ / "gate-configure", "");
    ASSERT_TRUE(wait([this] { return task().progress >= 0.4f; }));
    EXPECT_FLOAT_EQ(task().progress, 0.4f) << "the build itself still waits";
    write(source_ / "gate-build", "");
    ASSERT_TRUE(wait([this] { return task_done(); }));
    t = task();
    EXPECT_FLOAT_EQ(t.progress, 1.0f);
    EXPECT_TRUE(t.ok);
    EXPECT_NE(std::find_if(t.lines.begin(), t.lines.end(), [](const std::string& l) { return l.starts_with("Finished"); }),
              t.lines.end());
    // Read without waiting: the exit has to be asked for before the task shows as done.
    EXPECT_EQ(g_source_exit.load(), 0);
    // The fallbacks differ so that two failed reads do not compare as equal.
    EXPECT_TRUE(file_read_all(root_ / "zarn").value_or("") ==
                file_read_all(source_ / "build-release" / "zarn").value_or("?"))
        << "the built program is in place, and stays where it was built";
    EXPECT_EQ(file_read_all(root_ / "zarn.old.exe").value_or(""), kOldProgram);
    // The new program is a process of its own and may write its mark after the task is done, hence
    // the wait.
    EXPECT_TRUE(wait([this] { return is_file(root_ / "started"); }));
}

TEST_F(SourceUpdate, AFailedBuildLeavesTheProgramWithTheToolsLinesAndANotice) {
    project("kapot: fout in de bron");
    write(source_ / "gate-configure", "");
    write(source_ / "gate-build", "");
    ASSERT_TRUE(update());
    ASSERT_TRUE(wait([this] { return task_done(); }));
    const LauncherTask t = task();
    EXPECT_FALSE(t.ok);
    EXPECT_FLOAT_EQ(t.progress, 1.0f);
    EXPECT_NE(std::find(t.lines.begin(), t.lines.end(), "kapot: fout in de bron"), t.lines.end())
        << ::testing::PrintToString(t.lines);
    EXPECT_EQ(file_read_all(root_ / "zarn").value_or(""), kOldProgram);
    EXPECT_FALSE(path_exists(root_ / "zarn.old.exe"));
    EXPECT_EQ(g_source_exit.load(), -1);
    std::lock_guard lock(handle_->mutex);
    ASSERT_EQ(handle_->state.notices.size(), 1u);
    EXPECT_EQ(handle_->state.notices[0].text, "Bijwerken is mislukt (zie het logboek)");
}

TEST_F(SourceUpdate, RefusalsComeBeforeAnythingStarts) {
    project();
    {
        // This override covers the fixture's own until the block ends; the refusal below is then
        // about the game and not the tool.
        auto missing = env_override("ZARN_BUILD_TOOL", path_to_utf8(root_ / "no-such-tool"));
        EXPECT_EQ(update().error().message, "zarn-build is niet gevonden; installeer opnieuw met install.bat");
    }
    {
        std::lock_guard lock(handle_->mutex);
        handle_->state.game.emplace();
    }
    EXPECT_EQ(update().error().message, "Sluit Zarn eerst af");
    std::lock_guard lock(handle_->mutex);
    handle_->state.game.reset();
    EXPECT_FALSE(handle_->state.task);
}

TEST_F(SourceUpdate, SourceModeNeedsTheManifestAndItsVersionLine) {
    // The bytes EF BB BF are a UTF-8 byte order mark, which the reader has to pass over before the
    // JSON.
    write(root_ / "install.json", "\xEF\xBB\xBF{\"source\": \"" + path_to_utf8(source_) + "\"}");
    EXPECT_EQ(launcher_source_dir(root_ / "zarn"), std::optional<fs::path>(source_));
    fs::remove(source_ / "zarn-build.toml");
    fs::create_directories(source_ / "zarn-build.toml");
    EXPECT_FALSE(launcher_source_dir(root_ / "zarn")) << "a folder is no manifest";

    // A CRLF ending and a leading tab are accepted, and the first version line wins, so 1.2 beats
    // 9. A value without quotes or a commented line gives no version.
    const std::pair<std::string, std::optional<std::string>> manifests[] = {
        {"version = \"0.41.0\"\r\n", "0.41.0"},
        {"name = \"zarn\"\n\tversion=\"1.2\"\nversion = \"9\"\n", "1.2"},
        {"[package]\nversion = 0.41\n", std::nullopt},
        {"# version \"1\"\n", std::nullopt},
    };
    fs::remove(source_ / "zarn-build.toml");
    for (const auto& [text, version] : manifests) {
        write(source_ / "zarn-build.toml", text);
        EXPECT_EQ(manifest_version(source_), version) << text;
    }
    std::lock_guard lock(handle_->mutex);
    // Set beforehand so that the check has to clear it, not just leave it empty.
    handle_->state.update_available = "0.50";
    write(source_ / "zarn-build.toml", "version = \"" + std::string(kLauncherVersion) + "\"\n");
    launcher_check_source_version(handle_->state);
    EXPECT_FALSE(handle_->state.update_available) << "the running version is no update";
}

}  // namespace

TEST(BuildProgress, OnlyTheExactLineStartsCount) {
    // Matching is by the start of the line and by case: Finished alone counts, while a cut-short
    // Finish or leading spaces do not.
    const std::pair<const char*, std::optional<float>> lines[] = {
        {"Compiling zarn v0.41.0", 0.4f}, {"Finished release target(s) in 3s", 0.9f}, {"Finished", 0.9f},
        {"compiling zarn", std::nullopt},  {"Finish", std::nullopt},                   {"   Compiling", std::nullopt},
    };
    for (const auto& [line, progress] : lines) EXPECT_EQ(build_progress_line(line), progress) << line;
    EXPECT_EQ(build_start_error(other_error("No such file or directory (os error 2)")),
              "bouwen starten mislukt: No such file or directory (os error 2)");
}

TEST(SourceGameData, OnlyDataForThisGameVersionIsCopied) {
    const fs::path root = fs::temp_directory_path() / ("zarn-source-data-" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "source" / "tovi-data" / "sub");
    // The last field of the header line is the game version. 26.2 is not the launcher's, so
    // nothing is copied, not even items.txt; the second header has the right version and also
    // shows that the CR before the newline is no part of it.
    ASSERT_TRUE(file_write_replace(root / "source" / "tovi-data" / "blocks.txt", "tovi-blocks 1 26.2\r\nstone\n"));
    ASSERT_TRUE(file_write_replace(root / "source" / "tovi-data" / "items.txt", "x"));
    EXPECT_FALSE(copy_source_game_data(root / "source", root / "data"));
    EXPECT_FALSE(path_exists(root / "data" / "items.txt"));
    ASSERT_TRUE(file_write_replace(root / "source" / "tovi-data" / "blocks.txt",
                                   "tovi-blocks 1 " + std::string(kLauncherGameVersion) + "\r\nstone\n"));
    EXPECT_TRUE(copy_source_game_data(root / "source", root / "data"));
    EXPECT_TRUE(is_file(root / "data" / "items.txt"));
    EXPECT_TRUE(is_file(root / "data" / "blocks.txt"));
    EXPECT_FALSE(path_exists(root / "data" / "sub")) << "folders are not copied";
    fs::remove_all(root);
}
