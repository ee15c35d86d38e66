// Scoreboard and boss-bar decoders, checked through the debug line the text-only
// client prints for each packet; their errors; the debug form's leaf values (floats
// against a Python reference); and the layouts against packets that the npm
// minecraft-protocol library encodes.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "cli/debug_form.h"
#include "foundation/json.h"
#include "support/platform_skip.h"
#include "support/reference_run.h"
#include "play_test_bytes.h"
#include "net/scoreboard.h"
#include "cli/event_debug_form.h"
#include "support/test_paths.h"

namespace {
namespace scoreboard_test {

// A network NBT compound (no root name) of string and byte members.
struct Nbt {
    // A body starts with tag type 10, a compound. Without a root name the first member follows
    // this byte directly.
    std::vector<uint8_t> bytes{10};

    // Writes what precedes a member's value: its type, the name's length in two bytes, then the
    // name. A string member "text" starts 08 00 04 and then the four letters. The caller must
    // append the value next, as string() and byte() do.
    Nbt& key(uint8_t type, std::string_view name) {
        bytes.push_back(type);
        // NBT lengths are big-endian, so the high byte goes first. Two bytes hold at most 65535,
        // and a longer name would get a wrong length.
        bytes.push_back(static_cast<uint8_t>(name.size() >> 8));
        bytes.push_back(static_cast<uint8_t>(name.size()));
        bytes.insert(bytes.end(), name.begin(), name.end());
        return *this;
    }
    // A string value carries its own two-byte length, counted in bytes and not in characters,
    // after the member's name.
    Nbt& string(std::string_view name, std::string_view value) {
        key(8, name);
        bytes.push_back(static_cast<uint8_t>(value.size() >> 8));
        bytes.push_back(static_cast<uint8_t>(value.size()));
        bytes.insert(bytes.end(), value.begin(), value.end());
        return *this;
    }
    // Type 1 has a fixed size of one byte, so no length comes before the value.
    Nbt& byte(std::string_view name, uint8_t value) {
        key(1, name);
        bytes.push_back(value);
        return *this;
    }
    // Closes the compound with a 0 byte, on a copy, so the builder itself stays open. Nbt().end()
    // gives 0A 00, the empty compound that one score case expects back as Styled(Object({})).
    std::vector<uint8_t> end() const {
        std::vector<uint8_t> done = bytes;
        done.push_back(0);
        return done;
    }
};

// A text component with one colour. The decoders flatten it to section-sign codes: "Doden" in gold
// is expected as "§r§6Doden", a reset, the colour code and then the text.
std::vector<uint8_t> coloured_text(std::string_view text, std::string_view colour) {
    return Nbt().string("text", text).string("color", colour).end();
}

// Picks the decoder for a table row. BossBar stands apart from the other five because its decoder
// returns a BossBarPacket and not a ScoreboardEvent.
enum class Packet { Objectives, Display, Score, Reset, Teams, BossBar };

// The debug line of the decoded packet (the boss bar with its UUID in front, as the
// printer writes it), or "fout: " and the error message.
std::string decode_line(Packet packet, std::span<const uint8_t> body) {
    // The five scoreboard decoders share one result type, so one lambda turns an event or an error
    // into text for each of them.
    auto scoreboard = [](const Result<ScoreboardEvent>& event) {
        return event ? scoreboard_event_debug_format(*event) : "fout: " + event.error().message;
    };
    switch (packet) {
        case Packet::Objectives: return scoreboard(decode_update_objectives(body));
        case Packet::Display: return scoreboard(decode_display_objective(body));
        case Packet::Score: return scoreboard(decode_update_score(body));
        case Packet::Reset: return scoreboard(decode_reset_score(body));
        case Packet::Teams: return scoreboard(decode_update_teams(body));
        case Packet::BossBar: {
            const Result<BossBarPacket> bar = decode_boss_bar(body);
            if (!bar) return "fout: " + bar.error().message;
            return "Balk " + boss_bar_uuid_hex(bar->uuid) + ": " + boss_bar_event_debug_format(bar->event);
        }
    }
    // Each enumerator returns inside the switch, so this is reached only with a value outside the
    // enum.
    return {};
}

// One table row, used by two tests: the body is decoded whole and compared with the expected line,
// and then decoded again at each shorter length.
struct DecodeCase {
    const char* what;
    Packet packet;
    TestBytes body;
    std::string expected;
    // Must be set for such a row: cutting only the unread bytes leaves a complete packet, so
    // EveryShortenedBodyFails skips it.
    bool trailing = false;  // the body ends in bytes the decoder must not read
};

// The start shared by the boss-bar bodies: the UUID as two 64-bit halves, high half first, then
// the action as a VarInt. In the expected lines the high half loses its leading zero while the low
// half, 0fedcba987654321, keeps it.
TestBytes bar(int32_t action) {
    TestBytes b;
    b.i64(0x0123456789abcdefLL).i64(0x0fedcba987654321LL).varint(action);
    return b;
}

std::vector<DecodeCase> decode_cases() {
    // Written as color and then bold, but the expected line has bold first, so the debug form does
    // not follow the packet's order. The byte 1 comes out as Number(1.0).
    const std::vector<uint8_t> red_bold = Nbt().string("color", "red").byte("bold", 1).end();
    // Together the rows pin which fields follow each mode. Objective modes 0 and 2 read a display
    // text and an optional format; 1 and 200 stop after the mode. Team mode 0 reads parameters and
    // players, 2 parameters only, 3 and 4 players only, 1 and 9 nothing more. Format kind 0 is
    // blank, 1 is styled, and 2, 3 and -1 are fixed text. Boss-bar actions 0 to 4 have their own
    // layouts, while 5, 7 and -1 read flags.
    std::vector<DecodeCase> cases = {
        {"objective create, styled format", Packet::Objectives,
         TestBytes().string("kills").u8(0).raw(coloured_text("Doden", "gold")).varint(0).boolean(true).varint(1).raw(red_bold),
         R"(Objective { name: "kills", mode: 0, display: "§r§6Doden", format: Some(Styled(Object({"bold": Number(1.0), "color": String("red")}))) })"},
        {"objective remove reads name and mode only", Packet::Objectives, TestBytes().string("kills").u8(1),
         R"(Objective { name: "kills", mode: 1, display: "", format: None })"},
        {"objective update without format", Packet::Objectives,
         TestBytes().string("kills").u8(2).nbt_string("Doden").varint(1).boolean(false),
         R"(Objective { name: "kills", mode: 2, display: "Doden", format: None })"},
        {"objective update, blank format", Packet::Objectives,
         TestBytes().string("k").u8(2).nbt_string("D").varint(0).boolean(true).varint(0),
         R"(Objective { name: "k", mode: 2, display: "D", format: Some(Blank) })"},
        {"objective fixed format", Packet::Objectives,
         TestBytes().string("k").u8(0).nbt_string("D").varint(0).boolean(true).varint(2).raw(coloured_text("vast", "aqua")),
         R"(Objective { name: "k", mode: 0, display: "D", format: Some(Fixed("§r§bvast")) })"},
        {"objective unknown format kind 3 is fixed", Packet::Objectives,
         TestBytes().string("k").u8(0).nbt_string("D").varint(0).boolean(true).varint(3).nbt_string("x"),
         R"(Objective { name: "k", mode: 0, display: "D", format: Some(Fixed("x")) })"},
        {"objective format kind -1 is fixed", Packet::Objectives,
         TestBytes().string("k").u8(0).nbt_string("D").varint(0).boolean(true).varint(-1).nbt_string("y"),
         R"(Objective { name: "k", mode: 0, display: "D", format: Some(Fixed("y")) })"},
        {"objective unknown mode reads nothing more", Packet::Objectives, TestBytes().string("k").u8(200).u8(0xFF),
         R"(Objective { name: "k", mode: 200, display: "", format: None })", true},

        {"display sidebar", Packet::Display, TestBytes().varint(1).string("kills"), R"(Display { slot: 1, name: "kills" })"},
        {"display cleared, odd slot kept", Packet::Display, TestBytes().varint(-5).string(""), R"(Display { slot: -5, name: "" })"},

        {"score with display and format", Packet::Score,
         TestBytes().string("Steve").string("kills").varint(42).boolean(true).raw(coloured_text("Bob", "aqua")).boolean(true).varint(0),
         R"(Score { owner: "Steve", objective: "kills", value: 42, display: Some("§r§bBob"), format: Some(Blank) })"},
        {"score plain, negative value", Packet::Score,
         TestBytes().string("Steve").string("kills").varint(-3).boolean(false).boolean(false),
         R"(Score { owner: "Steve", objective: "kills", value: -3, display: None, format: None })"},
        {"score display without format, styled", Packet::Score,
         TestBytes().string("#x").string("o").varint(2147483647).boolean(false).boolean(true).varint(1).raw(Nbt().end()),
         R"(Score { owner: "#x", objective: "o", value: 2147483647, display: None, format: Some(Styled(Object({}))) })"},

        {"reset one objective", Packet::Reset, TestBytes().string("Steve").boolean(true).string("kills"),
         R"(Reset { owner: "Steve", objective: Some("kills") })"},
        {"reset every objective", Packet::Reset, TestBytes().string("Steve").boolean(false),
         R"(Reset { owner: "Steve", objective: None })"},

        {"team create", Packet::Teams,
         TestBytes().string("rood").u8(0).nbt_string("Rood team").raw(coloured_text("[R] ", "red")).nbt_string("")
             .varint(0).varint(1).boolean(true).varint(12).u8(3).varint(2).string("Steve").string("Alex"),
         R"(Team { name: "rood", mode: 0, params: Some(("§r§c[R] ", "", Some(12))), players: ["Steve", "Alex"] })"},
        {"team remove", Packet::Teams, TestBytes().string("rood").u8(1),
         R"(Team { name: "rood", mode: 1, params: None, players: [] })"},
        {"team update has no player count", Packet::Teams,
         TestBytes().string("t").u8(2).nbt_string("T").nbt_string("a").nbt_string("b").varint(2).varint(3).boolean(false).u8(0)
             .u8(0xFF).u8(0xFF),
         R"(Team { name: "t", mode: 2, params: Some(("a", "b", None)), players: [] })", true},
        {"team add players", Packet::Teams, TestBytes().string("t").u8(3).varint(1).string("Steve"),
         R"(Team { name: "t", mode: 3, params: None, players: ["Steve"] })"},
        {"team remove players", Packet::Teams, TestBytes().string("t").u8(4).varint(0),
         R"(Team { name: "t", mode: 4, params: None, players: [] })"},
        {"team unknown mode reads nothing more", Packet::Teams, TestBytes().string("t").u8(9).u8(0xFF),
         R"(Team { name: "t", mode: 9, params: None, players: [] })", true},
        {"team colour above the colour codes kept", Packet::Teams,
         TestBytes().string("t").u8(2).nbt_string("").nbt_string("").nbt_string("").varint(0).varint(0).boolean(true).varint(-1).u8(0),
         R"(Team { name: "t", mode: 2, params: Some(("", "", Some(-1))), players: [] })"},
        {"names are quoted with escapes", Packet::Teams, TestBytes().string("a\"b\\c\n").u8(3).varint(1).string("t\tab"),
         R"(Team { name: "a\"b\\c\n", mode: 3, params: None, players: ["t\tab"] })"},

        {"boss bar add keeps progress outside 0..1", Packet::BossBar,
         bar(0).raw(coloured_text("Draak", "light_purple")).f32(1.5f).varint(0).varint(2).u8(3),
         "Balk 123456789abcdef0fedcba987654321: Add { name: \"§r§dDraak\", progress: 1.5, color: 0, overlay: 2, flags: 3 }"},
        {"boss bar remove", Packet::BossBar, bar(1), "Balk 123456789abcdef0fedcba987654321: Remove"},
        {"boss bar progress", Packet::BossBar, bar(2).f32(0.25f), "Balk 123456789abcdef0fedcba987654321: Progress(0.25)"},
        {"boss bar tiny progress", Packet::BossBar, bar(2).f32(1e-5f), "Balk 123456789abcdef0fedcba987654321: Progress(1e-5)"},
        {"boss bar name", Packet::BossBar, bar(3).nbt_string("Wither"), "Balk 123456789abcdef0fedcba987654321: Name(\"Wither\")"},
        {"boss bar style", Packet::BossBar, bar(4).varint(6).varint(4), "Balk 123456789abcdef0fedcba987654321: Style { color: 6, overlay: 4 }"},
        {"boss bar flags", Packet::BossBar, bar(5).u8(1), "Balk 123456789abcdef0fedcba987654321: Flags(1)"},
        {"boss bar action 7 reads flags", Packet::BossBar, bar(7).u8(255), "Balk 123456789abcdef0fedcba987654321: Flags(255)"},
        {"boss bar negative action reads flags", Packet::BossBar, bar(-1).u8(2), "Balk 123456789abcdef0fedcba987654321: Flags(2)"},
    };
    return cases;
}

TEST(ScoreboardDecode, EveryPacketGivesItsDebugLine) {
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each failing row by its
    // description.
    for (const DecodeCase& c : decode_cases())
        EXPECT_EQ(decode_line(c.packet, c.body.bytes), c.expected) << c.what;
}

// Every field is required, so any body cut short must fail, and fail cleanly,
// whichever field the cut lands in.
TEST(ScoreboardDecode, EveryShortenedBodyFails) {
    for (const DecodeCase& c : decode_cases()) {
        if (c.trailing) continue;
        // The full length is left out on purpose, since that body decodes. Size 0 is included, so
        // an empty body must fail too.
        for (size_t size = 0; size < c.body.bytes.size(); ++size) {
            const std::string line = decode_line(c.packet, std::span(c.body.bytes.data(), size));
            // rfind with position 0 can only match at the start, which makes it a prefix test.
            // Decoded lines start with an event name or "Balk ", so the prefix tells failure from
            // success.
            EXPECT_EQ(line.rfind("fout: ", 0), 0u) << c.what << ", " << size << " bytes: " << line;
        }
    }
}

TEST(ScoreboardDecode, ErrorsCarryTheReadersMessages) {
    // Both message and kind are compared, because running out of bytes is reported in two ways: an
    // empty Display body gives UnexpectedEof, while a missing mode byte gives InvalidData with
    // another message.
    struct ErrorCase {
        const char* what;
        Packet packet;
        TestBytes body;
        std::string message;
        ErrorKind kind;
    };
    // One byte over the longest accepted name. The row with 32767 bytes gets past the name and
    // fails only on the missing mode, so the two rows pin the limit from both sides.
    std::string long_name(32768, 'a');
    // Several rows sit just past a limit. A player count of 65537 is one more than
    // TeamOfTheMostPlayers accepts. "\xC3" opens a two-byte UTF-8 sequence that never gets its
    // second byte. NBT type 13 is one above the highest defined type, 12. Five 0xFF bytes all have
    // the continuation bit set, so the VarInt is refused as too long before a sixth byte is
    // needed.
    const ErrorCase cases[] = {
        {"empty body", Packet::Display, TestBytes(), "failed to fill whole buffer", ErrorKind::UnexpectedEof},
        {"name over 32767 bytes", Packet::Objectives, TestBytes().string(long_name).u8(1), "tekst heeft een ongeldige lengte",
         ErrorKind::InvalidData},
        {"objective name of exactly 32767 bytes is fine, missing mode", Packet::Objectives,
         TestBytes().string(std::string(32767, 'a')), "pakket is korter dan verwacht", ErrorKind::InvalidData},
        {"player count 65537", Packet::Teams, TestBytes().string("t").u8(3).varint(65537), "ongeldig aantal in pakket",
         ErrorKind::InvalidData},
        {"negative player count", Packet::Teams, TestBytes().string("t").u8(4).varint(-1), "ongeldig aantal in pakket",
         ErrorKind::InvalidData},
        {"fewer players than counted", Packet::Teams, TestBytes().string("t").u8(3).varint(3).string("a"),
         "failed to fill whole buffer", ErrorKind::UnexpectedEof},
        {"player name not UTF-8", Packet::Teams, TestBytes().string("t").u8(3).varint(1).string("\xC3"),
         "tekst is geen geldige UTF-8", ErrorKind::InvalidData},
        {"short UUID", Packet::BossBar, TestBytes().i64(1), "pakket is korter dan verwacht", ErrorKind::InvalidData},
        {"unknown NBT type in a boss-bar name", Packet::BossBar, bar(3).u8(13), "onbekend NBT-type", ErrorKind::InvalidData},
        {"over-long format kind", Packet::Score,
         TestBytes().string("s").string("o").varint(1).boolean(false).boolean(true).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF),
         "VarInt is te lang", ErrorKind::InvalidData},
        {"reset objective cut short", Packet::Reset, TestBytes().string("s").boolean(true).varint(5).u8('a'),
         "failed to fill whole buffer", ErrorKind::UnexpectedEof},
    };
    for (const ErrorCase& c : cases) {
        const std::span<const uint8_t> body = c.body.bytes;
        // Declared outside the switch because the two result types live only inside their
        // branches, while the checks below are the same for both.
        Error error;
        switch (c.packet) {
            case Packet::BossBar: {
                Result<BossBarPacket> r = decode_boss_bar(body);
                // A result that succeeded has no error to read, so ASSERT leaves the test here
                // before error() is called.
                ASSERT_FALSE(r.ok()) << c.what;
                error = r.error();
                break;
            }
            default: {
                // Teams is the fallback at the end of the chain. A new Packet value would land in
                // the teams decoder unless it gets its own branch here.
                Result<ScoreboardEvent> r = c.packet == Packet::Objectives ? decode_update_objectives(body)
                                            : c.packet == Packet::Display  ? decode_display_objective(body)
                                            : c.packet == Packet::Score    ? decode_update_score(body)
                                            : c.packet == Packet::Reset    ? decode_reset_score(body)
                                                                           : decode_update_teams(body);
                ASSERT_FALSE(r.ok()) << c.what;
                error = r.error();
            }
        }
        EXPECT_EQ(error.message, c.message) << c.what;
        EXPECT_EQ(error.kind, c.kind) << c.what;
    }
}

// The largest list a packet may name is read whole; one more is refused before any
// string is read.
TEST(ScoreboardDecode, TeamOfTheMostPlayers) {
    TestBytes body;
    // Mode 3 carries only a player list, so the count comes straight after the mode. 65536 is the
    // highest accepted count; ErrorsCarryTheReadersMessages covers 65537.
    body.string("t").u8(3).varint(65536);
    // Each name takes two bytes, a length of 1 and the letter, so the list adds 131072 bytes to
    // the body.
    for (int i = 0; i < 65536; ++i) body.string("p");
    const Result<ScoreboardEvent> team = decode_update_teams(body.bytes);
    ASSERT_TRUE(team.ok()) << team.error().message;
    // std::get throws if the event holds another alternative, so a wrong event type also fails the
    // test.
    const auto& players = std::get<ScoreboardEvent::Team>(team->value).players;
    EXPECT_EQ(players.size(), 65536u);
    // The size alone would not show that the final string was read properly, so the last name is
    // checked as well.
    EXPECT_EQ(players.back(), "p");
}

TEST(ScoreboardDebugForm, UuidHex) {
    // The UUID is printed as one 128-bit number without leading zeros. The low half is padded to
    // 16 digits only when the high half is not zero: {0, 0xab} gives "ab", but {1, 0} gives a 1
    // and sixteen zeros. Without that padding {1, 0} and {0, 0x10} would both read "10". Zero
    // still prints one digit.
    const struct {
        Uuid uuid;
        const char* hex;
    } cases[] = {
        {{0, 0}, "0"},
        {{0, 0xab}, "ab"},
        {{1, 0}, "10000000000000000"},
        {{0xffffffffffffffffULL, 0xffffffffffffffffULL}, "ffffffffffffffffffffffffffffffff"},
        {{0x0000000100000000ULL, 0x5ULL}, "1000000000000000000000005"},
    };
    for (const auto& c : cases) EXPECT_EQ(boss_bar_uuid_hex(c.uuid), c.hex);
}

TEST(ScoreboardDebugForm, Floats) {
    // The rows surround the points where the layout changes. 1e-4 is still written out and
    // 9.9999e-5 gets an exponent; 1e15 is written out and 1e16 gets an exponent. Whole numbers
    // keep ".0" and negative zero keeps its sign. The digits are the fewest that read back to the
    // same float: the smallest subnormal, about 1.4e-45, needs only "1e-45".
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {1.0f, "1.0"},
        {0.5f, "0.5"},
        {0.1f, "0.1"},
        {-2.25f, "-2.25"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {1e-4f, "0.0001"},
        {9.9999e-5f, "9.9999e-5"},
        {1.5e-7f, "1.5e-7"},
        {1e16f, "1e16"},
        {1e15f, "1000000000000000.0"},
        {16777216.0f, "16777216.0"},
        {3.4028235e38f, "3.4028235e38"},
        {-1.4e-45f, "-1e-45"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
    };
    for (const auto& c : cases) {
        std::string out;
        debug_form_f32(out, c.value);
        EXPECT_EQ(out, c.text) << c.text;
    }
    std::string out;
    // The same rules at double precision. 1e300 does not fit in a float, so this row would print
    // "inf" if the value were narrowed on the way.
    debug_form_f64(out, 0.1);
    EXPECT_EQ(out, "0.1");
    // Emptied so that the next comparison sees only the second number.
    out.clear();
    debug_form_f64(out, 1e300);
    EXPECT_EQ(out, "1e300");
}

TEST(ScoreboardDebugForm, Texts) {
    const struct {
        std::string_view text;
        const char* quoted;
    } cases[] = {
        {"", R"("")"},
        {"gewoon", R"("gewoon")"},
        {"\"\\", R"("\"\\")"},
        {"a\nb\rc\td", R"("a\nb\rc\td")"},
        {std::string_view("\0x", 2), R"("\0x")"},
        {"\x01\x1b[31m\x7f", R"("\u{1}\u{1b}[31m\u{7f}")"},
        {"\xC2\x85\xC2\x9B", R"("\u{85}\u{9b}")"},                           // C1 controls
        {"§r§cRood é ü 名前", R"("§r§cRood é ü 名前")"},                     // printable, section sign included
        {"a\xC2\xA0" "b\xE2\x80\x8B" "c", R"("a\u{a0}b\u{200b}c")"},         // no-break space, zero-width space
        {"\xEF\xBB\xBF\xEE\x80\x80", R"("\u{feff}\u{e000}")"},               // byte-order mark, private use
        {"e\xCC\x81", R"("e\u{301}")"},                                      // combining accent
        {"x\xFFy\xE2\x82", R"("x\u{fffd}y\u{fffd}")"},                       // not UTF-8
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},                         // emoji
    };
    for (const auto& c : cases) {
        std::string out;
        debug_form_text(out, c.text);
        EXPECT_EQ(out, c.quoted) << c.quoted;
    }
}

TEST(ScoreboardDebugForm, JsonValuesAndFormats) {
    // Covers each JSON type, including nesting, an empty object and a quote inside a string.
    // Numbers are printed as floating point, so -7 is expected as Number(-7.0).
    const Result<JsonValue> value = json_parse(R"({"a":[null,true,false,2.5,"x\"y"],"b":{},"c":-7})");
    ASSERT_TRUE(value.ok());
    std::string out;
    debug_form_json(out, *value);
    EXPECT_EQ(out, R"(Object({"a": Array([Null, Bool(true), Bool(false), Number(2.5), String("x\"y")]), "b": Object({}), "c": Number(-7.0)}))");

    ScoreNumberFormat fixed;
    fixed.kind = ScoreNumberFormatKind::Fixed;
    fixed.fixed_text = "§e12";
    EXPECT_EQ(score_number_format_debug_format(fixed), R"(Fixed("§e12"))");
    // A default-constructed format must be Blank.
    EXPECT_EQ(score_number_format_debug_format(ScoreNumberFormat{}), "Blank");
}

// The float writer against Python: for thousands of f32 bit patterns from a fixed
// seed, the shortest decimal that reads back to the same f32 (found by trying every
// precision), laid out by the same rules.
TEST(ScoreboardDebugForm, FloatsMatchPythonReference) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    // 2>&1 sends Python's error output into the same pipe, so a traceback arrives as a line that
    // does not parse and is shown in the failure. The 4000 must match the count checked at the
    // end.
    const std::string command = "python3 " + test_source_path("/tests/tools/scoreboard_float_reference.py") + " 4000 2>&1";
    // popen starts a shell, so a missing python3 does not give a null pipe; it shows up later in
    // the output or the exit status.
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256];
    int checked = 0;
    while (std::fgets(line, sizeof line, pipe)) {
        uint32_t bits = 0;
        char expected[200] = {};
        // Each line holds the bits in hex and the expected text. %199s leaves room for the closing
        // NUL in expected. Anything but two fields stops the test and prints the line.
        ASSERT_EQ(std::sscanf(line, "%x %199s", &bits, expected), 2) << line;
        float value;
        // Copies the bit pattern instead of converting the number: 3f800000 must become 1.0f, not
        // the float nearest to 1065353216.
        std::memcpy(&value, &bits, sizeof value);
        std::string out;
        debug_form_f32(out, value);
        EXPECT_EQ(out, expected) << std::hex << bits;
        ++checked;
    }
    // A script that fails after printing good lines is caught by its exit status.
    EXPECT_EQ(pclose(pipe), 0);
    // Without the count, a script that printed nothing and exited with 0 would pass without one
    // comparison.
    EXPECT_EQ(checked, 4000);
}

// ---- npm minecraft-protocol --------------------------------------------------------

std::optional<std::string> optional_text(const JsonValue& value) {
    // JSON null means the field was absent, while an empty string is a field that was sent. The
    // two must stay different, as the decoders keep them apart too.
    if (value.is_null()) return std::nullopt;
    return std::string(value.string_or(""));
}

// A format as the script describes it: null, {"kind":"Blank"}, {"kind":"Fixed",
// "text":...} or {"kind":"Styled","style":{...}}.
void expect_format(const std::optional<ScoreNumberFormat>& got, const JsonValue& want, const std::string& what) {
    if (want.is_null()) {
        EXPECT_FALSE(got.has_value()) << what;
        return;
    }
    // The lines below dereference got, so this must stop the helper first. ASSERT returns only
    // from this function; the caller goes on with its next check.
    ASSERT_TRUE(got.has_value()) << what;
    const std::string_view kind = want["kind"].string_or("");
    if (kind == "Blank") {
        EXPECT_EQ(got->kind, ScoreNumberFormatKind::Blank) << what;
    } else if (kind == "Fixed") {
        EXPECT_EQ(got->kind, ScoreNumberFormatKind::Fixed) << what;
        EXPECT_EQ(got->fixed_text, want["text"].string_or("?")) << what;
    } else {
        // Any kind other than Blank and Fixed is checked as Styled. The style is compared as a
        // whole JSON value, so a missing or an extra member counts as a difference.
        EXPECT_EQ(got->kind, ScoreNumberFormatKind::Styled) << what;
        EXPECT_EQ(got->style, want["style"]) << what;
    }
}

void expect_scoreboard(const ScoreboardEvent& event, const JsonValue& want, const std::string& what) {
    // The script's kind decides which alternative the event must hold. get_if gives null for
    // another one, and each ASSERT_NE then leaves the helper before the pointer is used.
    const std::string_view kind = want["kind"].string_or("");
    if (kind == "Objective") {
        const auto* e = std::get_if<ScoreboardEvent::Objective>(&event.value);
        ASSERT_NE(e, nullptr) << what;
        // The "?" fallback differs from an empty string, so a name missing from the script's case
        // does not pass as an empty decoded name.
        EXPECT_EQ(e->name, want["name"].string_or("?")) << what;
        EXPECT_EQ(e->mode, want["mode"].number_or(-1)) << what;
        EXPECT_EQ(e->display, want["display"].string_or("?")) << what;
        expect_format(e->format, want["format"], what);
    } else if (kind == "Display") {
        const auto* e = std::get_if<ScoreboardEvent::Display>(&event.value);
        ASSERT_NE(e, nullptr) << what;
        EXPECT_EQ(e->slot, want["slot"].number_or(-1)) << what;
        EXPECT_EQ(e->name, want["name"].string_or("?")) << what;
    } else if (kind == "Score") {
        const auto* e = std::get_if<ScoreboardEvent::Score>(&event.value);
        ASSERT_NE(e, nullptr) << what;
        EXPECT_EQ(e->owner, want["owner"].string_or("?")) << what;
        EXPECT_EQ(e->objective, want["objective"].string_or("?")) << what;
        EXPECT_EQ(e->value, want["value"].number_or(-1)) << what;
        EXPECT_EQ(e->display, optional_text(want["display"])) << what;
        expect_format(e->format, want["format"], what);
    } else if (kind == "Reset") {
        const auto* e = std::get_if<ScoreboardEvent::Reset>(&event.value);
        ASSERT_NE(e, nullptr) << what;
        EXPECT_EQ(e->owner, want["owner"].string_or("?")) << what;
        EXPECT_EQ(e->objective, optional_text(want["objective"])) << what;
    } else if (kind == "Team") {
        const auto* e = std::get_if<ScoreboardEvent::Team>(&event.value);
        ASSERT_NE(e, nullptr) << what;
        EXPECT_EQ(e->name, want["name"].string_or("?")) << what;
        EXPECT_EQ(e->mode, want["mode"].number_or(-1)) << what;
        const JsonValue& params = want["params"];
        // Presence is compared first. The fields are looked at only when both sides have
        // parameters, so a mismatch is reported here without dereferencing an empty optional.
        EXPECT_EQ(e->params.has_value(), !params.is_null()) << what;
        if (e->params && !params.is_null()) {
            EXPECT_EQ(e->params->prefix, params["prefix"].string_or("?")) << what;
            EXPECT_EQ(e->params->suffix, params["suffix"].string_or("?")) << what;
            // A null colour means that none was sent. The fallback is -99 because -1 is a colour a
            // packet can really carry, as a row in decode_cases shows.
            const std::optional<int32_t> colour =
                params["color"].is_null() ? std::nullopt : std::optional<int32_t>(static_cast<int32_t>(params["color"].number_or(-99)));
            EXPECT_EQ(e->params->color, colour) << what;
        }
        std::vector<std::string> players;
        // If the script gives no list, the expected players stay empty, so the decoder must have
        // returned none. The comparison below also covers the order of the names.
        if (const JsonArray* list = want["players"].as_array())
            for (const JsonValue& p : *list) players.emplace_back(p.string_or("?"));
        EXPECT_EQ(e->players, players) << what;
    } else {
        // A kind the chain does not know must fail; otherwise a new or misspelt one would pass
        // without being compared.
        ADD_FAILURE() << what << ": unknown kind " << kind;
    }
}

void expect_boss_bar(const BossBarPacket& packet, const JsonValue& want, const std::string& what) {
    // Compared as text, so the script has to write the UUID as boss_bar_uuid_hex does, without
    // leading zeros.
    EXPECT_EQ(boss_bar_uuid_hex(packet.uuid), want["uuid"].string_or("?")) << what;
    const std::string_view kind = want["kind"].string_or("");
    const BossBarEvent& event = packet.event;
    if (kind == "Add") {
        const auto* e = std::get_if<BossBarEvent::Add>(&event.value);
        ASSERT_NE(e, nullptr) << what;
        EXPECT_EQ(e->name, want["name"].string_or("?")) << what;
        // The packet holds a 32-bit float and the script's number has more precision. Rounding the
        // expected value to float first makes exact equality right: 0.1 as a double is not equal
        // to 0.1f.
        EXPECT_EQ(e->progress, static_cast<float>(want["progress"].number_or(-1))) << what;
        EXPECT_EQ(e->color, want["color"].number_or(-1)) << what;
        EXPECT_EQ(e->overlay, want["overlay"].number_or(-1)) << what;
        EXPECT_EQ(e->flags, want["flags"].number_or(-1)) << what;
    } else if (kind == "Remove") {
        // Remove has no fields to compare, so holding the right alternative is the whole check.
        EXPECT_NE(std::get_if<BossBarEvent::Remove>(&event.value), nullptr) << what;
    } else if (kind == "Progress") {
        const auto* e = std::get_if<BossBarEvent::Progress>(&event.value);
        ASSERT_NE(e, nullptr) << what;
        EXPECT_EQ(e->progress, static_cast<float>(want["progress"].number_or(-1))) << what;
    } else if (kind == "Name") {
        const auto* e = std::get_if<BossBarEvent::Name>(&event.value);
        ASSERT_NE(e, nullptr) << what;
        EXPECT_EQ(e->name, want["name"].string_or("?")) << what;
    } else if (kind == "Style") {
        const auto* e = std::get_if<BossBarEvent::Style>(&event.value);
        ASSERT_NE(e, nullptr) << what;
        EXPECT_EQ(e->color, want["color"].number_or(-1)) << what;
        EXPECT_EQ(e->overlay, want["overlay"].number_or(-1)) << what;
    } else if (kind == "Flags") {
        const auto* e = std::get_if<BossBarEvent::Flags>(&event.value);
        ASSERT_NE(e, nullptr) << what;
        EXPECT_EQ(e->flags, want["flags"].number_or(-1)) << what;
    } else {
        ADD_FAILURE() << what << ": unknown kind " << kind;
    }
}

// Every case of the script: a packet body encoded by minecraft-protocol's own
// serializer and the values it was given, which our decoder must give back.
TEST(ScoreboardDecode, MatchesNpmMinecraftProtocol) {
    ZARN_SKIP_ON_WINDOWS("starts node");
    // Node alone is not enough, because the script also needs the npm packages.
    ZARN_SKIP_WITHOUT_NPM_PEERS();
    const Result<JsonValue> cases = reference_json("node " + test_source_path("/tests/tools/scoreboard_packets.js") + " 2>&1");
    ASSERT_TRUE(cases.ok()) << cases.error().message;
    const JsonArray* list = cases->as_array();
    // Valid JSON that is not an array must stop the test here, before the loop dereferences the
    // pointer.
    ASSERT_NE(list, nullptr);
    // Collects the distinct packet names, so the check after the loop can tell whether the script
    // covered all six decoders.
    std::set<std::string> packets_seen;
    for (const JsonValue& c : *list) {
        const std::string packet(c["packet"].string_or(""));
        const std::string what = packet + " " + std::string(c["what"].string_or(""));
        const std::vector<uint8_t> body = bytes_from_hex(c["hex"].string_or(""));
        packets_seen.insert(packet);
        if (packet == "boss_bar") {
            const Result<BossBarPacket> decoded = decode_boss_bar(body);
            // Unlike an ASSERT inside the helpers, this one ends the whole test, so the cases
            // after a failed decode are not run.
            ASSERT_TRUE(decoded.ok()) << what << ": " << decoded.error().message;
            expect_boss_bar(*decoded, c["expect"], what);
            continue;
        }
        // A name not listed here goes to the teams decoder, so a new packet in the script needs
        // its own branch.
        const Result<ScoreboardEvent> decoded = packet == "scoreboard_objective"           ? decode_update_objectives(body)
                                                : packet == "scoreboard_display_objective" ? decode_display_objective(body)
                                                : packet == "scoreboard_score"             ? decode_update_score(body)
                                                : packet == "reset_score"                  ? decode_reset_score(body)
                                                                                           : decode_update_teams(body);
        ASSERT_TRUE(decoded.ok()) << what << ": " << decoded.error().message;
        expect_scoreboard(*decoded, c["expect"], what);
    }
    // An empty list, or a script that drops one of the packets, would otherwise pass unnoticed.
    EXPECT_EQ(packets_seen.size(), 6u);
}

}  // namespace scoreboard_test
}  // namespace
