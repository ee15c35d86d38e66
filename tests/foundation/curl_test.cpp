/*
 * Drives curl_request and curl_download_files and checks curl's arguments, its standard input, how
 * its output is split, and the Dutch error texts. The CurlRequest tests share one Python HTTP
 * server, whose address is in base_, while dir_ is a fresh temporary folder per test. Where a test
 * must see or steer curl itself, it puts a shell script named curl first on PATH; that script
 * either records its input and runs the real curl, or prints fixed output. Script and test
 * exchange data through files in dir_, so inputs are written before the request and recordings are
 * read after it.
 */
#include "foundation/curl.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/env.h"
#include "platform/process.h"
#include "support/scoped_env.h"
#include "support/server_port.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty text without an error, so tests that care whether a
// file exists ask fs::exists instead.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& path, std::string_view text, bool executable = false) {
    std::ofstream(path, std::ios::binary) << text;
    if (executable) fs::permissions(path, fs::perms::owner_all);
}

std::string to_hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: as a signed char, 0xC3 would be negative and index before the
    // digits. Here it gives 12 and 3, so "c3".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

fs::path make_temp_dir() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string, and afterwards it holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "zarn-curl-XXXXXX").string();
    // EXPECT is used because ASSERT returns without a value, which does not compile in a function
    // that returns a path.
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    return pattern;
}

// Collects curl's error lines while it lives.
struct CurlLogCapture {
    CurlLogCapture() {
        // The list is static and outlives each capture, so lines left by an earlier test are
        // dropped here.
        lines.clear();
        curl_set_error_log([](std::string_view line) { lines.emplace_back(line); });
    }
    ~CurlLogCapture() { curl_set_error_log(nullptr); }
    // A copy's destructor would switch the log off while the first capture is still in use.
    CurlLogCapture(const CurlLogCapture&) = delete;
    CurlLogCapture& operator=(const CurlLogCapture&) = delete;
    static inline std::vector<std::string> lines;
};

// The HTTP server of tests/tools, shared by the whole suite.
class CurlRequest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A proxy set for the machine must not take the requests to the test server.
        (void)env_set("NO_PROXY", "127.0.0.1,localhost");
        (void)env_set("no_proxy", "127.0.0.1,localhost");
        // Looked up before any test puts its own script on PATH. The spy ends by running this
        // path, so if it pointed at the spy, the script would start itself over and over.
        real_curl_ = find_program("curl").value_or("");
        ProcessOptions options;
        options.program = "python3";
        options.args = {test_source_path("/tests/tools/http_test_server.py")};
        options.stdin_mode = StdioMode::Null;
        // The server's standard output is a pipe because the port it listens on is read from it
        // below.
        options.stdout_mode = StdioMode::Pipe;
        auto started = process_start(options);
        ASSERT_TRUE(started.ok()) << started.error().message;
        server_ = new ChildProcess(std::move(started).value());
        const std::string line = server_port_line(*server_);
        base_ = "http://127.0.0.1:" + line;
    }

    static void TearDownTestSuite() {
        // server_ is still null when the server could not be started, as the assertion in the
        // set-up returns before it is assigned.
        if (server_) {
            (void)process_kill(*server_);
            (void)process_wait(*server_);
            delete server_;
            server_ = nullptr;
        }
    }

    void SetUp() override {
        ASSERT_FALSE(real_curl_.empty()) << "curl is needed for these tests";
        // If no port could be read, base_ is just this prefix, and the test stops here instead of
        // failing later with a puzzling connection error.
        ASSERT_NE(base_, "http://127.0.0.1:");
        dir_ = make_temp_dir();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Puts a curl first on PATH that records its arguments (NUL-separated) and its
    // standard input, then hands both to the real curl.
    void install_spy() {
        // The script ends each argument with a NUL, which cannot occur inside an argument.
        // Standard input can be read only once, so it is saved to a file and the real curl reads
        // that file. Because of exec, curl's own exit code is what the caller gets.
        write_file(dir_ / "curl",
                   "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + (dir_ / "argv").string() + "'\ncat > '" +
                       (dir_ / "stdin").string() + "'\nexec '" + real_curl_ + "' \"$@\" < '" +
                       (dir_ / "stdin").string() + "'\n",
                   true);
        // The guard is made before PATH changes, so that it holds the old value. It is a member
        // because PATH must stay changed after this method returns, until the fixture is
        // destroyed.
        path_guard_.emplace("PATH");
        ASSERT_TRUE(env_set("PATH", dir_.string() + ":" + env_get("PATH").value_or("/usr/bin")).ok());
    }

    // Each NUL closes one argument, so "-X\0GET\0" gives two entries. Line feeds are kept inside
    // an entry, which the "\n%{http_code}" argument needs.
    std::vector<std::string> spy_argv() {
        std::vector<std::string> out;
        std::string all = read_file(dir_ / "argv");
        size_t start = 0;
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == '\0') {
                out.push_back(all.substr(start, i - start));
                start = i + 1;
            }
        return out;
    }

    // The line of the echo route that starts with prefix, without the prefix.
    static std::string echo_field(const std::string& body, const std::string& prefix) {
        std::istringstream lines(body);
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with(prefix)) return line.substr(prefix.size());
        // This text sets a missing line apart from a line with an empty value, which gives "".
        return "<none>";
    }

    static inline ChildProcess* server_ = nullptr;
    static inline std::string base_;
    static inline std::string real_curl_;
    fs::path dir_;
    // Stays empty in tests that do not call install_spy.
    std::optional<EnvGuard> path_guard_;
};

TEST_F(CurlRequest, GetPassesOnlyFixedArgumentsAndAnEmptyConfiguration) {
    install_spy();
    const std::string url = base_ + "/echo";
    auto r = curl_request("GET", url, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(echo_field(r->body, "method "), "GET");
    EXPECT_EQ(echo_field(r->body, "header accept: "), "application/json");
    EXPECT_EQ(echo_field(r->body, "header authorization: "), "<none>");
    EXPECT_EQ(echo_field(r->body, "body-hex "), "");

    // The whole list is compared, so an added, dropped or moved argument fails the test. "-w"
    // makes curl print a line feed and the status after the body, which is what the output is
    // later split on. "-K -" makes curl read further options from standard input, which is empty
    // here because there is neither a token nor a body. Plain http is allowed for the local
    // address, but a redirect may go to https only.
    const std::vector<std::string> expected = {
        "-sS", "--max-time", "30", "--connect-timeout", "10", "--proto", "=http", "--proto-redir", "=https",
        "-X",  "GET",        "-w", "\n%{http_code}",      "-H", "Accept: application/json", "-K", "-", url};
    EXPECT_EQ(spy_argv(), expected);
    EXPECT_EQ(read_file(dir_ / "stdin"), "");
}

TEST_F(CurlRequest, SecretsTravelOnStandardInputAndArriveByteForByte) {
    install_spy();
    struct Case {
        std::string token;
        std::string body;
        std::string sent_token;  // as the server sees it after "Bearer "
    };
    const std::vector<Case> cases = {
        {"plain-token", "{\"accessToken\":\"abc\",\"serverId\":\"-1a\"}", "plain-token"},
        // Backslashes must survive the configuration syntax, in the token and the body.
        {"ab\\cd\\", "C:\\pad\\ \\\\ \\n is not a line feed\\", "ab\\cd\\"},
        // A line break in the token is dropped; one in the body is kept, CR and tab too.
        {"ab\ncd\r", "line1\nline2\r\nx\ty\n", "abcd"},
        // An attempt to close the quote and start another option stays inside the value.
        {"x\"\nurl = \"http://127.0.0.1:1/\"", "\"\nurl = \"http://127.0.0.1:1/\"\n-o /tmp/zarn-owned\n",
         "xurl = http://127.0.0.1:1/"},
        // A body that names a file is sent as text, never replaced by the file.
        {"tok-3f9a", "@/etc/passwd", "tok-3f9a"},
        {"tok-3f9a", "zo\xC3\xAB \xE2\x98\x83 \x01\x7f", "tok-3f9a"},
        {"tok-3f9a", "", "tok-3f9a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto r = curl_request("POST", base_ + "/echo", std::string("application/json"), c.token, c.body);
        ASSERT_TRUE(r.ok()) << r.error().message;
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(echo_field(r->body, "method "), "POST");
        // Compared as hex because the bodies hold control bytes and line feeds, which would break
        // the line-based echo answer.
        EXPECT_EQ(echo_field(r->body, "body-hex "), to_hex(c.body));
        EXPECT_EQ(echo_field(r->body, "header authorization: "), "Bearer " + c.sent_token);
        EXPECT_EQ(echo_field(r->body, "header content-type: "), "application/json");
        for (const auto& arg : spy_argv()) {
            // Searching for an empty text always finds it at position 0, so the last case would
            // fail without this check.
            if (!c.body.empty()) {
                EXPECT_EQ(arg.find(c.body), std::string::npos) << arg;
            }
            EXPECT_EQ(arg.find(c.token), std::string::npos) << arg;
        }
        const std::string config = read_file(dir_ / "stdin");
        // The token and the body must show up here, on standard input, because the loop above
        // proved they are not among the arguments.
        EXPECT_TRUE(config.starts_with("header = \"Authorization: Bearer ")) << config;
        // data-raw is the option that gives a leading "@" no special meaning; with curl's plain
        // data option "@/etc/passwd" would send that file. An empty body also produces this line,
        // unlike std::nullopt, which leaves the body out.
        EXPECT_NE(config.find("\ndata-raw = \""), std::string::npos) << config;
    }
    // The fourth body contains "-o /tmp/zarn-owned" on a line of its own. Had curl read that as an
    // option, it would have written this file.
    EXPECT_FALSE(fs::exists("/tmp/zarn-owned"));
}

TEST_F(CurlRequest, LargeBodiesBothWaysDoNotStall) {
    // Escaping doubles this body to nearly the most one configuration line may hold.
    std::string body;
    // Each pass adds six quotes, two backslashes and a line feed, and each of those nine takes one
    // more character once quoted. With a four-digit i, a pass grows from 20 to 29 characters.
    for (int i = 0; body.size() < 30000; ++i) body += "{\"n\":" + std::to_string(i) + ",\"s\":\"\\\\\"}\n";
    auto r = curl_request("POST", base_ + "/echo", std::string("text/plain"), std::nullopt, body);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(echo_field(r->body, "body-hex "), to_hex(body));

    // Too large for curl to read as one line: refused with a clear text, not cut off.
    const std::string huge(200000, 'a');
    auto too_big = curl_request("POST", base_ + "/echo", std::string("text/plain"), std::nullopt, huge);
    ASSERT_FALSE(too_big.ok());
    EXPECT_EQ(too_big.error().message, "verzoek aan " + base_.substr(7) + " is te groot (200000 bytes)");

    auto big = curl_request("GET", base_ + "/big/3000000", std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(big.ok()) << big.error().message;
    EXPECT_EQ(big->body.size(), 3000000u);
    // Position 2999984 is 16 before the end, so this proves that the tail arrived and that the
    // status separator was removed from it.
    EXPECT_EQ(big->body.substr(2999984), "0123456789abcdef");

    CurlLimits small;
    small.max_response_bytes = 1000;
    // Going over the limit fails the whole request; the first 1000 bytes are not returned as if
    // they were the answer.
    auto refused = curl_request("GET", base_ + "/big/3000000", std::nullopt, std::nullopt, std::nullopt, small);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "antwoord van " + base_.substr(7) + " is groter dan 1000 bytes");
}

TEST_F(CurlRequest, EveryStatusIsAResultWithItsBody) {
    // An ok result means only that the transfer worked, so callers have to look at the status
    // themselves. A 204 answer has no body in HTTP, hence the exception below.
    for (int code : {201, 204, 400, 404, 500, 503}) {
        auto r = curl_request("GET", base_ + "/status/" + std::to_string(code), std::nullopt, std::nullopt,
                              std::nullopt);
        ASSERT_TRUE(r.ok()) << r.error().message;
        EXPECT_EQ(r->status, code);
        // The body's own final line feed stays; only curl's separator goes.
        if (code != 204) {
            EXPECT_EQ(r->body, "status " + std::to_string(code) + "\n");
        }
    }
    auto bytes = curl_request("GET", base_ + "/bytes", std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(bytes.ok());
    // EF BF BD is U+FFFD, the UTF-8 replacement character, so this body has two of them between
    // "ok" and "!".
    EXPECT_EQ(bytes->body, "ok\xEF\xBF\xBD\xEF\xBF\xBD!");
}

TEST_F(CurlRequest, AFailedTransferFailsEvenAfterAStatusArrived) {
    // The server promises 100 bytes and closes after 10: curl prints 200 but exits 18.
    auto cut = curl_request("GET", base_ + "/truncated", std::nullopt, std::nullopt, std::nullopt);
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().message,
              "verzoek aan " + base_.substr(7) + " is mislukt: het antwoord kwam niet helemaal binnen (curl-foutcode 18)");

    // The server stalls after the headers: the time limit ends it with exit code 28.
    CurlLimits quick;
    // Shorter than the default of 30 seconds that the argument list above shows, to keep the test
    // quick.
    quick.max_time_seconds = 2;
    auto stalled = curl_request("GET", base_ + "/stall", std::nullopt, std::nullopt, std::nullopt, quick);
    ASSERT_FALSE(stalled.ok());
    EXPECT_EQ(stalled.error().message,
              "verzoek aan " + base_.substr(7) + " is mislukt: de tijd is verstreken (curl-foutcode 28)");
}

// The message says in Dutch what curl's exit code means; curl's own English line goes
// to the error log and nowhere else.
TEST_F(CurlRequest, NoServerGivesTheHostAndCurlsReasonInDutch) {
    const CurlLogCapture log;
    // Nothing is expected to listen on port 1, so the connection is refused at once.
    auto r = curl_request("GET", "http://127.0.0.1:1/x", std::nullopt, std::nullopt, std::nullopt);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "geen verbinding met 127.0.0.1:1: de server neemt niet op (curl-foutcode 7)");
    ASSERT_EQ(CurlLogCapture::lines.size(), 1u);
    // Only the start is compared, since the rest of the line is curl's own wording and may differ
    // between curl versions.
    EXPECT_TRUE(CurlLogCapture::lines[0].starts_with("curl: (7) ")) << CurlLogCapture::lines[0];
}

TEST_F(CurlRequest, OnlyHttpsLeavesThisMachine) {
    install_spy();
    // Two of these hosts merely begin with a local name, so the host must be compared as a whole
    // and not by its first characters.
    for (const char* url : {"http://example.com/x", "ftp://127.0.0.1/x", "file:///etc/passwd",
                            "http://127.0.0.1.example.com/", "-o/tmp/x", "http://localhost.evil/"}) {
        auto r = curl_request("GET", url, std::nullopt, std::nullopt, std::nullopt);
        ASSERT_FALSE(r.ok()) << url;
        EXPECT_TRUE(r.error().message.starts_with("alleen https-adressen zijn toegestaan: ")) << url;
    }
    // In the first address the backslash makes the host ambiguous: it is either evil.example or,
    // after the "@", 127.0.0.1. The others hold a space or a line feed, or are empty.
    for (const char* url : {"http://evil.example\\@127.0.0.1/", "https://h/a b", "https://h/\n-o/tmp/x", ""}) {
        auto r = curl_request("GET", url, std::nullopt, std::nullopt, std::nullopt);
        ASSERT_FALSE(r.ok()) << url;
    }
    EXPECT_EQ(curl_request("GET", "https://h/a b", std::nullopt, std::nullopt, std::nullopt).error().message,
              "ongeldig adres: h");
    // Has to come before the next request, which does start the spy and creates this file.
    EXPECT_FALSE(fs::exists(dir_ / "argv"));  // curl was never started

    auto https = curl_request("GET", "https://127.0.0.1:1/", std::nullopt, std::nullopt, std::nullopt);
    ASSERT_FALSE(https.ok());
    // The request fails, but the spy writes its arguments before it runs curl, so they can still
    // be read. Five entries come before "--proto", which puts its value at index 6.
    const auto argv = spy_argv();
    ASSERT_GE(argv.size(), 7u);
    EXPECT_EQ(argv[5], "--proto");
    EXPECT_EQ(argv[6], "=https");
}

TEST_F(CurlRequest, MissingCurlIsReportedAndNeverTakenFromTheCurrentFolder) {
    // A curl in the current folder, reachable only through relative PATH entries.
    write_file(dir_ / "curl", "#!/bin/sh\necho planted > planted\n", true);
    EnvGuard guard("PATH");
    // Held in an optional so that the test can leave the folder before TearDown deletes it.
    std::optional<CurrentDirGuard> in_dir(std::in_place, dir_);
    // By Unix custom an empty PATH, or an empty entry as in ":.:", means the current folder, so
    // these count as relative entries too.
    for (const char* path : {"", ".", ":.:", "./"}) {
        ASSERT_TRUE(env_set("PATH", path).ok());
        auto r = curl_request("GET", "https://example.com/", std::nullopt, std::nullopt, std::nullopt);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message, "kon curl niet starten (No such file or directory (os error 2))");
    }
    in_dir.reset();
    // The planted script would have created this file in the current folder, which was dir_ during
    // the loop.
    EXPECT_FALSE(fs::exists(dir_ / "planted"));
}

// A stand-in curl that prints fixed output, to pin down how the output is read.
TEST_F(CurlRequest, OutputIsSplitAtTheLastLineFeed) {
    // The script empties its standard input first, so that whoever writes to it does not hit a
    // closed pipe. It reads its output, error text and exit code from files on every run, so a
    // case only has to rewrite those files.
    write_file(dir_ / "curl",
               "#!/bin/sh\ncat > /dev/null\ncat '" + (dir_ / "out").string() + "'\ncat '" + (dir_ / "err").string() +
                   "' >&2\nexit $(cat '" + (dir_ / "code").string() + "')\n",
               true);
    EnvGuard guard("PATH");
    ASSERT_TRUE(env_set("PATH", dir_.string() + ":/usr/bin:/bin").ok());
    struct Case {
        std::string out;
        int code;
        int status;  // 0: an error is expected
        std::string body_or_error;
    };
    // Text after the last line feed is the status, with spaces around it and a plus sign allowed.
    // So "two\nlines\n\n +201 " gives 201 and the body "two\nlines\n", but a line feed after the
    // number leaves nothing to read. Zero and values above 65535 are no status. With a valid
    // status, a non-zero exit code gives "verzoek ... is mislukt"; without one, the text is "geen
    // verbinding met ...", even for exit code 0.
    const std::vector<Case> cases = {
        {"{\"a\":1}\n404", 0, 404, "{\"a\":1}"},
        {"200", 0, 200, ""},
        {"two\nlines\n\n+201 \r\n", 0, 0, "geen verbinding met h:9: geen geldig antwoord (curl-foutcode 0)"},
        {"two\nlines\n\n +201 ", 0, 201, "two\nlines\n"},
        {"\n000", 6, 0, "geen verbinding met h:9: de servernaam is niet gevonden (curl-foutcode 6)"},
        {"\n0", 35, 0, "geen verbinding met h:9: de beveiligde verbinding lukte niet (curl-foutcode 35)"},
        {"x\n65536", 0, 0, "geen verbinding met h:9: geen geldig antwoord (curl-foutcode 0)"},
        {"x\n2OO", 99, 0, "geen verbinding met h:9: onbekende fout (curl-foutcode 99)"},
        {"x\n65535", 0, 65535, "x"},
        {"x\n200", 56, 0, "verzoek aan h:9 is mislukt: de verbinding werd verbroken (curl-foutcode 56)"},
        {"", 7, 0, "geen verbinding met h:9: de server neemt niet op (curl-foutcode 7)"},
    };
    // The surrounding spaces, the CR and the blank line must not reach the log. The 7 in this text
    // stays the same in every case, so the error message can only get its number from the exit
    // code.
    write_file(dir_ / "err", "  curl: (7) kapot\r\n\n");
    const CurlLogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        write_file(dir_ / "out", c.out);
        write_file(dir_ / "code", std::to_string(c.code));
        // One capture spans all the cases, so the lines of the previous case have to go first.
        CurlLogCapture::lines.clear();
        auto r = curl_request("GET", "https://h:9/p", std::nullopt, std::nullopt, std::nullopt);
        if (c.status == 0) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().message, c.body_or_error);
            EXPECT_EQ(CurlLogCapture::lines, std::vector<std::string>{"curl: (7) kapot"});
        } else {
            ASSERT_TRUE(r.ok()) << r.error().message;
            EXPECT_EQ(r->status, c.status);
            EXPECT_EQ(r->body, c.body_or_error);
        }
    }
}

// A download's failure: curl's error lines reach the error log, not this program's
// standard error; the progress bar still does, when it is asked for.
TEST_F(CurlRequest, DownloadErrorLinesGoToTheLogOnly) {
    // The progress bar redraws itself with carriage returns and shares standard error with the
    // error line, so the two must be told apart within one stream.
    write_file(dir_ / "curl",
               "#!/bin/sh\nprintf '\\r##      12.5%%\\r######  50.0%%\\n' >&2\n"
               "printf 'curl: (6) Could not resolve host: piston-meta.example\\n' >&2\nexit 6\n",
               true);
    EnvGuard guard("PATH");
    ASSERT_TRUE(env_set("PATH", dir_.string() + ":/usr/bin:/bin").ok());
    const CurlFile file{"https://piston-meta.example/x", dir_ / "x"};
    for (const bool progress : {false, true}) {
        SCOPED_TRACE(progress);
        const CurlLogCapture log;
        CurlDownloadOptions options;
        options.progress = progress;
        ::testing::internal::CaptureStderr();
        const Result<int> code = curl_download_files(std::span(&file, 1), options);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(code.ok()) << code.error().message;
        // A failed download is still an ok result that carries curl's exit code; callers have to
        // compare it with 0 and can turn it into text with curl_failure_reason.
        EXPECT_EQ(*code, 6);
        EXPECT_EQ(curl_failure_reason(*code), "de servernaam is niet gevonden (curl-foutcode 6)");
        EXPECT_EQ(CurlLogCapture::lines, std::vector<std::string>{"curl: (6) Could not resolve host: piston-meta.example"});
        EXPECT_EQ(printed, progress ? "\r##      12.5%\r######  50.0%\n" : "");
    }
}

TEST(CurlText, HostPartAndConfigurationQuoting) {
    const std::pair<const char*, const char*> hosts[] = {
        {"https://sessionserver.example:8443/session/minecraft/join", "sessionserver.example:8443"},
        {"https://host", "host"},
        {"https://host/", "host"},
        {"host/path", "host/path"},
        {"nohost", "nohost"},
    };
    for (const auto& [url, host] : hosts) EXPECT_EQ(curl_url_host(url), host) << url;

    // Quotes and backslashes get a backslash, and LF, CR and tab become \n, \r and \t, so a value
    // stays on one configuration line.
    EXPECT_EQ(curl_config_quote("a\"b\\c\nd\re\tf"), "\"a\\\"b\\\\c\\nd\\re\\tf\"");
    EXPECT_EQ(curl_config_quote(""), "\"\"");
}

TEST(CurlText, NulInABodyIsRefusedBeforeCurlRuns) {
    // The length is given because a string built from the literal alone would end at the NUL and
    // hold just "a".
    auto r = curl_request("POST", "https://h/p", std::nullopt, std::nullopt, std::string("a\0b", 3));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "verzoek aan h bevat een nul-byte");
}

}  // namespace
