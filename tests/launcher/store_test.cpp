/*
 * Checks the launcher's store from text to struct and back, then as a file on disk. The parse
 * tests give damaged or odd JSON and look at what is kept, dropped or replaced by a default; the
 * file tests save and load in a folder from LauncherFolder and look at what else is left in it.
 * One of them starts this same test program twice as writers, which run the disabled test at the
 * end, while it keeps reading the store they share.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "launcher/store.h"
#include "launcher_fixture.h"
#include "platform/files.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/private_files.h"
#include "platform/process.h"

namespace {

LauncherStore parsed(const std::string& text) { return store_parse(text).store; }

TEST(StoreParse, DamagedTextsGiveTheDefaultStore) {
    for (const char* text : {"", "[]", "{", "null", "\xff{}"}) EXPECT_EQ(parsed(text), LauncherStore{}) << text;
    // An array is sound JSON but no store, so readable is false; an empty object does count as a
    // store.
    EXPECT_FALSE(store_parse("[]").readable);
    EXPECT_TRUE(store_parse("{}").readable);
}

TEST(StoreParse, RecordsAreKeptOrDroppedByTheirMembers) {
    const LauncherStore s = parsed(R"({
      "accounts":[{"id":"a1","name":"ab"},{"id":"a2","name":"abcdefghijklmnopq"},{"id":"a3","name":"bad name"},
                  {"id":"a4","name":"na\u00efve"},{"id":"a5","name":"Steve_01","kind":"offline"},{"name":"NoId"},
                  {"id":"","name":"Empty"},7],
      "active_account":null,
      "clients":[{"id":"c1","created":-5,"played":12.9,"last_played":"7"},{"name":"x"},
                 {"id":"c2","played":1e30,"loader":""}],
      "servers":[{"id":"s1","address":"a"},{"address":"b"}],
      "close_on_launch":"yes"})");
    // Of the eight accounts only a5 stays: the names with 2 and 17 characters, a space or a
    // non-ASCII letter fall out, as do a missing or empty id and an entry that is no object.
    ASSERT_EQ(s.accounts.size(), 1u);
    EXPECT_EQ(s.accounts[0].name, "Steve_01");
    EXPECT_EQ(s.active_account, "");
    ASSERT_EQ(s.clients.size(), 2u);
    // Numbers are fitted to unsigned 64 bits: -5 becomes 0, 12.9 loses its fraction, 1e30 stops at
    // UINT64_MAX, and the string "7" counts as 0.
    EXPECT_EQ(s.clients[0].created, 0u);
    EXPECT_EQ(s.clients[0].played, 12u);
    EXPECT_EQ(s.clients[0].last_played, 0u);
    EXPECT_EQ(s.clients[0].loader, "zarn");
    EXPECT_EQ(s.clients[1].played, UINT64_MAX);
    EXPECT_EQ(s.clients[1].loader, "zarn");
    ASSERT_EQ(s.servers.size(), 1u);
    EXPECT_FALSE(s.close_on_launch);
}

TEST(StoreParse, TextRoundTripsWithMembersInKeyOrder) {
    LauncherStore s;
    s.accounts.push_back({"id1", "Steve", "offline", "", ""});
    // The members are given by position: created 5, last_played 0, played 7. The text below has
    // them in key order, so a change in the struct's order shows up here.
    s.clients.push_back({"c1", "Zarn", "26.3", "zarn", "auto", "#C6F35E", "", 5, 0, 7});
    s.servers.push_back({"s1", "n", "a:1"});
    const std::string text = store_to_text(s);
    EXPECT_EQ(text,
              R"({"accounts":[{"id":"id1","kind":"offline","name":"Steve","refresh":"","uuid":""}],"active_account":"",)"
              R"("clients":[{"color":"#C6F35E","created":5,"id":"c1","last_played":0,"loader":"zarn","name":"Zarn",)"
              R"("played":7,"preset":"auto","server":"","version":"26.3"}],"close_on_launch":false,)"
              R"("selected_client":"","servers":[{"address":"a:1","id":"s1","name":"n"}]})");
    EXPECT_EQ(parsed(text), s);
}

TEST(StoreLists, RemoveAndFind) {
    // The id x occurs twice, and one call has to remove both.
    std::vector<ServerEntry> servers = {{"x", "1", "a"}, {"y", "2", "b"}, {"x", "3", "c"}};
    store_remove_server(servers, "x");
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].id, "y");
    std::vector<ClientProfile> clients(2);
    clients[0].id = "a";
    clients[1].id = "b";
    EXPECT_EQ(store_find_client(clients, ""), nullptr);
    // as_const picks the const form. The result points into the vector, so adding or removing
    // clients can make it dangle.
    EXPECT_EQ(store_find_client(std::as_const(clients), "b"), &clients[1]);
}

class StoreFile : public LauncherFolder {
protected:
    std::vector<std::string> home_entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root_ / "home"))
            names.push_back(entry.path().filename().string());
        // A directory iterator has no fixed order; sorted names can be compared with a list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(StoreFile, SaveWritesOneLineForTheOwnerAloneAndLeavesNoTemporary) {
    const auto path = state().store_path;
    LauncherStore s;
    s.selected_client = "abc";
    store_save(s, path);
    EXPECT_EQ(store_load(path), s);
    EXPECT_EQ(home_entries(), (std::vector<std::string>{"launcher.json", "local"}));
    const std::string text = file_read_all(path).value();
    EXPECT_EQ(text.find('\n'), std::string::npos);
#ifndef _WIN32
    EXPECT_EQ(path_mode_bits(path).value(), 0600u);
#endif
}

TEST_F(StoreFile, UnreadableStoreIsMovedAsideBeforeTheNextSave) {
    const auto path = state().store_path;
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before the load.
    std::ofstream(path) << "{\"accounts\": [";  // cut off by hand-editing, say
    EXPECT_EQ(store_load(path), LauncherStore{});
    store_save(LauncherStore{}, path);
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
        if (entry.path().filename().string().starts_with("launcher.json.kapot-")) {
            ++aside;
            EXPECT_EQ(file_read_all(entry.path()).value(), "{\"accounts\": [");
        }
    }
    EXPECT_EQ(aside, 1);
}

TEST_F(StoreFile, MissingOrEmptyFileIsNotMovedAside) {
    const auto path = state().store_path;
    EXPECT_EQ(store_load(path), LauncherStore{});
    std::ofstream(path).flush();
    EXPECT_EQ(store_load(path), LauncherStore{});
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(StoreFile, FailedSaveReplacesNothingAndLeavesNoTemporary) {
    // A folder in the store's place makes the last step, the rename, fail.
    std::filesystem::create_directories(state().store_path / "x");
    LauncherStore changed;
    changed.selected_client = "new";
    store_save(changed, state().store_path);
    EXPECT_TRUE(std::filesystem::exists(state().store_path / "x"));
    EXPECT_EQ(home_entries(), (std::vector<std::string>{"launcher.json", "local"}));
}

constexpr const char* kWriterVariable = "ZARN_STORE_WRITER";

// Two processes save into one store, each through a temporary file of its own, while
// this one reads it: every read is a whole store, and no temporary file is left.
TEST_F(StoreFile, TwoProcessesSavingNeverLeaveAStoreThatIsNotJson) {
    const std::optional<std::string> self = console_program_path();
    ASSERT_TRUE(self);
    std::vector<ChildProcess> writers;
    for (const char* name : {"a", "b"}) {
        ProcessOptions options;
        options.program = *self;
        // The filter picks one test, but a DISABLED_ name also needs the second flag to run.
        options.args = {"--gtest_filter=StoreWriter.DISABLED_Process", "--gtest_also_run_disabled_tests"};
        options.stdin_mode = StdioMode::Null;
        options.stdout_mode = StdioMode::Null;
        options.stderr_mode = StdioMode::Null;
        options.window = ConsoleWindow::Hidden;
        options.env = {{kWriterVariable, path_to_utf8(state().store_path)}, {"ZARN_STORE_WRITER_NAME", name}};
        Result<ChildProcess> child = process_start(options);
        ASSERT_TRUE(child) << child.error().message;
        writers.push_back(std::move(child).value());
    }
    int reads = 0, bad = 0;
    // An ended writer gives an exit code, a running one an empty optional. The store is read once
    // more after both have ended, and a failed read is not counted, as the file may not exist yet.
    for (bool running = true; running;) {
        running = false;
        for (ChildProcess& writer : writers) {
            Result<std::optional<int>> ended = process_try_wait(writer);
            running = running || (ended && !ended->has_value());
        }
        if (Result<std::string> text = file_read_all(state().store_path)) {
            ++reads;
            if (!store_parse(*text).readable) ++bad;
        }
    }
    for (ChildProcess& writer : writers) EXPECT_EQ(process_wait(writer).value_or(-1), 0);
    EXPECT_EQ(bad, 0) << "of " << reads << " reads";
    EXPECT_EQ(home_entries(), (std::vector<std::string>{"launcher.json", "local"}));
}

// The writer of the test above, run only as its child.
TEST(StoreWriter, DISABLED_Process) {
    const std::optional<std::string> path = env_get(kWriterVariable);
    // Without the variable there is no store to write, so running all disabled tests by hand does
    // nothing here.
    if (!path) GTEST_SKIP();
    const std::string name = env_get("ZARN_STORE_WRITER_NAME").value_or("?");
    for (int i = 0; i < 150; ++i) {
        LauncherStore s;
        s.selected_client = name + std::to_string(i);
        // The list goes from 1 server at i = 0 to 7 at i = 6 and back to 1 at i = 7, so the text
        // both grows and shrinks; a short save laid over a longer one would leave a tail that is
        // not JSON.
        for (int k = 0; k < 1 + i % 7; ++k) s.servers.push_back({"s" + std::to_string(k), name, "host.example:25565"});
        store_save(s, path_from_utf8(*path));
    }
}

}  // namespace
