// The login stage against the scripted Python server (its own RSA, AES-CFB8, zlib and
// login hash) and a stand-in session service, and the account and session-join
// rules on their own.
#include "net/session_login.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json.h"
#include "foundation/json_file.h"
#include "support/platform_skip.h"
#include "platform/env.h"
#include "support/scripted_peer.h"
#include "net/session.h"
#include "net/session_config.h"
#include "net/session_stages.h"
#include "support/test_paths.h"

namespace {
namespace session_login_test {

// Sets the account variables for one test and puts the old values back after it.
class AccountEnv {
public:
    // All old values are saved before the first one is cleared. Starting from unset variables
    // keeps an account in the developer's own environment out of the tests.
    AccountEnv() {
        for (const char* name : kNames) saved_.push_back(env_get(name));
        for (const char* name : kNames) (void)env_unset(name);
    }
    // A variable that was unset before is unset again rather than set to an empty string. The
    // index ties saved_[i] to kNames[i], so both must keep the same order.
    ~AccountEnv() {
        for (size_t i = 0; i < std::size(kNames); ++i) {
            if (saved_[i]) (void)env_set(kNames[i], *saved_[i]);
            else (void)env_unset(kNames[i]);
        }
    }
    // A failed ASSERT leaves only this function: the test is marked as failed but its body runs
    // on.
    void set(const char* name, const std::string& value) { ASSERT_TRUE(env_set(name, value).ok()); }

private:
    // A variable that tests set through this class has to be listed here, or its value stays
    // behind after the test.
    static constexpr const char* kNames[] = {"ZARN_ACCESS_TOKEN", "ZARN_PLAYER_UUID", "ZARN_SESSION_URL"};
    std::vector<std::optional<std::string>> saved_;
};

struct RecordingHandler : SessionHandler {
    std::vector<SessionEvent> events;
    void on_event(SessionEvent event) override { events.push_back(std::move(event)); }
    void on_play_start(SessionHandles) override {}

    // Gives the payloads of one type in the order they arrived. The pointers point into events, so
    // collect them after the run: another push_back may move the vector's storage.
    template <class T>
    std::vector<const T*> all() const {
        std::vector<const T*> out;
        for (const SessionEvent& event : events)
            if (const T* payload = event.get<T>()) out.push_back(payload);
        return out;
    }
};

// Returns the first record with this event name. Lines that are not JSON are skipped, and a record
// without the field reads as an empty name.
std::optional<JsonValue> find_record(const std::vector<std::string>& lines, std::string_view event) {
    for (const std::string& line : lines) {
        Result<JsonValue> record = json_parse(line);
        if (record && record.value()["event"].string_or("") == event) return std::move(record).value();
    }
    return std::nullopt;
}

bool has_record(const std::vector<std::string>& lines, std::string_view event) {
    return find_record(lines, event).has_value();
}

std::optional<ScriptedPeer> start_scenario(const std::string& scenario, const ScratchFile& record,
                                           std::vector<std::string> options = {}) {
    // The caller's options are appended after these defaults, so a test can pass --seconds again,
    // as the refusal test does with 60.
    std::vector<std::string> args = {test_source_path("/tests/tools/login_scenarios.py"), scenario,
                                     "--seconds", "20", "--record", record.path.string()};
    args.insert(args.end(), options.begin(), options.end());
    return start_peer("python3", std::move(args));
}

std::optional<ScriptedPeer> start_session_service(const ScratchFile& record) {
    return start_peer("python3", {test_source_path("/tests/tools/session_service.py"), "--seconds", "30",
                                  "--record", record.path.string()});
}

struct ClientRun {
    // Starts as a success only to have a value; run_client overwrites it once it is connected. If
    // connecting fails, the ASSERT there has already failed the test.
    Result<LoginEnd> login = LoginEnd{};
    std::optional<ConfigurationOutcome> configuration;  // when login succeeded
    RecordingHandler handler;
    std::vector<DimensionType> dimension_types;
    ServerBrand brand;
};

// What the session routine does up to play: login, greeting, one configuration run.
void run_client(uint16_t port, ClientRun& run, const std::string& name = "Zarn_1") {
    // Results travel through the run parameter because gtest's ASSERT macros need a function that
    // returns void.
    Result<Connection> connection = conn_connect("127.0.0.1", port);
    ASSERT_TRUE(connection.ok()) << connection.error().message;
    run.login = session_login_on(connection.value(), "127.0.0.1", port, name, run.handler);
    // A failed login and a disconnect during login both stop here and leave configuration empty,
    // which is what expect_configured checks for.
    if (!run.login || run.login->kind != LoginEndKind::LoggedIn) return;
    // The greeting goes out between login and the configuration run, on the connection that the
    // login has just left in that phase.
    ASSERT_TRUE(send_configuration_greeting(*connection->writer, ClientSettings{}).ok());
    run.configuration = session_configure(connection.value(), *connection->writer, run.handler,
                                          run.dimension_types, run.brand);
}

// The checks go in this order because each one makes the next safe to evaluate: the optional is
// only dereferenced after has_value. A failure returns from here, not from the calling test.
void expect_configured(const ClientRun& run) {
    ASSERT_TRUE(run.login.ok()) << run.login.error().message;
    ASSERT_TRUE(run.configuration.has_value());
    ASSERT_EQ(run.configuration->end, ConfigurationEnd::Finished) << run.configuration->error.message;
}

// Dashes and mixed case on purpose: this must parse to the same value as the plain form below,
// whose two halves are both 0x0123456789abcdef.
constexpr const char* kUuidDashed = "01234567-89AB-cdef-0123-456789abcdef";
constexpr const char* kUuidHex = "0123456789abcdef0123456789abcdef";

TEST(SessionLoginCredentialsTest, EnvironmentRules) {
    struct Case {
        std::optional<std::string> token;
        std::optional<std::string> uuid;
        std::optional<std::string> kept_token;  // nothing: no credentials
    };
    // Credentials need both a token that is not blank and a UUID of exactly 32 hex digits, dashes
    // aside. One missing or malformed half drops the other as well.
    const Case cases[] = {
        {"tok", kUuidDashed, "tok"},
        {"tok", kUuidHex, "tok"},
        // White space around a pasted token is not part of it.
        {"  tok-en\n", kUuidDashed, "tok-en"},
        {"   \t\n", kUuidDashed, std::nullopt},
        {"", kUuidDashed, std::nullopt},
        {std::nullopt, kUuidDashed, std::nullopt},
        {"tok", std::nullopt, std::nullopt},
        {"tok", std::string(kUuidHex).substr(1), std::nullopt},   // 31 digits
        {"tok", std::string(kUuidHex) + "0", std::nullopt},       // 33 digits
        {"tok", "0123456789abcdef0123456789abcdeg", std::nullopt},  // not hex
    };
    for (const Case& c : cases) {
        // Made anew for each case, so a variable that the case leaves out is really unset and not
        // left over from the case before.
        AccountEnv env;
        if (c.token) env.set("ZARN_ACCESS_TOKEN", *c.token);
        if (c.uuid) env.set("ZARN_PLAYER_UUID", *c.uuid);
        std::optional<SessionCredentials> credentials = session_env_credentials();
        SCOPED_TRACE(c.token.value_or("<none>") + " / " + c.uuid.value_or("<none>"));
        // Compares only whether there are credentials; the contents are checked below, for the
        // cases that keep some.
        ASSERT_EQ(credentials.has_value(), c.kept_token.has_value());
        if (!credentials) continue;
        EXPECT_EQ(credentials->access_token, *c.kept_token);
        EXPECT_EQ(credentials->uuid, (Uuid{0x0123456789abcdefULL, 0x0123456789abcdefULL}));
    }
}

TEST(SessionLoginCredentialsTest, ServiceAddressComesFromTheEnvironment) {
    AccountEnv env;
    EXPECT_EQ(session_service_url(), "https://sessionserver.mojang.com");
    // Spaces around the address and the slash at its end are dropped, so a path that starts with a
    // slash can be put behind it without doubling it.
    env.set("ZARN_SESSION_URL", " http://127.0.0.1:8080/ ");
    EXPECT_EQ(session_service_url(), "http://127.0.0.1:8080");
    // A blank value counts as unset and gives the default address, not an empty one.
    env.set("ZARN_SESSION_URL", "  ");
    EXPECT_EQ(session_service_url(), "https://sessionserver.mojang.com");
}

TEST(SessionLoginJoinTest, BodyIsCompactInKeyOrderWithAPaddedProfile) {
    // The halves 0xff and 0x1 are each padded to 16 hex digits, which makes the profile 32 digits
    // long. The quote in the token must come out escaped, and the minus sign of the hash stays.
    SessionCredentials credentials{Uuid{0x00000000000000ffULL, 0x1ULL}, "a\"b"};
    EXPECT_EQ(session_join_body(credentials, "-1f2e"),
              R"({"accessToken":"a\"b","selectedProfile":"00000000000000ff0000000000000001","serverId":"-1f2e"})");
}

TEST(SessionLoginJoinTest, ServiceAnswersAndWhatReachesIt) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    ScratchFile record;
    std::optional<ScriptedPeer> service = start_session_service(record);
    ASSERT_TRUE(service);
    const std::string base = "http://127.0.0.1:" + std::to_string(service->port);
    const std::string secret = "geheim-token-42";
    SessionCredentials credentials{Uuid{0x0123456789abcdefULL, 0x0123456789abcdefULL}, secret};

    // Writes the reply body as hex so that it fits in one path segment: "X" becomes 58, high half
    // first. An empty body becomes "-", as an empty segment would leave nothing between two
    // slashes.
    auto hex = [](std::string_view text) {
        std::string out = text.empty() ? "-" : "";
        for (unsigned char c : text) out += "0123456789abcdef"[c >> 4], out += "0123456789abcdef"[c & 15];
        return out;
    };
    struct Case {
        int status;
        std::string body;
        std::optional<std::string> error;  // nothing: success
    };
    // 200 and 204 are success. 401 and 403 give the expired-session message whatever the body
    // says. Other codes name the status with a reason: errorMessage if it is a string, else error,
    // else "onbekende fout". The 7 in the 503 case is not a string, so "Z" is used.
    const Case cases[] = {
        {200, "", std::nullopt},
        {204, "", std::nullopt},
        {401, "", kSessionExpiredMessage},
        {403, R"({"errorMessage":"nee"})", kSessionExpiredMessage},
        {500, R"({"error":"X"})", "de sessieserver van Mojang weigerde (500): X"},
        {500, R"({"error":"X","errorMessage":"Y"})", "de sessieserver van Mojang weigerde (500): Y"},
        {503, R"({"errorMessage":7,"error":"Z"})", "de sessieserver van Mojang weigerde (503): Z"},
        {500, "<html>stuk</html>", "de sessieserver van Mojang weigerde (500): onbekende fout"},
        {429, "", "de sessieserver van Mojang weigerde (429): onbekende fout"},
    };
    for (const Case& c : cases) {
        AccountEnv env;
        // The wanted answer is part of the base address: the client puts its own join path behind
        // it, and the service reads status and body from the front.
        env.set("ZARN_SESSION_URL", base + "/reply/" + std::to_string(c.status) + "/" + hex(c.body));
        Result<void> joined = mojang_session_join(credentials, "-7c9d");
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        ASSERT_EQ(joined.ok(), !c.error.has_value());
        if (!c.error) continue;
        // Refusals by the service share one error kind, so callers tell them apart by the message
        // alone.
        EXPECT_EQ(joined.error().kind, ErrorKind::Other);
        EXPECT_EQ(joined.error().message, *c.error);
    }

    const std::vector<std::string> lines = record.lines();
    // One line per case: a refused join, even with a 5xx status, is not tried again.
    ASSERT_EQ(lines.size(), std::size(cases));
    Result<JsonValue> first = json_parse(lines[0]);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.value()["method"].string_or(""), "POST");
    // The first case has status 200 and an empty body, hence "-" in the path, followed by the
    // fixed join path.
    EXPECT_EQ(first.value()["path"].string_or(""), "/reply/200/-/session/minecraft/join");
    EXPECT_EQ(first.value()["content_type"].string_or(""), "application/json");
    // The token travels in the JSON body only, not in a header.
    EXPECT_TRUE(first.value()["authorization"].is_null());
    EXPECT_EQ(first.value()["body"].string_or(""),
              R"({"accessToken":"geheim-token-42","selectedProfile":"0123456789abcdef0123456789abcdef","serverId":"-7c9d"})");
}

TEST(SessionLoginJoinTest, NoServiceIsAnErrorWithoutTheToken) {
    AccountEnv env;
    // Held, never listening: a port closed again could be taken by a program beside this one.
    Socket refusing = MUST(socket_bind_loopback(0));
    // The socket must stay in scope until the join has been tried, since it is what keeps this
    // port taken.
    const uint16_t port = MUST(socket_local_port(refusing));
    env.set("ZARN_SESSION_URL", "http://127.0.0.1:" + std::to_string(port));
    Result<void> joined = mojang_session_join(SessionCredentials{Uuid{}, "geheim-token-42"}, "0");
    ASSERT_FALSE(joined.ok());
    EXPECT_EQ(joined.error().kind, ErrorKind::Other);
    // Looks for the first part of the token only, so a message that shows a shortened token fails
    // as well.
    EXPECT_EQ(joined.error().message.find("geheim"), std::string::npos) << joined.error().message;
}

TEST(SessionLoginPacketTest, EncryptionRequestFields) {
    // Builds the body by hand: server id, a 3-byte key, a 2-byte token, and then whatever tail
    // holds in place of the last flag. One length byte is enough for the short ids used here.
    auto request = [](std::string server_id, std::vector<uint8_t> tail) {
        std::vector<uint8_t> body = {static_cast<uint8_t>(server_id.size())};
        body.insert(body.end(), server_id.begin(), server_id.end());
        body.insert(body.end(), {3, 0x30, 0x01, 0x02, 2, 0xAA, 0xBB});
        body.insert(body.end(), tail.begin(), tail.end());
        return read_encryption_request(body);
    };
    // Without the last byte the request counts as one that wants authentication. With it, 0 means
    // no and any other value tested, here 2, means yes.
    Result<EncryptionRequest> absent = request("srv", {});
    ASSERT_TRUE(absent.ok());
    EXPECT_EQ(absent->server_id, "srv");
    EXPECT_EQ(absent->public_key, (std::vector<uint8_t>{0x30, 0x01, 0x02}));
    EXPECT_EQ(absent->verify_token, (std::vector<uint8_t>{0xAA, 0xBB}));
    EXPECT_TRUE(absent->authenticate);
    EXPECT_FALSE(request("srv", {0})->authenticate);
    EXPECT_TRUE(request("srv", {2})->authenticate);

    // Twenty characters is the longest server id accepted; twenty-one is refused as invalid data.
    EXPECT_TRUE(request(std::string(20, 'x'), {}).ok());
    Result<EncryptionRequest> long_id = request(std::string(21, 'x'), {});
    ASSERT_FALSE(long_id.ok());
    EXPECT_EQ(long_id.error().kind, ErrorKind::InvalidData);

    // A key length over 0x10000 is refused before anything is reserved.
    std::vector<uint8_t> huge = {0, 0x81, 0x80, 0x04};
    // The leading 0 is an empty server id. The varint 0x81 0x80 0x04 is 1 + 0 + 4 * 16384 = 65537,
    // one more than the limit, and no key bytes follow.
    EXPECT_FALSE(read_encryption_request(huge).ok());
}

TEST(SessionLoginPacketTest, HandshakeAndLoginStartBytes) {
    // 0x89 0x06 is the varint 9 + 6 * 128 = 777. Then come the address with its length, port 25565
    // as big-endian 0x63DD, and 2, which asks for the login state.
    EXPECT_EQ(build_handshake("ab", 25565),
              (std::vector<uint8_t>{0x89, 0x06, 2, 'a', 'b', 0x63, 0xDD, 2}));
    // The UUID has no length in front: it is 16 bytes, all zero for a player without an account.
    std::vector<uint8_t> start = build_login_start("Zo", Uuid{});
    EXPECT_EQ(start, (std::vector<uint8_t>{2, 'Z', 'o', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// Online mode end to end: the server decrypts our secret and verify token with its
// private key and speaks AES-CFB8; the session service must see the hash the server
// computed itself, and the token trimmed.
TEST(SessionLoginPeerTest, OnlineLoginJoinsAndEncrypts) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    // For "absent" the option is not passed to the server at all. Both runs must join, so a
    // missing flag and a true one have to behave the same.
    for (const char* authenticate : {"absent", "true"}) {
        SCOPED_TRACE(authenticate);
        AccountEnv env;
        ScratchFile service_record, server_record;
        std::optional<ScriptedPeer> service = start_session_service(service_record);
        ASSERT_TRUE(service);
        std::vector<std::string> options = {"--server-id", "zarn-srv", "--compression", "256"};
        if (std::string_view(authenticate) != "absent") options.insert(options.end(), {"--authenticate", authenticate});
        std::optional<ScriptedPeer> server = start_scenario("online-login", server_record, options);
        ASSERT_TRUE(server);
        // The variables must be in place before run_client, because the login reads the account
        // and the service address from the environment.
        env.set("ZARN_SESSION_URL", "http://127.0.0.1:" + std::to_string(service->port));
        env.set("ZARN_ACCESS_TOKEN", " token-xyz\r\n");
        env.set("ZARN_PLAYER_UUID", kUuidDashed);

        ClientRun run;
        run_client(server->port, run);
        expect_configured(run);
        // Waiting for the server to exit first makes sure that its record file is complete when it
        // is read.
        server->wait();

        const std::vector<std::string> lines = server_record.lines();
        EXPECT_TRUE(has_record(lines, "scenario_ok")) << testing::PrintToString(lines);
        std::optional<JsonValue> start = find_record(lines, "login_start");
        ASSERT_TRUE(start);
        EXPECT_EQ((*start)["uuid"].string_or(""), kUuidHex);
        std::optional<JsonValue> encryption = find_record(lines, "encryption");
        ASSERT_TRUE(encryption);
        // If the server recorded no hash, "?" takes its place and the comparison with the join
        // body below fails.
        const std::string hash((*encryption)["server_hash"].string_or("?"));

        const std::vector<std::string> joins = service_record.lines();
        // Exactly one join per login; a second request would fail here even with the right body.
        ASSERT_EQ(joins.size(), 1u);
        Result<JsonValue> join = json_parse(joins[0]);
        ASSERT_TRUE(join.ok());
        // The expected serverId is the hash from the server's own record, so the client must have
        // hashed the same id, secret and key. The token appears here without the space and line
        // ending it was set with.
        EXPECT_EQ(join.value()["body"].string_or(""),
                  R"({"accessToken":"token-xyz","selectedProfile":")" + std::string(kUuidHex) +
                      R"(","serverId":")" + hash + R"("})");

        auto logged = run.handler.all<SessionEvent::LoggedIn>();
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0]->name, "Zarn_1");
        // The profile in the event must be the account's own, read from the dashed form and
        // compared as two 64-bit halves.
        EXPECT_EQ(logged[0]->uuid, (Uuid{0x0123456789abcdefULL, 0x0123456789abcdefULL}));
    }
}

TEST(SessionLoginPeerTest, AuthenticateFalseMakesNoJoinButStillEncrypts) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    AccountEnv env;
    ScratchFile service_record, server_record;
    std::optional<ScriptedPeer> service = start_session_service(service_record);
    ASSERT_TRUE(service);
    std::optional<ScriptedPeer> server =
        start_scenario("online-login", server_record, {"--authenticate", "false"});
    ASSERT_TRUE(server);
    // Service and account are both fully set up, so the missing join can only come from the flag
    // and not from missing credentials.
    env.set("ZARN_SESSION_URL", "http://127.0.0.1:" + std::to_string(service->port));
    env.set("ZARN_ACCESS_TOKEN", "token-xyz");
    env.set("ZARN_PLAYER_UUID", kUuidHex);

    ClientRun run;
    run_client(server->port, run);
    expect_configured(run);
    server->wait();
    EXPECT_TRUE(has_record(server_record.lines(), "scenario_ok"));
    // No request at all may have reached the service, while scenario_ok above still needs the
    // encrypted login to have worked.
    EXPECT_TRUE(service_record.lines().empty());
}

TEST(SessionLoginPeerTest, OnlineServerWithoutAccountNeedsMicrosoftAccount) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    AccountEnv env;
    // The UUID is valid, so it is the blank token alone that makes the account count as missing.
    env.set("ZARN_ACCESS_TOKEN", "   ");  // blank: no account
    env.set("ZARN_PLAYER_UUID", kUuidHex);
    ScratchFile record;
    std::optional<ScriptedPeer> server = start_scenario("online-login", record);
    ASSERT_TRUE(server);
    ClientRun run;
    run_client(server->port, run);
    ASSERT_FALSE(run.login.ok());
    EXPECT_EQ(run.login.error().kind, ErrorKind::Other);
    EXPECT_EQ(run.login.error().message, kNeedsMicrosoftAccountMessage);
    server->wait();
    std::optional<JsonValue> start = find_record(record.lines(), "login_start");
    ASSERT_TRUE(start);
    // Without a token the UUID is not used either: the login start carries 32 zeros, not the value
    // set above.
    EXPECT_EQ((*start)["uuid"].string_or(""), std::string(32, '0'));
}

TEST(SessionLoginPeerTest, OfflineLoginWithAndWithoutCompression) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    // 0 compresses from the first byte, 256 only larger packets, and a negative threshold means no
    // compression. The configuration must come out the same under each.
    for (const char* threshold : {"0", "256", "-1"}) {
        SCOPED_TRACE(threshold);
        AccountEnv env;
        ScratchFile record;
        std::optional<ScriptedPeer> server = start_scenario("offline-config", record, {"--compression", threshold});
        ASSERT_TRUE(server);
        ClientRun run;
        run_client(server->port, run);
        expect_configured(run);
        server->wait();
        EXPECT_TRUE(has_record(record.lines(), "scenario_ok")) << testing::PrintToString(record.lines());
        // The configuration exchange's own events, in packet order.
        auto notices = run.handler.all<SessionEvent::Notice>();
        // The notices follow the order in which the server sent its packets: first the declined
        // resource pack, then the code of conduct with its line break kept.
        ASSERT_EQ(notices.size(), 2u);
        EXPECT_EQ(notices[0]->text, kResourcePackNotice);
        EXPECT_EQ(notices[1]->text, "Gedragsregels van deze server (geaccepteerd):\nWees aardig.\nGeen spam.");
        auto done = run.handler.all<SessionEvent::ConfigurationDone>();
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0]->registry_packets, 1u);
        EXPECT_EQ(shared_text_get(run.brand), "Testbrand");
    }
}

TEST(SessionLoginPeerTest, ServerFaultsEndTheLogin) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    struct Case {
        const char* scenario;
        ErrorKind kind;
        const char* message;  // empty: any text
    };
    // For lying-size only the error kind is fixed. Its text may change, but the check below still
    // wants one that is not empty.
    const Case cases[] = {
        {"long-server-id", ErrorKind::InvalidData, "tekst heeft een ongeldige lengte"},
        {"lying-size", ErrorKind::InvalidData, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        AccountEnv env;
        ScratchFile record;
        std::optional<ScriptedPeer> server = start_scenario(c.scenario, record);
        ASSERT_TRUE(server);
        ClientRun run;
        run_client(server->port, run);
        ASSERT_FALSE(run.login.ok());
        EXPECT_EQ(run.login.error().kind, c.kind);
        if (*c.message) {
            EXPECT_EQ(run.login.error().message, c.message);
        }
        EXPECT_FALSE(run.login.error().message.empty());
        // A login that breaks off must not have reported anything, in particular no LoggedIn
        // event.
        EXPECT_TRUE(run.handler.events.empty());
    }
}

TEST(SessionLoginPeerTest, DisconnectReasons) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    struct Case {
        const char* scenario;
        const char* reason;
        const char* shown;
    };
    // Plain words are shown as they are. A JSON text is flattened, so "Vol" and its extra "!"
    // become "Vol!". JSON that does not parse falls back to the raw text instead of an empty
    // reason.
    const Case cases[] = {
        {"bare-disconnect", "bare woord", "bare woord"},
        {"bare-disconnect", R"({"text":"Vol","extra":[{"text":"!"}]})", "Vol!"},
        {"bare-disconnect", R"({"text": nee)", R"({"text": nee)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        ScratchFile record;
        std::optional<ScriptedPeer> server = start_scenario(c.scenario, record, {"--reason", c.reason});
        ASSERT_TRUE(server);
        ClientRun run;
        run_client(server->port, run);
        // Being refused by the server is a normal result with its own kind, not an error; only a
        // login that breaks down gives an error.
        ASSERT_TRUE(run.login.ok()) << run.login.error().message;
        EXPECT_EQ(run.login->kind, LoginEndKind::Disconnected);
        EXPECT_EQ(run.login->reason, c.shown);
    }
}

TEST(SessionLoginStageTest, BadNameConnectsNowhere) {
    RecordingHandler handler;
    // Port 1 on loopback: were the name not checked first, this would be a
    // connection error instead.
    Result<LoginStageResult> result = session_login_stage("127.0.0.1", 1, "naam met spatie", handler, ClientSettings{});
    // The spaces make the name invalid, and the message must be the one about the name.
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, ErrorKind::Other);
    EXPECT_EQ(result.error().message, kPlayerNameMessage);
}

TEST(SessionLoginStageTest, StageHandsOverAConfiguringConnection) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    ScratchFile record;
    // This server sends its disconnect only in the configuration phase, so the login stage itself
    // has to succeed.
    std::optional<ScriptedPeer> server = start_scenario("config-disconnect", record, {"--reason", "Onderhoud"});
    ASSERT_TRUE(server);
    RecordingHandler handler;
    Result<LoginStageResult> stage = session_login_stage("127.0.0.1", server->port, "Zarn_1", handler, ClientSettings{});
    ASSERT_TRUE(stage.ok()) << stage.error().message;
    // The connection is optional in the result and is dereferenced below, so its presence is
    // checked first.
    ASSERT_TRUE(stage->connection.has_value());
    std::vector<DimensionType> types;
    ServerBrand brand;
    // The settings went into session_login_stage, so unlike in run_client no greeting is sent here
    // between login and configuration.
    ConfigurationOutcome outcome =
        session_configure(*stage->connection, *stage->connection->writer, handler, types, brand);
    EXPECT_EQ(outcome.end, ConfigurationEnd::Disconnected);
    EXPECT_EQ(outcome.reason, "Onderhoud");
    server->wait();
    EXPECT_TRUE(has_record(record.lines(), "scenario_ok"));
}

// A full server or a closed whitelist writes its disconnect and closes at once, so
// the client's answers meet a closed connection at a point that varies from run to
// run. Every run of the whole session must end with the server's reason, never with
// the broken write.
TEST(SessionLoginPeerTest, ARefusalWrittenBeforeACloseIsReadEveryTime) {
    ZARN_SKIP_ON_WINDOWS("starts python3; a close with unread bytes resets the connection on Linux");
    // The moment of the close differs from run to run, so one good run proves little; a hundred
    // give the unlucky order a chance to appear.
    constexpr int kRuns = 100;
    struct Case {
        const char* scenario;
        const char* reason;
        const char* shown;
    };
    const Case cases[] = {
        {"login-refusal", R"({"text":"Niet op de witte lijst"})", "Niet op de witte lijst"},
        {"config-refusal", "Server vol", "Server vol"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        AccountEnv env;
        ScratchFile record;
        // One server process takes all the connections of a case, which is why it gets their
        // number and more time than the default.
        std::optional<ScriptedPeer> server = start_scenario(
            c.scenario, record, {"--reason", c.reason, "--connections", std::to_string(kRuns), "--seconds", "60"});
        ASSERT_TRUE(server);
        for (int run = 0; run < kRuns; ++run) {
            RecordingHandler handler;
            // The whole session with its default stages, so the reason must survive each layer
            // between the socket and the caller. A refusal arrives as a value, not as an error.
            Result<std::string> end = session_run("127.0.0.1", server->port, "Zarn_1", handler,
                                                  session_default_stages(), std::make_shared<ClientSettings>());
            ASSERT_TRUE(end) << "run " << run << ": " << end.error().message;
            ASSERT_EQ(end.value(), c.shown) << "run " << run;
        }
        // The server must also end by itself with exit code 0, after serving its connections.
        EXPECT_EQ(server->wait(), 0);
    }
}

// The independent npm server: offline login with its set-compression (threshold 256)
// and its whole configuration phase with the real registry data of its game version.
TEST(SessionLoginNpmTest, LoginAndConfigurationAgainstTheReferenceServer) {
    ZARN_SKIP_ON_WINDOWS("starts node");
    ZARN_SKIP_WITHOUT_NPM_PEERS();
    AccountEnv env;
    std::optional<ScriptedPeer> server =
        start_peer("node", {test_source_path("/tests/peers/join_server.js"), "--seconds", "20"});
    ASSERT_TRUE(server);
    ClientRun run;
    run_client(server->port, run);
    expect_configured(run);

    // What the same library sends, written out by tests/tools/registry_packets.js: one
    // "<registry> <file> <entry count>" line per registry, in sending order.
    ScratchFile folder;
    // The script writes several files, so the scratch path serves as a folder here and has to be
    // removed with remove_all later on.
    const std::string command = "node " + test_source_path("/tests/tools/registry_packets.js") + " " +
                                folder.path.string() + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::map<std::string, size_t> sent;
    size_t timelines_with_tracks = 0;
    {
        // The inner scope closes the index before the folder is deleted.
        std::ifstream index(folder.path / "index.txt");
        std::string name, file;
        size_t count = 0;
        while (index >> name >> file >> count) sent[name] = count;
        // A timeline without tracks is no timeline to the client.
        Result<JsonValue> entries = json_read_file(folder.path / "minecraft_timeline.json");
        ASSERT_TRUE(entries.ok() && entries->is_array());
        // Each entry is a pair with the data in second place. Only those whose "tracks" is an
        // object are counted, which is the number of timelines the client should report.
        for (const JsonValue& entry : *entries->as_array())
            if (entry[1]["tracks"].is_object()) ++timelines_with_tracks;
    }
    std::filesystem::remove_all(folder.path);
    // An index that could not be read would leave the map empty and make the comparisons below
    // meaningless.
    ASSERT_FALSE(sent.empty());

    auto done = run.handler.all<SessionEvent::ConfigurationDone>();
    ASSERT_EQ(done.size(), 1u);
    // One packet per registry. This comes before the lookups below because sent[...] adds a
    // missing name with count 0 and would change the size.
    EXPECT_EQ(done[0]->registry_packets, sent.size());

    // Every registry a reader knows must have decoded, whole.
    auto types = run.handler.all<SessionEvent::DimensionTypes>();
    ASSERT_EQ(types.size(), 1u);
    // A registry missing from the index gives 0 here, so the comparison fails unless the client
    // read nothing either.
    EXPECT_EQ(types[0]->types.types.size(), sent["minecraft:dimension_type"]);
    // The session's own list must match the event: both are filled from the same packet.
    EXPECT_EQ(run.dimension_types.size(), sent["minecraft:dimension_type"]);
    // The count alone would also pass with entries that were kept but not understood.
    for (const DimensionType& type : run.dimension_types) EXPECT_TRUE(type.known);
    auto biomes = run.handler.all<SessionEvent::Biomes>();
    ASSERT_EQ(biomes.size(), 1u);
    EXPECT_EQ(biomes[0]->biomes.size(), sent["minecraft:worldgen/biome"]);
    auto damage = run.handler.all<SessionEvent::DamageTypes>();
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0]->effects.size(), sent["minecraft:damage_type"]);
    auto timelines = run.handler.all<SessionEvent::Timelines>();
    ASSERT_EQ(timelines.size(), 1u);
    EXPECT_EQ(timelines[0]->timelines.size(), timelines_with_tracks);
    // Keeps the comparison above from passing on 0 == 0.
    EXPECT_GT(timelines_with_tracks, 0u);

    std::map<std::string, size_t> variants_sent, variants_read;
    for (const auto& [name, count] : sent) {
        // Sound variants end in "_variant" too but are left out: "minecraft:cat_variant" is
        // counted as "cat_variant", while "minecraft:cat_sound_variant" is not.
        bool variant = name.ends_with("_variant") && !name.ends_with("sound_variant");
        if (variant) variants_sent[name.substr(std::string_view("minecraft:").size())] = count;
    }
    for (const auto* event : run.handler.all<SessionEvent::VariantRegistry>())
        variants_read[event->registry.name] = event->registry.entries.size();
    // Comparing whole maps catches a missing registry, an extra one and a wrong entry count in one
    // go, and prints both sides.
    EXPECT_EQ(variants_read, variants_sent);
}

TEST(SessionLoginPeerTest, RegistryCutShortIsSkippedAndStillCounted) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    AccountEnv env;
    ScratchFile record;
    std::optional<ScriptedPeer> server = start_scenario("short-registry", record);
    ASSERT_TRUE(server);
    ClientRun run;
    // Filled in before the run so that a list left alone can be told from one that was emptied or
    // replaced.
    run.dimension_types = {DimensionType{true, 0, 16}};
    run_client(server->port, run);
    // A registry that cannot be read does not end the phase: the client still reaches Finished.
    expect_configured(run);
    server->wait();
    EXPECT_TRUE(has_record(record.lines(), "scenario_ok"));
    // No event for the broken registry, and the height of 16 below shows that the old list stayed.
    EXPECT_TRUE(run.handler.all<SessionEvent::DimensionTypes>().empty());
    ASSERT_EQ(run.dimension_types.size(), 1u);
    EXPECT_EQ(run.dimension_types[0].height, 16);
    auto done = run.handler.all<SessionEvent::ConfigurationDone>();
    ASSERT_EQ(done.size(), 1u);
    // The count covers packets received, not registries understood, so the broken one still makes
    // 1.
    EXPECT_EQ(done[0]->registry_packets, 1u);
}

}  // namespace session_login_test
}  // namespace
