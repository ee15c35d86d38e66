// The services the installer uses: folder sizes from the listings, the desktop's
// shortcuts, and the processes running from one exact folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/env.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/running_copies.h"
#include "platform/shortcuts.h"
#include "platform/tree_size.h"
#include "support/platform_skip.h"
#include "support/scoped_env.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a folder of its own under the system's temporary one, with a random number in its
// name so that runs side by side do not share files. TearDown runs after a failed assertion too,
// so the folder goes away either way.
class ServiceFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("zarn-services-" + std::to_string(std::random_device{}()));
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    // The parent folders come first because an output stream creates the file but no folders. The
    // stream is a temporary, so it is closed by the end of its statement and the size on disk is
    // complete when a test measures it.
    void write(const fs::path& path, size_t bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'z');
    }
    fs::path root_;
};

TEST_F(ServiceFolder, TreeSizeAddsFilesAndNeverFollowsLinks) {
    write(root_ / "a", 100);
    write(root_ / "data" / "b", 1000);
    write(root_ / "data" / "deep" / "c", 10);
    write(root_ / "elsewhere" / "big", 50000);
    EXPECT_EQ(tree_size(root_ / "data"), 1010u);
    EXPECT_EQ(tree_size(root_ / "a"), 100u) << "a file is its own size";
    EXPECT_EQ(tree_size(root_ / "missing"), 0u);
    // The total covers all four files, 100 + 1000 + 10 + 50000 = 51110, while the named entry
    // counts just data/b and data/deep/c, 1000 + 10 = 1010.
    const TreeSizes split = tree_size_with_entry(root_, "data");
    EXPECT_EQ(split.total, 51110u);
    EXPECT_EQ(split.of_entry, 1010u);
#ifndef _WIN32
    // The link points at the folder with the 50000-byte file, so following it would push the sum
    // far past 1010. A link's own size is the length of the target path it stores, which
    // read_symlink gives.
    fs::create_directory_symlink(root_ / "elsewhere", root_ / "data" / "link");
    const uint64_t link_size = fs::read_symlink(root_ / "data" / "link").native().size();
    EXPECT_EQ(tree_size(root_ / "data"), 1010u + link_size) << "a link adds its own size";
#endif
}

TEST_F(ServiceFolder, ShortcutsQuoteThePathAndRemoveOnlyTheirOwn) {
    ZARN_SKIP_ON_WINDOWS("Windows shortcuts need PowerShell");
    EnvGuard home("HOME");
    EnvGuard config("XDG_CONFIG_HOME");
    EnvGuard data("XDG_DATA_HOME");
    // HOME moves into the test folder, so the shortcuts land there and not on the real desktop.
    // With both XDG variables unset, the paths fall back to .config and .local/share below it.
    ASSERT_TRUE(env_set("HOME", path_to_utf8(root_)));
    (void)env_unset("XDG_CONFIG_HOME");
    (void)env_unset("XDG_DATA_HOME");
    // The desktop folder named by user-dirs.dirs.
    write(root_ / ".config" / "user-dirs.dirs", 0);
    // The empty write above is there to create .config; this stream then fills the file. $HOME
    // must be expanded, giving root_/Bureaublad.
    std::ofstream(root_ / ".config" / "user-dirs.dirs") << "# x\nXDG_DESKTOP_DIR=\"$HOME/Bureaublad\"\n";
    EXPECT_EQ(shortcut_path(ShortcutPlace::Desktop), root_ / "Bureaublad" / "zarn-client.desktop");
    EXPECT_EQ(shortcut_path(ShortcutPlace::ProgramList), root_ / ".local" / "share" / "applications" / "zarn-client.desktop");

    // The name holds a space and each character that needs care in an Exec line: double quote,
    // dollar, backtick, backslash and percent.
    const fs::path folder = root_ / "Z \"a$b`c\\d 100%";
    ASSERT_TRUE(shortcut_create(ShortcutPlace::Desktop, {folder / "zarn", folder, folder / "zarn.ico"}));
    const std::string entry = file_read_all(*shortcut_path(ShortcutPlace::Desktop)).value();
    // Two layers of escaping apply. Inside quotes, a backslash goes before a quote, dollar,
    // backtick or backslash; then the desktop file's string rules double every backslash. So one
    // quote becomes two backslashes and a quote, and one backslash becomes four. A percent sign
    // starts a field code and is written twice.
    const std::string quoted = "\"" + path_to_utf8(root_) + "/Z \\\\\"a\\\\$b\\\\`c\\\\\\\\d 100%%/zarn\"";
    EXPECT_NE(entry.find("\nExec=" + quoted + "\n"), std::string::npos) << entry;
    EXPECT_FALSE(shortcut_create(ShortcutPlace::Desktop, {root_ / "a\nb" / "zarn", root_, root_}))
        << "a line end cannot be written into an Exec line";

    shortcut_remove(ShortcutPlace::Desktop);
    EXPECT_FALSE(fs::exists(root_ / "Bureaublad" / "zarn-client.desktop"));
    // Someone else's entry of the same name stays.
    std::ofstream(root_ / "Bureaublad" / "zarn-client.desktop") << "[Desktop Entry]\nName=Iets anders\n";
    // The file sits at the very path just used, so the name alone cannot decide; removal has to
    // look at what the entry contains.
    shortcut_remove(ShortcutPlace::Desktop);
    EXPECT_TRUE(fs::exists(root_ / "Bureaublad" / "zarn-client.desktop"));
}

TEST_F(ServiceFolder, RunningCopiesMatchTheExactFolder) {
    ZARN_SKIP_ON_WINDOWS("copies /bin/sleep");
    const fs::path zarn = root_ / "Zarn";
    const fs::path twin = root_ / "Zarn 2";
    const fs::path below = zarn / "sub";
    std::vector<ChildProcess> children;
    // Each child runs its own copy of sleep, so its executable really lies in the folder under
    // test. The 30 seconds bound its life if the test dies early. The order of the calls matters:
    // children[0] is the single expected match.
    auto start = [&children](const fs::path& program) {
        fs::create_directories(program.parent_path());
        fs::copy_file("/bin/sleep", program);
        ProcessOptions options;
        options.program = path_to_utf8(program);
        options.args = {"30"};
        children.push_back(process_start(options).value());
    };
    start(zarn / "zarn");
    // "Zarn 2" begins with "Zarn", which catches a comparison by prefix; the copy in sub catches a
    // search that also takes folders below.
    start(twin / "zarn");
    start(below / "zarn");
    start(zarn / "slaap");  // another program in the same folder
    const std::vector<std::string> names = {"zarn", "zarn.old"};
    std::vector<int64_t> found = processes_running_from(zarn, names);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], children[0].id);
    EXPECT_EQ(processes_running_from(root_ / "Zarn" / ".." / "Zarn", names), found) << "the folder's own spelling";
    stop_processes_running_from(zarn, names);
    // This asks without waiting, so the stop call must not return before the process has ended.
    EXPECT_TRUE(process_try_wait(children[0]).value().has_value());
    for (size_t i = 1; i < children.size(); ++i) EXPECT_FALSE(process_try_wait(children[i]).value().has_value()) << i;
    // The survivors must be gone before TearDown removes the folder they run from. Results are
    // ignored, as the first child has ended already.
    for (ChildProcess& child : children) {
        (void)process_kill(child);
        (void)process_wait(child);
    }
}

}  // namespace
