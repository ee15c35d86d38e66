// The launcher's self-update against the stand-in update server of tests/tools, over
// https with a certificate made for the run: what the check remembers, and that only
// a checked, newer program over https ever replaces the program file.
#include "launcher/update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <random>
#include <thread>

#include "foundation/curl.h"
#include "foundation/json.h"
#include "foundation/sha.h"
#include "launcher/http.h"
#include "launcher/installer_files.h"
#include "launcher/installer_work.h"
#include "platform/program_names.h"
#include "launcher/page.h"
#include "launcher/router.h"
#include "launcher/state_json.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/process.h"
#include "support/platform_skip.h"
#include "stand_in_services.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Holds what the exit hook installed in SetUpTestSuite was called with; -1 means it was not
// called. It is atomic because the hook may run on an update thread while the test reads it.
std::atomic<int> g_exit_code{-1};

// Takes the bytes as unsigned char so that one of 0x80 or more cannot become a negative index.
// 0xEF gives digits[14] and digits[15], "ef".
std::string hex_of(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The result goes into the offers' "sha256" field as it stands, without passing through hex_of.
std::string digest_of(std::string_view bytes) {
    return sha256_digest(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// Polls every 10 ms and tests the condition before the deadline, so one that already holds returns
// at once and one that never holds costs 120 s. The steady clock keeps the limit unaffected by
// changes to the system time.
bool wait_for(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// One https stand-in for the whole suite, with its certificate trusted through
// CURL_CA_BUNDLE.
class Update : public ::testing::Test {
protected:
    // Each early return leaves server_ null, which SetUp turns into a skipped test instead of a
    // failure. The proxy and certificate variables are set before the first request is made, so
    // that requests to the local server go straight to it and accept its certificate.
    static void SetUpTestSuite() {
        if (ZARN_TEST_ON_WINDOWS || !find_program("openssl")) return;
        dir_ = fs::temp_directory_path() / ("zarn-update-ca-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        if (!make_test_certificate(dir_).empty()) return;
        (void)env_set("NO_PROXY", "127.0.0.1,localhost");
        (void)env_set("no_proxy", "127.0.0.1,localhost");
        (void)env_set("CURL_CA_BUNDLE", (dir_ / "cert.pem").string());

        server_ = start_services({"--tls", (dir_ / "cert.pem").string(), (dir_ / "key.pem").string()}, base_);
        if (!server_) return;
        base_ = "https" + base_.substr(4);
        // A finished update ends the launcher's process; here that would end the test run, so the
        // hook only records the code.
        update_use_exit([](int code) { g_exit_code = code; });
    }
    // Also runs when the setup returned early; dir_ is still empty if that happened before a
    // folder was chosen.
    static void TearDownTestSuite() {
        stop_services(server_);
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // Builds a launcher state whose paths all lie in a new folder named after the test, so no test
    // sees another's files. A skip leaves before handle_ is made, which is why TearDown checks it.
    void SetUp() override {
        ZARN_SKIP_ON_WINDOWS("starts python3 for the stand-in update server");
        if (!server_) GTEST_SKIP() << "openssl and python3 make the https stand-in";
        root_ = fs::temp_directory_path() / ("zarn-update-" + std::to_string(std::random_device{}()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "local");
        handle_ = std::make_shared<LauncherShared>();
        LauncherState& s = handle_->state;
        s.store_path = root_ / "launcher.json";
        s.lock_path = root_ / "local" / "launcher.lock";
        s.local_dir = root_ / "local";
        s.exe_path = root_ / "zarn";
        s.update_server = base_;
        s.token = "0123456789abcdef0123456789abcdef";
        // The same number stands in the Host header of post_update and in the lock file written
        // below, so the three change together. No test connects to it.
        s.port = 4242;
        s.page = std::make_shared<const LauncherPage>(launcher_page(s.token));
        s.self = handle_;
        write(s.exe_path, kOldProgram);
        write(s.lock_path, "4242 token");
        g_exit_code = -1;
        // The server is shared by the whole suite, so replies set by an earlier test are cleared
        // before this one sets its own.
        auto reply = curl_request("POST", base_ + "/reset", std::nullopt, std::nullopt, std::string());
        ASSERT_TRUE(reply) << reply.error().message;
    }
    // The wait comes before the removal because an update thread may still be using files under
    // root_.
    void TearDown() override {
        if (handle_) {
            EXPECT_TRUE(wait_for([] { return update_threads_running() == 0; }));
        }
        fs::remove_all(root_);
    }

    // A failed ASSERT in a helper returns from the helper only: the test is marked as failed, but
    // its caller runs on.
    static void write(const fs::path& path, std::string_view bytes) { ASSERT_TRUE(file_write_replace(path, bytes)); }

    // The update server offers this reply at "/api/latest" and serves file at "/files/zarn".
    void offer(const std::string& latest, std::string_view file, int file_status = 200) {
        // The offer is pasted in as raw JSON, so a test can also send something that is no object.
        // The file travels as hex digits, so any bytes fit in a JSON string.
        const std::string changes = R"({"latest": [{"status": 200, "json": )" + latest + R"(}], "download": [{"status": )" +
                                    std::to_string(file_status) + R"(, "hex": ")" + hex_of(file) + R"("}]})";
        auto reply = curl_request("POST", base_ + "/control", std::string("application/json"), std::nullopt, changes);
        ASSERT_TRUE(reply) << reply.error().message;
        ASSERT_EQ(reply->status, 200);
    }
    // The digest is computed from the bytes given here, so passing the same file to offer makes
    // the download match, and passing another makes it fail. The version and address are not
    // escaped and must hold no quotes.
    std::string latest(std::string_view version, std::string_view file, std::string_view url = "/files/zarn") {
        return R"({"version": ")" + std::string(version) + R"(", "url": ")" + std::string(url) + R"(", "sha256": ")" +
               digest_of(file) + R"("})";
    }

    // The inner block releases the mutex before the wait; holding it could block the very thread
    // being waited for when that needs the state to store its result.
    void check() {
        {
            std::lock_guard lock(handle_->mutex);
            update_check_start(handle_->state);
        }
        ASSERT_TRUE(wait_for([] { return update_threads_running() == 0; }));
    }
    // Calls the router directly, without a socket, using the host and token that SetUp put in the
    // state. The reply only tells whether the install was begun: a damaged download still gets 200
    // and shows up later in the notices and the task. Waiting for the threads here lets callers
    // look at the final files and state at once.
    HttpResponse post_update() {
        HttpRequest r;
        r.method = "POST";
        r.path = "/api/update";
        r.headers = {{"Host", "127.0.0.1:4242"}, {"X-Zarn-Token", handle_->state.token}};
        r.body = "{}";
        HttpResponse out = launcher_route(*handle_, r).response;
        // A reply may carry its text in shared_body; copying it lets the tests look at body alone.
        if (out.shared_body) out.body = *out.shared_body;
        EXPECT_TRUE(wait_for([] { return update_threads_running() == 0; }));
        return out;
    }
    // Clones under the lock, so the caller can read the value after the mutex is released.
    JsonValue state_json() {
        std::lock_guard lock(handle_->mutex);
        return json_clone(launcher_state_json(handle_->state));
    }
    // Nothing of the attempt is left: the old program in place, no file beside it.
    void expect_untouched() {
        // The folder is compared as a whole, so a leftover download, an "zarn.old.exe" or a new
        // install.json fails the test too. The names are sorted because a directory listing has no
        // fixed order.
        EXPECT_EQ(file_read_all(handle_->state.exe_path).value_or(""), kOldProgram);
        std::vector<std::string> names;
        for (const fs::path& entry : fs_list_entries(root_)) names.push_back(path_to_utf8(entry.filename()));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"local", "zarn"}));
        EXPECT_EQ(g_exit_code.load(), -1);
        EXPECT_TRUE(is_file(handle_->state.lock_path));
    }

    static constexpr std::string_view kOldProgram = "#!/bin/sh\nexit 3\n";
    static inline ChildProcess* server_ = nullptr;
    static inline std::string base_;
    static inline fs::path dir_;
    fs::path root_;
    LauncherHandle handle_;
};

// Follows one successful update through check, request, swap and start. The order matters: the
// route installs the offer that the check stored in the state, so check comes before post_update.
TEST_F(Update, ANewerCheckedProgramReplacesTheOldOneWhichIsKeptAsideAndStarts) {
    // The new program says it ran by leaving a file beside itself.
    const std::string program = "#!/bin/sh\necho ran > \"$(dirname \"$0\")/started\"\n";
    offer(latest("0.41.0", program), program);
    // Starts with the UTF-8 byte order mark twice, which must not stop the file from being read.
    // Afterwards it holds no mark, has the new version, and keeps update_url, a key the update
    // does not change.
    write(root_ / "install.json", "\xEF\xBB\xBF\xEF\xBB\xBF{\"version\": \"0.40.2\", \"update_url\": \"x\"}");
    check();
    EXPECT_EQ(json_index(json_index(state_json(), "update"), "available").string_or(""), "0.41.0");

    const HttpResponse reply = post_update();
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(g_exit_code.load(), 0);
    EXPECT_EQ(file_read_all(root_ / "zarn").value_or(""), program);
    EXPECT_EQ(file_read_all(root_ / "zarn.old.exe").value_or(""), kOldProgram);
    EXPECT_EQ(file_read_all(root_ / "install.json").value_or(""), R"({"update_url":"x","version":"0.41.0"})");
    // The lock file stays for the new launcher to take; only its hold went.
    EXPECT_TRUE(is_file(handle_->state.lock_path));
    // The new program is a process of its own and may run after post_update has returned, so its
    // file is polled for.
    EXPECT_TRUE(wait_for([this] { return is_file(root_ / "started"); }));
    const JsonValue task = json_index(state_json(), "task");
    EXPECT_EQ(json_index(task, "title").string_or(""), "Bijwerken naar 0.41.0");
    EXPECT_TRUE(json_index(task, "ok").as_bool().value_or(false));
}

// Two kinds of failure share the table. With a refusal text the route answers 400 and no install
// begins; with a failure text it answers 200, and the install then ends in a task that is done but
// not ok, plus one notice. In both, the files must be as before.
TEST_F(Update, EveryUnsafeOrFailedOfferLeavesTheProgramAlone) {
    const std::string program = "#!/bin/sh\necho new\n";
    struct Case {
        const char* what;
        std::string latest;
        int file_status;
        const char* refusal;  // the route's answer; empty when the install itself fails
        const char* failure;  // the notice of a failed install
    };
    // Drops the five letters of "https", the reverse of what SetUpTestSuite did, to get the same
    // server's address with plain http.
    const std::string http_base = "http" + base_.substr(5);
    // The last two offers are refused while the reply is read, so no offer is stored and the route
    // answers as if the server had not been reached. The two version cases do get stored and are
    // refused by the route, which can therefore name their version.
    const Case cases[] = {
        {"wrong digest", R"({"version": "0.41", "url": "/files/zarn", "sha256": ")" + digest_of("other") + R"("})", 200,
         "", "Bijwerken is mislukt: de download is beschadigd (SHA-256 klopt niet)"},
        {"failing download", latest("0.41", program), 404, "",
         "Bijwerken is mislukt: downloaden van {base}/files/zarn is mislukt"},
        {"same version", latest("0.40.2", program), 200, "Zarn 0.40.2 is niet nieuwer dan deze versie (0.40.2)", ""},
        {"downgrade", latest("0.39.9", program), 200, "Zarn 0.39.9 is niet nieuwer dan deze versie (0.40.2)", ""},
        {"plain http address", latest("0.41", program, http_base + "/files/zarn"), 200,
         "De updateserver is nog niet bereikt; probeer het zo opnieuw", ""},
        {"no digest", R"({"version": "0.41", "url": "/files/zarn"})", 200,
         "De updateserver is nog niet bereikt; probeer het zo opnieuw", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // A failed check keeps the offer already stored. Without this reset, "plain http
            // address" would be answered with the 0.39.9 left by "downgrade", and notices from
            // earlier cases would spoil the count of one.
            std::lock_guard lock(handle_->mutex);
            handle_->state.update_offer.reset();
            handle_->state.task.reset();
            handle_->state.notices.clear();
        }
        offer(c.latest, program, c.file_status);
        check();
        const HttpResponse reply = post_update();
        if (*c.refusal) {
            EXPECT_EQ(reply.status, 400);
            EXPECT_NE(reply.body.find(c.refusal), std::string::npos) << reply.body;
        } else {
            ASSERT_EQ(reply.status, 200) << reply.body;
            std::string failure = c.failure;
            // The server's address is known only at run time, so the table holds a mark of six
            // characters that is replaced here.
            if (const size_t at = failure.find("{base}"); at != std::string::npos) failure.replace(at, 6, base_);
            std::lock_guard lock(handle_->mutex);
            ASSERT_EQ(handle_->state.notices.size(), 1u);
            EXPECT_EQ(handle_->state.notices[0].text, failure);
            ASSERT_TRUE(handle_->state.task);
            EXPECT_TRUE(handle_->state.task->done);
            EXPECT_FALSE(handle_->state.task->ok);
        }
        expect_untouched();
    }
}

// Three checks run on one state, so each starts from what the previous one stored: an equal
// version, a newer one, then a reply that is no offer.
TEST_F(Update, TheCheckRemembersOnlyNewerVersionsAsAvailableAndAFailedCheckChangesNothing) {
    offer(latest("0.40.2", "x"), "x");
    check();
    JsonValue update = json_index(state_json(), "update");
    EXPECT_TRUE(json_index(update, "available").is_null());
    {
        std::lock_guard lock(handle_->mutex);
        // An offer of the running version is still stored, although "available" stays null; the
        // started flag is down again, so another check can follow.
        ASSERT_TRUE(handle_->state.update_offer);
        EXPECT_EQ(handle_->state.update_offer->version, "0.40.2");
        EXPECT_FALSE(handle_->state.update_check_started);
    }
    offer(latest("1.0-beta2", "x"), "x");
    check();
    EXPECT_EQ(json_index(json_index(state_json(), "update"), "available").string_or(""), "1.0-beta2");
    // A JSON string where an object is expected: the check fails and 1.0-beta2 from the check
    // before must survive.
    offer(R"("not an object")", "x");
    check();
    EXPECT_EQ(json_index(json_index(state_json(), "update"), "available").string_or(""), "1.0-beta2");
}

}  // namespace

TEST(UpdateVersions, OnlyAStrictlyNewerVersionCounts) {
    for (const char* newer : {"0.40.10", "0.41", "0.40.2.1", "v0.41", "1.0-beta2"})
        EXPECT_TRUE(version_is_newer(newer)) << newer;
    for (const char* older : {"0.40.2", "0.40.02", "0.40", "0.39.99", ""}) EXPECT_FALSE(version_is_newer(older)) << older;
}

TEST(UpdateReply, TheReplyBecomesAnOfferOnlyWithADigestAndAnHttpsAddress) {
    const std::string digest(64, 'A');
    auto read = [](uint16_t status, const std::string& body) {
        return read_update_reply(status, body, "https://updates.example");
    };
    // Size and notes are optional extras: a negative size becomes 0 and notes of the wrong type
    // become empty, without losing the offer. The relative address is joined to the server's, and
    // the digest's capitals become small letters.
    auto offer = read(200, R"({"version": "0.41", "url": "/files/zarn.exe", "sha256": ")" + digest +
                               R"(", "size": -5, "notes": 3})");
    ASSERT_TRUE(offer) << offer.error().message;
    EXPECT_EQ(offer->url, "https://updates.example/files/zarn.exe");
    EXPECT_EQ(offer->sha256, std::string(64, 'a'));
    EXPECT_EQ(offer->size, 0u);
    EXPECT_EQ(offer->notes, "");
    // An absolute https address may name another host and is kept as it is. 1e30 does not fit in
    // 64 bits, so the size stops at UINT64_MAX.
    offer = read(200, R"({"version": "0.41", "url": "https://cdn.example/z", "sha256": ")" + digest + R"(", "size": 1e30})");
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->url, "https://cdn.example/z");
    EXPECT_EQ(offer->size, UINT64_MAX);

    // The entry with version 41 also lacks a digest, yet the message is about the version, so that
    // is judged first. The cut-off JSON is compared by its beginning only, since more text may
    // follow the colon.
    const std::pair<std::string, std::string> refusals[] = {
        {R"({"version": "0.41", "url": "/z"})", "de updateserver noemt geen geldige SHA-256 voor de download"},
        {R"({"version": "0.41", "url": "/z", "sha256": "abc"})", "de updateserver noemt geen geldige SHA-256 voor de download"},
        {R"({"version": "0.41", "url": "http://cdn.example/z", "sha256": ")" + digest + R"("})",
         "de updateserver biedt de download niet via https aan"},
        {R"({"version": 41, "url": "/z"})", "de updateserver heeft nog geen versie"},
        {R"([1])", "de updateserver heeft nog geen versie"},
        {R"({"version")", "vreemd antwoord van de updateserver: "},
    };
    for (const auto& [body, message] : refusals) {
        const auto refused = read(200, body);
        ASSERT_FALSE(refused) << body;
        EXPECT_TRUE(refused.error().message.starts_with(message)) << refused.error().message;
    }
    // The body is valid JSON here; the status alone causes the refusal.
    const auto down = read(503, "{}");
    ASSERT_FALSE(down);
    EXPECT_EQ(down.error().message, "de updateserver (https://updates.example) gaf geen antwoord");
}

namespace {

// The digest matches, so the swap goes through and only the start fails. The new file and its
// version stay in place with the old program beside them, and the exit hook is not called.
TEST_F(Update, ANewProgramThatCannotStartLeavesTheLauncherRunningWithANotice) {
    // Checked and swapped in, but no system can run it: the launcher stays and says so.
    const std::string program = "not a program at all";
    offer(latest("0.41.0", program), program);
    write(root_ / "install.json", R"({"version": "0.40.2"})");
    check();
    ASSERT_EQ(post_update().status, 200);
    EXPECT_EQ(g_exit_code.load(), -1);
    EXPECT_EQ(file_read_all(root_ / "zarn").value_or(""), program);
    EXPECT_EQ(file_read_all(root_ / "zarn.old.exe").value_or(""), kOldProgram);
    EXPECT_EQ(installed_version(root_).value_or(""), "0.41.0");
    std::lock_guard lock(handle_->mutex);
    ASSERT_EQ(handle_->state.notices.size(), 1u);
    EXPECT_TRUE(handle_->state.notices[0].text.starts_with("Zarn 0.41.0 staat klaar maar start niet ("))
        << handle_->state.notices[0].text;
}

}  // namespace

namespace {

// The installer asks the same server: a newer checked version is installed in place
// of the running file, a damaged one ends the run with nothing installed.
TEST_F(Update, TheInstallerInstallsANewerOfferOnlyWhenItsDownloadChecksOut) {
    const std::string program = "#!/bin/sh\necho new\n";
    struct Case {
        const char* what;
        std::string digest;
        const char* error;  // empty: installed
    } cases[] = {{"matching digest", digest_of(program), ""},
                 {"wrong digest", digest_of("other"), "de download is beschadigd (SHA-256 klopt niet)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        offer(R"({"version": "0.41.0", "url": "/files/zarn", "sha256": ")" + c.digest + R"("})", program);
        // Each case gets its own folder, so what the first installs cannot make the second's
        // checks for absent files fail. The name has a space in it, as a path that needs care.
        const fs::path folder = root_ / c.what / "Zarn Client";
        auto installer = std::make_shared<InstallerShared>();
        installer->state.update_server = base_;
        installer->state.folders.program_file = root_ / "zarn";
        InstallChoice choice;
        choice.folder = folder;
        choice.desktop = choice.start_menu = false;
        installer_install(installer, choice);
        // Read without a lock or a wait: installer_install has finished its work when it returns.
        const InstallerState& s = installer->state;
        // Both cases must announce the download and leave no partial file behind, whether or not
        // the digest matches.
        EXPECT_NE(std::find(s.lines.begin(), s.lines.end(), "Versie 0.41.0 downloaden"), s.lines.end());
        EXPECT_FALSE(path_exists(folder / kProgramDownloadName));
        if (*c.error) {
            EXPECT_EQ(s.error.value_or(""), c.error);
            EXPECT_FALSE(path_exists(folder / kProgramFileName));
            EXPECT_FALSE(path_exists(folder / "install.json"));
        } else {
            EXPECT_FALSE(s.error) << *s.error;
            EXPECT_EQ(s.step, "Klaar");
            EXPECT_EQ(file_read_all(folder / kProgramFileName).value_or(""), program);
            EXPECT_EQ(installed_version(folder).value_or(""), "0.41.0");
        }
    }
    EXPECT_EQ(file_read_all(root_ / "zarn").value_or(""), kOldProgram) << "the running file is never touched";
}

}  // namespace
