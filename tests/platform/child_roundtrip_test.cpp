// What a started program receives: its words exactly as given (blanks, quotes,
// backslashes, non-ASCII, empty words), the variables set for it, its working folder
// and a null standard input. The child is this test program itself, run with one
// hidden test that reports what it got through the console layer, so the round trip
// crosses both the starting side and the child's own reading of its command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/process.h"

namespace {

constexpr const char* kChildVariable = "ZARN_ROUNDTRIP_CHILD";

std::string hex(std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string unhex(std::string_view text) {
    std::string out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) out += static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
    return out;
}

// "KEY:hex" lines of the child's output, in order.
std::vector<std::pair<std::string, std::string>> reports(const std::string& out) {
    std::vector<std::pair<std::string, std::string>> lines;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with("@@")) {
            const size_t colon = line.find(':');
            if (colon != std::string::npos) lines.emplace_back(line.substr(2, colon - 2), unhex(line.substr(colon + 1)));
        }
        at = end + 1;
    }
    return lines;
}

}  // namespace

// Run only as the child of the test below.
TEST(ChildRoundTrip, DISABLED_ReportWhatArrived) {
    if (!env_get(kChildVariable)) GTEST_SKIP() << "only as a started child";
    const std::string mode = env_get("ZARN_ROUNDTRIP_MODE").value_or("");
    if (mode == "sleep") {
        clock_sleep_millis(60000);
        return;
    }
    if (mode == "flood") {
        const std::string block(64 * 1024, 'x');
        for (int i = 0; i < 256; ++i) console_write(ConsoleStream::Out, block);
        return;
    }
    const auto& argvs = testing::internal::GetArgvs();
    std::vector<std::string> storage(argvs.begin(), argvs.end());
    std::vector<char*> argv;
    for (auto& word : storage) argv.push_back(word.data());
    std::string out;
    for (const auto& word : console_arguments(static_cast<int>(argv.size()), argv.data()))
        out += "@@arg:" + hex(word) + "\n";
    out += "@@env:" + hex(env_get("ZARN_ROUNDTRIP_VALUE").value_or("<unset>")) + "\n";
    auto here = current_dir();
    out += "@@dir:" + hex(here.ok() ? std::filesystem::path(here.value()).filename().string() : "<error>") + "\n";
    console_write(ConsoleStream::Out, out);
}

TEST(ChildRoundTrip, WordsVariablesAndFolderArriveUnchanged) {
    const auto self = console_program_path();
    ASSERT_TRUE(self);
    const std::vector<std::string> words = {
        "plain",
        "",
        "two words",
        "tab\there",
        "quote\"inside",
        "\"quoted\"",
        "back\\slash",
        "trailing\\",
        "trailing two\\\\",
        "slashes before quote\\\\\"x",
        "\\\\server\\share\\",
        "z\xC3\xABn \xE2\x82\xAC \xF0\x9F\x98\x80",  // e-diaeresis, euro sign, an emoji
        "%PATH% ^&|<> $HOME `x` *",
        "-",
    };
    const auto folder = std::filesystem::temp_directory_path() / "zarn roundtrip folder";
    std::filesystem::create_directories(folder);

    ProcessOptions options;
    options.program = *self;
    options.args = {"--gtest_filter=ChildRoundTrip.DISABLED_ReportWhatArrived", "--gtest_also_run_disabled_tests"};
    options.args.insert(options.args.end(), words.begin(), words.end());
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Pipe;
    options.stderr_mode = StdioMode::Pipe;
    options.window = ConsoleWindow::Hidden;
    options.working_dir = folder.string();
    options.env = {{kChildVariable, "1"}, {"ZARN_ROUNDTRIP_VALUE", "waarde met \xC3\xA9\xC3\xA9n \"quote\""}};

    auto child = process_start(options);
    ASSERT_TRUE(child.ok()) << child.error().message;
    auto output = process_communicate(child.value(), {});
    ASSERT_TRUE(output.ok()) << output.error().message;
    EXPECT_EQ(output.value().exit_code, 0) << output.value().out << output.value().err;

    std::vector<std::string> args;
    std::string env_value, dir;
    for (const auto& [key, value] : reports(output.value().out)) {
        if (key == "arg") args.push_back(value);
        else if (key == "env") env_value = value;
        else if (key == "dir") dir = value;
    }
    // GoogleTest's own flags come first; what follows them is ours, word for word.
    ASSERT_EQ(args.size(), words.size() + 2) << output.value().out;
    for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(args[i + 2], words[i]) << "word " << i;
    EXPECT_EQ(env_value, "waarde met \xC3\xA9\xC3\xA9n \"quote\"");
    EXPECT_EQ(dir, "zarn roundtrip folder");
    std::filesystem::remove(folder);
}

// A child past its time or its output limit is ended, and says so; the parent is not
// left waiting on pipes that the child held.
TEST(ChildRoundTrip, TimeAndOutputLimitsEndTheChild) {
    const auto self = console_program_path();
    ASSERT_TRUE(self);
    struct Case {
        const char* mode;
        CommunicateLimits limits;
        CommunicateEnd end;
    };
    const Case cases[] = {
        {"sleep", {.timeout_millis = 300}, CommunicateEnd::TimedOut},
        {"flood", {.max_stdout = 100000}, CommunicateEnd::OutputTooLarge},
        {"", {.timeout_millis = 600000}, CommunicateEnd::Exited},
    };
    for (const auto& c : cases) {
        ProcessOptions options;
        options.program = *self;
        options.args = {"--gtest_filter=ChildRoundTrip.DISABLED_ReportWhatArrived", "--gtest_also_run_disabled_tests"};
        options.stdin_mode = StdioMode::Pipe;
        options.stdout_mode = StdioMode::Pipe;
        options.stderr_mode = StdioMode::Pipe;
        options.env = {{kChildVariable, "1"}, {"ZARN_ROUNDTRIP_MODE", c.mode}};
        auto child = process_start(options);
        ASSERT_TRUE(child.ok()) << child.error().message;
        // Input the child never reads must not hold anything up either.
        auto output = process_communicate(child.value(), std::string(1 << 20, 'i'), c.limits);
        ASSERT_TRUE(output.ok()) << output.error().message;
        EXPECT_EQ(output.value().end, c.end) << c.mode;
        if (c.end == CommunicateEnd::OutputTooLarge) {
            EXPECT_EQ(output.value().out.size(), 100000u);
        }
        if (c.end == CommunicateEnd::Exited) {
            EXPECT_EQ(output.value().exit_code, 0) << output.value().err;
        } else {
            EXPECT_NE(output.value().exit_code, 0);
        }
        EXPECT_TRUE(process_try_wait(child.value()).value().has_value());
    }
}
