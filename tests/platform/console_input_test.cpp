// Console input lines: line ends, the last line without one, lines too long to hold,
// text that is not UTF-8, and interrupted reads, through the shared line splitter and
// (on Linux) through a real pipe; console UTF-16 units with Ctrl+Z and surrogates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console_input.h"

#ifndef _WIN32
#include <csignal>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#endif

namespace {

// The lines the splitter hands out for input that arrives in the given pieces.
std::vector<ConsoleLine> split(const std::vector<std::string>& pieces) {
    ConsoleInput input;
    std::vector<ConsoleLine> lines;
    ConsoleLine line;
    for (const std::string& piece : pieces) {
        input.pending += piece;
        while (console_take_line(input, line)) lines.push_back(line);
    }
    input.ended = true;
    while (console_take_line(input, line)) lines.push_back(line);
    return lines;
}

std::string describe(const std::vector<ConsoleLine>& lines) {
    std::string out;
    for (const ConsoleLine& line : lines) {
        out += line.end == ConsoleLineEnd::Line ? "[" + line.text + "]" : std::string("<niet utf-8>");
    }
    return out;
}

TEST(ConsoleInput, LineSplitting) {
    struct Row {
        const char* name;
        std::vector<std::string> pieces;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"plain lines", {"a\nb\n"}, "[a][b]"},
        {"carriage return and line feed", {"a\r\nb\r\n"}, "[a][b]"},
        {"a carriage return only before the feed goes", {"a\rb\r\r\n"}, "[a\rb\r]"},
        {"last line without a feed", {"a\nb"}, "[a][b]"},
        {"empty lines", {"\n\r\n\n"}, "[][][]"},
        {"line split over reads", {"ha", "l", "lo\r", "\nnog"}, "[hallo][nog]"},
        {"character split over reads", {"caf\xc3", "\xa9\n"}, "[caf\xc3\xa9]"},
        {"not UTF-8", {"ok\n\xc3\x28\nna\n"}, "[ok]<niet utf-8>[na]"},
        {"surrogate encoded in UTF-8", {"\xed\xa0\x80\n"}, "<niet utf-8>"},
        {"nothing", {}, ""},
    };
    for (const Row& row : rows) EXPECT_EQ(describe(split(row.pieces)), row.expected) << row.name;
}

TEST(ConsoleInput, LongLinesAreCutBetweenCharacters) {
    // One byte short of the limit, then a three-byte character across it.
    std::string line(kConsoleLineMax - 1, 'a');
    line += "\xe2\x82\xac";  // the euro sign
    line += "rest";
    std::vector<ConsoleLine> lines = split({line + "\n"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].end, ConsoleLineEnd::Line);
    EXPECT_EQ(lines[0].text, std::string(kConsoleLineMax - 1, 'a'));
    EXPECT_EQ(lines[1].text, "\xe2\x82\xac" "rest");

    // A line of exactly the limit stays whole.
    lines = split({std::string(kConsoleLineMax, 'b') + "\nc\n"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text.size(), kConsoleLineMax);
    EXPECT_EQ(lines[1].text, "c");
}

// Console text as UTF-16 units, the way the console hands it out.
TEST(ConsoleInput, ConsoleUnitsToLines) {
    struct Row {
        const char* name;
        std::u16string units;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"plain lines", u"hallo\r\n/tp\r\n", "[hallo][/tp]"},
        {"beyond the basic plane", u"\U0001F600 \u00e9\r\n", "[\xf0\x9f\x98\x80 \xc3\xa9]"},
        {"Ctrl+Z inside a line is dropped", u"ha\x1allo\x1a\r\n", "[hallo]"},
        {"Ctrl+Z at the start ends the input", u"een\r\n\x1a\r\nnooit\r\n", "[een]<einde>"},
        {"Ctrl+Z at the start of the last line", u"een\r\n\x1a", "[een]<einde>"},
        {"lone high surrogate", u"a\xd83d\r\nb\r\n", "<niet utf-8>[b]"},
        {"lone low surrogate", std::u16string(u"x") + char16_t(0xDE00) + u"\r\n", "<niet utf-8>"},
        {"swapped pair", std::u16string{char16_t(0xDE00), char16_t(0xD83D), u'\n'}, "<niet utf-8>"},
        {"last line without an end", u"een\r\ntwee", "[een][twee]"},
    };
    for (const Row& row : rows) {
        ConsoleInput input;
        input.pending_wide = row.units;
        input.ended = true;
        std::string got;
        ConsoleLine line;
        while (console_take_wide_line(input, line)) {
            if (line.end == ConsoleLineEnd::Line) got += "[" + line.text + "]";
            else if (line.end == ConsoleLineEnd::EndOfInput) got += "<einde>";
            else got += "<niet utf-8>";
            if (line.end == ConsoleLineEnd::EndOfInput) break;
        }
        EXPECT_EQ(got, row.expected) << row.name;
    }
}

#ifndef _WIN32
TEST(ConsoleInput, ReadsAPipeAndRetriesInterruptedReads) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // A handler without SA_RESTART, so the blocked read really returns EINTR.
    struct sigaction action {};
    action.sa_handler = [](int) {};
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    std::atomic<bool> started{false};
    std::vector<ConsoleLine> lines;
    std::thread reader([&] {
        ConsoleInput input;
        input.fd = fds[0];
        started = true;
        for (;;) {
            ConsoleLine line = console_read_line(input);
            if (line.end != ConsoleLineEnd::Line) {
                lines.push_back(line);
                return;
            }
            lines.push_back(line);
        }
    });
    while (!started) std::this_thread::yield();
    // Interrupt the reader a few times while it waits; the read must simply go on.
    for (int i = 0; i < 5; ++i) {
        pthread_kill(reader.native_handle(), SIGUSR1);
        std::this_thread::yield();
    }
    const std::string input = "een\ntwee\r\ndrie";
    ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    for (int i = 0; i < 5; ++i) pthread_kill(reader.native_handle(), SIGUSR1);
    close(fds[1]);
    reader.join();
    close(fds[0]);
    sigaction(SIGUSR1, &previous, nullptr);

    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "een");
    EXPECT_EQ(lines[1].text, "twee");
    EXPECT_EQ(lines[2].text, "drie");
    EXPECT_EQ(lines[3].end, ConsoleLineEnd::EndOfInput);
}

TEST(ConsoleInput, ReadErrorOnABadDescriptor) {
    ConsoleInput input;
    input.fd = -1;
    EXPECT_EQ(console_read_line(input).end, ConsoleLineEnd::ReadError);
}
#endif

}  // namespace
