// The Microsoft sign-in against the stand-in services of tests/tools: the requests as
// the services receive them, the stored account, and every refusal's message. The
// sign-in threads wait on a pretend clock, so no test sleeps through a poll interval.
#include "launcher/ms_signin.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <random>
#include <thread>

#include "foundation/curl.h"
#include "launcher/http.h"
#include "launcher/page.h"
#include "launcher/play.h"
#include "launcher/standin.h"
#include "launcher/router.h"
#include "launcher/secret.h"
#include "launcher/state_json.h"
#include "launcher/store.h"
#include "launcher/vendor.h"
#include "platform/files.h"
#include "platform/private_files.h"
#include "platform/process.h"
#include "support/platform_skip.h"
#include "support/scoped_env.h"
#include "stand_in_services.h"

namespace {
namespace ms_signin_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Time passes only when a sign-in thread sleeps; every wait is recorded. While held,
// a sleep blocks until released, so a test can act while a thread sits between polls.
class PretendClock {
public:
    // Both callables capture this, so the object has to outlive the threads that were given the
    // clock. That is why g_clock points to an instance that is never deleted.
    MsSigninClock clock() {
        return {[this] { return now(); }, [this](LauncherClock::duration wait) { sleep(wait); }};
    }
    // Pretend time is one hour plus the sum of the sleeps that have ended. After three waits of 2
    // s it reads 1 h 0 min 6 s, however long the test really took.
    LauncherClock::time_point now() {
        std::lock_guard lock(mutex_);
        return LauncherClock::time_point() + 1h + passed_;
    }
    // The wait is recorded before the thread blocks, so waits() already shows a sleep that is
    // still held. Without a hold the predicate is true at once and the call returns immediately.
    // The 120 s are real time and end a held sleep that nobody releases. The condition variable
    // gives up the mutex while blocked, so now() and waits() stay usable from other threads.
    void sleep(LauncherClock::duration wait) {
        std::unique_lock lock(mutex_);
        waits_.push_back(wait);
        ++sleepers_;
        changed_.notify_all();
        changed_.wait_for(lock, 120s, [this] { return !held_; });
        --sleepers_;
        // Time moves on waking, not on falling asleep. Two threads asleep together each add their
        // own wait, so the clock shows the sum over the threads.
        passed_ += wait;
    }
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    // Wakes the blocked sleepers, and later sleeps pass straight through until the next hold().
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    // Clears the record but leaves passed_ alone, so time does not jump back for a thread that has
    // already read the clock.
    void forget_waits() {
        std::lock_guard lock(mutex_);
        waits_.clear();
    }
    std::vector<LauncherClock::duration> waits() {
        std::lock_guard lock(mutex_);
        return waits_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    LauncherClock::duration passed_{};
    std::vector<LauncherClock::duration> waits_;
    int sleepers_ = 0;
    bool held_ = false;
};

// Stays null on Windows, where SetUpTestSuite returns before creating it.
PretendClock* g_clock = nullptr;

// Text that does not parse gives a default-constructed JsonValue instead of an error, so a caller
// cannot tell bad JSON from that value.
JsonValue parse(std::string_view text) { return json_parse(text).value_or(JsonValue()); }

// The stand-in services, one process for the whole suite.
class MsSignin : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (ZARN_TEST_ON_WINDOWS) return;
        (void)env_set("NO_PROXY", "127.0.0.1,localhost");
        (void)env_set("no_proxy", "127.0.0.1,localhost");
        // The proxy exemptions are set first because curl honours them: a proxy configured on the
        // machine then cannot come between the tests and the loopback address. base_ receives the
        // address the services listen on.
        server_ = start_services({}, base_);
        // One process plays all four services, so they share one address. The client id set after
        // this loop has spaces and a newline around it on purpose: the requests are expected to
        // carry the trimmed "test-client".
        for (const char* name : {"ZARN_MS_URL", "ZARN_XBOX_URL", "ZARN_XSTS_URL", "ZARN_MINECRAFT_URL"})
            (void)env_set(name, base_);
        (void)env_set("ZARN_MS_CLIENT_ID", "  test-client \n");
        // One clock for the process: the vendor suite derives from this one and sets up
        // again, and a sign-in thread of an earlier suite may still be asleep on it.
        if (!g_clock) g_clock = new PretendClock;
        ms_signin_use_clock(g_clock->clock());
    }
    // Vendor inherits both static hooks, so it stops and starts its own process through the same
    // server_ and base_.
    static void TearDownTestSuite() { stop_services(server_); }

    // Each test gets its own folder and launcher state. The clock, the service process and the
    // environment are shared, so what they remember from the previous test is cleared here.
    void SetUp() override {
        ZARN_SKIP_ON_WINDOWS("starts python3 for the stand-in services");
        // An address that still ends at the colon means the process came up without a known port.
        // A failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(server_ && base_ != "http://127.0.0.1:") << "python3 runs the stand-in services";
        // The random number keeps simultaneous runs of the same test out of each other's folder.
        root_ = fs::temp_directory_path() / ("zarn-ms-" + std::to_string(std::random_device{}()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "local");
        handle_ = std::make_shared<LauncherShared>();
        LauncherState& s = handle_->state;
        s.store_path = root_ / "launcher.json";
        s.clients_dir = root_ / "clients";
        s.game_data_dir = root_ / "data";
        s.lock_path = root_ / "local" / "launcher.lock";
        s.local_dir = root_ / "local";
        s.token = "0123456789abcdef0123456789abcdef";
        s.port = 4242;
        // The page is built from the token, so the token has to be set before this line.
        s.page = std::make_shared<const LauncherPage>(launcher_page(s.token));
        s.self = handle_;
        // Tests compare the whole list of waits, so entries left by an earlier test would make
        // them fail.
        g_clock->forget_waits();
        reset_services();
    }
    // The order matters. Releasing the clock wakes held sleepers, the cancel makes them end, and
    // the folder goes only after the last thread has stopped, since a finishing sign-in writes
    // launcher.json there. handle_ is null when SetUp was skipped or stopped early, and then
    // g_clock may be null as well.
    void TearDown() override {
        if (handle_) {
            g_clock->release();
            {
                // This scope drops the mutex before the wait below, so a sign-in thread that needs
                // it can get on and end.
                std::lock_guard lock(handle_->mutex);
                ms_cancel_signin(handle_->state);
            }
            wait_until([] { return ms_signin_threads_running() == 0; });
        }
        fs::remove_all(root_);
    }

    // Measured on the real clock, because pretend time moves only with sleeps. The 180 s exceed
    // the 120 s limit of a held sleep, so a forgotten hold runs out before this gives up. The
    // assertion leaves only this function: the calling test is marked as failed but carries on.
    static void wait_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 180s;
        while (!done()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "gave up waiting";
            std::this_thread::sleep_for(10ms);
        }
    }

    // Every service back to its successful replies, no requests recorded.
    void reset_services() {
        auto reply = curl_request("POST", base_ + "/reset", std::nullopt, std::nullopt, std::string());
        ASSERT_TRUE(reply) << reply.error().message;
        ASSERT_EQ(reply->status, 200);
    }
    // Replaces the named reply queues of the stand-in and forgets its requests.
    void control(const std::string& changes) {
        // Queues that are not named keep their replies. Because the recorded requests are dropped
        // too, counts taken afterwards start from zero.
        auto reply = curl_request("POST", base_ + "/control", std::string("application/json"), std::nullopt, changes);
        ASSERT_TRUE(reply) << reply.error().message;
        ASSERT_EQ(reply->status, 200);
    }
    // An empty route returns the requests to all services in one list. EXPECT is used because
    // ASSERT cannot leave a function that returns a value; on failure the list is simply empty.
    JsonArray requests(std::string_view route = {}) {
        auto reply = curl_request("GET", base_ + "/requests", std::nullopt, std::nullopt, std::nullopt);
        EXPECT_TRUE(reply);
        JsonArray out;
        if (!reply) return out;
        const JsonValue all = parse(reply->body);
        for (const JsonValue& r : *all.as_array())
            if (route.empty() || json_index(r, "route").string_or("") == route) out.push_back(r);
        return out;
    }

    // Calls the router directly, without a socket. The Host header matches the port and the token
    // header matches the token that SetUp put in the state.
    HttpResponse send(const std::string& path) {
        HttpRequest r;
        r.method = "POST";
        r.path = path;
        r.headers = {{"Host", "127.0.0.1:4242"}, {"X-Zarn-Token", handle_->state.token}};
        r.body = "{}";
        HttpResponse out = launcher_route(*handle_, r).response;
        // A reply may carry its body as a shared string. Copying it into body lets the tests look
        // in one place.
        if (out.shared_body) out.body = *out.shared_body;
        return out;
    }
    // The value is cloned while the mutex is held, so the caller can read it at leisure while a
    // sign-in thread changes the state.
    JsonValue ms_json() {
        std::lock_guard lock(handle_->mutex);
        return json_clone(json_index(launcher_state_json(handle_->state), "ms"));
    }
    // Starts a sign-in through the route and waits until it has finished or failed.
    JsonValue sign_in() {
        const HttpResponse started = send("/api/ms/start");
        EXPECT_EQ(started.status, 200) << started.body;
        // The start route answers before the sign-in is over; the remaining work happens on a
        // thread, so the outcome has to be polled for.
        wait_until([this] {
            const std::string state(json_index(ms_json(), "state").string_or(""));
            return state == "done" || state == "error";
        });
        // The final state can be visible shortly before the thread has gone. Waiting for zero
        // threads keeps it from running on into the next sign-in or the thread counts of a later
        // test.
        wait_until([] { return ms_signin_threads_running() == 0; });
        return ms_json();
    }
    // Returns a copy, so a test can keep it and compare it with the list after a later step.
    std::vector<Account> accounts() {
        std::lock_guard lock(handle_->mutex);
        return handle_->state.store.accounts;
    }

    // Static members of the base fixture, hence the same two variables for MsSignin and Vendor.
    static inline ChildProcess* server_ = nullptr;
    static inline std::string base_;
    fs::path root_;
    // Null until SetUp has passed its skip and its first assertion; TearDown relies on that.
    LauncherHandle handle_;
};

TEST_F(MsSignin, FullSignInSendsWhatTheServicesExpectAndStoresTheAccountProtected) {
    // Two replies that mean "ask again" come before the success, so the token service must be
    // polled three times. The access token holds a space, "&" and "~" to show how it is escaped
    // further on.
    control(R"({"token": [{"status": 400, "json": {"error": "authorization_pending"}},
                          {"status": 400, "json": {"error": "slow_down"}},
                          {"status": 200, "json": {"access_token": "ms access&~", "refresh_token": "ms-refresh-1"}}]})");
    const JsonValue ms = sign_in();
    EXPECT_EQ(json_index(ms, "state").string_or(""), "done");
    EXPECT_EQ(json_index(ms, "code").string_or(""), "ABCD-EFGH");
    EXPECT_EQ(json_index(ms, "uri").string_or(""), "https://www.microsoft.com/link");

    // Interval 0 in the device-code reply: every wait is two seconds, slow_down included.
    EXPECT_EQ(g_clock->waits(), std::vector<LauncherClock::duration>(3, 2s));

    const JsonArray device = requests("device");
    ASSERT_EQ(device.size(), 1u);
    // Compared as whole text, so field order counts as well. The space between the two scopes must
    // arrive as %20, not as a plus sign.
    EXPECT_EQ(json_index(device[0], "body").string_or(""), "client_id=test-client&scope=XboxLive.signin%20offline_access");
    EXPECT_EQ(json_index(json_index(device[0], "headers"), "content-type").string_or(""),
              "application/x-www-form-urlencoded");
    const JsonArray token = requests("token");
    ASSERT_EQ(token.size(), 3u);
    EXPECT_EQ(json_index(token[2], "body").string_or(""),
              "grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code&client_id=test-client&device_code=dev-123");

    const JsonArray xbox = requests("xbox");
    ASSERT_EQ(xbox.size(), 1u);
    EXPECT_EQ(json_index(xbox[0], "body").string_or(""),
              R"({"Properties":{"AuthMethod":"RPS","RpsTicket":"d=ms access\u0026~","SiteName":"user.auth.xboxlive.com"},)"
              R"("RelyingParty":"http://auth.xboxlive.com","TokenType":"JWT"})");
    EXPECT_EQ(json_index(json_index(xbox[0], "headers"), "content-type").string_or(""), "application/json");
    EXPECT_FALSE(json_get(json_index(xbox[0], "headers"), "authorization"));
    const JsonArray xsts = requests("xsts");
    ASSERT_EQ(xsts.size(), 1u);
    // From here each request carries what the previous service returned: the Xbox token goes to
    // XSTS, and the XSTS token goes to the Minecraft login together with the user hash.
    EXPECT_EQ(json_index(xsts[0], "body").string_or(""),
              R"({"Properties":{"SandboxId":"RETAIL","UserTokens":["xbox-token"]},)"
              R"("RelyingParty":"rp://api.minecraftservices.com/","TokenType":"JWT"})");
    const JsonArray login = requests("login");
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(json_index(login[0], "body").string_or(""), R"({"identityToken":"XBL3.0 x=hash42;xsts-token"})");
    const JsonArray profile = requests("profile");
    ASSERT_EQ(profile.size(), 1u);
    EXPECT_EQ(json_index(json_index(profile[0], "headers"), "authorization").string_or(""), "Bearer mc-access");
    // The fallback "x" makes a missing body field fail, where "" would let it pass as an empty
    // body.
    EXPECT_EQ(json_index(profile[0], "body").string_or("x"), "");

    const std::vector<Account> stored = accounts();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].kind, "microsoft");
    EXPECT_EQ(stored[0].name, "Tester");
    EXPECT_EQ(stored[0].uuid, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(unprotect_secret(stored[0].refresh), std::optional<std::string>("ms-refresh-1"));
    {
        // A failing ASSERT in this block leaves the test and frees the mutex on the way, so
        // TearDown can still lock it.
        std::lock_guard lock(handle_->mutex);
        const LauncherState& s = handle_->state;
        EXPECT_EQ(s.store.active_account, stored[0].id);
        // The test added no client itself, so this one was created by the sign-in.
        ASSERT_EQ(s.store.clients.size(), 1u);
        EXPECT_EQ(s.store.clients[0].name, "Zarn");
        ASSERT_FALSE(s.notices.empty());
        EXPECT_EQ(s.notices.back().kind, "ok");
        EXPECT_EQ(s.notices.back().text, "Ingelogd als Tester");
    }
    // The store on disk is the owner's alone and never holds the token as typed.
    const std::string file = [&] {
        std::ifstream in(root_ / "launcher.json", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_EQ(file.find("ms-refresh-1"), std::string::npos);
    // Shows that the file really holds the account. Without it, the check for the absent token
    // would also pass on an empty or missing file.
    EXPECT_NE(file.find(stored[0].uuid), std::string::npos);
    // Only the owner may read and write, mode 0600. The mask leaves out the bits beyond the nine
    // ordinary permissions.
    EXPECT_EQ(fs::status(root_ / "launcher.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // The same profile again, renamed and with a new token: the one account follows.
    control(R"({"token": [{"status": 200, "json": {"access_token": "a", "refresh_token": "ms-refresh-2"}}],
                "profile": [{"status": 200, "json": {"id": "0123456789abcdef0123456789abcdef", "name": "Tester2"}}]})");
    EXPECT_EQ(json_index(sign_in(), "state").string_or(""), "done");
    const std::vector<Account> again = accounts();
    ASSERT_EQ(again.size(), 1u);
    // The profile id decides that this is the same account: the name and token change, while the
    // launcher's own account id stays.
    EXPECT_EQ(again[0].id, stored[0].id);
    EXPECT_EQ(again[0].name, "Tester2");
    EXPECT_EQ(unprotect_secret(again[0].refresh), std::optional<std::string>("ms-refresh-2"));
}

TEST_F(MsSignin, WithoutClientIdTheStartIsRefusedAndTheStateSaysSo) {
    // Puts the variable back when the test ends. The suite sets it only once, so later tests would
    // otherwise find no client id.
    EnvGuard guard("ZARN_MS_CLIENT_ID");
    // An empty value and one of nothing but blanks count as no client id, just like the unset
    // variable below.
    for (const char* value : {"", "  \t"}) {
        ASSERT_TRUE(env_set("ZARN_MS_CLIENT_ID", value));
        const HttpResponse r = send("/api/ms/start");
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(json_index(parse(r.body), "error").string_or(""), kMsNoClientId);
    }
    ASSERT_TRUE(env_unset("ZARN_MS_CLIENT_ID"));
    EXPECT_EQ(send("/api/ms/start").status, 400);
    std::lock_guard lock(handle_->mutex);
    // The environment is not part of the launcher state, so the change is announced by hand before
    // the document is built.
    launcher_state_changed(handle_->state);
    const JsonValue doc = launcher_state_json(handle_->state);
    EXPECT_EQ(json_index(doc, "ms_available").as_bool(), std::optional<bool>(false));
    EXPECT_TRUE(json_index(doc, "ms").is_null());
    EXPECT_EQ(ms_signin_threads_running(), 0u);
}

TEST_F(MsSignin, LongIntervalsAreKeptAndMissingAddressGetsTheDefaultPage) {
    // This device reply has no sign-in address, so the default page must fill in. The token queue
    // holds a slow_down first, to show what it does to a 7 s interval.
    control(R"({"device": [{"status": 200, "json": {"device_code": "d", "user_code": "C", "interval": 7}}],
                "token": [{"status": 400, "json": {"error": "slow_down"}},
                          {"status": 200, "json": {"access_token": "a", "refresh_token": "r"}}]})");
    const JsonValue ms = sign_in();
    EXPECT_EQ(json_index(ms, "state").string_or(""), "done");
    EXPECT_EQ(json_index(ms, "uri").string_or(""), kDefaultDeviceLoginPage);
    // Two polls, two waits of 7 s: slow_down is treated as "ask again" and does not lengthen the
    // interval.
    EXPECT_EQ(g_clock->waits(), std::vector<LauncherClock::duration>(2, 7s));
}

TEST_F(MsSignin, TheCodeExpiresAtTheFirstPollAfterItsLifetime) {
    control(R"({"device": [{"status": 200, "json": {"device_code": "d", "user_code": "C", "interval": 300,
                                                  "expires_in": 900}}],
                "token": [{"status": 400, "json": {"error": "authorization_pending"}}]})");
    const JsonValue ms = sign_in();
    EXPECT_EQ(json_index(ms, "state").string_or(""), "error");
    EXPECT_EQ(json_index(ms, "message").string_or(""), kMsCodeExpired);
    // Polls at 300, 600 and 900 seconds; at 1200 the code has expired.
    EXPECT_EQ(requests("token").size(), 3u);
    EXPECT_TRUE(accounts().empty());
}

TEST_F(MsSignin, EachRefusalEndsTheSignInWithItsMessageAndStoresNothing) {
    struct Case {
        const char* replies;
        const char* message;
    };
    // The cases follow the chain from device code to profile. Some edges: a Microsoft description
    // is cut at its first line break, so "tweede" disappears; two XErr numbers have their own
    // message, while 2148916234 falls back to the status code; a login reply of 200 without a
    // token is still a refusal; a profile id of 31 digits, or of 32 characters with a "g" among
    // them, is no UUID.
    const Case cases[] = {
        {R"({"device": [{"status": 400, "json": {"error": "invalid_client"}}]})",
         "Microsoft kent deze Client ID niet, of 'Allow public client flows' staat uit (zie MICROSOFT.md)"},
        {R"({"device": [{"status": 500, "raw": "kapot"}]})", "Microsoft: onbekende fout"},
        {R"({"token": [{"status": 400, "json": {"error": "authorization_declined"}}]})",
         "je hebt het inloggen geweigerd"},
        {R"({"token": [{"status": 400, "json": {"error": "expired_token"}}]})",
         "de code is verlopen; probeer het opnieuw"},
        {R"({"token": [{"status": 400, "json": {"error": "x", "error_description": "AADSTS1: eerste\r\ntweede"}}]})",
         "Microsoft: AADSTS1: eerste"},
        {R"({"xbox": [{"status": 401, "raw": ""}]})", "Xbox Live weigerde de inlog (code 401)"},
        {R"({"xbox": [{"status": 200, "json": {"Token": "t", "DisplayClaims": {"xui": []}}}]})",
         "Xbox Live gaf geen user hash"},
        {R"({"xsts": [{"status": 401, "json": {"XErr": 2148916238}}]})",
         "dit is een kinderaccount; een volwassene moet het toevoegen aan een Microsoft-gezin"},
        {R"({"xsts": [{"status": 401, "json": {"XErr": 2148916233}}]})",
         "dit Microsoft-account heeft nog geen Xbox-profiel; maak er een op xbox.com"},
        {R"({"xsts": [{"status": 401, "json": {"XErr": 2148916234}}]})", "XSTS weigerde de inlog (code 401)"},
        {R"({"xsts": [{"status": 200, "json": {"DisplayClaims": {}}}]})", "XSTS gaf geen token"},
        {R"({"login": [{"status": 200, "raw": "{\"error\": \"Invalid app registration\"}"}]})",
         "Minecraft gaf geen sleutel"},
        {R"({"login": [{"status": 403, "raw": "{\"errorMessage\": \"Invalid app registration, see ...\"}"}]})",
         "Mojang heeft deze Client ID nog niet goedgekeurd (\"Invalid app registration\"). Zie MICROSOFT.md, stap B."},
        {R"({"login": [{"status": 429, "raw": ""}]})", "Minecraft weigerde de inlog (code 429)"},
        {R"({"profile": [{"status": 404, "json": {"error": "NOT_FOUND"}}]})",
         "dit account heeft geen Minecraft: Java Edition (of nog geen naam gekozen op minecraft.net)"},
        {R"({"profile": [{"status": 200, "json": {"id": "0123456789abcdef0123456789abcde", "name": "A"}}]})",
         "profiel zonder geldige UUID"},
        {R"({"profile": [{"status": 200, "json": {"id": "0123456789abcdef0123456789abcdeg", "name": "A"}}]})",
         "profiel zonder geldige UUID"},
        {R"({"profile": [{"status": 200, "json": {"id": "0123456789abcdef0123456789abcdef"}}]})",
         "profiel zonder naam"},
    };
    for (const Case& c : cases) {
        // Prints the replies of the failing case, since all cases share the same expectations.
        SCOPED_TRACE(c.replies);
        // Every case starts from the stand-in's successful replies.
        reset_services();
        // Must follow the reset, because it replaces only the queues it names. A refusal left in
        // the device queue, for instance, would end all later cases before their own service was
        // asked.
        control(c.replies);
        const JsonValue ms = sign_in();
        EXPECT_EQ(json_index(ms, "state").string_or(""), "error");
        EXPECT_EQ(json_index(ms, "message").string_or(""), c.message);
    }
    // Checked once after the loop: nothing in it removes accounts, so one stored by any case would
    // still be here.
    EXPECT_TRUE(accounts().empty());
}

TEST_F(MsSignin, ACancelledSignInsThreadNeitherTouchesNorFinishesANewerOne) {
    // Held before the start, so the thread cannot get past its first wait and stays between polls
    // until the release.
    g_clock->hold();
    control(R"({"token": [{"status": 400, "json": {"error": "authorization_pending"}}]})");
    ASSERT_EQ(send("/api/ms/start").status, 200);
    wait_until([this] { return json_index(ms_json(), "state").string_or("") == "waiting"; });
    // A second start while waiting changes nothing and starts no thread.
    ASSERT_EQ(send("/api/ms/start").status, 200);
    EXPECT_EQ(ms_signin_threads_running(), 1u);

    ASSERT_EQ(send("/api/ms/cancel").status, 200);
    // The cancel hides the record at once, although its thread is still blocked in the clock. That
    // is how two threads can exist below.
    EXPECT_TRUE(ms_json().is_null());
    control(R"({"device": [{"status": 200, "json": {"device_code": "d2", "user_code": "SECOND", "interval": 0}}]})");
    ASSERT_EQ(send("/api/ms/start").status, 200);
    // The code "SECOND" comes from the new device reply, so seeing it proves that the record
    // belongs to the second sign-in.
    wait_until([this] { return json_index(ms_json(), "code").string_or("") == "SECOND"; });
    EXPECT_EQ(ms_signin_threads_running(), 2u);

    // Both threads sit between polls. The older one must end on waking; only the newer
    // one asks for its tokens.
    control(R"({"token": [{"status": 200, "json": {"access_token": "a", "refresh_token": "r"}}]})");
    g_clock->release();
    wait_until([] { return ms_signin_threads_running() == 0; });
    EXPECT_EQ(json_index(ms_json(), "state").string_or(""), "done");
    const JsonArray token = requests("token");
    // One request for two woken threads: the cancelled one must notice on waking that its sign-in
    // is over, before it polls. The device code in the body shows which thread asked.
    ASSERT_EQ(token.size(), 1u);
    EXPECT_NE(json_index(token[0], "body").string_or("").find("device_code=d2"), std::string::npos);
    EXPECT_EQ(accounts().size(), 1u);

    // A cancel with no thread left simply hides the record; a start after "done" begins anew.
    ASSERT_EQ(send("/api/ms/cancel").status, 200);
    EXPECT_TRUE(ms_json().is_null());
}

TEST_F(MsSignin, RefreshRenewsTheAccountOrChangesNothing) {
    std::string id;
    {
        std::lock_guard lock(handle_->mutex);
        LauncherState& s = handle_->state;
        s.store.accounts.push_back(Account{"aaaaaaaaaaaa", "OudeNaam", "microsoft", "0123456789abcdef0123456789abcdef",
                                           protect_secret("stored-refresh")});
        // The refresh field of this account cannot be turned back into a token, which the last
        // part of the test needs.
        s.store.accounts.push_back(Account{"bbbbbbbbbbbb", "Kapot", "microsoft", "", "plain:zz"});
        id = s.store.accounts[0].id;
    }
    // The mutex is held during the whole refresh, service calls included, because ms_refresh_login
    // works directly on the state.
    const auto refresh = [&](std::string_view account) {
        std::lock_guard lock(handle_->mutex);
        return ms_refresh_login(handle_->state, account);
    };
    const auto stored_token = [&] { return unprotect_secret(accounts()[0].refresh).value_or(""); };

    // Microsoft no longer accepts the token: the message for the page, nothing changed.
    control(R"({"token": [{"status": 400, "json": {"error": "invalid_grant"}}]})");
    const std::vector<Account> before = accounts();
    Result<MinecraftLogin> refused = refresh(id);
    ASSERT_FALSE(refused);
    // The part before the colon is what the user should do and the part after it is the reason,
    // here the one for invalid_grant.
    EXPECT_EQ(refused.error().message, "Log opnieuw in met Microsoft: de inlog is verlopen; log opnieuw in");
    EXPECT_EQ(accounts(), before);
    const JsonArray sent = requests("token");
    ASSERT_EQ(sent.size(), 1u);
    // Exactly one request with the refresh grant: after a refusal the services further down the
    // chain have no token to work with.
    EXPECT_EQ(json_index(sent[0], "body").string_or(""),
              "grant_type=refresh_token&client_id=test-client&refresh_token=stored-refresh&scope=XboxLive.signin%"
              "20offline_access");

    // A rotated token replaces the stored one; the profile's name follows.
    control(R"({"token": [{"status": 200, "json": {"access_token": "a", "refresh_token": "rotated"}}]})");
    Result<MinecraftLogin> renewed = refresh(id);
    ASSERT_TRUE(renewed) << renewed.error().message;
    EXPECT_EQ(renewed->access_token, "mc-access");
    // The login holds the id in parsed form; profile_id_text turns it back into 32 lower-case
    // digits without dashes.
    EXPECT_EQ(profile_id_text(renewed->profile.id), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(accounts()[0].name, "Tester");
    EXPECT_EQ(stored_token(), "rotated");

    // Without a new one the stored token stays and is sent again next time.
    control(R"({"token": [{"status": 200, "json": {"access_token": "a"}}]})");
    ASSERT_TRUE(refresh(id));
    EXPECT_EQ(stored_token(), "rotated");
    control(R"({"token": [{"status": 200, "json": {"access_token": "a"}}]})");
    ASSERT_TRUE(refresh(id));
    // The second control() call dropped the earlier requests, so entry 0 belongs to the last
    // refresh. It sends "rotated", not the "stored-refresh" the account began with.
    EXPECT_NE(json_index(requests("token")[0], "body").string_or("").find("refresh_token=rotated"), std::string::npos);

    // An unreadable stored token asks for a new sign-in without asking anyone.
    control("{}");
    Result<MinecraftLogin> unreadable = refresh("bbbbbbbbbbbb");
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().message, "Log opnieuw in met Microsoft (de opgeslagen inlog is niet leesbaar)");
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(refresh("cccccccccccc").error().message, "account bestaat niet");
}

// The game of a Microsoft account gets the renewed session; a sign-in that has expired
// starts nothing and leaves the account as it was.
TEST_F(MsSignin, PlayPassesTheRenewedSessionToTheGame) {
    const fs::path folder = root_ / "clients" / "c1";
    {
        std::lock_guard lock(handle_->mutex);
        LauncherState& s = handle_->state;
        s.exe_path = standin_path();
        s.store.accounts.push_back(Account{"aaaaaaaaaaaa", "OudeNaam", "microsoft", "0123456789abcdef0123456789abcdef",
                                           protect_secret("stored-refresh")});
        ClientProfile client;
        client.id = "c1";
        s.store.clients.push_back(client);
    }
    const auto play = [&] {
        std::lock_guard lock(handle_->mutex);
        return launcher_play(handle_->state, "c1", "");
    };

    control(R"({"token": [{"status": 400, "json": {"error": "invalid_grant"}}]})");
    const std::vector<Account> before = accounts();
    Result<void> refused = play();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Log opnieuw in met Microsoft: de inlog is verlopen; log opnieuw in");
    EXPECT_EQ(accounts(), before);
    // The folder does not exist yet, so the session is renewed before anything is prepared for the
    // game. A refusal then leaves nothing behind.
    EXPECT_FALSE(fs::exists(folder));
    {
        std::lock_guard lock(handle_->mutex);
        EXPECT_FALSE(handle_->state.game);
    }

    control(R"({"token": [{"status": 200, "json": {"access_token": "a", "refresh_token": "rotated-on-play"}}]})");
    ASSERT_TRUE(play());
    const std::string record = standin_record(folder);
    // The profile's current name, the Minecraft token and the profile id without dashes.
    EXPECT_NE(record.find("arg menu\narg Tester\n"), std::string::npos) << record;
    // The session reaches the game through its environment and not through its arguments.
    EXPECT_NE(record.find("env ZARN_ACCESS_TOKEN=mc-access\n"), std::string::npos) << record;
    EXPECT_NE(record.find("env ZARN_PLAYER_UUID=0123456789abcdef0123456789abcdef\n"), std::string::npos) << record;
    EXPECT_EQ(unprotect_secret(accounts()[0].refresh), std::optional<std::string>("rotated-on-play"));
    std::ifstream in(root_ / "launcher.json", std::ios::binary);
    const std::string saved(std::istreambuf_iterator<char>(in), {});
    // Guards the next check, which would also pass if the file were missing.
    EXPECT_FALSE(saved.empty());
    EXPECT_EQ(saved.find("rotated-on-play"), std::string::npos) << "the token is stored protected only";
    std::lock_guard lock(handle_->mutex);
    // The game is waited for before its record is dropped, so the process has ended when TearDown
    // removes the folder it writes in.
    ASSERT_TRUE(handle_->state.game);
    (void)process_wait(handle_->state.game->process);
    handle_->state.game.reset();
}

TEST_F(MsSignin, TheWholeSignInRunsOverHttpsWithTheCertificateCurlIsGiven) {
    // A certificate for 127.0.0.1, made for this run and trusted through CURL_CA_BUNDLE.
    if (!find_program("openssl")) GTEST_SKIP() << "openssl makes the test certificate";
    // An empty string means success; anything else is shown by the failing assertion.
    ASSERT_EQ(make_test_certificate(root_), "");

    std::string base;
    // A second service process, next to the suite's own, with its own local base. control() and
    // requests() keep talking to the first one through base_.
    ChildProcess* tls = start_services({"--tls", (root_ / "cert.pem").string(), (root_ / "key.pem").string()}, base);
    ASSERT_NE(tls, nullptr);
    const std::string https = "https" + base.substr(4);
    // Kept in a vector outside the loop, because a guard local to the loop body would undo its
    // variable before the sign-in starts.
    std::vector<EnvGuard> guards;
    for (const char* name : {"ZARN_MS_URL", "ZARN_XBOX_URL", "ZARN_XSTS_URL", "ZARN_MINECRAFT_URL", "CURL_CA_BUNDLE"}) {
        // The guard comes before env_set, so the value it remembers is the old one.
        guards.emplace_back(name);
        (void)env_set(name, std::string(name) == "CURL_CA_BUNDLE" ? (root_ / "cert.pem").string() : https);
    }
    const JsonValue ms = sign_in();
    // Stopped before the checks, so a failing assertion cannot leave the process running.
    stop_services(tls);
    EXPECT_EQ(json_index(ms, "state").string_or(""), "done") << json_index(ms, "message").string_or("");
    ASSERT_EQ(accounts().size(), 1u);
    EXPECT_EQ(accounts()[0].name, "Tester");
}

// The vendor service through "/api/zarn…" against the same stand-in: it also answers
// as the vendor and the session service.
class Vendor : public MsSignin {
protected:
    // Like send(), but with a free choice of method and body, since these routes are also tested
    // with the wrong method.
    HttpResponse zarn(const std::string& method, const std::string& path, const std::string& body = "{}") {
        HttpRequest r;
        r.method = method;
        r.path = path;
        r.headers = {{"Host", "127.0.0.1:4242"}, {"X-Zarn-Token", handle_->state.token}};
        r.body = body;
        HttpResponse out = launcher_route(*handle_, r).response;
        if (out.shared_body) out.body = *out.shared_body;
        return out;
    }
    JsonValue zarn_state() {
        const HttpResponse r = zarn("GET", "/api/zarn");
        EXPECT_EQ(r.status, 200) << r.body;
        return parse(r.body);
    }
    // Does not touch active_account. The tests add a single account and expect the launcher to use
    // it anyway.
    void add_offline(const std::string& id, const std::string& name) {
        std::lock_guard lock(handle_->mutex);
        handle_->state.store.accounts.push_back(Account{id, name, "offline", "", ""});
    }
    JsonValue account_file() { return parse(file_read_all(root_ / "zarn-account.json").value_or("")); }
    // The body of the latest request to that route. "(none)" shows in a failed comparison that no
    // request was made at all.
    std::string body_of(std::string_view route) {
        const JsonArray sent = requests(route);
        return sent.empty() ? std::string("(none)") : std::string(json_index(sent.back(), "body").string_or(""));
    }

    // Both overrides are made when the test object is constructed, after SetUpTestSuite has filled
    // base_, and are undone when it is destroyed, after TearDown.
    EnvGuard vendor_ = env_override("ZARN_UPDATE_URL", base_);
    EnvGuard session_ = env_override("ZARN_SESSION_URL", base_);
};

TEST_F(Vendor, AnOfflineAccountSignsInEquipsAndLosesItsTokenOnA401) {
    JsonValue doc = zarn_state();
    // The fallback "?" tells a missing field from the empty kind that is expected without an
    // account.
    EXPECT_EQ(json_index(doc, "kind").string_or("?"), "");
    EXPECT_TRUE(json_index(doc, "me").is_null());
    EXPECT_EQ(json_index(doc, "online").as_bool(), std::optional<bool>(true));
    EXPECT_EQ(json_index(doc, "site").string_or(""), base_);
    // The catalogue passes through as data; the page shows its names as text.
    EXPECT_NE(json_to_string(json_index(doc, "catalog")).find("src=x onerror=alert(1)"), std::string::npos);
    EXPECT_EQ(zarn("POST", "/api/zarn/equip").body, R"({"error":"Log eerst in in de launcher"})");

    add_offline("a1", "Steve");
    // With an account but no vendor token the refusal is a different one from the one above: the
    // launcher checks for the account first and for its vendor sign-in second.
    EXPECT_EQ(zarn("POST", "/api/zarn/equip").body, R"({"error":"Log eerst in bij je Zarn-account"})");
    ASSERT_EQ(zarn("POST", "/api/zarn/login").status, 200);
    EXPECT_EQ(body_of("vendor_offline"), R"({"name":"Steve"})");
    EXPECT_TRUE(requests("join").empty()) << "an offline account never asks the session service";
    // The file maps the launcher's account id to the protected token, so each account has its own
    // entry.
    const std::string stored(json_index(account_file(), "a1").string_or(""));
    EXPECT_EQ(unprotect_secret(stored), std::optional<std::string>("vendor-offline-token"));
    EXPECT_EQ(stored.find("vendor-offline-token"), std::string::npos);
    EXPECT_EQ(path_mode_bits(root_ / "zarn-account.json").value_or(0), 0600u);

    doc = zarn_state();
    EXPECT_EQ(json_index(json_index(doc, "me"), "cape").string_or(""), "c1");
    EXPECT_EQ(json_index(doc, "name").string_or(""), "Steve");
    const JsonArray me = requests("vendor_me");
    ASSERT_FALSE(me.empty());
    EXPECT_EQ(json_index(json_index(me.back(), "headers"), "authorization").string_or(""),
              "Bearer vendor-offline-token");

    EXPECT_EQ(zarn("POST", "/api/zarn/equip", R"({"id": "c1"})").status, 200);
    EXPECT_EQ(body_of("vendor_equip"), R"({"id":"c1","slot":"cape"})");
    EXPECT_EQ(zarn("POST", "/api/zarn/equip", R"({"id": 7})").status, 200);
    // An id that is not a string is sent as null, and the slot is filled in by the launcher in
    // both requests.
    EXPECT_EQ(body_of("vendor_equip"), R"({"id":null,"slot":"cape"})");
    // Two queues at once: the 403 answers the equip request, and the 401 waits for the next
    // question about the player, which zarn_state() causes.
    control(R"({"vendor_equip": [{"status": 403, "json": {"error": "deze cape is niet van jou"}}],
                "vendor_me": [{"status": 401, "json": {}}]})");
    // The vendor's own error text is passed on to the page unchanged.
    EXPECT_EQ(zarn("POST", "/api/zarn/equip", R"({"id": "c9"})").body, R"({"error":"deze cape is niet van jou"})");
    EXPECT_TRUE(json_index(zarn_state(), "me").is_null());
    EXPECT_TRUE(json_index(account_file(), "a1").is_null()) << "a 401 removes the token";
    EXPECT_EQ(zarn("POST", "/api/zarn/equip").body, R"({"error":"Log eerst in bij je Zarn-account"})");
}

TEST_F(Vendor, AMicrosoftAccountJoinsTheSessionWithTheHandedOutServerId) {
    ASSERT_EQ(json_index(sign_in(), "state").string_or(""), "done");
    // Forgets the requests of the Microsoft sign-in, so what is read below comes from the vendor
    // sign-in alone.
    reset_services();
    ASSERT_EQ(zarn("POST", "/api/zarn/login").status, 200) << body_of("vendor_start");
    EXPECT_EQ(body_of("vendor_start"), R"({"name":"Tester"})");
    const JsonValue join = parse(body_of("join"));
    // The server id from the vendor's start reply goes to the session service and back to the
    // vendor. The Minecraft token appears in the join request, while the finish request carries
    // only the name and the server id.
    EXPECT_EQ(json_index(join, "serverId").string_or(""), "srv-4242");
    EXPECT_EQ(json_index(join, "selectedProfile").string_or(""), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(json_index(join, "accessToken").string_or(""), "mc-access");
    EXPECT_EQ(body_of("vendor_finish"), R"({"name":"Tester","serverId":"srv-4242"})");
    const std::vector<Account> stored = accounts();
    ASSERT_EQ(stored.size(), 1u);
    // The function takes the path of launcher.json, while the tokens are in zarn-account.json in
    // the same folder.
    EXPECT_EQ(vendor_load_account(root_ / "launcher.json", stored[0].id), std::optional<std::string>("vendor-ms-token"));

    control(R"({"join": [{"status": 403, "raw": ""}]})");
    EXPECT_EQ(zarn("POST", "/api/zarn/login").status, 400);
    // Meaningful because control() dropped the finish request of the successful sign-in above.
    EXPECT_TRUE(requests("vendor_finish").empty()) << "no sign-in is finished without the join";
}

TEST_F(Vendor, SigningOutAlwaysRemovesOnlyThatAccountAndADamagedFileIsKeptAside) {
    add_offline("a1", "Steve");
    // Not valid JSON. The sign-in has to write its token to this file, so the old content must be
    // moved aside rather than lost.
    ASSERT_TRUE(file_write_replace(root_ / "zarn-account.json", "{kapot"));
    ASSERT_EQ(zarn("POST", "/api/zarn/login").status, 200);
    EXPECT_EQ(file_read_all(root_ / "zarn-account.json.onleesbaar").value_or(""), "{kapot");
    vendor_save_account(root_ / "launcher.json", "other1", "t1");
    vendor_save_account(root_ / "launcher.json", "other2", "t2");

    // The vendor fails to sign out, yet the route still answers 200 and the local token goes,
    // while those of the two other accounts stay.
    control(R"({"vendor_logout": [{"status": 500, "raw": "down"}]})");
    EXPECT_EQ(zarn("POST", "/api/zarn/logout").status, 200);
    EXPECT_TRUE(json_index(account_file(), "a1").is_null());
    EXPECT_EQ(vendor_load_account(root_ / "launcher.json", "other1"), std::optional<std::string>("t1"));
    EXPECT_EQ(vendor_load_account(root_ / "launcher.json", "other2"), std::optional<std::string>("t2"));
    EXPECT_EQ(zarn("POST", "/api/zarn/logout").body, R"({"error":"Log eerst in bij je Zarn-account"})");

    for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
             {"POST", "/api/zarn"}, {"GET", "/api/zarn/login"}, {"DELETE", "/api/zarn/equip"}}) {
        const HttpResponse r = zarn(method, path);
        EXPECT_EQ(r.status, 404) << path;
        EXPECT_EQ(r.body, R"({"error":"niet gevonden"})");
    }

    // Laid over the fixture's own override and undone first, since locals are destroyed before the
    // members of the test object. Nothing is expected to listen on port 1, so the connection
    // fails.
    auto unreachable = env_override("ZARN_UPDATE_URL", "http://127.0.0.1:1");
    const JsonValue doc = zarn_state();
    EXPECT_EQ(json_index(doc, "online").as_bool(), std::optional<bool>(false));
    EXPECT_FALSE(json_index(doc, "error").string_or("").empty());
    ASSERT_TRUE(doc.as_object());
    // The field must be absent altogether, which json_index with a null check could not tell from
    // a null value.
    EXPECT_FALSE(doc.as_object()->contains("catalog"));
    EXPECT_TRUE(json_index(doc, "me").is_null());
}

// The parts of the sign-in that need no service.
TEST(MsForms, FormEncodingKeepsOnlyUnreservedBytes) {
    // Encoding works on bytes: "é" is two bytes in UTF-8 and becomes %C3%A9. Letters, "~", "-",
    // "." and "_" stay as they are.
    EXPECT_EQ(form_url_encode("a b&c~d-e.f_g+h/é"), "a%20b%26c~d-e.f_g%2Bh%2F%C3%A9");
    // Names and values are encoded separately, so only the "=" and "&" that join them remain bare.
    // An empty value keeps its "=".
    EXPECT_EQ(form_body({{"a b", "1&2"}, {"c", ""}}), "a%20b=1%262&c=");
}

TEST(MsForms, ProfileIdsAcceptDashesInEitherCase) {
    // Dashes are dropped wherever they are, even at the ends, and capitals become lower case, so
    // all three spellings give the same id.
    for (const char* id : {"01234567-89AB-CDEF-0123-456789abcdef", "0123456789abcdef0123456789ABCDEF",
                           "-0123456789abcdef0123456789abcdef-"}) {
        Result<MinecraftProfile> profile =
            read_profile_reply(200, std::string(R"({"name":"N","id":")") + id + "\"}");
        ASSERT_TRUE(profile) << id;
        EXPECT_EQ(profile_id_text(profile->id), "0123456789abcdef0123456789abcdef");
    }
    // One digit too many, a space among 32 characters, and a number instead of a string. The
    // middle one shows that the right length alone is not enough.
    for (const char* body : {R"({"name":"N","id":"0123456789abcdef0123456789abcdef0"})",
                             R"({"name":"N","id":"0123456789abcdef 123456789abcdef"})", R"({"name":"N","id":5})"}) {
        Result<MinecraftProfile> profile = read_profile_reply(200, body);
        ASSERT_FALSE(profile) << body;
        EXPECT_EQ(profile.error().message, "profiel zonder geldige UUID");
    }
    // A status without a message of its own puts its code in the text; a 200 whose body is not
    // JSON is refused as well.
    EXPECT_EQ(read_profile_reply(503, "").error().message, "kon het Minecraft-profiel niet ophalen (code 503)");
    EXPECT_FALSE(read_profile_reply(200, "niet json"));
}

}  // namespace ms_signin_test
}  // namespace
