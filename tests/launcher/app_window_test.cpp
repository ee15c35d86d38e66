#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "launcher/app_window.h"
#include "platform/app_browser.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/private_files.h"
#include "support/scoped_env.h"

namespace {

class AppWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number keeps runs at the same time out of each other's folders.
        root_ = std::filesystem::temp_directory_path() / ("zarn-app-window-" + std::to_string(std::random_device{}()));
        // This is the folder the tests pass to open_app_window; it exists before the call.
        std::filesystem::create_directories(root_ / "local");
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    void write(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        // Binary mode keeps line ends as given, which the shell scripts below need. The temporary
        // stream closes at the end of the statement, so the file is complete before anything
        // starts it.
        std::ofstream(path, std::ios::binary) << text;
    }

    std::filesystem::path root_;
};

TEST_F(AppWindowTest, ArgumentsCarryTheForwarderNeverTheAddress) {
    const auto args = app_window_arguments("file:///x/open.html", root_ / "webview", 1240, 780);
    // Stops here on a wrong count, since the last index read below is 8.
    ASSERT_EQ(args.size(), 9u);
    EXPECT_EQ(args[0], "--app=file:///x/open.html");
    EXPECT_EQ(args[1], "--user-data-dir=" + path_to_utf8(root_ / "webview"));
    EXPECT_EQ(args[2], "--window-size=1240,780");
    EXPECT_EQ(args[8], "--disable-features=Translate,msEdgeSidebarV2,msHubApps");
    // A space becomes %20, so the URL stays one unbroken word. The path's own leading slash is the
    // third one after "file:".
    EXPECT_EQ(file_url(path_from_utf8("/tmp/a b/open.html")), "file:///tmp/a%20b/open.html");
    // A drive path has no leading slash, so one is added, and backslashes turn into forward
    // slashes.
    EXPECT_EQ(file_url(path_from_utf8("C:\\Users\\Zarn\\open.html")), "file:///C:/Users/Zarn/open.html");
}

#if ZARN_TEST_ON_WINDOWS
// Edge under ProgramFiles(x86) comes before Chrome under ProgramFiles; a folder in a
// candidate's place is skipped; the one found first is started.
TEST_F(AppWindowTest, EdgeUnderProgramFilesX86StartsFirst) {
    EnvGuard x86("ProgramFiles(x86)"), pf("ProgramFiles"), local("LOCALAPPDATA");
    (void)env_set("ProgramFiles(x86)", path_to_utf8(root_ / "pf86"));
    (void)env_set("ProgramFiles", path_to_utf8(root_ / "pf"));
    (void)env_set("LOCALAPPDATA", path_to_utf8(root_ / "lad"));
    // A real executable is needed, because the window test starts the file found first; a text
    // file under that name would not run.
    const std::string cmd = env_get("SystemRoot").value_or("C:\\windows") + "\\system32\\cmd.exe";
    const auto edge = root_ / "pf86" / "Microsoft" / "Edge" / "Application" / "msedge.exe";
    std::filesystem::create_directories(edge.parent_path());
    std::filesystem::copy_file(path_from_utf8(cmd), edge);
    // One byte is enough here: this candidate only has to exist and come second, and is not
    // started.
    write(root_ / "pf" / "Google" / "Chrome" / "Application" / "chrome.exe", "x");
    // Creates a directory called msedge.exe, not a file, so the list must hold two entries and not
    // three.
    std::filesystem::create_directories(root_ / "lad" / "Microsoft" / "Edge" / "Application" / "msedge.exe");
    const auto found = app_browser_candidates();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(path_from_utf8(found[0]), edge);

    AppWindow window = open_app_window("http://127.0.0.1:1/?t=secret", root_ / "local", 1240, 780);
    ASSERT_TRUE(window.process);
    EXPECT_TRUE(window.shown);
    (void)process_kill(*window.process);
    (void)process_wait(*window.process);
}
#else
// Over PATH: chromium, chromium-browser, google-chrome in that order, only those there.
TEST_F(AppWindowTest, BrowsersOverPathInOrderAndTheTokenStaysInAPrivateFile) {
    EnvGuard path("PATH");
    const auto bin = root_ / "bin";
    const auto record = root_ / "args.txt";
    // This script records nothing. Were it started in place of chromium-browser, the record would
    // be missing and reading it below would fail.
    write(bin / "google-chrome", "#!/bin/sh\nexit 0\n");
    // Writes each argument on a line of its own, so the later search for "--app=" up to the line
    // end matches one whole argument.
    write(bin / "chromium-browser", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.string() + "'\n");
    for (const char* name : {"google-chrome", "chromium-browser"})
        std::filesystem::permissions(bin / name, std::filesystem::perms::owner_all);
    (void)env_set("PATH", bin.string());
    // PATH now holds this one folder. "chromium" is absent from it, so the second name in the
    // order comes first.
    const auto found = app_browser_candidates();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], (bin / "chromium-browser").string());

    const std::string address = "http://127.0.0.1:1/?t=0123456789abcdef0123456789abcdef";
    AppWindow window = open_app_window(address, root_ / "local", 1240, 780);
    ASSERT_TRUE(window.process);
    (void)process_wait(*window.process);
    // Read only after the wait above: the script must have ended for the record to be complete.
    const std::string args = file_read_all(record).value();
    // Looks for half of the 32-digit token, so a shortened copy is noticed too. Other users of a
    // machine can often read a process's arguments, hence the file.
    EXPECT_EQ(args.find("0123456789abcdef"), std::string::npos) << args;
    EXPECT_NE(args.find("--app=" + file_url(window.forwarder) + "\n"), std::string::npos) << args;
    // Mode 0600 lets only the owner read and write the page, which does hold the full address.
    EXPECT_EQ(path_mode_bits(window.forwarder).value(), 0600u);
    EXPECT_NE(file_read_all(window.forwarder).value().find(address), std::string::npos);
}

TEST_F(AppWindowTest, WithoutBrowserOrOpenerNothingShows) {
    EnvGuard path("PATH");
    (void)env_set("PATH", (root_ / "empty").string());
    // PATH names a folder that was not created, so no program can be found; the call must still
    // return normally, with an empty process and shown false.
    AppWindow window = open_app_window("http://127.0.0.1:1/?t=x", root_ / "local", 1240, 780);
    EXPECT_FALSE(window.process);
    EXPECT_FALSE(window.shown);
}
#endif

}  // namespace
