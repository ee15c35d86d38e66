/*
 * Checks how a command line turns into one action, its output streams and its exit code. Many
 * tests hand the dispatcher a set of recording callbacks and string-backed streams, so they can
 * compare the chosen call, standard output, standard error and the message box without starting
 * anything real. One test feeds the status formatter directly. The last group starts the built
 * program as a child process, with Python peers playing the server where a conversation is needed.
 * Expected texts are exact, in Dutch, so a changed message, space or newline in the program has to
 * be changed here too.
 */
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/socket.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_paths.h"

using namespace std::string_literals;

namespace {

// Roles that record how they were called and answer as told.
struct FakeRoles {
    // One string per call, in call order, with the arguments written into it. Comparing the whole
    // vector therefore catches a wrong role, a wrong argument, a missing call and a second call at
    // once.
    std::vector<std::string> calls;
    std::optional<std::string> fail;          // the error every role returns, if any
    std::optional<std::string> stale_reason;  // what the data check reports
    std::optional<std::string> closed_reason;  // the join's end when it does not fail

    // Shared by the roles that return Result<void>. The join and ping callbacks return other
    // result types and read `fail` themselves, while the data check and late removal do not look
    // at it.
    Result<void> outcome() {
        if (fail) return other_error(*fail);
        return {};
    }

    // The callbacks capture `this`, so the FakeRoles object must stay at the same address and
    // outlive the returned CliRoles. The tests keep it as a local declared before the run and read
    // `calls` afterwards.
    CliRoles roles() {
        CliRoles r;
        r.launcher = [this] {
            calls.push_back("launcher");
            return outcome();
        };
        r.installer = [this](InstallerMode mode) {
            calls.push_back(mode == InstallerMode::Uninstall ? "uninstaller" : "installer");
            return outcome();
        };
        // Returns nothing, so `fail` has no effect here. The arguments are joined with single
        // spaces, which means {"a b"} and {"a", "b"} would be recorded alike; the bytes themselves
        // are kept as they came, including ones that are not UTF-8.
        r.late_removal = [this](const std::vector<std::string>& args) {
            std::string call = "late-removal";
            for (const std::string& a : args) call += " " + a;
            calls.push_back(call);
        };
        r.setup = [this](const std::optional<std::string>& path) {
            calls.push_back("setup " + path.value_or("<none>"));
            return outcome();
        };
        r.check_data = [this] {
            calls.push_back("check-data");
            return stale_reason;
        };
        // A missing server is recorded as "-", so both `menu Steve` and `play - Steve` are
        // expected as "game - Steve", while a given address shows its port even when the user left
        // it out.
        r.game = [this](const std::optional<ServerAddress>& server, const std::string& name) {
            calls.push_back("game " + (server ? server->host + ":" + std::to_string(server->port) : "-") +
                            " " + name);
            return outcome();
        };
        // Records the value of `last_chunks_printed` on entry and leaves it unchanged. The
        // trailing 0 in expectations such as "join mc.example:25565 Steve 0" thus pins down that
        // the caller starts the counter at zero.
        r.join = [this](const std::string& host, uint16_t port, const std::string& name,
                        uint32_t& last_chunks_printed) -> Result<std::string> {
            calls.push_back("join " + host + ":" + std::to_string(port) + " " + name + " " +
                            std::to_string(last_chunks_printed));
            // A set `fail` wins over `closed_reason`. With neither set, the join succeeds with an
            // empty reason.
            if (fail) return other_error(*fail);
            return closed_reason.value_or("");
        };
        // Has no success path: without `fail` it returns a fixed error text, so a dispatched ping
        // ends with exit code 1 in these tests. The layout of a successful reply is checked
        // through ping_status_lines instead.
        r.ping = [this](std::string_view host, uint16_t port, uint32_t timeout) -> Result<ServerStatus> {
            calls.push_back("ping " + std::string(host) + ":" + std::to_string(port) + " " +
                            std::to_string(timeout));
            return other_error(fail.value_or("niet in deze test"));
        };
        return r;
    }
};

// The three outputs are kept apart so that a test can also prove that nothing went to the wrong
// one.
struct Captured {
    std::string out, err, box;
};

// The callbacks append to `c` by reference, so `c` must outlive the returned CliIo. The default
// program path has a file name that does not select the installer; pass another path to test that
// choice, or nullopt for a program that does not know its own path.
CliIo capture_io(Captured& c, std::optional<std::string> program_path = "/opt/zarn/zarn") {
    CliIo io;
    io.out = [&c](std::string_view text) { c.out += text; };
    io.err = [&c](std::string_view text) { c.err += text; };
    io.error_box = [&c](std::string_view text) { c.box += text; };
    io.program_path = std::move(program_path);
    return io;
}

// Compared byte for byte, version line included, so a new client or protocol version must be
// entered here as well. The text leaves out words the dispatcher does accept, such as `menu`,
// `launcher`, `check-data` and the options starting with two dashes.
const std::string kUsage =
    "Zarn Client 0.40.2 (Minecraft 26.3, protocol 777)\n"
    "\n"
    "Gebruik:\n"
    "  zarn ping <serveradres[:poort]>          status van een server\n"
    "  zarn join <serveradres[:poort]> <naam>   inloggen op een testserver (alleen tekst)\n"
    "  zarn play <serveradres[:poort]> <naam>   inloggen en de wereld zien\n"
    "  zarn setup                               texturen en blokgegevens ophalen (eenmalig)\n";

const std::string kNameError = "Fout: een spelersnaam is 1 tot 16 letters, cijfers of underscores\n";

// One command line with everything it should lead to. `err` is not compared for rows whose role is
// a ping.
struct ChoiceCase {
    std::vector<std::string> args;
    std::optional<std::string> program_path;
    std::string role;  // the one call expected, or "" for none
    int exit_code;
    std::string err;
};

TEST(CliDispatch, ChoosesOneRoleFromTheCommandLine) {
    const std::optional<std::string> plain = "/opt/zarn/zarn";
    // The rows also fix the order of the checks. "Steve" plus byte FF is not UTF-8 and gets the
    // usage text, while "Stev\xc3\xa9" is valid UTF-8 and gets as far as the name check. An empty
    // name counts as an argument, so `menu ""` is a name error and a bare `menu` is a usage error.
    // With both a bad port and a bad name, as in `join h:70000 a-b`, the port is reported. Spaces
    // around an address are dropped: " mc.example:25566 " reaches the game without them.
    const std::vector<ChoiceCase> cases = {
        {{}, plain, "launcher", 0, ""},
        {{}, std::nullopt, "launcher", 0, ""},
        {{"launcher"}, plain, "launcher", 0, ""},
        // A program file named like an installer starts the installer, in any case...
        {{}, "/tmp/Zarn-SETUP.exe", "installer", 0, ""},
        {{}, "/tmp/.setup", "installer", 0, ""},
        {{}, "/tmp/zarnsetup", "installer", 0, ""},
        // ...but only by its name without extension, and only without arguments.
        {{}, "/tmp/zarn.setup", "launcher", 0, ""},
        {{}, "/tmp/setup.d/zarn", "launcher", 0, ""},
        {{"launcher"}, "/tmp/zarn-setup", "launcher", 0, ""},
        {{"--setup"}, plain, "installer", 0, ""},
        {{"--uninstall"}, plain, "uninstaller", 0, ""},
        {{"--uninstall", "a", "b", "c", "d", "\xff"}, plain, "uninstaller", 0, ""},
        // The uninstaller's helper copy, given its paths as arguments (any bytes).
        {{"--remove-after", "12", "C:\\Zarn", "\xff"}, plain, "late-removal 12 C:\\Zarn \xff", 0, ""},
        {{"setup"}, plain, "setup <none>", 0, ""},
        {{"setup", "/srv/mc"}, plain, "setup /srv/mc", 0, ""},
        {{"check-data"}, plain, "check-data", 0, ""},
        {{"menu", "Steve"}, plain, "game - Steve", 0, ""},
        {{"play", "-", "Steve"}, plain, "game - Steve", 0, ""},
        {{"play", " mc.example:25566 ", "Steve"}, plain, "game mc.example:25566 Steve", 0, ""},
        {{"join", "mc.example", "Steve"}, plain, "join mc.example:25565 Steve 0", 0, ""},
        {{"ping", "mc.example"}, plain, "ping mc.example:25565 5", 1, ""},
        // Usage: wrong counts, words in the wrong place or case, non-UTF-8 words.
        {{"--setup", "x"}, plain, "", 2, kUsage},
        {{"ping"}, plain, "", 2, kUsage},
        {{"join", "a", "b", "c"}, plain, "", 2, kUsage},
        {{"check-data", "x"}, plain, "", 2, kUsage},
        {{"launcher", "x"}, plain, "", 2, kUsage},
        {{"Ping", "mc.example"}, plain, "", 2, kUsage},
        {{"menu"}, plain, "", 2, kUsage},
        {{"play", "Steve"}, plain, "", 2, kUsage},
        {{"join", "h", "Steve"s + "\xff"}, plain, "", 2, kUsage},
        {{"x", "y", "z", "w"}, "/tmp/setup", "", 2, kUsage},
        // Bad names and addresses: no role runs.
        {{"join", "h", "ABCDEFGHIJKLMNOPQ"}, plain, "", 2, kNameError},
        {{"join", "h", "Stev\xc3\xa9"}, plain, "", 2, kNameError},
        {{"join", "h", "a-b"}, plain, "", 2, kNameError},
        {{"menu", ""}, plain, "", 2, kNameError},
        {{"play", "-", "a b"}, plain, "", 2, kNameError},
        {{"play", "h:x", "Steve"}, plain, "", 2, "Fout: ongeldige poort: x\n"},
        {{"join", "h:70000", "a-b"}, plain, "", 2, "Fout: ongeldige poort: 70000\n"},
        {{"ping", "  "}, plain, "", 2, "Fout: geen serveradres opgegeven\n"},
    };
    for (const ChoiceCase& c : cases) {
        std::string label;
        // The brackets make an empty or blank argument visible in a failure message.
        for (const std::string& a : c.args) label += "[" + a + "] ";
        SCOPED_TRACE(label + "path " + c.program_path.value_or("<none>"));
        // A fresh recorder and fresh streams for each row; otherwise calls and text of earlier
        // rows would add up and break the exact comparisons.
        FakeRoles fake;
        Captured captured;
        int code = run_command_line(c.args, capture_io(captured, c.program_path), fake.roles());
        EXPECT_EQ(code, c.exit_code);
        // An empty `role` stands for an empty call list, not for a call with an empty name.
        EXPECT_EQ(fake.calls, c.role.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.role});
        // The fake ping fails with its own text, which the table does not repeat, so standard
        // error is skipped for those rows. rfind with position 0 is a prefix test; for an empty
        // role it gives npos, so rows that expect no call do have their error text compared.
        if (c.role.rfind("ping", 0) != 0) {
            EXPECT_EQ(captured.err, c.err);
        }
        EXPECT_EQ(captured.box, "");
    }
}

// "Abcdefghij_12345" is 10 letters, an underscore and 5 digits: exactly 16 characters, using each
// permitted kind. The 17-letter name in the table above covers the other side of the limit.
TEST(CliDispatch, NameCheckAcceptsSixteenAsciiWordCharacters) {
    FakeRoles fake;
    Captured captured;
    int code = run_command_line({"join", "h", "Abcdefghij_12345"}, capture_io(captured), fake.roles());
    EXPECT_EQ(code, 0);
    EXPECT_EQ(fake.calls, std::vector<std::string>{"join h:25565 Abcdefghij_12345 0"});
}

// The launcher, installer and uninstaller report failure in a box and leave both streams empty.
// The installer shares the launcher's message, so the `--setup` row expects the same text as the
// first two.
TEST(CliDispatch, FailingWindowedRolesShowAMessageBox) {
    struct Case {
        std::vector<std::string> args;
        std::string box;
        int exit_code;
    };
    const std::vector<Case> cases = {
        {{}, "De launcher kon niet starten:\n\nkapot", 1},
        {{"launcher"}, "De launcher kon niet starten:\n\nkapot", 1},
        {{"--setup"}, "De launcher kon niet starten:\n\nkapot", 1},
        // The uninstaller ends with 0 even when it cannot start.
        {{"--uninstall", "x"}, "Het verwijderen kon niet starten:\n\nkapot", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        FakeRoles fake;
        fake.fail = "kapot";
        Captured captured;
        EXPECT_EQ(run_command_line(c.args, capture_io(captured), fake.roles()), c.exit_code);
        EXPECT_EQ(captured.box, c.box);
        // The streams are joined so that one comparison proves both are empty.
        EXPECT_EQ(captured.out + captured.err, "");
    }
}

// These roles report on standard error and never through the box. The join row also shows that
// "Verbinden met" is still printed on standard output when the role fails, and the setup message
// starts with a newline of its own.
TEST(CliDispatch, ConsoleRolesReportTheirOutcome) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> fail;
        std::string out, err;
        int exit_code;
    };
    const std::vector<Case> cases = {
        {{"setup"}, "geen Java", "", "\nSetup is niet gelukt: geen Java\n", 1},
        {{"setup", "/x"}, "/x bestaat niet", "", "\nSetup is niet gelukt: /x bestaat niet\n", 1},
        {{"play", "h", "Steve"}, "geen OpenGL", "", "Fout: geen OpenGL\n", 1},
        {{"menu", "Steve"}, "geen OpenGL", "", "Fout: geen OpenGL\n", 1},
        {{"join", "h:1", "Steve"}, "failed to fill whole buffer", "Verbinden met h:1 als Steve ...\n",
         "Verbinding verbroken: failed to fill whole buffer\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        FakeRoles fake;
        fake.fail = c.fail;
        Captured captured;
        EXPECT_EQ(run_command_line(c.args, capture_io(captured), fake.roles()), c.exit_code);
        EXPECT_EQ(captured.out, c.out);
        EXPECT_EQ(captured.err, c.err);
        EXPECT_EQ(captured.box, "");
    }
}

// Filtering removes the control characters, not the whole escape sequence: from ESC "]0;pwned" BEL
// the printable "]0;pwned" stays, which a terminal shows as plain text. A close by the server
// counts as a normal end, hence exit code 0.
TEST(CliDispatch, JoinPrintsTheServersReasonWithoutControlCharacters) {
    FakeRoles fake;
    fake.closed_reason = "Tot ziens\x1b]0;pwned\x07 en \x1b[2Jbedankt";
    Captured captured;
    EXPECT_EQ(run_command_line({"join", "h", "Steve"}, capture_io(captured), fake.roles()), 0);
    EXPECT_EQ(captured.out,
              "Verbinden met h:25565 als Steve ...\n"
              "Verbinding gesloten door de server: Tot ziens]0;pwned en [2Jbedankt\n");
    EXPECT_EQ(captured.err, "");
}

// Error texts carry outside text (a service's answer, a curl message, a file name from
// a download); each way they reach the terminal or the box drops the controls.
TEST(CliDispatch, ErrorTextsReachTheTerminalWithoutControlCharacters) {
    // Holds ESC, BEL, U+009B encoded as C2 9B, a carriage return and DEL. The literal is split
    // after \x07 and \x9B because a hex escape takes in all hex digits that follow; unsplit, the
    // letters c and d would become part of the number.
    const std::string hostile = "a\x1b[2Jb\x1b]0;titel\x07" "c\xC2\x9B" "d\re\x7F";
    const std::string kept = "a[2Jb]0;titelcde";
    struct Case {
        std::vector<std::string> args;
        std::string out, err, box;
    };
    const std::vector<Case> cases = {
        {{"join", "h:1", "Steve"}, "Verbinden met h:1 als Steve ...\n", "Verbinding verbroken: " + kept + "\n", ""},
        {{"ping", "h:1"}, "Verbinden met h:1 ...\n", "Kon de server niet bereiken: " + kept + "\n", ""},
        {{"setup"}, "", "\nSetup is niet gelukt: " + kept + "\n", ""},
        {{"play", "h", "Steve"}, "", "Fout: " + kept + "\n", ""},
        {{"launcher"}, "", "", "De launcher kon niet starten:\n\n" + kept},
        {{"--uninstall"}, "", "", "Het verwijderen kon niet starten:\n\n" + kept},
        {{"check-data"}, "Spelbestanden moeten (opnieuw) worden opgehaald: " + kept + "\n", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        FakeRoles fake;
        // Both fields are set for each row, since `check-data` takes its text from `stale_reason`
        // and the other commands here take theirs from `fail`.
        fake.fail = hostile;
        fake.stale_reason = hostile;
        Captured captured;
        run_command_line(c.args, capture_io(captured), fake.roles());
        EXPECT_EQ(captured.out, c.out);
        EXPECT_EQ(captured.err, c.err);
        EXPECT_EQ(captured.box, c.box);
    }
}

// A stale reason is the answer to the question asked, not an error, so it goes to standard output;
// the exit code 1 is what tells a script that data must be fetched. With no reason the command
// ends with 0, as the table of choices shows.
TEST(CliDispatch, CheckDataPrintsTheStaleReasonOnStandardOutput) {
    FakeRoles fake;
    fake.stale_reason = "blocks.txt hoort bij 26.2";
    Captured captured;
    EXPECT_EQ(run_command_line({"check-data"}, capture_io(captured), fake.roles()), 1);
    EXPECT_EQ(captured.out, "Spelbestanden moeten (opnieuw) worden opgehaald: blocks.txt hoort bij 26.2\n");
    EXPECT_EQ(captured.err, "");
}

// The status lines for one reply, as `ping` prints them after "Verbinden met".
TEST(CliPing, StatusLines) {
    ServerStatus status;
    status.version_name = "Paper 26.2";
    status.protocol_version = 776;
    // Outer white space is trimmed and the inner newline becomes " | ", so a description of
    // several lines still fits on its one line.
    status.description_text = "  Welkom\nop de server\n ";
    status.players_online = 3;
    status.players_max = 20;
    // One nanosecond short of two seconds: the expected 1999 ms shows that the latency is cut down
    // to whole milliseconds, not rounded.
    status.latency = std::chrono::nanoseconds(1'999'999'999);
    EXPECT_EQ(ping_status_lines(status),
              "\n"
              "  Server    Welkom | op de server\n"
              "  Versie    Paper 26.2 (protocol 776)\n"
              "  Spelers   3 / 20\n"
              "  Ping      1999 ms\n"
              "\n"
              "  Let op: deze server gebruikt een ander protocol dan Tovi (777).\n");

    // With the client's own protocol number, the blank line and the notice about a different
    // protocol must both disappear.
    status.protocol_version = 777;
    // Each kind of byte has its own outcome. ESC and DEL vanish, and CR LF gives a single " | ".
    // The lone byte 9B is not valid UTF-8 and becomes the replacement character EF BF BD, while C2
    // 9B is a valid U+009B and is dropped. The tab stays.
    status.description_text = "\x1b[31mRood\r\nen\x9b"s + "\xc2\x9b" + "2J\tklaar\x7f";
    status.version_name = "26.3\x1b[8m";
    // Just under one millisecond, so the cut-off value is 0 ms.
    status.latency = std::chrono::nanoseconds(999'999);
    EXPECT_EQ(ping_status_lines(status),
              "\n"
              "  Server    [31mRood | en\xef\xbf\xbd" "2J\tklaar\n"
              "  Versie    26.3[8m (protocol 777)\n"
              "  Spelers   3 / 20\n"
              "  Ping      0 ms\n");
}

// The built program, end to end: arguments, exact streams and exit codes.
TEST(CliProgram, BadInputEndsWithExactMessagesAndCodeTwo) {
    // Exit code 2 and an empty standard output hold for each row, so a row carries just the error
    // text.
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // The port is quoted in the message exactly as typed: "host:" gives an empty port and "host:
    // 1" keeps its space, which makes it invalid. 65536 is one above the largest 16-bit port. A
    // missing host and an IPv6 address in brackets are both refused as addresses, before a port is
    // considered.
    const std::vector<Case> cases = {
        {{"ping", ""}, "Fout: geen serveradres opgegeven\n"},
        {{"ping", ":25565"}, "Fout: ongeldig adres: :25565\n"},
        {{"ping", "host:"}, "Fout: ongeldige poort: \n"},
        {{"ping", "host:65536"}, "Fout: ongeldige poort: 65536\n"},
        {{"ping", "host: 1"}, "Fout: ongeldige poort:  1\n"},
        {{"ping", "[::1]:25565"}, "Fout: ongeldig adres: [::1]:25565\n"},
        {{"ping"}, kUsage},
        {{"ping", "a", "b"}, kUsage},
        {{"--setup", "x"}, kUsage},
        {{"join", "h", "n", "x", "y"}, kUsage},
        {{"check-data", "x"}, kUsage},
        {{"join", "localhost", "a-b"}, kNameError},
        {{"play", "localhost", "ABCDEFGHIJKLMNOPQ"}, kNameError},
        {{"menu", "Stev\xc3\xa9"}, kNameError},
        {{"play", "localhost:port", "Steve"}, "Fout: ongeldige poort: port\n"},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& a : c.args) label += "[" + a + "] ";
        SCOPED_TRACE(label);
        ProgramRun run = run_zarn(c.args);
        EXPECT_EQ(run.exit_code, 2);
        // Also proves that the input is checked before "Verbinden met" is printed.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(CliProgram, RefusedConnectionEndsWithCodeOne) {
    // A port that was free a moment ago: nothing listens there any more.
    Result<Socket> listener = socket_listen_loopback(0);
    ASSERT_TRUE(listener.ok()) << listener.error().message;
    // The listener was opened on port 0, which lets the system pick a free port, so the number has
    // to be read back while the socket is still open.
    uint16_t port = MUST(socket_local_port(listener.value()));
    socket_close(listener.value());

    ProgramRun run = run_zarn({"ping", "127.0.0.1:" + std::to_string(port)});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "Verbinden met 127.0.0.1:" + std::to_string(port) + " ...\n");
    // Only the start, the "(os error " marker and the closing bracket are compared, because the
    // system's own wording and error number differ between platforms.
    EXPECT_EQ(run.err.rfind("Kon de server niet bereiken: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("(os error "), std::string::npos) << run.err;
    EXPECT_TRUE(run.err.ends_with(")\n")) << run.err;
}

// An online server whose session service refuses with escape sequences in its
// errorMessage: the refusal is printed, the sequences are not.
TEST(CliProgram, SessionServiceRefusalIsPrintedFiltered) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    // Declared before the peers that write to them, so at the end of the test the peers are
    // destroyed first.
    ScratchFile service_record, server_record;
    std::optional<ScriptedPeer> service = start_peer(
        "python3", {test_source_path("/tests/tools/session_service.py"), "--seconds", "30", "--record",
                    service_record.path.string()});
    ASSERT_TRUE(service);
    std::optional<ScriptedPeer> server = start_peer(
        "python3", {test_source_path("/tests/tools/login_scenarios.py"), "online-login", "--seconds", "30",
                    "--record", server_record.path.string()});
    ASSERT_TRUE(server);
    // ESC [2J (erase the screen), an OSC retitling the window, and C1 CSI (U+009B).
    const std::string body = R"({"errorMessage":"a\u001b[2Jb\u001b]0;titel\u0007c\u009b6nd"})";
    std::string body_hex;
    for (unsigned char c : body) body_hex += "0123456789abcdef"[c >> 4], body_hex += "0123456789abcdef"[c & 15];

    ProgramRun run = run_zarn(
        {"join", "127.0.0.1:" + std::to_string(server->port), "Steve"},
        {{"ZARN_SESSION_URL", "http://127.0.0.1:" + std::to_string(service->port) + "/reply/500/" + body_hex},
         {"ZARN_ACCESS_TOKEN", "token-xyz"},
         {"ZARN_PLAYER_UUID", "0123456789abcdef0123456789abcdef"}});
    server->wait();
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "Verbinding verbroken: de sessieserver van Mojang weigerde (500): a[2Jb]0;titelc6nd\n");
    EXPECT_EQ(service_record.lines().size(), 1u);
}

// A server without X11 or OpenGL: the program must not need those libraries to start,
// so the text commands run there, and the game window says what is missing.
TEST(CliProgram, TextCommandsRunWithoutTheWindowLibraries) {
    ZARN_SKIP_ON_WINDOWS("the Linux program's shared libraries");
    // `readelf -d` lists the libraries the loader must find before main can run. That catches a
    // link dependency even on a machine where the window libraries are installed and the program
    // would start anyway.
    std::optional<std::string> readelf = find_program("readelf");
    ASSERT_TRUE(readelf) << "readelf (binutils) not found";
    ProcessOptions options;
    options.program = *readelf;
    options.args = {"-d", test_binary_path("/zarn")};
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Pipe;
    Result<ChildProcess> child = process_start(options);
    ASSERT_TRUE(child) << child.error().message;
    Result<ProcessOutput> dynamic = process_communicate(child.value(), "", CommunicateLimits{});
    ASSERT_TRUE(dynamic) << dynamic.error().message;
    // Guards the loop below, whose checks look for absence: with empty or unexpected output they
    // would all pass without proving anything.
    ASSERT_NE(dynamic->out.find("(NEEDED)"), std::string::npos) << dynamic->out;
    // readelf prints names as "[libX11.so.6]". Searching for "[" plus the bare name matches at the
    // start of a name and with any version suffix, so "[libGL" also covers libGLX and
    // libGLdispatch.
    for (const char* library : {"libX11", "libXi", "libXrandr", "libGL", "libxcb"}) {
        EXPECT_EQ(dynamic->out.find(std::string("[") + library), std::string::npos) << library << "\n" << dynamic->out;
    }

    // Empty files by the libraries' names, searched first: the loader stops at them
    // ("file too short"), as if the libraries were absent or broken.
    const std::filesystem::path folder = ScratchFile().path.replace_extension();
    std::filesystem::create_directories(folder / "lib");
    // Removes the folder on every way out of the test, including an ASSERT that returns early. The
    // overload with an error code is used because an exception leaving a destructor would end the
    // test program.
    struct Removed {
        std::filesystem::path path;
        ~Removed() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removed{folder};
    // Rebuilds the lib folder on each call, so a run sees just the files listed for it and none
    // left from an earlier call. It returns the environment entry for run_zarn, which makes the
    // folder and its use one step. Each call replaces the previous set, so call it right at the
    // run it is meant for.
    const auto hide = [&](std::initializer_list<const char*> files) {
        std::filesystem::remove_all(folder / "lib");
        std::filesystem::create_directories(folder / "lib");
        for (const char* file : files) std::ofstream(folder / "lib" / file).flush();
        return std::vector<std::pair<std::string, std::string>>{{"LD_LIBRARY_PATH", (folder / "lib").string()}};
    };
    const auto all_hidden = {"libX11.so.6", "libXi.so.6", "libXrandr.so.2", "libGL.so.1", "libGLX.so.0",
                             "libGLdispatch.so.0", "libxcb.so.1"};

    std::optional<ScriptedPeer> status = start_test_server("status");
    ASSERT_TRUE(status);
    // Must succeed fully, with a parsed reply, although none of the listed libraries can be
    // loaded.
    ProgramRun ping = run_zarn({"ping", "127.0.0.1:" + std::to_string(status->port)}, hide(all_hidden));
    EXPECT_EQ(ping.exit_code, 0) << ping.err;
    EXPECT_NE(ping.out.find("  Versie    26.3 (protocol 777)\n"), std::string::npos) << ping.out;

    ScratchFile record;
    std::optional<ScriptedPeer> server = start_peer(
        "python3", {test_source_path("/tests/tools/login_scenarios.py"), "config-refusal", "--seconds", "30",
                    "--reason", "Server vol", "--record", record.path.string()});
    ASSERT_TRUE(server);
    ProgramRun join = run_zarn({"join", "127.0.0.1:" + std::to_string(server->port), "Steve"}, hide(all_hidden));
    // A refusal by the server during login is still a close with a reason, so the exit code is 0.
    EXPECT_EQ(join.exit_code, 0) << join.err;
    EXPECT_TRUE(join.out.ends_with("Verbinding gesloten door de server: Server vol\n")) << join.out << join.err;

    // The window names the first library it could not load, and nothing of the game
    // has started (no log in the working folder).
    const std::string install = " (Debian: apt install libx11-6 libxi6 libxrandr2 libgl1)\n";
    struct Case {
        std::initializer_list<const char*> hidden;
        std::string err;
    };
    // With everything hidden the message names libX11.so.6, so that one is tried first. The second
    // row hides just libGL.so.1 and therefore needs loadable X11 libraries on the test machine;
    // without them the message would name one of those instead.
    const Case cases[] = {
        {all_hidden, "Fout: het spelvenster heeft X11 en OpenGL nodig, maar libX11.so.6 ontbreekt" + install},
        {{"libGL.so.1"}, "Fout: het spelvenster heeft X11 en OpenGL nodig, maar libGL.so.1 ontbreekt" + install},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        // The last argument makes the scratch folder the working folder, which is where the check
        // below looks for the log. The folder is shared by both rows, so a log written in the
        // first would fail the second as well.
        ProgramRun menu = run_zarn({"menu", "Steve"}, hide(c.hidden), folder.string());
        EXPECT_EQ(menu.exit_code, 1);
        EXPECT_EQ(menu.out, "");
        EXPECT_EQ(menu.err, c.err);
        EXPECT_FALSE(std::filesystem::exists(folder / "tovi.log"));
    }
}

}  // namespace
