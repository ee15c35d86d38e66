// The text-only client's console lines: "#click" with its number rules, "?"
// suggestion requests, chat and commands, and when the input thread stops (end of
// input, a line that is not UTF-8, a failed chat send) or goes on (failed clicks and
// suggestion requests). Lines are fed to the thread's body from a scripted source, and
// on Linux also through a real pipe; what it sends is read back from a loopback
// connection.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "cli/bot_console.h"
#include "net/play_send_rig.h"
#include "net/packet_buffer.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

using namespace play_send_rig;

using Numbers = std::optional<std::array<int32_t, 5>>;

TEST(BotConsole, ClickNumbers) {
    struct Row {
        std::string rest;
        Numbers expected;
    };
    const std::vector<Row> rows = {
        {"0 1 5 0 0", std::array<int32_t, 5>{0, 1, 5, 0, 0}},
        {"0 1 x 5 0 0", std::array<int32_t, 5>{0, 1, 5, 0, 0}},
        {"0 1 5", std::nullopt},
        {"0 1 70000 300 0", std::array<int32_t, 5>{0, 1, 70000, 300, 0}},
        {"1 2 3 4 5 6", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"  +1\t-2   3\n4 5  ", std::array<int32_t, 5>{1, -2, 3, 4, 5}},
        // Unicode white space separates too: no-break space, ideographic space.
        {"1\u00a02\u30003 4 5", std::array<int32_t, 5>{1, 2, 3, 4, 5}},
        {"2147483647 -2147483648 0 0 0", std::array<int32_t, 5>{2147483647, INT32_MIN, 0, 0, 0}},
        // Out of range, doubled signs, hex, inner signs, lone signs and fractions are skipped.
        {"2147483648 -2147483649 99999999999999999999 1 2 3 4 5", std::array<int32_t, 5>{1, 2, 3, 4, 5}},
        {"++1 0x10 1-2 - + 1.5 1 2 3 4 5", std::array<int32_t, 5>{1, 2, 3, 4, 5}},
        // A piece that is not UTF-8 is just another piece that is not a number.
        {"1 2 \xff 3 4 5", std::array<int32_t, 5>{1, 2, 3, 4, 5}},
        {"1 2 3\xff 4 5", std::nullopt},
        {"\u0661 2 3 4 5", std::nullopt},  // Arabic-Indic digit one is not an ASCII digit
    };
    for (const Row& row : rows) EXPECT_EQ(parse_click_numbers(row.rest), row.expected) << row.rest;
}

TEST(BotConsole, LineActions) {
    struct Row {
        std::string line;
        ConsoleLineAction expected;
    };
    const std::vector<Row> rows = {
        {"#click 0 1 5 0 0", ConsoleLineAction::Click},
        {"#click ", ConsoleLineAction::Click},
        {"#click", ConsoleLineAction::Chat},  // shorter than "#click "
        {"#click0 1 5 0 0", ConsoleLineAction::Chat},
        {"#CLICK 0 1 5 0 0", ConsoleLineAction::Chat},
        {" #click 0 1 5 0 0", ConsoleLineAction::Chat},
        {"?", ConsoleLineAction::Suggestion},
        {"? /tp", ConsoleLineAction::Suggestion},
        {"?#click 1 2 3 4 5", ConsoleLineAction::Suggestion},
        {"", ConsoleLineAction::Chat},
        {" ?", ConsoleLineAction::Chat},
        {"/gamemode creative", ConsoleLineAction::Chat},
        {"hallo", ConsoleLineAction::Chat},
    };
    for (const Row& row : rows) EXPECT_EQ(console_line_action(row.line), row.expected) << row.line;
}

Bytes string_body(const std::string& text) {
    PacketBuffer buffer;
    packet_write_string(buffer, text);
    return buffer.bytes;
}

// The message of a chat-message packet (the rest of it is the sender's business).
std::string chat_message_of(const ReceivedPacket& packet) {
    PacketReader reader = packet_reader(packet.body);
    return MUST(packet_read_string(reader, 1 << 20));
}

struct Sent {
    int32_t id;
    Bytes body;  // for chat messages (id 9): the message's string only
};

void expect_sent(const std::vector<ReceivedPacket>& got, const std::vector<Sent>& expected, const std::string& name) {
    ASSERT_EQ(got.size(), expected.size()) << name;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].id, expected[i].id) << name;
        if (got[i].id == 9) {
            EXPECT_EQ(chat_message_of(got[i]), std::string(expected[i].body.begin(), expected[i].body.end())) << name;
        } else {
            EXPECT_EQ(to_hex(got[i].body), to_hex(expected[i].body)) << name;
        }
    }
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(BotConsole, EachLineSendsWhatItAsksFor) {
    SenderRig rig = SenderRig::make();
    struct Row {
        std::string line;
        std::vector<Sent> expected;
    };
    const std::vector<Row> rows = {
        {"#click 0 1 5 0 0", {{18, from_hex("00" "01" "0005" "00" "00" "00" "00")}}},
        {"#click 0 1 x 5 0 0", {{18, from_hex("00" "01" "0005" "00" "00" "00" "00")}}},
        // slot 70000 and button 300 are cut to 16 and 8 bits: 4464 and 44
        {"#click 0 1 70000 300 0", {{18, from_hex("00" "01" "1170" "2c" "00" "00" "00")}}},
        {"#click -1 -1 -999 1 4", {{18, from_hex("ffffffff0f" "ffffffff0f" "fc19" "01" "04" "00" "00")}}},
        {"#click 0 1 5", {}},
        {"#click ", {}},
        {"#click", {{9, text("#click")}}},
        {"?", {{15, from_hex("01" "00")}}},
        {"? /tp", {{15, from_hex("01" "04202f7470")}}},
        {"?/tp", {{15, from_hex("01" "032f7470")}}},
        {"", {}},
        {"   ", {}},
        {"hallo", {{9, text("hallo")}}},
        {"/gamemode creative", {{7, string_body("gamemode creative")}}},
        {"  /tp @s ~ ~1 ~", {{7, string_body("tp @s ~ ~1 ~")}}},
        {std::string(300, 'w'), {{9, text(std::string(256, 'w'))}}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(console_handle_line(row.line, rig.sender), ConsoleLineOutcome::Continue) << row.line;
        expect_sent(rig.sent(), row.expected, row.line);
    }
}

// A source that hands out scripted lines and counts how many were asked for.
struct ScriptedSource {
    std::deque<ConsoleLine> lines;
    int asked = 0;

    ConsoleLineSource source() {
        return [this] {
            ++asked;
            if (lines.empty()) return ConsoleLine{ConsoleLineEnd::EndOfInput, {}};
            ConsoleLine line = std::move(lines.front());
            lines.pop_front();
            return line;
        };
    }
};

ConsoleLine typed(std::string line) { return ConsoleLine{ConsoleLineEnd::Line, std::move(line)}; }

TEST(BotConsole, ThreadStopsAtTheEndOfUsableInput) {
    struct Row {
        const char* name;
        ConsoleLineEnd stop;
    };
    for (const Row& row : {Row{"end of input", ConsoleLineEnd::EndOfInput}, Row{"read error", ConsoleLineEnd::ReadError},
                           Row{"not UTF-8", ConsoleLineEnd::NotUtf8}}) {
        SenderRig rig = SenderRig::make();
        ScriptedSource script;
        script.lines = {typed("hallo"), typed("/gamemode creative"), typed("?/tp"), typed("#click 0 1 5 0 0"),
                        ConsoleLine{row.stop, {}}, typed("na het einde")};
        bot_stdin_reader_main(rig.handles, script.source());
        EXPECT_EQ(script.asked, 5) << row.name;
        expect_sent(rig.sent(),
                    {{9, text("hallo")},
                     {7, string_body("gamemode creative")},
                     {15, from_hex("01" "032f7470")},
                     {18, from_hex("00" "01" "0005" "00" "00" "00" "00")}},
                    row.name);
        // The session's handles are untouched: the thread's end does not end the play.
        EXPECT_TRUE(rig.handles.in_play->load()) << row.name;
    }
}

TEST(BotConsole, OnlyAFailedChatSendStopsTheThread) {
    SenderRig rig = SenderRig::make();
    // Every write now fails while the session still counts as in play.
    ASSERT_TRUE(socket_shutdown(rig.handles.conn_writer->socket, ShutdownDirection::Both).ok());
    ScriptedSource script;
    script.lines = {typed("#click 0 1 5 0 0"), typed("?/tp"), typed(""), typed("hallo"), typed("nooit gelezen")};
    bot_stdin_reader_main(rig.handles, script.source());
    EXPECT_EQ(script.asked, 4);
}

TEST(BotConsole, LinesDuringAReconfigurationAreLostQuietly) {
    SenderRig rig = SenderRig::make();
    rig.handles.in_play->store(false);
    ScriptedSource script;
    script.lines = {typed("hallo"), typed("?/tp"), typed("#click 0 1 5 0 0"), typed("/list")};
    bot_stdin_reader_main(rig.handles, script.source());
    EXPECT_EQ(script.asked, 5);  // all four lines and the end of input
    EXPECT_TRUE(rig.sent().empty());
}

#ifndef _WIN32
// The whole road from a descriptor: the bytes written into a pipe are read by the
// console reader and its lines handled until the thread's loop ends.
void run_reader_on_pipe(SenderRig& rig, const std::string& input) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fds[1]);
    ConsoleInput console;
    console.fd = fds[0];
    bot_stdin_reader_main(rig.handles, [&console] { return console_read_line(console); });
    close(fds[0]);
}

TEST(BotConsole, LinesFromAPipe) {
    SenderRig rig = SenderRig::make();
    run_reader_on_pipe(rig, "hallo\r\n/gamemode creative\n?/tp\n#click 0 1 5 0 0\n\nlaatste regel zonder einde");
    expect_sent(rig.sent(),
                {{9, text("hallo")},
                 {7, string_body("gamemode creative")},
                 {15, from_hex("01" "032f7470")},
                 {18, from_hex("00" "01" "0005" "00" "00" "00" "00")},
                 {9, text("laatste regel zonder einde")}},
                "pipe");
}

TEST(BotConsole, InvalidUtf8FromAPipeEndsTheThread) {
    SenderRig rig = SenderRig::make();
    run_reader_on_pipe(rig, "eerst\nkapot \xc3\x28 regel\nnooit\n");
    expect_sent(rig.sent(), {{9, text("eerst")}}, "invalid UTF-8");
}
#endif

}  // namespace
