// The installer's pieces without a socket: its routes on a state of its own, the
// folder rules that keep it to Zarn's files, and the icon.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "foundation/png.h"
#include "launcher/installer_api.h"
#include "launcher/installer_files.h"
#include "launcher/installer_icon.h"
#include "launcher/installer_main.h"
#include "launcher/installer_work.h"
#include "platform/files.h"
#include "platform/process.h"
#include "launcher/page.h"
#include "platform/program_names.h"
#include "support/platform_skip.h"

namespace fs = std::filesystem;

namespace {

// Runs the installer's code inside the test process on scratch folders, with no server. The
// fixture builds an installer state per test and hands requests straight to the router; other
// tests call the folder rules and removal functions directly on trees they lay out, and the icon
// test needs no folder. Removal runs in stages that must keep their order: launcher entries, then
// installed files, then what has to wait until the program has ended. This helper lays out the
// trees; its default text is one byte, which counts in the size tests.
void write(const fs::path& path, std::string_view text = "x") {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Each test gets its own folder tree and its own shared state, so a test may set flags such as
// busy or move a folder without affecting the next one.
class InstallerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number keeps runs that happen at the same time apart, and the test name tells
        // which test a leftover folder belongs to.
        root_ = fs::temp_directory_path() / ("zarn-installer-" + std::to_string(std::random_device{}()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
        shared_ = std::make_shared<InstallerShared>();
        InstallerState& s = shared_->state;
        s.token = "0123456789abcdef0123456789abcdef";
        // Token and port come back in the headers that send() builds; the port is also written out
        // in its Host header, so change both together.
        s.port = 4242;
        s.folders.install_dir = root_ / "Programs" / "Zarn Client";
        // Program and home folder lie side by side here, while local lies inside home. A test that
        // needs the program inside home moves program_dir itself.
        s.folders.program_dir = root_ / "Programs" / "Zarn Client";
        s.folders.program_file = s.folders.program_dir / kProgramFileName;
        s.folders.home_dir = root_ / "home";
        s.folders.local_dir = root_ / "home" / "local";
        // The page is built from the token, so this has to come after the token is set.
        s.page = std::make_shared<const LauncherPage>(local_page(install_page_template(), s.token));
    }
    void TearDown() override {
        // A count of the uninstaller's sizes may still be listing the folders.
        shared_->state.sizes->settle();
        // Comes after settle(), so that no count is still walking the tree while it is deleted.
        fs::remove_all(root_);
    }

    // Calls the router directly with a matching Host and token, so a refusal comes from the
    // route's own rules. The path goes in as given, without splitting off a query. A shared body
    // is copied into body, so tests read one field whichever way the route answered.
    HttpResponse send(std::string method, std::string path, std::string body = {}) {
        HttpRequest r;
        r.method = std::move(method);
        r.path = std::move(path);
        r.headers = {{"Host", "127.0.0.1:4242"}, {"X-Zarn-Token", shared_->state.token}};
        r.body = std::move(body);
        HttpResponse out = installer_route(shared_, r);
        if (out.shared_body) out.body = *out.shared_body;
        return out;
    }
    std::string state_text() { return send("GET", "/api/state").body; }

    fs::path root_;
    InstallerHandle shared_;
};

TEST_F(InstallerFixture, WorkRoutesRefuseWhileARunIsGoing) {
    // The flag is set by hand: no work is started, so the 409 depends on the state alone.
    shared_->state.busy = true;
    HttpResponse r = send("POST", "/api/install", "{}");
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(r.body, R"({"error":"de installer is al bezig"})");
    shared_->state.uninstall = true;
    r = send("POST", "/api/uninstall", R"({"mode":"full"})");
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(r.body, R"({"error":"al bezig"})");
    shared_->state.busy = false;
    // With busy cleared again, done by itself must be enough for the refusal.
    shared_->state.done = true;
    EXPECT_EQ(send("POST", "/api/uninstall", "{}").status, 409) << "an uninstaller runs its work once";
}

TEST_F(InstallerFixture, StateDocumentWidensTheProgressAndReadsTheRecord) {
    installer_set_step(*shared_, 0.05f, "Map maken");
    const std::string text = state_text();
    // The step is a float and the document prints it as a double: 0.05f widened is
    // 0.05000000074505806, not 0.05.
    EXPECT_NE(text.find(R"("progress":0.05000000074505806)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("lines":["Map maken"])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("installed":null)"), std::string::npos) << text;
    // Two byte order marks in front of the record must both be skipped. The file is written after
    // the first state request, so the second one also shows that the record is read again.
    write(shared_->state.folders.install_dir / "install.json", "\xEF\xBB\xBF\xEF\xBB\xBF{\"version\":\"1.2.3\"}");
    EXPECT_NE(state_text().find(R"("installed":"1.2.3")"), std::string::npos);
}

// Everything under data counts as game data, the rest of the home folder as settings. The first
// answer must already hold finished numbers; later ones may lag behind the disk.
TEST_F(InstallerFixture, UninstallerSizesSplitTheGameData) {
    shared_->state.uninstall = true;
    const fs::path home = shared_->state.folders.home_dir;
    write(home / "data" / "a", std::string(300, 'a'));
    write(home / "data" / "sub" / "b", std::string(700, 'b'));
    JsonValue state = json_parse(state_text()).value();
    // A fallback of -1 keeps a missing field apart from a real size of 0.
    EXPECT_EQ(json_index(state, "data_size").number_or(-1), 1000);
    EXPECT_EQ(json_index(state, "settings_size").number_or(-1), 0) << "nothing beside data";
    EXPECT_EQ(json_index(state, "clients").number_or(-1), 0) << "no clients folder";
    write(home / "launcher.json", std::string(50, 'j'));
    write(home / "clients" / "one" / "options.txt", std::string(25, 'o'));
    write(home / "clients" / "two" / "options.txt", std::string(25, 'o'));
    // One byte that counts as settings but not as a client, since clients counts folders: 50 + 25
    // + 25 + 1 = 101 bytes and 2 clients.
    write(home / "clients" / "not-a-client.txt");
    // Later requests answer with the newest finished count while the next one runs:
    // the change shows within a few requests.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Leaves as soon as the new size shows. After 30 seconds it gives up, and the checks below
    // then fail with the last value seen.
    do {
        state = json_parse(state_text()).value();
        if (json_index(state, "settings_size").number_or(-1) == 101) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < until);
    EXPECT_EQ(json_index(state, "settings_size").number_or(-1), 101);
    EXPECT_EQ(json_index(state, "data_size").number_or(-1), 1000);
    EXPECT_EQ(json_index(state, "clients").number_or(-1), 2);
    EXPECT_EQ(json_index(state, "mode").string_or(""), "uninstall");
}

TEST_F(InstallerFixture, InstallGoesOnlyIntoAnEmptyFolderOrAnInstallation) {
    write(root_ / "docs" / "letter.txt");
    write(root_ / "installed" / "install.json", "{}");
    // Writing a file below install.json makes install.json itself a folder, which must not pass
    // for a record.
    write(root_ / "record-is-a-folder" / "install.json" / "x");
    write(root_ / "a-file");
    fs::create_directories(root_ / "empty");
    struct Case {
        // "missing" is never created: a folder that does not exist yet is a valid choice.
        const char* name;
        bool allowed;
    } cases[] = {{"missing", true},  {"empty", true},  {"installed", true},
                 {"docs", false},    {"a-file", false}, {"record-is-a-folder", false}};
    for (const Case& c : cases) {
        const Result<void> r = install_folder_allowed(root_ / c.name);
        EXPECT_EQ(static_cast<bool>(r), c.allowed) << c.name;
        if (!r) {
            EXPECT_EQ(r.error().message, "Kies een lege map of je bestaande Zarn-map");
        }
    }
    std::error_code no_links;  // Wine makes no links
    // The link's target is empty and would be allowed by itself, so a refusal can only come from
    // the link. The error code keeps a system without links from throwing.
    fs::create_directory_symlink(root_ / "empty", root_ / "link-to-empty", no_links);
    if (!no_links) {
        EXPECT_FALSE(install_folder_allowed(root_ / "link-to-empty")) << "a link is not a folder of its own";
    }
}

// Walks the stages on one tree, with local and the program folder both inside home, and mixes in
// files of the user that must survive each stage.
TEST_F(InstallerFixture, RemovalTakesOnlyZarnsOwnEntries) {
    const fs::path home = root_ / "home";
    const fs::path local = home / "local";
    const fs::path program_dir = home / "Programs" / "Zarn Client";
    for (const char* name : {"launcher.json", "zarn-account.json", "launcher.json.tmp1", "clients/a/options.txt",
                             "data/blocks.txt", "local/webview/x", "local/launcher.lock", "local/open-1.html",
                             "local/mine.txt"})
        write(home / name);
    write(program_dir / "install.json", "{}");
    for (const std::string& name : installed_file_names()) write(program_dir / name);
    write(program_dir / "notes.txt");
    // The name starts like the installed zarn.ico, so matching by prefix would wrongly take it.
    fs::create_directories(program_dir / "zarn.ico.d");

    EXPECT_TRUE(remove_launcher_entries(home, local, program_dir).empty()) << "local and Programs go last";
    // Program file and record stay behind in this stage; the record still marks the folder as an
    // installation for the last one.
    EXPECT_TRUE(remove_install_files(program_dir, program_dir / kProgramFileName));
    EXPECT_TRUE(fs::exists(program_dir / kProgramFileName)) << "the running program file stays";
    EXPECT_TRUE(fs::exists(program_dir / "install.json"));
    EXPECT_FALSE(fs::exists(program_dir / "zarn.ico"));
    // Takes the record and the program file as well, but leaves the folders that still hold
    // something of the user.
    remove_after_end(program_dir, program_dir / kProgramFileName, local, home);
    EXPECT_TRUE(fs::exists(local / "mine.txt"));
    EXPECT_FALSE(fs::exists(local / "webview"));
    EXPECT_FALSE(fs::exists(local / "launcher.lock"));
    EXPECT_TRUE(fs::exists(program_dir / "notes.txt")) << "a file the install did not make";
    EXPECT_TRUE(fs::exists(program_dir / "zarn.ico.d"));
    EXPECT_FALSE(fs::exists(program_dir / "install.json"));
    EXPECT_FALSE(fs::exists(program_dir / kProgramFileName));

    // Without a user's files, everything goes, the home folder last.
    fs::remove(local / "mine.txt");
    fs::remove(program_dir / "notes.txt");
    fs::remove(program_dir / "zarn.ico.d");
    // The previous call deleted the record, so it is put back to make the folder count as an
    // installation again.
    write(program_dir / "install.json", "{}");
    remove_after_end(program_dir, program_dir / kProgramFileName, local, home);
    EXPECT_FALSE(fs::exists(home));
}

TEST_F(InstallerFixture, NothingIsTouchedInAFolderThatIsNoInstallation) {
    const fs::path folder = root_ / "Downloads";
    // The file names are those of an installation, but no separate install.json is written, and
    // names alone must not be enough to delete anything.
    for (const std::string& name : installed_file_names()) write(folder / name);
    EXPECT_FALSE(remove_install_files(folder, folder / kProgramFileName));
    // Also covers a local folder that does not exist and a call without a home folder.
    remove_after_end(folder, folder / kProgramFileName, root_ / "no-local", std::nullopt);
    for (const std::string& name : installed_file_names()) EXPECT_TRUE(fs::exists(folder / name)) << name;
    // A home folder holding a user's file is reported, not emptied.
    write(root_ / "home" / "mine.txt");
    write(root_ / "home" / "data" / "x");
    const std::vector<fs::path> left = remove_launcher_entries(root_ / "home", root_ / "home" / "local", folder);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].filename(), "mine.txt");
    EXPECT_FALSE(fs::exists(root_ / "home" / "data"));
}

TEST(InstallerIcon, HoldsTheSevenSizesAsPng) {
    const std::vector<uint8_t> ico = zarn_icon_file();
    // Header and directory take 6 + 7 * 16 = 118 bytes; the assertion stops the test before the
    // reads below could pass the end.
    ASSERT_GE(ico.size(), 6u + 7 * 16);
    EXPECT_EQ(ico[2], 1);
    EXPECT_EQ(ico[4], 7);
    for (size_t i = 0; i < 7; ++i) {
        // Directory entries are 16 bytes each after the 6-byte header, so entry 1 starts at byte
        // 22.
        const uint8_t* e = ico.data() + 6 + 16 * i;
        // Length and offset are little-endian. The top byte is widened first, because shifting it
        // as an int could reach the sign bit.
        const uint32_t length = e[8] | e[9] << 8 | e[10] << 16 | static_cast<uint32_t>(e[11]) << 24;
        const uint32_t offset = e[12] | e[13] << 8 | e[14] << 16 | static_cast<uint32_t>(e[15]) << 24;
        // Added in 64 bits, so a huge offset cannot wrap around and pass.
        ASSERT_LE(uint64_t{offset} + length, ico.size());
        Result<PngImage> image = png_decode(std::span(ico.data() + offset, length));
        ASSERT_TRUE(image) << image.error().message;
        const uint32_t size = kIconSizes[i];
        EXPECT_EQ(image->width, size);
        // The width field is one byte, so the format writes 256 as 0.
        EXPECT_EQ(e[0], size == 256 ? 0 : size);
        // A corner is transparent (rounded), the middle of an edge is the accent colour.
        EXPECT_EQ(image->rgba[3], 0);
        // Four bytes per pixel, middle row, second column: size 256 gives (128 * 256 + 1) * 4 =
        // 131076.
        const size_t edge = (static_cast<size_t>(size / 2) * size + 1) * 4;
        EXPECT_EQ(image->rgba[edge], 0xC6);
        EXPECT_EQ(image->rgba[edge + 3], 255);
    }
}

}  // namespace

namespace {

TEST_F(InstallerFixture, ProgramInsideTheHomeFolderCountsOnceAsTheProgram) {
    shared_->state.uninstall = true;
    InstallerFolders& f = shared_->state.folders;
    // Moves program_dir inside home, where local already is; a plain walk of home would count both
    // again as settings.
    f.program_dir = f.home_dir / "Programs" / "Zarn Client";
    write(f.program_dir / "zarn", std::string(4000, 'p'));
    write(f.local_dir / "webview" / "x", std::string(600, 'w'));
    write(f.home_dir / "launcher.json", std::string(40, 'j'));
    const JsonValue state = json_parse(state_text()).value();
    // The local folder counts with the program: 4000 + 600 = 4600, which leaves the 40 bytes of
    // launcher.json as settings.
    EXPECT_EQ(json_index(state, "program_size").number_or(-1), 4600);
    EXPECT_EQ(json_index(state, "settings_size").number_or(-1), 40);
}

}  // namespace

namespace {

// The arguments are text, as on a command line: process id, program folder, program file and local
// folder.
TEST_F(InstallerFixture, LateRemovalWaitsForTheProcessAndKeepsToTheGuards) {
    ZARN_SKIP_ON_WINDOWS("starts the true program");
    const fs::path program_dir = root_ / "Zarn Client";
    const fs::path local = root_ / "local";
    write(program_dir / "install.json", "{}");
    write(program_dir / kProgramFileName);
    write(program_dir / "mine.txt");
    write(local / "webview" / "x");
    const std::string folder = path_to_utf8(program_dir);
    const std::string file = path_to_utf8(program_dir / kProgramFileName);
    // Not a process id: nothing happens.
    installer_late_removal({"12x", folder, file, path_to_utf8(local)});
    EXPECT_TRUE(fs::exists(program_dir / "install.json"));
    // A process that has ended.
    ProcessOptions options;
    // Ends at once, and waiting for it below makes sure its id belongs to a finished process
    // before the removal gets it.
    options.program = "true";
    ChildProcess child = process_start(options).value();
    (void)process_wait(child);
    installer_late_removal({std::to_string(child.id), folder, file, path_to_utf8(local)});
    EXPECT_FALSE(fs::exists(program_dir / "install.json"));
    EXPECT_FALSE(fs::exists(program_dir / kProgramFileName));
    EXPECT_TRUE(fs::exists(program_dir / "mine.txt")) << "a user's file keeps the folder";
    // Local held nothing but webview, so the folder itself goes too.
    EXPECT_FALSE(fs::exists(local));
}

}  // namespace
