/*
 * Checks the server ping from its parts up to the printed result. The first tests call the address
 * parser, the status parser and the terminal text filter directly with tables of input and
 * expected output. The next ones ping a scripted server on the local machine, which either answers
 * properly or misbehaves in a named way, and look at the returned status or error. The last ones
 * run the ping command and compare its whole output, with the latency masked because it differs
 * per run. Tests that start a server are skipped on Windows.
 */
#include "net/ping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "foundation/json.h"
#include "support/scripted_peer.h"
#include "base/terminal_text.h"
#include "support/platform_skip.h"
#include "support/test_paths.h"

using namespace std::string_literals;

namespace {

// White space is trimmed around the whole text before it is split at the colon. Without a port the
// result is 25565; a port may have one plus sign and leading zeros, and both 0 and 65535 are
// accepted.
TEST(ParseServerAddress, AcceptedForms) {
    struct Case {
        std::string text;
        std::string host;
        uint16_t port;
    };
    const std::vector<Case> cases = {
        {"host", "host", 25565},
        {"  host:25566\t", "host", 25566},
        {"\xe3\x80\x80mc.example\xc2\xa0", "mc.example", 25565},  // U+3000, U+00A0
        {"host:+80", "host", 80},
        {"host:0", "host", 0},
        {"host:65535", "host", 65535},
        {"host:00080", "host", 80},
        {"host :1", "host ", 1},  // the host is not trimmed again
        {"127.0.0.1:25565", "127.0.0.1", 25565},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Result<ServerAddress> address = parse_server_address(c.text);
        ASSERT_TRUE(address.ok()) << address.error().message;
        EXPECT_EQ(address->host, c.host);
        EXPECT_EQ(address->port, c.port);
    }
}

// An empty host or a second colon refuses the whole address, so IPv6 forms fail here even with a
// valid port behind them. Otherwise the port is at fault, and the message repeats it exactly as
// typed: "host: 25565" keeps its space, which gives two spaces after the colon in the message.
TEST(ParseServerAddress, RefusedForms) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"", "geen serveradres opgegeven"},
        {" \t\n", "geen serveradres opgegeven"},
        {":25565", "ongeldig adres: :25565"},
        {"[::1]:25565", "ongeldig adres: [::1]:25565"},
        {"::1", "ongeldig adres: ::1"},
        {"a:b:1", "ongeldig adres: a:b:1"},
        {"host:", "ongeldige poort: "},
        {"host:65536", "ongeldige poort: 65536"},
        {"host: 25565", "ongeldige poort:  25565"},
        {"host:-1", "ongeldige poort: -1"},
        {"host:++1", "ongeldige poort: ++1"},
        {"host:+", "ongeldige poort: +"},
        {"host:0x50", "ongeldige poort: 0x50"},
        {"host:99999999999999999999", "ongeldige poort: 99999999999999999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Result<ServerAddress> address = parse_server_address(c.text);
        ASSERT_FALSE(address.ok());
        EXPECT_EQ(address.error().message, c.message);
    }
}

// A missing member or one of the wrong type does not fail the parse; it takes its own default
// while its neighbours keep their values. Even an array or a bare string at the top gives a status
// made of defaults only.
TEST(ParseServerStatus, MembersAndTheirDefaults) {
    struct Case {
        std::string json;
        std::string version_name;
        int64_t protocol;
        int64_t online;
        int64_t max;
        std::string description;
    };
    // Numbers beyond 64 bits end at these limits. 9.3e18 is just above the largest value, about
    // 9.22e18, so it becomes big, and its negative becomes small. Fractions are cut towards zero:
    // 12.9 gives 12 and -0.5 gives 0.
    const int64_t big = std::numeric_limits<int64_t>::max();
    const int64_t small = std::numeric_limits<int64_t>::min();
    const std::vector<Case> cases = {
        {"{}", "onbekend", -1, 0, 0, ""},
        {"[1,2]", "onbekend", -1, 0, 0, ""},
        {"\"tekst\"", "onbekend", -1, 0, 0, ""},
        {R"({"version":"26.3","players":[],"description":null})", "onbekend", -1, 0, 0, ""},
        {R"({"version":{"name":5,"protocol":"777"},"players":{"online":"3","max":true}})", "onbekend", -1,
         0, 0, ""},
        {R"({"version":{"name":"26.3","protocol":777},"players":{"online":12.9,"max":-0.5},)"
         R"("description":{"text":"Hallo ","extra":[{"text":"wereld","bold":true}]}})",
         "26.3", 777, 12, 0, "Hallo wereld"},
        {R"({"version":{"protocol":-5},"players":{"online":1e300,"max":-1e300},"description":"motd"})",
         "onbekend", -5, big, small, "motd"},
        {R"({"version":{"protocol":9.3e18},"players":{"online":-9.3e18,"max":-9223372036854775808}})",
         "onbekend", big, small, small, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Result<ServerStatus> status = parse_server_status(c.json, std::chrono::milliseconds(42));
        ASSERT_TRUE(status.ok()) << status.error().message;
        EXPECT_EQ(status->version_name, c.version_name);
        EXPECT_EQ(status->protocol_version, c.protocol);
        EXPECT_EQ(status->players_online, c.online);
        EXPECT_EQ(status->players_max, c.max);
        EXPECT_EQ(status->description_text, c.description);
        // The latency is measured by the caller and passed in; the parser has to hand it on
        // unchanged.
        EXPECT_EQ(status->latency, std::chrono::milliseconds(42));
    }
}

// The position counts from zero: the brace is 0, the quoted name 1 to 9, the colon 10, the space
// 11, so the bad word starts at 12. Only the start of the message is compared, as the detail
// behind it belongs to the JSON reader.
TEST(ParseServerStatus, TextThatIsNotJsonIsInvalidData) {
    Result<ServerStatus> status = parse_server_status("{\"version\": nee}", {});
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind, ErrorKind::InvalidData);
    EXPECT_EQ(status.error().message.rfind("JSON-fout op positie 12: ", 0), 0u) << status.error().message;
}

// Converting a double outside the range of int64_t is undefined in C++, so the limits must be
// tested before the cast. 9223372036854775807.0 is such a case: it rounds up to 2^63, one past the
// maximum. 9223372036854774784 is the largest double below that and must come through exactly. NaN
// gives 0.
TEST(ParseServerStatus, NumbersTruncateAndSaturate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, int64_t>> cases = {
        {12.9, 12}, {-12.9, -12}, {-0.0, 0}, {nan, 0}, {inf, std::numeric_limits<int64_t>::max()},
        {-inf, std::numeric_limits<int64_t>::min()}, {9223372036854775807.0, std::numeric_limits<int64_t>::max()},
        {9223372036854774784.0, 9223372036854774784}, {-9223372036854775808.0, std::numeric_limits<int64_t>::min()},
    };
    for (auto [number, expected] : cases) {
        SCOPED_TRACE(number);
        EXPECT_EQ(json_number_to_i64(number), expected);
    }
}

// Control characters are removed one by one, not whole escape sequences: without its ESC, "[2J" is
// harmless text and stays. Newline and tab are kept, carriage return is not.
TEST(TerminalSafeText, DropsControlsKeepsText) {
    // Bytes that are not valid UTF-8 become U+FFFD, one for each byte in these rows, whereas a
    // properly encoded C1 control such as U+009B disappears. Some literals are split in two
    // because a hex escape would otherwise swallow a following hex digit, as in "\x7f" "d"; the s
    // suffix keeps the text after the NUL.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"gewoon tekst", "gewoon tekst"},
        {"regel 1\nregel 2\tkolom", "regel 1\nregel 2\tkolom"},
        {"\x1b[2J\x1b]0;titel\x07weg", "[2J]0;titelweg"},
        {"a\rb\x00"s + "c\x7f" "d", "abcd"},
        {"C1: \xc2\x9b" "31m \xc2\x85 \xc2\x80", "C1: 31m  "},
        {"lone \x9b byte", "lone \xef\xbf\xbd byte"},
        {"cut \xe2\x82", "cut \xef\xbf\xbd\xef\xbf\xbd"},
        {"overlong \xc0\x80", "overlong \xef\xbf\xbd\xef\xbf\xbd"},
        {"caf\xc3\xa9 \xc2\xa0 \xf0\x9f\x98\x80 \xc2\xa7" "ckleur", "caf\xc3\xa9 \xc2\xa0 \xf0\x9f\x98\x80 \xc2\xa7" "ckleur"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(terminal_safe_text(in), out);
    }
}

// Trimming goes by character, not by byte: the section sign starts with the same byte, C2, as
// U+0085 and U+00A0, yet must stay whole. White space inside the text is kept, and text of nothing
// else becomes empty.
TEST(TerminalSafeText, TrimWhiteSpaceIsUnicodeAware) {
    EXPECT_EQ(trim_white_space("\xe3\x80\x80\t a b \xe2\x80\xa9\r\n"), "a b");
    EXPECT_EQ(trim_white_space("\xc2\xa7r"), "\xc2\xa7r");  // not white space
    EXPECT_EQ(trim_white_space(" \xc2\x85 "), "");
}

// ---------------------------------------------------------------------------------------
// Against the scripted server: one scenario per case, each a fresh server.

constexpr uint32_t kTestTimeoutSeconds = 5;

// Runs one ping against its own server and waits for that server to end before returning. The
// server's exit code is not looked at; a server that does not start comes back as an error, so the
// caller's check on the status fails with a message.
Result<ServerStatus> ping_scenario(const std::string& scenario, std::vector<std::string> options = {}) {
    std::optional<ScriptedPeer> server = start_test_server(scenario, std::move(options));
    if (!server) return other_error("geen testserver");
    Result<ServerStatus> status = server_status_ping("127.0.0.1", server->port, kTestTimeoutSeconds);
    server->wait();
    return status;
}

// Checks both sides of one exchange: the status the client returns, and the frames the server
// wrote to its record file. The server is told to report 776, so its number cannot be confused
// with the 777 the client sends.
TEST(ServerStatusPing, ReadsTheReplyAndSendsExactFrames) {
    ZARN_SKIP_ON_WINDOWS("starts python3 (the scripted server)");
    ScratchFile record;
    std::optional<ScriptedPeer> server = start_test_server(
        "status", {"--record", record.path.string(), "--protocol", "776", "--version-name", "Paper 26.2",
                   "--online", "7", "--max-players", "50", "--description-json", "--description",
                   R"({"text":"Welkom","extra":[{"text":"\nthuis","color":"gold"}]})"});
    ASSERT_TRUE(server);
    Result<ServerStatus> status = server_status_ping("127.0.0.1", server->port, kTestTimeoutSeconds);
    // Wait first: the record is read further down, and the server must have finished writing it by
    // then.
    EXPECT_EQ(server->wait(), 0);
    ASSERT_TRUE(status.ok()) << status.error().message;
    EXPECT_EQ(status->version_name, "Paper 26.2");
    EXPECT_EQ(status->protocol_version, 776);
    EXPECT_EQ(status->players_online, 7);
    EXPECT_EQ(status->players_max, 50);
    EXPECT_EQ(status->description_text, "Welkom\nthuis");
    // On the local machine the answer can arrive within a millisecond, so zero is a valid latency.
    EXPECT_GE(status->latency.count(), 0);

    // The server's record of what it received, frame by frame.
    std::vector<std::string> lines = record.lines();
    // Four records are needed: the handshake frame, the server's decoded view of it, the status
    // request and the ping.
    ASSERT_GE(lines.size(), 4u);
    // Handshake: 777 as 89 06, the host as typed, the port, next state 1.
    char port_hex[8];
    // The port travels as two bytes, high byte first, so it needs four hex digits with leading
    // zeros: port 80 would be 0050.
    std::snprintf(port_hex, sizeof port_hex, "%04x", server->port);
    JsonValue handshake = MUST(json_parse(lines[0]));
    EXPECT_EQ(handshake["state"].string_or(""), "handshake");
    EXPECT_EQ(handshake["id"].number_or(-1), 0);
    EXPECT_EQ(handshake["hex"].string_or(""), "8906" "09" "3132372e302e302e31"s + port_hex + "01");
    JsonValue event = MUST(json_parse(lines[1]));
    EXPECT_EQ(event["protocol"].number_or(0), 777);
    EXPECT_EQ(event["host"].string_or(""), "127.0.0.1");
    EXPECT_EQ(event["next"].number_or(0), 1);
    JsonValue request = MUST(json_parse(lines[2]));
    EXPECT_EQ(request["state"].string_or(""), "status");
    EXPECT_EQ(request["id"].number_or(-1), 0);
    // The fallback differs from the expected empty text, so a record without this member fails
    // instead of passing as an empty request body.
    EXPECT_EQ(request["hex"].string_or("?"), "");
    JsonValue ping = MUST(json_parse(lines[3]));
    EXPECT_EQ(ping["id"].number_or(-1), 1);
    // The payload is the same eight bytes on every run, which lets the test compare it literally.
    EXPECT_EQ(ping["hex"].string_or(""), "7a61726e70696e67");
}

// Three more bytes behind the echoed payload do not spoil the pong. The text and protocol number
// compared here are what the scripted server reports when no options set them.
TEST(ServerStatusPing, AcceptsAPongWithTrailingBytes) {
    ZARN_SKIP_ON_WINDOWS("starts python3 (the scripted server)");
    Result<ServerStatus> status = ping_scenario("status", {"--pong-extra", "3"});
    ASSERT_TRUE(status.ok()) << status.error().message;
    EXPECT_EQ(status->description_text, "Zarn testserver");
    EXPECT_EQ(status->protocol_version, 777);
}

// Each fault must surface as an error of the right kind. A connection or frame that ends too early
// gives UnexpectedEof; data that arrives but breaks a rule gives InvalidData. A pong with the
// wrong id and one with the wrong payload share a single message.
TEST(ServerStatusPing, FaultyServers) {
    ZARN_SKIP_ON_WINDOWS("starts python3 (the scripted server)");
    struct Case {
        std::string scenario;
        ErrorKind kind;
        std::string message;  // a prefix where the rest is another layer's detail
    };
    const std::vector<Case> cases = {
        {"wrong-pong", ErrorKind::InvalidData, "server stuurde een verkeerde pong terug"},
        {"pong-wrong-id", ErrorKind::InvalidData, "server stuurde een verkeerde pong terug"},
        {"short-pong", ErrorKind::UnexpectedEof, "failed to fill whole buffer"},
        {"status-wrong-id", ErrorKind::InvalidData, "onverwacht antwoord op de statusvraag"},
        {"oversized-json", ErrorKind::InvalidData, "tekst heeft een ongeldige lengte"},
        {"invalid-utf8", ErrorKind::InvalidData, "tekst is geen geldige UTF-8"},
        {"invalid-json", ErrorKind::InvalidData, "JSON-fout op positie "},
        {"close-after-handshake", ErrorKind::UnexpectedEof, "failed to fill whole buffer"},
        {"close-mid-frame", ErrorKind::UnexpectedEof, "failed to fill whole buffer"},
        {"zero-length", ErrorKind::InvalidData, "pakket heeft een ongeldige lengte"},
        {"huge-length", ErrorKind::InvalidData, "pakket heeft een ongeldige lengte"},
        {"long-varint", ErrorKind::InvalidData, "VarInt is te lang"},
    };
    // One server plays every scenario, one per connection, in the order of the table.
    std::string scenarios;
    // Joins the names with commas. The server takes them by connection, so the loop below must
    // ping exactly once per case and in the same order; an extra connection would shift the later
    // cases.
    for (const Case& c : cases) scenarios += (scenarios.empty() ? "" : ",") + c.scenario;
    std::optional<ScriptedPeer> server = start_test_server(scenarios);
    ASSERT_TRUE(server);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        Result<ServerStatus> status = server_status_ping("127.0.0.1", server->port, kTestTimeoutSeconds);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().kind, c.kind);
        EXPECT_EQ(status.error().message.rfind(c.message, 0), 0u) << status.error().message;
    }
}

// A server that stops answering: the receive time-out ends the ping with the system's
// error. The shortest whole-second time-out keeps this quick.
TEST(ServerStatusPing, SilentServerTimesOut) {
    ZARN_SKIP_ON_WINDOWS("starts python3 (the scripted server)");
    std::optional<ScriptedPeer> server = start_test_server("silent,no-pong");
    ASSERT_TRUE(server);
    for (const char* scenario : {"silent", "no-pong"}) {
        SCOPED_TRACE(scenario);
        // One second applies to each scenario apart, so this test takes about two seconds in
        // total.
        Result<ServerStatus> status = server_status_ping("127.0.0.1", server->port, 1);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().kind, ErrorKind::Other);
        // The number after this text differs between systems, so only the fixed part is looked
        // for.
        EXPECT_NE(status.error().message.find("(os error "), std::string::npos) << status.error().message;
    }
}

// A server that declares a frame and then sends one byte at a time, each well within
// the read time-out: only the whole ping's deadline ends it, with its own message.
TEST(ServerStatusPing, TricklingServerEndsAtTheDeadline) {
    ZARN_SKIP_ON_WINDOWS("starts python3 (the scripted server)");
    std::optional<ScriptedPeer> server = start_test_server("trickle");
    ASSERT_TRUE(server);
    // The read time-out stays at 5 seconds, so the deadline of 1000 ms is reached first. The
    // message shows it in whole seconds.
    Result<ServerStatus> status =
        server_status_ping("127.0.0.1", server->port, kTestTimeoutSeconds, std::chrono::milliseconds(1000));
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message, "time-out: de server antwoordde niet binnen 1 s");
}

// ---------------------------------------------------------------------------------------
// `zarn ping` against the scripted server and the independent npm server.

// The output with the latency figure replaced by "N", which is the one value that
// varies between runs.
std::string without_latency(std::string out) {
    // The label includes its padding, so a change in the column layout is not hidden: the text is
    // then returned as it came and the comparison fails on the real output.
    const std::string label = "  Ping      ";
    size_t at = out.find(label);
    if (at == std::string::npos) return out;
    // Turns "  Ping      12 ms" into "  Ping      N ms". An empty figure, or one with a sign or a
    // decimal point, is left alone and so makes the comparison fail as well.
    size_t digits = at + label.size();
    size_t end = out.find(" ms\n", digits);
    if (end == std::string::npos || end == digits) return out;
    for (size_t i = digits; i < end; ++i) {
        if (out[i] < '0' || out[i] > '9') return out;
    }
    return out.replace(digits, end - digits, "N");
}

// The control characters are JSON escapes here and exist only once the status is parsed, so this
// covers the path from parser to screen. ESC and BEL vanish from the output and the line break
// turns into " | ". The version has no protocol, hence -1, which differs from 777 and brings up
// the notice.
TEST(PingCommand, PrintsTheStatusOfTheScriptedServer) {
    ZARN_SKIP_ON_WINDOWS("starts python3 or node as the server");
    std::optional<ScriptedPeer> server = start_test_server(
        "status", {"--status-json",
                   R"({"version":{"name":"26.3"},"players":{"online":2,"max":9},)"
                   R"("description":"\u001b[2JEerste regel\nTweede regel\u0007"})"});
    ASSERT_TRUE(server);
    const std::string address = "127.0.0.1:" + std::to_string(server->port);
    ProgramRun run = run_zarn({"ping", address});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(without_latency(run.out),
              "Verbinden met " + address + " ...\n"
              "\n"
              "  Server    [2JEerste regel | Tweede regel\n"
              "  Versie    26.3 (protocol -1)\n"
              "  Spelers   2 / 9\n"
              "  Ping      N ms\n"
              "\n"
              "  Let op: deze server gebruikt een ander protocol dan Tovi (777).\n");
}

// The line that announces the connection goes to standard output before the result is known, so it
// is there on failure too. The reason goes to standard error, and none of the status block is
// printed.
TEST(PingCommand, ReportsAFaultyServerWithCodeOne) {
    ZARN_SKIP_ON_WINDOWS("starts python3 or node as the server");
    std::optional<ScriptedPeer> server = start_test_server("wrong-pong");
    ASSERT_TRUE(server);
    const std::string address = "127.0.0.1:" + std::to_string(server->port);
    ProgramRun run = run_zarn({"ping", address});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "Verbinden met " + address + " ...\n");
    EXPECT_EQ(run.err, "Kon de server niet bereiken: server stuurde een verkeerde pong terug\n");
}

// Starts the second server, which runs under node. The options given go behind the fixed
// arguments. Callers skip the test first when the npm peers are not installed.
std::optional<ScriptedPeer> start_npm_server(std::vector<std::string> options) {
    std::vector<std::string> args = {test_source_path("/tests/peers/status_server.js"), "--connections", "1",
                                     "--seconds", "30", "--motd", "Zarn testserver"};
    args.insert(args.end(), options.begin(), options.end());
    return start_peer("node", std::move(args));
}

// This server has its own protocol code, so it does not share a mistake with the scripted one. It
// reports 775 by default, and the notice must appear.
TEST(PingCommand, NpmServerOfAnotherVersionGetsTheProtocolNotice) {
    ZARN_SKIP_ON_WINDOWS("starts python3 or node as the server");
    ZARN_SKIP_WITHOUT_NPM_PEERS();
    std::optional<ScriptedPeer> server = start_npm_server({});
    ASSERT_TRUE(server);
    const std::string address = "127.0.0.1:" + std::to_string(server->port);
    ProgramRun run = run_zarn({"ping", address});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(without_latency(run.out),
              "Verbinden met " + address + " ...\n"
              "\n"
              "  Server    Zarn testserver\n"
              "  Versie    26.1 (protocol 775)\n"
              "  Spelers   0 / 20\n"
              "  Ping      N ms\n"
              "\n"
              "  Let op: deze server gebruikt een ander protocol dan Tovi (777).\n");
}

// Only the protocol number is overridden; the version name is still 26.1. The missing notice
// therefore shows that the number decides, not the name.
TEST(PingCommand, NpmServerReportingOurProtocolGetsNoNotice) {
    ZARN_SKIP_ON_WINDOWS("starts python3 or node as the server");
    ZARN_SKIP_WITHOUT_NPM_PEERS();
    std::optional<ScriptedPeer> server = start_npm_server({"--protocol", "777"});
    ASSERT_TRUE(server);
    Result<ServerStatus> status = server_status_ping("127.0.0.1", server->port, kTestTimeoutSeconds);
    ASSERT_TRUE(status.ok()) << status.error().message;
    EXPECT_EQ(status->protocol_version, 777);
    EXPECT_EQ(status->version_name, "26.1");
    EXPECT_EQ(status->description_text, "Zarn testserver");
    EXPECT_EQ(status->players_max, 20);
    ServerStatus shown = status.value();
    // Formats the status directly instead of running the command, and looks for the first words of
    // the notice anywhere in the text.
    EXPECT_EQ(without_latency(ping_status_lines(shown)).find("Let op"), std::string::npos);
}

}  // namespace
