/*
 * Pins down how the packet readers decode bytes, which error they give and where they leave the
 * cursor. Most tests walk a table: a row's bytes go into a fresh reader, one read runs, and the
 * value or error is compared together with what remains unread. The cursor matters because it
 * differs by reader: fixed-width reads leave it alone on failure, while variable-length ones keep
 * what they consumed. The last test compares against packet bodies encoded by a Python script,
 * where fields must be read in the order they were written.
 */
#include "foundation/packet_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "foundation/json.h"
#include "support/platform_skip.h"
#include "support/test_paths.h"

namespace {
namespace packet_reader_test {

using Bytes = std::vector<uint8_t>;

// Puts the tail after the run, so a long VarLong can be written as its continuation bytes plus a
// chosen last byte.
Bytes repeat(uint8_t byte, size_t count, Bytes tail = {}) {
    Bytes out(count, byte);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// Compares the whole message, so rewording an error in the reader breaks these tests. The checks
// are non-fatal and the calling test carries on after a mismatch.
void expect_error(const Error& error, ErrorKind kind, const std::string& message) {
    EXPECT_EQ(error.kind, kind);
    EXPECT_EQ(error.message, message);
}

// The value is 64 bits wide so that the same row type serves both the VarInt and the VarLong
// tables.
struct VarIntRow {
    Bytes bytes;
    int64_t value;
};

// Seven bits come from each byte, lowest group first, and the high bit says that another byte
// follows. 0xDD 0xC7 0x01 gives 0x5D + (0x47 << 7) + (1 << 14) = 93 + 9088 + 16384 = 25565.
TEST(PacketReaderVarInt, DecodesLittleEndianGroupsAndDropsBitsPastThirtyTwo) {
    const std::vector<VarIntRow> rows = {
        {{0x00}, 0},
        {{0x7F}, 127},
        {{0x80, 0x01}, 128},
        {{0xDD, 0xC7, 0x01}, 25565},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x07}, 2147483647},
        {{0x80, 0x80, 0x80, 0x80, 0x08}, -2147483648LL},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, -1},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, -1},  // the fifth byte's top bits fall off
        {{0x80, 0x00}, 0},                     // a redundant group is accepted
    };
    for (const VarIntRow& row : rows) {
        // The rows are const, so the marker byte goes onto a copy. That copy has to outlive the
        // reader, which points into it.
        Bytes bytes = row.bytes;
        bytes.push_back(0xAB);  // a following field must stay unread
        PacketReader reader = packet_reader(bytes);
        Result<int32_t> value = packet_read_varint(reader);
        ASSERT_TRUE(value.ok()) << row.value;
        EXPECT_EQ(*value, row.value);
        EXPECT_EQ(reader.remaining, 1u);
        EXPECT_EQ(*reader.position, 0xAB);
    }
}

// The fifth byte still has its continuation bit set, so the read gives up there and never looks at
// the sixth.
TEST(PacketReaderVarInt, TooLongAndCutShort) {
    Bytes too_long = {0x80, 0x80, 0x80, 0x80, 0x80, 0x01};
    PacketReader reader = packet_reader(too_long);
    Result<int32_t> value = packet_read_varint(reader);
    ASSERT_FALSE(value.ok());
    expect_error(value.error(), ErrorKind::InvalidData, "VarInt is te lang");
    EXPECT_EQ(reader.remaining, 1u);  // the five bytes stay consumed

    // The last entry is an empty packet, which gives the same end-of-input error as one that stops
    // in the middle of a number.
    for (const Bytes& cut : {Bytes{0x80}, Bytes{0xFF, 0xFF, 0xFF, 0xFF}, Bytes{}}) {
        PacketReader short_reader = packet_reader(cut);
        Result<int32_t> short_value = packet_read_varint(short_reader);
        ASSERT_FALSE(short_value.ok());
        expect_error(short_value.error(), ErrorKind::UnexpectedEof, "failed to fill whole buffer");
        EXPECT_EQ(short_reader.remaining, 0u);
    }
}

// Nine groups of seven bits fill bits 0 to 62, which leaves one bit for the tenth byte. That is
// why 0x03 and 0x01 both end in -1, and why nine full groups without a tenth byte give INT64_MAX.
TEST(PacketReaderVarLong, TenthByteKeepsOnlyItsLowBit) {
    const std::vector<VarIntRow> rows = {
        {{0x00}, 0},
        {{0xAC, 0x02}, 300},
        {repeat(0xFF, 9, {0x01}), -1},
        {repeat(0xFF, 9, {0x03}), -1},
        {repeat(0xFF, 8, {0x7F}), INT64_MAX},
        {repeat(0x80, 9, {0x01}), INT64_MIN},
    };
    for (const VarIntRow& row : rows) {
        PacketReader reader = packet_reader(row.bytes);
        Result<int64_t> value = packet_read_varlong(reader);
        ASSERT_TRUE(value.ok()) << row.value;
        EXPECT_EQ(*value, row.value);
        EXPECT_EQ(reader.remaining, 0u);
    }

    // All ten bytes ask for another one, so the length limit is what fails here and not the end of
    // the input.
    Bytes too_long = repeat(0xFF, 10);
    PacketReader reader = packet_reader(too_long);
    Result<int64_t> value = packet_read_varlong(reader);
    ASSERT_FALSE(value.ok());
    expect_error(value.error(), ErrorKind::InvalidData, "VarLong is te lang");

    // Unlike the VarInt, a VarLong cut short is an ordinary short packet.
    Bytes cut = repeat(0x80, 4);
    PacketReader short_reader = packet_reader(cut);
    Result<int64_t> short_value = packet_read_varlong(short_reader);
    ASSERT_FALSE(short_value.ok());
    expect_error(short_value.error(), ErrorKind::InvalidData, "pakket is korter dan verwacht");
    // The four bytes are used up although the read failed, unlike a short fixed-width read, which
    // leaves the cursor in place.
    EXPECT_EQ(short_reader.remaining, 0u);
}

// All reads share one reader, so a reader that consumes the wrong width also spoils the checks
// after it. The bool byte is 0x02 to show that true is not limited to 1. For the float, 0x3FC00000
// has exponent 127 and a fraction of one half, hence 1.5.
TEST(PacketReaderFixed, BigEndianValues) {
    Bytes bytes = {0x02,                                            // bool
                   0xFF, 0xFE,                                      // i16
                   0x80, 0x00, 0x00, 0x01,                          // i32
                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE,  // i64
                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE,  // u64
                   0x3F, 0xC0, 0x00, 0x00,                          // f32 1.5
                   0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // uuid, most significant half
                   0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10,  // uuid, least significant half
                   0xAA, 0xBB, 0xCC};
    PacketReader reader = packet_reader(bytes);
    EXPECT_EQ(*packet_read_bool(reader), true);
    EXPECT_EQ(*packet_read_i16(reader), -2);
    EXPECT_EQ(*packet_read_i32(reader), INT32_MIN + 1);
    EXPECT_EQ(*packet_read_i64(reader), -2);
    EXPECT_EQ(*packet_read_u64(reader), 0xFFFFFFFFFFFFFFFEull);
    EXPECT_EQ(*packet_read_f32(reader), 1.5f);
    EXPECT_EQ(*packet_read_uuid(reader), (Uuid{0x0102030405060708ull, 0x090A0B0C0D0E0F10ull}));
    // Takes 0xAA and 0xBB, which start three bytes before the end. The pointer check below proves
    // that the view aliases the packet, so it is valid only as long as the buffer is.
    Result<std::span<const uint8_t>> view = packet_read_bytes(reader, 2);
    ASSERT_TRUE(view.ok());
    EXPECT_EQ(view->data(), bytes.data() + bytes.size() - 3);  // borrowed, not copied
    EXPECT_EQ(view->size(), 2u);
    EXPECT_EQ(*packet_read_u8(reader), 0xCC);
    EXPECT_EQ(reader.remaining, 0u);
}

// Gives each reader exactly one byte less than it needs. A caller can rely on the cursor still
// being at the start of the field after such a failure.
TEST(PacketReaderFixed, ShortReadLeavesCursorUnchanged) {
    using Read = std::function<bool(PacketReader&, Error&)>;
    // The readers return different Result types, which cannot share one table column. The wrapper
    // reduces them to a success flag and fills in the error only on failure.
    auto wrap = [](auto read) -> Read {
        return [read](PacketReader& reader, Error& error) {
            auto result = read(reader);
            if (result.ok()) return true;
            error = result.error();
            return false;
        };
    };
    struct Row {
        const char* name;
        // Width of the field in bytes. A new row must give the exact width, because the test
        // builds its input from this number minus one.
        size_t needs;
        Read read;
    };
    const std::vector<Row> rows = {
        {"u8", 1, wrap([](PacketReader& r) { return packet_read_u8(r); })},
        {"bool", 1, wrap([](PacketReader& r) { return packet_read_bool(r); })},
        {"i16", 2, wrap([](PacketReader& r) { return packet_read_i16(r); })},
        {"i32", 4, wrap([](PacketReader& r) { return packet_read_i32(r); })},
        {"f32", 4, wrap([](PacketReader& r) { return packet_read_f32(r); })},
        {"i64", 8, wrap([](PacketReader& r) { return packet_read_i64(r); })},
        {"u64", 8, wrap([](PacketReader& r) { return packet_read_u64(r); })},
        {"f64", 8, wrap([](PacketReader& r) { return packet_read_f64(r); })},
        {"uuid", 16, wrap([](PacketReader& r) { return packet_read_uuid(r); })},
        {"bytes", 5, wrap([](PacketReader& r) { return packet_read_bytes(r, 5); })},
    };
    for (const Row& row : rows) {
        // For the one-byte readers this is an empty buffer, so the empty packet is covered too.
        Bytes bytes(row.needs - 1, 0x11);
        PacketReader reader = packet_reader(bytes);
        Error error;
        ASSERT_FALSE(row.read(reader, error)) << row.name;
        expect_error(error, ErrorKind::InvalidData, "pakket is korter dan verwacht");
        EXPECT_EQ(reader.remaining, row.needs - 1) << row.name;
        EXPECT_EQ(reader.position, bytes.data()) << row.name;
    }
}

// The bound itself is still accepted: 0x80 0x20 is 0x20 << 7 = 4096 and passes, while 4097 fails.
// A count of -1 is refused with the same message instead of turning into a huge size_t.
TEST(PacketReaderCount, BoundsAreInclusive) {
    struct Row {
        Bytes bytes;
        bool ok;
    };
    const std::vector<Row> rows = {
        {{0x80, 0x20}, true},                           // 4096
        {{0x81, 0x20}, false},                          // 4097
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, false},        // -1
        {{0x00}, true},
    };
    for (const Row& row : rows) {
        PacketReader reader = packet_reader(row.bytes);
        Result<size_t> count = packet_read_count(reader, 4096);
        EXPECT_EQ(count.ok(), row.ok);
        if (!count.ok()) expect_error(count.error(), ErrorKind::InvalidData, "ongeldig aantal in pakket");
    }
    // When the number itself is incomplete, the VarInt's own error comes through and not the
    // message about the count.
    Bytes cut = {0x80};
    PacketReader reader = packet_reader(cut);
    Result<size_t> count = packet_read_count(reader, 4096);
    ASSERT_FALSE(count.ok());
    EXPECT_EQ(count.error().kind, ErrorKind::UnexpectedEof);
}

// The length prefix counts bytes, not characters, and is checked before the text is touched. The
// unread remainder shows which step failed: a bad length leaves the body in place, while invalid
// UTF-8 is reported after the body has been consumed.
TEST(PacketReaderString, LengthBoundsAndStrictUtf8) {
    struct Row {
        const char* name;
        Bytes bytes;
        size_t max;
        const char* text;  // nullptr when the read fails
        ErrorKind kind;
        const char* message;
        size_t remaining_after;
    };
    const char* invalid_length = "tekst heeft een ongeldige lengte";
    const char* not_utf8 = "tekst is geen geldige UTF-8";
    const std::vector<Row> rows = {
        {"empty", {0x00}, 16, "", {}, "", 0},
        {"ascii", {0x02, 'h', 'i', 0x7A}, 16, "hi", {}, "", 1},
        {"multi-byte at the bound", {0x04, 0xC3, 0xA9, 0xC3, 0xA9}, 4, "\xC3\xA9\xC3\xA9", {}, "", 0},
        {"four-byte", {0x04, 0xF0, 0x9F, 0x98, 0x80}, 16, "\xF0\x9F\x98\x80", {}, "", 0},
        {"bound counts bytes", {0x04, 0xC3, 0xA9, 0xC3, 0xA9}, 3, nullptr, ErrorKind::InvalidData, invalid_length, 4},
        {"over max, text unread", repeat(0x11, 1, Bytes(17, 0x61)), 16, nullptr, ErrorKind::InvalidData, invalid_length, 17},
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x61}, 16, nullptr, ErrorKind::InvalidData, invalid_length, 1},
        {"body cut short", {0x03, 0x61, 0x62}, 16, nullptr, ErrorKind::UnexpectedEof, "failed to fill whole buffer", 0},
        {"length cut short", {0x80}, 16, nullptr, ErrorKind::UnexpectedEof, "failed to fill whole buffer", 0},
        {"bad continuation", {0x02, 0xC3, 0x28}, 16, nullptr, ErrorKind::InvalidData, not_utf8, 0},
        {"overlong slash", {0x02, 0xC0, 0xAF}, 16, nullptr, ErrorKind::InvalidData, not_utf8, 0},
        {"overlong three-byte", {0x03, 0xE0, 0x80, 0xAF}, 16, nullptr, ErrorKind::InvalidData, not_utf8, 0},
        {"modified UTF-8 NUL", {0x02, 0xC0, 0x80}, 16, nullptr, ErrorKind::InvalidData, not_utf8, 0},
        {"surrogate", {0x03, 0xED, 0xA0, 0x80}, 16, nullptr, ErrorKind::InvalidData, not_utf8, 0},
        {"above U+10FFFF", {0x04, 0xF4, 0x90, 0x80, 0x80}, 16, nullptr, ErrorKind::InvalidData, not_utf8, 0},
        {"truncated sequence", {0x02, 0x61, 0xE2}, 16, nullptr, ErrorKind::InvalidData, not_utf8, 0},
        {"lone continuation", {0x01, 0x80}, 16, nullptr, ErrorKind::InvalidData, not_utf8, 0},
    };
    for (const Row& row : rows) {
        PacketReader reader = packet_reader(row.bytes);
        Result<std::string> text = packet_read_string(reader, row.max);
        // Success is marked by the pointer and not by the text, since the empty string is a valid
        // result.
        if (row.text != nullptr) {
            ASSERT_TRUE(text.ok()) << row.name << ": " << text.error().message;
            EXPECT_EQ(*text, row.text) << row.name;
        } else {
            ASSERT_FALSE(text.ok()) << row.name;
            expect_error(text.error(), row.kind, row.message);
        }
        EXPECT_EQ(reader.remaining, row.remaining_after) << row.name;
    }
}

TEST(PacketReaderString, HugeAnnouncedLengthFailsWithoutReading) {
    // 0x7FFFFFFF announced, one byte present, and no bound from the caller.
    Bytes bytes = {0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x61};
    PacketReader reader = packet_reader(bytes);
    // With SIZE_MAX the caller's bound refuses nothing, so the missing bytes are what must stop
    // the read.
    Result<std::string> text = packet_read_string(reader, SIZE_MAX);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().kind, ErrorKind::UnexpectedEof);
    // The single byte that was present counts as consumed, as in the row with the body cut short.
    EXPECT_EQ(reader.remaining, 0u);
}

// Dashes are removed wherever they stand and nothing else is checked: the last case is no UUID at
// all, and text without dashes comes back unchanged.
TEST(PacketReaderText, UuidStripDashes) {
    EXPECT_EQ(uuid_strip_dashes("069a79f4-44e9-4726-a5be-fca90e38aaf5"), "069a79f444e94726a5befca90e38aaf5");
    EXPECT_EQ(uuid_strip_dashes("069a79f444e94726a5befca90e38aaf5"), "069a79f444e94726a5befca90e38aaf5");
    EXPECT_EQ(uuid_strip_dashes("-a--b-"), "ab");
}

// Runs the script in the given mode and returns what it prints on standard output. A non-zero exit
// becomes an error, so partial output from a script that crashed is not taken for reference data.
Result<std::string> run_reference(const std::string& mode) {
    std::string command = "python3 " + test_source_path("/tests/tools/nbt_reference.py") + " " + mode;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return other_error("python3 niet te starten");
    std::string out;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    if (pclose(pipe) != 0) return other_error("nbt_reference.py mislukt");
    return out;
}

// Reads two digits at a time. Empty input gives no bytes, an odd last digit is ignored, and
// std::stoi throws on a pair that does not start with a hex digit.
Bytes from_hex(std::string_view hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

// Each half is padded to 16 digits so that leading zeros survive, and 33 leaves room for the
// terminator after the 32 digits.
std::string uuid_hex(const Uuid& uuid) {
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(uuid.most),
                  static_cast<unsigned long long>(uuid.least));
    return text;
}

// Packet bodies written by an independent Python encoder (fixed seed) read back
// field by field.
TEST(PacketReaderReference, ReadsBodiesWrittenByPython) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    Result<std::string> output = run_reference("wire");
    ASSERT_TRUE(output.ok()) << output.error().message;
    Result<JsonValue> cases = json_parse(*output);
    ASSERT_TRUE(cases.ok()) << cases.error().message;
    ASSERT_TRUE(cases->is_array());
    // Each case holds the packet as hex and its fields as pairs of kind and expected text.
    // Comparing text keeps 64-bit values exact without passing them through JSON numbers.
    for (const JsonValue& body : *cases->as_array()) {
        Bytes bytes = from_hex(body["hex"].string_or(""));
        PacketReader reader = packet_reader(bytes);
        for (const JsonValue& field : *body["fields"].as_array()) {
            std::string kind(field[0].string_or(""));
            std::string expected(field[1].string_or(""));
            // Stays empty for a kind the chain below does not know, and the cursor does not move
            // either. A new kind in the script therefore needs its own branch here.
            std::string got;
            if (kind == "varint") got = std::to_string(packet_read_varint(reader).value_or({}));
            else if (kind == "varlong") got = std::to_string(packet_read_varlong(reader).value_or({}));
            else if (kind == "i16") got = std::to_string(packet_read_i16(reader).value_or({}));
            else if (kind == "i32") got = std::to_string(packet_read_i32(reader).value_or({}));
            else if (kind == "i64") got = std::to_string(packet_read_i64(reader).value_or({}));
            else if (kind == "u64") got = std::to_string(packet_read_u64(reader).value_or({}));
            else if (kind == "u8") got = std::to_string(packet_read_u8(reader).value_or({}));
            else if (kind == "uuid") got = uuid_hex(packet_read_uuid(reader).value_or({}));
            else if (kind == "bool") got = packet_read_bool(reader).value_or(false) ? "true" : "false";
            else if (kind == "string") got = packet_read_string(reader, 32767).value_or("?");
            EXPECT_EQ(got, expected) << kind << " in " << body["hex"].string_or("");
        }
        // Leftover bytes would mean that some field was read too narrowly, even if the values
        // happened to match.
        EXPECT_EQ(reader.remaining, 0u);
    }
}

}  // namespace packet_reader_test
}  // namespace
