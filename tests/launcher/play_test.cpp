#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "gamedata/block_list.h"
#include "gamedata/check_data.h"
#include "gamedata/entity_models_setup.h"
#include "gamedata/game_version.h"
#include "launcher/page.h"
#include "launcher/play.h"
#include "launcher/router.h"
#include "launcher/setup_task.h"
#include "launcher/state_json.h"
#include "platform/console.h"
#include "platform/files.h"
#include "launcher/standin.h"
#include "support/scoped_env.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that cannot be opened reads as an empty string, so a test sees a failed comparison
// instead of an exception. Binary mode keeps line ends as they were written.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the whole content. The parent folder must exist already, for a failed open is not
// reported. The stream closes on return, so a child started afterwards finds the full text.
void spit(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The condition is tested before the deadline, so one that already holds costs no sleep. ASSERT_LT
// leaves just this function: after a timeout the failure is recorded and the caller carries on.
// The condition must take any lock inside its own call, or the threads it waits for could not get
// on during the sleeps.
void wait_until(const std::function<bool()>& done, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + 180s;
    while (!done()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "gave up waiting: " << what;
        std::this_thread::sleep_for(10ms);
    }
}

// Windows keeps a just-ended child's working folder and files locked a little while:
// removal is tried again for half a minute.
void remove_tree_patiently(const fs::path& root) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (;;) {
        std::error_code ec;
        // The error_code form keeps a locked file from throwing, which would end the retries at
        // the first attempt.
        fs::remove_all(root, ec);
        // An error still counts as success when the folder itself has gone.
        if (!ec || !fs::exists(root)) return;
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "cannot remove " << root << ": " << ec.message();
            return;
        }
        std::this_thread::sleep_for(100ms);
    }
}

// A launcher state whose program is the stand-in, in a folder of its own.
class LauncherPlay : public ::testing::Test {
protected:
    // Builds the state by hand, without a server or a socket. data_reason stays unset here, which
    // is why a test can play without a game-data folder; a test that wants setup to run first sets
    // it.
    void SetUp() override {
        // The random number keeps repeated or parallel runs apart, and the test's name tells which
        // test a left-over folder belongs to.
        root_ = fs::temp_directory_path() / ("zarn-play-" + std::to_string(std::random_device{}()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        // Makes home as well, where setup runs. The clients and data folders are left to
        // add_client and make_data_ready, so a test can also see that a folder was not made.
        fs::create_directories(root_ / "home" / "local");
        handle_ = std::make_shared<LauncherShared>();
        LauncherState& s = handle_->state;
        s.store_path = root_ / "home" / "launcher.json";
        s.clients_dir = root_ / "home" / "clients";
        s.game_data_dir = root_ / "home" / "data";
        s.lock_path = root_ / "home" / "local" / "launcher.lock";
        s.local_dir = root_ / "home" / "local";
        s.exe_path = standin_path();
        s.token = "0123456789abcdef0123456789abcdef";
        // post() sends this port in its Host header, so the two must change together.
        s.port = 4242;
        // The page is built from the token, so the token has to be set before this line.
        s.page = std::make_shared<const LauncherPage>(launcher_page(s.token));
        s.self = handle_;
        ASSERT_TRUE(fs::exists(s.exe_path)) << s.exe_path;
    }
    // The order matters: release a waiting setup, let its thread finish, end the children, and
    // remove the folder last, when no child works in it.
    void TearDown() override {
        // A stand-in told to wait, left so by a failed check, ends now.
        spit(home() / "standin-go", "");
        // Done before the lock is taken and before the game is looked at: a setup that ends can
        // still start the game that waits for it, and that game must be found below.
        wait_until([] { return setup_threads_running() == 0; }, "setup threads");
        {
            std::lock_guard lock(handle_->mutex);
            // Waiting after the kill makes sure that the child has ended before its working folder
            // is removed.
            if (handle_->state.game) {
                (void)process_kill(handle_->state.game->process);
                (void)process_wait(handle_->state.game->process);
                handle_->state.game.reset();
            }
            if (handle_->state.app_window) {
                (void)process_kill(*handle_->state.app_window);
                (void)process_wait(*handle_->state.app_window);
                handle_->state.app_window.reset();
            }
        }
        remove_tree_patiently(root_);
    }

    // Takes no lock. The paths, the port and the token are set once in SetUp and read freely; for
    // the parts that requests and threads change, the caller holds the mutex.
    LauncherState& state() { return handle_->state; }
    fs::path home() const { return root_ / "home"; }
    fs::path folder(const std::string& id) const { return root_ / "home" / "clients" / id; }

    // The caller holds the mutex. The account is not made the active one, so tests that add one
    // account rely on the first account being used when no active one is found.
    void add_account(std::string id, std::string name, std::string kind = "offline") {
        Account a;
        a.id = std::move(id);
        a.name = std::move(name);
        a.kind = std::move(kind);
        state().store.accounts.push_back(std::move(a));
    }
    // The caller holds the mutex. The client's folder is made just when there is a plan to put in
    // it, under the client's id, because the game runs there and looks for its plan there. Without
    // a plan nothing appears on disk.
    void add_client(const std::string& id, const std::string& plan = {}) {
        ClientProfile c;
        c.id = id;
        c.name = "Client " + id;
        state().store.clients.push_back(std::move(c));
        if (!plan.empty()) {
            fs::create_directories(folder(id));
            spit(folder(id) / "standin-plan.txt", plan);
        }
    }
    // A game-data folder that passes the launcher's check.
    void make_data_ready() {
        // The block list is a bare header and the entity and item lists are empty. The version,
        // the header and the commit come from the program's own constants, so a new game version
        // needs no change here.
        const fs::path data = state().game_data_dir;
        fs::create_directories(data);
        spit(data / "blocks.txt", block_list_header(kGameVersion) + "\n");
        spit(data / "entities.txt", "");
        spit(data / "items.txt", "");
        const fs::path jar = data / ("client-" + std::string(kGameVersion) + ".jar");
        spit(jar, "jar");
        spit(data / "client-jar.txt", path_to_utf8(jar));
        spit(data / "entity-models.txt", std::string(kEntityModelsHeader) + geometry_facts_builtin().commit + "\n");
    }

    // Calls the router directly with the Host and token headers that it asks for, so a refusal
    // seen in these tests comes from the request itself. It is called without the mutex held.
    HttpResponse post(const std::string& path, const std::string& body) {
        HttpRequest r;
        r.method = "POST";
        r.path = path;
        r.headers = {{"Host", "127.0.0.1:4242"}, {"X-Zarn-Token", state().token}};
        r.body = body;
        HttpResponse out = launcher_route(*handle_, r).response;
        // A reply may carry its text in a shared buffer instead of in body. Copying it over lets
        // the tests read body in both cases.
        if (out.shared_body) out.body = *out.shared_body;
        return out;
    }
    // A body that does not parse is replaced by an empty value and a missing text by "", so a
    // reply without an error compares as an empty string.
    static std::string error_of(const HttpResponse& r) {
        return std::string(json_index(json_parse(r.body).value_or(JsonValue()), "error").string_or(""));
    }
    // The stand-in's record of one start, once it has written it.
    static std::string record_in(const fs::path& where) { return standin_record(where); }
    // The working folder the stand-in recorded is that folder.
    static bool ran_in(const std::string& record, const fs::path& where) {
        const size_t at = record.find("\ncwd ");
        if (at == std::string::npos) return false;
        const size_t end = record.find('\n', at + 1);
        std::error_code ec;
        // The 5 skips the line end, "cwd" and the blank: with at = 10 the path starts at 15 and is
        // end - 15 long. Comparing with equivalent accepts two spellings of one folder, such as a
        // temp folder behind a link, and with ec a path that does not exist gives false instead of
        // an exception.
        return fs::equivalent(path_from_utf8(record.substr(at + 5, end - at - 5)), where, ec);
    }
    // Watcher passes at the given distance from the game's start until the game is gone.
    void finish_game(std::chrono::milliseconds after_start) {
        // Returns at once when no game runs. The lock is taken anew for each pass, so it is free
        // during the sleeps.
        wait_until(
            [&] {
                std::lock_guard lock(handle_->mutex);
                if (!state().game) return true;
                // The time handed over is made up from the game's own start, so the counted play
                // time depends on after_start and not on how long the child really ran.
                launcher_watch_game(state(), state().game->started + after_start);
                return !state().game.has_value();
            },
            "the game's end");
    }
    // A task marked done does not yet show that its thread has returned. The second wait covers
    // what the thread still does at its end, so the tests can look at the game and the notices
    // afterwards.
    void wait_for_task_end() {
        wait_until(
            [&] {
                std::lock_guard lock(handle_->mutex);
                return state().task && state().task->done;
            },
            "the task's end");
        wait_until([] { return setup_threads_running() == 0; }, "setup threads");
    }
    // Takes the mutex itself, so a caller must not hold it. Kind and text are joined, as in "ok:
    // Spelgegevens zijn klaar", to compare both at once.
    std::vector<std::string> notice_texts() {
        std::lock_guard lock(handle_->mutex);
        std::vector<std::string> out;
        for (const Notice& n : state().notices) out.push_back(n.kind + ": " + n.text);
        return out;
    }

    fs::path root_;
    LauncherHandle handle_;
};

// Each case gets past the checks of the ones before it and fails on the next: account, client,
// address, running task, folder name. A change in the order of the checks shows up as another
// message.
TEST_F(LauncherPlay, RefusesInOrderAndStartsNothing) {
    struct Case {
        const char* what;
        // Runs under the mutex, after the store was emptied and client c1 was added.
        std::function<void(LauncherState&)> prepare;
        std::string body;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"no account", [](LauncherState&) {}, R"({"client":"c1"})", "Log eerst in"},
        {"unknown client", [this](LauncherState&) { add_account("a1", "Alex"); }, R"({"client":"zz"})",
         "Kies eerst een client"},
        {"bad server", [this](LauncherState&) { add_account("a1", "Alex"); },
         R"({"client":"c1","server":"host:99999"})", "Ongeldig adres: "},
        {"task running",
         [this](LauncherState& s) {
             add_account("a1", "Alex");
             // A task as it is made by default is not done, so it counts as running.
             s.task.emplace();
         },
         R"({"client":"c1"})", "Even geduld: de launcher is nog bezig"},
        {"client id that is no plain name",
         [this](LauncherState& s) {
             add_account("a1", "Alex");
             s.store.clients.back().id = "../c1";
         },
         R"({"client":"../c1"})", "deze client heeft geen eigen map"},
    };
    for (const Case& c : cases) {
        {
            std::lock_guard lock(handle_->mutex);
            // Starts each case from an empty store without a task, so that the account or task of
            // an earlier case cannot decide the outcome. c1 is added before prepare because the
            // last case renames that client.
            state().store = LauncherStore();
            state().task.reset();
            add_client("c1");
            c.prepare(state());
        }
        const HttpResponse r = post("/api/play", c.body);
        EXPECT_EQ(r.status, 400) << c.what;
        // Compared by its beginning, since the message for a bad address goes on with the reason.
        EXPECT_TRUE(error_of(r).starts_with(c.error)) << c.what << ": " << error_of(r);
        std::lock_guard lock(handle_->mutex);
        EXPECT_FALSE(state().game) << c.what;
    }
    // From the clients folder, "../c1" would lead to home/c1.
    EXPECT_FALSE(fs::exists(root_ / "home" / "c1")) << "nothing may be made outside the clients folder";
}

TEST_F(LauncherPlay, StartsTheGameInTheClientFolderWithItsEnvironment) {
    // The test gives its own process both variables, so their absence from the child's record
    // shows that they were taken out for the child, not that they were missing all along.
    EnvGuard token("ZARN_ACCESS_TOKEN"), uuid("ZARN_PLAYER_UUID");
    (void)env_set("ZARN_ACCESS_TOKEN", "launcher-own-token");
    (void)env_set("ZARN_PLAYER_UUID", "launcher-own-uuid");
    {
        std::lock_guard lock(handle_->mutex);
        add_account("a1", "Alex");
        add_account("a2", "Bo");
        // The active account was removed: the first one plays.
        state().store.active_account = "gone";
        // c1 keeps running until it is released, which the requests for a second game below need.
        // c2 ends by itself.
        add_client("c1", "wait\n");
        add_client("c2", "exit 0\n");
        ServerEntry server;
        server.id = "s1";
        server.name = "Thuis";
        server.address = "thuis.example:25566";
        state().store.servers.push_back(server);
        // c2 already has a server list and c1 has none, so the test sees both outcomes: a list
        // filled from the launcher's servers and a list left alone.
        spit(folder("c2") / "servers.json", "[]");
        // With close_on_launch the page's window goes when the game starts.
        fs::create_directories(root_ / "window");
        spit(root_ / "window" / "standin-plan.txt", "wait\n");
        ProcessOptions window;
        window.program = path_to_utf8(state().exe_path);
        window.working_dir = path_to_utf8(root_ / "window");
        window.stdin_mode = window.stdout_mode = window.stderr_mode = StdioMode::Null;
        state().app_window = process_start(window).value();
        state().store.close_on_launch = true;
    }
    // Blanks only are no server: the title menu.
    const HttpResponse started = post("/api/play", R"({"client":"c1","server":"   "})");
    ASSERT_EQ(started.status, 200) << started.body;
    const std::string record = record_in(folder("c1"));
    // Both lines are searched for as one text, which also fixes the order of the arguments.
    EXPECT_NE(record.find("arg menu\narg Alex\n"), std::string::npos) << record;
    EXPECT_TRUE(ran_in(record, folder("c1"))) << record;
    EXPECT_NE(record.find("env ZARN_DATA=" + path_to_utf8(state().game_data_dir) + "\n"), std::string::npos) << record;
    // Searches for the bare name, so the variable would be found with any value, even an empty
    // one.
    EXPECT_EQ(record.find("ZARN_ACCESS_TOKEN"), std::string::npos) << record;
    EXPECT_EQ(record.find("ZARN_PLAYER_UUID"), std::string::npos) << record;
    // The file did not exist before the start; it was written from the launcher's own list.
    const std::string seeded = slurp(folder("c1") / "servers.json");
    EXPECT_NE(seeded.find("thuis.example:25566"), std::string::npos) << seeded;
    EXPECT_NE(seeded.find("Thuis"), std::string::npos) << seeded;
    {
        std::lock_guard lock(handle_->mutex);
        const JsonValue doc = launcher_state_json(state());
        EXPECT_EQ(json_index(json_index(doc, "game"), "client").string_or(""), "c1");
        EXPECT_EQ(state().store.selected_client, "c1");
        EXPECT_GT(state().store.clients[0].last_played, 0u);
        // The launcher gave up the window when the game started, although that child had been told
        // to wait.
        EXPECT_FALSE(state().app_window);
    }
    // One game at a time, whichever client asks.
    for (const char* body : {R"({"client":"c1"})", R"({"client":"c2"})"}) {
        const HttpResponse again = post("/api/play", body);
        EXPECT_EQ(error_of(again), "Zarn draait al") << body;
    }
    spit(folder("c1") / "standin-go", "");
    // 1200 ms counts as one second of play, which is the 1 expected for clients[0] below.
    finish_game(1200ms);
    EXPECT_TRUE(notice_texts().empty());

    // A server goes on as typed, and the game's own server list stays as it is.
    const HttpResponse second = post("/api/play", R"({"client":"c2","server":" thuis.example:25566 "})");
    ASSERT_EQ(second.status, 200) << second.body;
    const std::string record2 = record_in(folder("c2"));
    // The blanks around the address are gone, both in the argument and in the server that the
    // client remembers.
    EXPECT_NE(record2.find("arg play\narg thuis.example:25566\narg Alex\n"), std::string::npos) << record2;
    EXPECT_EQ(slurp(folder("c2") / "servers.json"), "[]");
    // At zero distance the watcher still notices that the child has ended.
    finish_game(0ms);
    std::lock_guard lock(handle_->mutex);
    EXPECT_EQ(state().store.clients[1].server, "thuis.example:25566");
    EXPECT_EQ(state().store.clients[0].played, 1u);
    // The play time reached the store on disk.
    EXPECT_NE(slurp(state().store_path).find("\"played\""), std::string::npos);
}

// How a game's end is told: play time always, a notice with the log's last line when
// it failed, nothing more when the player stopped it.
TEST_F(LauncherPlay, GameEndCountsPlayTimeAndReportsFailures) {
    struct Case {
        const char* plan;
        // With stop set, the game is ended through the stop request; otherwise the plan ends it.
        bool stop;
        std::vector<std::string> notices;
    };
    // In the second case the last two log lines hold no text, so the line before them is told: it
    // keeps its three leading blanks and the one at its end and loses the carriage return. The
    // third case fails without having written a log.
    const Case cases[] = {
        {"exit 0\nlog alles goed\n", false, {}},
        {"exit 3\nlog eerste regel\nlog    laatste regel \r\nlog   \nlog\n", false,
         {"error: Zarn is onverwacht gestopt:    laatste regel "}},
        {"exit 3\n", false, {"error: Zarn is onverwacht gestopt: geen logboek"}},
        {"wait\nlog bijna klaar\n", true, {}},
    };
    {
        std::lock_guard lock(handle_->mutex);
        add_account("a1", "Alex");
    }
    int n = 0;
    for (const Case& c : cases) {
        // Every round has a client of its own, so the record and the log of an earlier round
        // cannot be taken for this one's.
        const std::string id = "c" + std::to_string(++n);
        {
            std::lock_guard lock(handle_->mutex);
            // Notices pile up over the rounds, and the comparison below expects those of this
            // round alone.
            state().notices.clear();
            add_client(id, c.plan);
        }
        ASSERT_EQ(post("/api/play", R"({"client":")" + id + R"("})").status, 200) << c.plan;
        (void)record_in(folder(id));
        // The record was read first, so the child is known to be running before it is stopped.
        if (c.stop) {
            ASSERT_EQ(post("/api/stop", "{}").status, 200);
        }
        // 1999 ms must still count as 1: play time is in whole seconds, rounded down.
        finish_game(1999ms);
        EXPECT_EQ(notice_texts(), c.notices) << c.plan;
        std::lock_guard lock(handle_->mutex);
        EXPECT_EQ(state().store.clients.back().played, 1u) << c.plan;
    }
}

TEST_F(LauncherPlay, PlayWhileTheDataIsMissingFetchesItFirst) {
    make_data_ready();
    {
        std::lock_guard lock(handle_->mutex);
        add_account("a1", "Alex");
        add_client("c1", "exit 0\n");
        state().data_reason = "nog geen blokkenlijst";
    }
    // Setup runs in home and not in a client's folder, so its plan goes there. The wait gives the
    // test time to look at the pending request before any output comes.
    spit(home() / "standin-plan.txt", "wait\nout   [2/4] Java zoeken ...  \nerr fout\r\nexit 0\n");
    const HttpResponse r = post("/api/play", R"({"client":"c1","server":"thuis.example"})");
    ASSERT_EQ(r.status, 200) << r.body;
    {
        const std::string record = record_in(home());
        EXPECT_NE(record.find("arg setup\n"), std::string::npos) << record;
        EXPECT_TRUE(ran_in(record, home())) << record;
        std::lock_guard lock(handle_->mutex);
        ASSERT_TRUE(state().task);
        EXPECT_EQ(state().task->title, "Spelgegevens ophalen");
        // The request is kept in the task, server included, until the data is there.
        ASSERT_TRUE(state().task->pending_play);
        EXPECT_EQ(state().task->pending_play->server, "thuis.example");
        EXPECT_FALSE(state().game) << "the game waits for the data";
    }
    // A task already runs, so a second setup is refused and the first one keeps its request.
    EXPECT_EQ(error_of(post("/api/setup", "{}")), "De launcher is al bezig");
    spit(home() / "standin-go", "");
    wait_for_task_end();
    {
        std::lock_guard lock(handle_->mutex);
        EXPECT_TRUE(state().task->ok);
        // The step line [2/4] by itself gives 0.475; the full bar comes with the good end of the
        // task.
        EXPECT_FLOAT_EQ(state().task->progress, 1.0f);
        // The request has been taken out of the task, so it cannot be carried out twice.
        EXPECT_FALSE(state().task->pending_play);
        EXPECT_FALSE(state().data_reason);
        std::vector<std::string> lines = state().task->lines;
        // The two lines come over separate streams and may arrive in either order, so they are
        // sorted before the comparison.
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, (std::vector<std::string>{"[2/4] Java zoeken ...", "fout"}));
        ASSERT_TRUE(state().game) << "the request was carried out";
    }
    const std::string record = record_in(folder("c1"));
    EXPECT_NE(record.find("arg play\narg thuis.example\narg Alex\n"), std::string::npos) << record;
    finish_game(0ms);
    EXPECT_EQ(notice_texts(), std::vector<std::string>{"ok: Spelgegevens zijn klaar"});
}

// Without internet the client files can still come from an installed game, the mobs'
// shapes not: the set-up fails on them alone, and the game starts with plain shapes,
// without asking for the set-up again at the next play.
TEST_F(LauncherPlay, SetupThatMissesOnlyTheMobShapesStillPlays) {
    make_data_ready();
    // Takes away one file from a complete folder, so the check has nothing else to complain about.
    fs::remove(state().game_data_dir / "entity-models.txt");
    {
        std::lock_guard lock(handle_->mutex);
        add_account("a1", "Alex");
        add_client("c1", "exit 0\n");
        // The reason comes from the real check and not from a text typed here, because the outcome
        // depends on what exactly is missing.
        state().data_reason = check_data_folder(state().game_data_dir);
        ASSERT_TRUE(state().data_reason);
    }
    spit(home() / "standin-plan.txt", "exit 1\n");
    const HttpResponse first = post("/api/play", R"({"client":"c1"})");
    ASSERT_EQ(first.status, 200) << error_of(first);
    wait_for_task_end();
    {
        std::lock_guard lock(handle_->mutex);
        // The task counts as failed and the game starts all the same.
        EXPECT_FALSE(state().task->ok);
        ASSERT_TRUE(state().game) << "the game starts with plain shapes";
        EXPECT_TRUE(state().data_reason) << "check-data still says what is missing";
    }
    finish_game(0ms);
    EXPECT_EQ(notice_texts(), std::vector<std::string>{"ok: Spelgegevens zijn klaar, zonder de vormen van mobs: het spel "
                                                       "toont eenvoudige vormen (zie het logboek)"});
    const std::string setups_before = record_in(home());
    const HttpResponse second = post("/api/play", R"({"client":"c1"})");
    ASSERT_EQ(second.status, 200) << error_of(second);
    {
        std::lock_guard lock(handle_->mutex);
        // data_reason is still set at this point, yet the game is there as soon as the reply is:
        // no task came in between.
        EXPECT_TRUE(state().game) << "no second set-up this run";
    }
    EXPECT_EQ(record_in(home()), setups_before);
    finish_game(0ms);
}

// A failed run and a run that leaves the data unusable both end the request with one
// notice, and no game starts; neither runs setup again by itself.
TEST_F(LauncherPlay, SetupThatFailsOrLeavesTheDataMissingStartsNoGame) {
    // make_data_ready is not called in this test, so the check after a setup that ends well still
    // misses the block list. That is the second case, which brings two notices: the good end of
    // the setup and the reason why no game follows.
    struct Case {
        const char* plan;
        std::vector<std::string> notices;
    };
    const Case cases[] = {
        {"exit 1\nout [1/4] Minecraft zoeken ...\n", {"error: Ophalen van de spelgegevens is mislukt (zie het logboek)"}},
        {"exit 0\n",
         {"ok: Spelgegevens zijn klaar", "error: De spelgegevens zijn na het ophalen nog niet bruikbaar: nog geen blokkenlijst"}},
    };
    {
        std::lock_guard lock(handle_->mutex);
        add_account("a1", "Alex");
        add_client("c1", "exit 0\n");
    }
    for (const Case& c : cases) {
        {
            std::lock_guard lock(handle_->mutex);
            state().notices.clear();
            // Set again for each round, so that every request has to go through setup.
            state().data_reason = "nog geen blokkenlijst";
        }
        spit(home() / "standin-plan.txt", c.plan);
        ASSERT_EQ(post("/api/play", R"({"client":"c1"})").status, 200) << c.plan;
        wait_for_task_end();
        EXPECT_EQ(notice_texts(), c.notices) << c.plan;
        std::lock_guard lock(handle_->mutex);
        EXPECT_FALSE(state().game) << c.plan;
        EXPECT_TRUE(state().task->done);
        // The request is dropped with the failure; otherwise a later setup could start a game that
        // was asked for long before.
        EXPECT_FALSE(state().task->pending_play);
        EXPECT_EQ(state().data_reason, std::optional<std::string>("nog geen blokkenlijst"));
    }
    // The folder exists because add_client put a plan in it, so a missing record means that no
    // game ran there in either round.
    EXPECT_FALSE(fs::exists(folder("c1") / "standin-record.txt"));
}

TEST(LauncherLog, LastLineWithTextKeepsItsBlanks) {
    // A line of blanks, tabs or carriage returns has no text and is passed over. The chosen line
    // keeps its blanks and loses its line end; markup comes back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"", "geen logboek"},
        {" \n\t\r\n\n", "geen logboek"},
        {"een\ntwee", "twee"},
        {"een\n  twee  \r\n \n\n", "  twee  "},
        {"alleen\r", "alleen"},
        {"<img src=x onerror=alert(1)>\n", "<img src=x onerror=alert(1)>"},
    };
    for (const auto& [log, line] : cases) EXPECT_EQ(game_log_last_line(log), line) << log;
}

TEST(LauncherNotices, TheTwentyFirstDropsTheFirst) {
    LauncherState state;
    // The list holds twenty notices: the twenty-first pushes out "bericht 1".
    for (int i = 1; i <= 21; ++i) launcher_notice(state, "ok", "bericht " + std::to_string(i));
    ASSERT_EQ(state.notices.size(), 20u);
    EXPECT_EQ(state.notices.front().text, "bericht 2");
    // seq goes on counting when old notices are dropped, so it is not an index into the list.
    EXPECT_EQ(state.notices.back().seq, 21u);
    EXPECT_EQ(state.notices.back().text, "bericht 21");
}

TEST(SetupProgress, StepLinesGiveProgressWithinTheBar) {
    // A step is worth its share of 0.95: 3 of 4 gives 0.75 * 0.95 = 0.7125. The result stays
    // between 0 and 0.95, which settles [-1/4] and the division by zero in [3/0]. Blanks around
    // the numbers are allowed; infinity, nan, hex numbers and missing brackets give no value.
    const std::pair<const char*, std::optional<float>> cases[] = {
        {"[1/4] Minecraft zoeken ...", 0.2375f},
        {"[2/4] Java zoeken ...", 0.475f},
        {"[4/4] klaar", 0.95f},
        {"[ 3 / 4 ] x", 0.7125f},
        {"[3/0] x", 0.95f},   // no more than the bar holds
        {"[-1/4] x", 0.0f},
        {"[a/4] x", std::nullopt},
        {"[3/4 x", std::nullopt},
        {"3/4] x", std::nullopt},
        {"[inf/4] x", std::nullopt},
        {"[nan/4] x", std::nullopt},
        {"[0x2/4] x", std::nullopt},
        {"[]/4", std::nullopt},
    };
    for (const auto& [line, want] : cases) {
        const std::optional<float> got = setup_progress_line(line);
        // Stops the test when the two differ, so that *got below is read just when it holds a
        // value.
        ASSERT_EQ(got.has_value(), want.has_value()) << line;
        if (want) {
            EXPECT_FLOAT_EQ(*got, *want) << line;
        }
    }
}

// The splitter turns pieces of output into lines and the task cleans and keeps them; they are
// tested together, as a child's output passes through both.
TEST(SetupLines, OutputBecomesTrimmedLinesAndProgressNeverDrops) {
    LauncherTask task;
    task.progress = 0.02f;
    ChildLineSplitter splitter;
    const auto deliver = [&](std::string_view raw) { (void)task_add_line(task, setup_progress_line, raw); };
    // The piece breaks off inside "[1/4]", as a read from a pipe can. The start of the line must
    // wait for the next piece, and the empty line in between is dropped.
    splitter.feed("  [3/4] drie  \r\n\r\n[1/", deliver);
    splitter.feed("4] een\nkapot \xff\xfe\n\nzonder einde", deliver);
    // Each of the two bytes that are not valid UTF-8 becomes one replacement character. "zonder
    // einde" is missing here, because its line has not ended yet.
    EXPECT_EQ(task.lines, (std::vector<std::string>{"[3/4] drie", "[1/4] een", "kapot \xEF\xBF\xBD\xEF\xBF\xBD"}));
    splitter.finish(deliver);
    EXPECT_EQ(task.lines.back(), "zonder einde");
    // The later line [1/4] is worth 0.2375, but the 0.7125 of [3/4] stays.
    EXPECT_FLOAT_EQ(task.progress, 0.7125f);

    for (int i = 0; i < 250; ++i) splitter.feed("regel " + std::to_string(i) + "\n", deliver);
    ASSERT_EQ(task.lines.size(), kTaskLinesKept);
    EXPECT_EQ(task.lines.front(), "regel 50");
    EXPECT_EQ(task.lines.back(), "regel 249");

    // A child that never ends its line is cut into pieces of the limit.
    splitter.feed(std::string(kChildLineLimit * 2 + 5, 'x'), deliver);
    splitter.finish(deliver);
    // Twice the limit plus five characters gives two full pieces and a rest of five, so the first
    // full piece is third from the end.
    EXPECT_EQ(task.lines[task.lines.size() - 3].size(), kChildLineLimit);
    EXPECT_EQ(task.lines.back(), "xxxxx");
}

}  // namespace
