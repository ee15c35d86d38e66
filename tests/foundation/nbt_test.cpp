/*
 * Feeds hand-written bytes to the NBT reader and checks the JSON value it builds, the exact error
 * and the number of bytes left over. Fixtures are hex text turned into bytes, then read in packet
 * form (type byte, payload) or in file form, which has a root name in between. The tests pin down
 * the reader's limits: 0x100000 elements for a list or array, depth 64, and a total for elements
 * that take no bytes. The closing test runs a Python writer and reads each of its trees in both
 * forms.
 */
#include "foundation/nbt.h"
#include "support/platform_skip.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Hex digits, blanks ignored, so fixtures can be grouped by field.
Bytes hex(std::string_view text) {
    Bytes out;
    // The upper half of a byte that waits for its lower half, or -1 when none does. "2A" gives 2 *
    // 16 + 10 = 42; an odd digit at the end is dropped without a word.
    int high = -1;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else continue;
        if (high < 0) {
            high = digit;
        } else {
            out.push_back(static_cast<uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

JsonValue object(std::vector<JsonMember> members) {
    return JsonValue(JsonObject::from_members(std::move(members)));
}

std::string show(const Result<JsonValue>& result) {
    return result.ok() ? json_debug_format(*result) : "error: " + result.error().message;
}

// The reader's messages are compared in full, so rewording one there means changing it here. A
// failed ASSERT leaves only this helper; the calling test goes on.
void expect_error(const Result<JsonValue>& result, const std::string& message) {
    ASSERT_FALSE(result.ok()) << show(result);
    EXPECT_EQ(result.error().kind, ErrorKind::InvalidData);
    EXPECT_EQ(result.error().message, message);
}

// What the innermost of a stack of nested lists holds.
enum class Innermost { Int, Nothing, OneEndTag };

// `levels` lists, each holding the next.
Bytes nested_lists(int levels, Innermost innermost) {
    // For two levels and Int the bytes are 09, 09 00000001, 03 00000001, 0000002A: the root type,
    // a header for each list and then the int. The list at index i sits at depth i, so an element
    // of the innermost list sits at a depth equal to levels.
    Bytes out = {0x09};  // packet root type
    for (int i = 0; i < levels; i++) {
        bool last = i == levels - 1;
        // Each list but the last announces another list as its element. Nothing and OneEndTag both
        // use the end type and differ only in the count.
        uint8_t element = !last ? 0x09 : innermost == Innermost::Int ? 0x03 : 0x00;
        uint8_t count = last && innermost == Innermost::Nothing ? 0 : 1;
        Bytes header = {element, 0, 0, 0, count};
        out.insert(out.end(), header.begin(), header.end());
    }
    if (innermost == Innermost::Int) {
        Bytes value = {0, 0, 0, 42};
        out.insert(out.end(), value.begin(), value.end());
    }
    return out;
}

// Each number type comes back as a double, so longs past 2^53 can lose low bits. Arrays of bytes,
// ints and longs become JSON arrays of signed values.
TEST(NbtRead, ScalarsAndStrings) {
    struct Row {
        const char* bytes;  // packet form: type byte, then payload
        JsonValue expected;
    };
    // Strings are read as plain UTF-8, not Java's modified form: a surrogate pair written as two
    // three-byte sequences gives six replacement characters, one for each byte, while the
    // four-byte form passes unchanged.
    const std::vector<Row> rows = {
        {"01 FF", -1.0},
        {"01 7F", 127.0},
        {"02 FF FF", -1.0},
        {"03 80 00 00 00", -2147483648.0},
        {"04 00 20 00 00 00 00 00 01", 9007199254740992.0},  // 2^53 + 1 rounds to 2^53
        {"04 80 00 00 00 00 00 00 00", -9223372036854775808.0},
        {"05 3F C0 00 00", 1.5},
        {"05 3D CC CC CD", static_cast<double>(0.1f)},  // widened exactly, not re-rounded
        {"06 3F B9 99 99 99 99 99 9A", 0.1},
        {"07 00 00 00 03 80 FF 7F", JsonArray{-128.0, -1.0, 127.0}},
        {"0B 00 00 00 02 FF FF FF FF 7F FF FF FF", JsonArray{-1.0, 2147483647.0}},
        {"0C 00 00 00 01 00 20 00 00 00 00 00 01", JsonArray{9007199254740992.0}},
        {"08 00 00", ""},
        {"08 00 03 61 FF 62", "a\xEF\xBF\xBD" "b"},
        {"08 00 02 C0 80", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // Java's NUL is not special
        {"08 00 06 ED A0 BD ED B8 80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"08 00 03 E2 82 41", "\xEF\xBF\xBD" "A"},  // a cut sequence is one replacement
        {"08 00 04 F0 9F 98 80", "\xF0\x9F\x98\x80"},
    };
    for (const Row& row : rows) {
        Bytes bytes = hex(row.bytes);
        PacketReader reader = packet_reader(bytes);
        Result<JsonValue> value = packet_read_nbt(reader);
        ASSERT_TRUE(value.ok()) << row.bytes << ": " << value.error().message;
        EXPECT_TRUE(*value == row.expected) << row.bytes << " gave " << show(value);
        // A value can be right although the reader stopped too early; whatever follows it would
        // then be read from the wrong place.
        EXPECT_EQ(reader.remaining, 0u) << row.bytes;
    }
}

TEST(NbtRead, EndTagIsNullAndConsumesNothingMore) {
    Bytes bytes = hex("00 AA");
    PacketReader reader = packet_reader(bytes);
    Result<JsonValue> value = packet_read_nbt(reader);
    ASSERT_TRUE(value.ok());
    EXPECT_TRUE(value->is_null());
    EXPECT_EQ(reader.remaining, 1u);

    // Here the caller passes the type and depth itself, so not even a type byte is read and AA is
    // still left.
    Result<JsonValue> direct = nbt_read_tag(reader, 0, 0);
    ASSERT_TRUE(direct.ok());
    EXPECT_TRUE(direct->is_null());
    EXPECT_EQ(reader.remaining, 1u);
}

// A list can hold mixed types by wrapping each element in a compound whose one member has an empty
// name. Only that shape, directly inside a list, is unwrapped; a real name, a second member or a
// place outside a list keeps the object.
TEST(NbtRead, ListsOfCompoundsUnwrapOnlyTheLoneEmptyName) {
    struct Row {
        const char* name;
        const char* bytes;
        JsonValue expected;
    };
    const std::vector<Row> rows = {
        {"mixed values", "09 0A 00000002  03 0000 00000005 00  08 0000 0001 78 00",
         JsonArray{5.0, "x"}},
        {"named member stays", "09 0A 00000001  03 0001 61 00000001 00",
         JsonArray{object({{"a", 1.0}})}},
        {"empty name beside another", "09 0A 00000001  03 0000 00000001 03 0001 62 00000002 00",
         JsonArray{object({{"", 1.0}, {"b", 2.0}})}},
        {"empty compound", "09 0A 00000001 00", JsonArray{object({})}},
        {"outside a list", "0A 03 0000 00000007 00", object({{"", 7.0}})},
        {"list of lists of compounds", "09 09 00000001  0A 00000001  01 0000 05 00",
         JsonArray{JsonValue(JsonArray{5.0})}},
    };
    for (const Row& row : rows) {
        Bytes bytes = hex(row.bytes);
        PacketReader reader = packet_reader(bytes);
        Result<JsonValue> value = packet_read_nbt(reader);
        ASSERT_TRUE(value.ok()) << row.name << ": " << value.error().message;
        EXPECT_TRUE(*value == row.expected) << row.name << " gave " << show(value);
        EXPECT_EQ(reader.remaining, 0u) << row.name;
    }
}

TEST(NbtRead, ListElementTypesAndLengths) {
    // End-tag elements take no bytes: three Nulls from the five header bytes.
    Bytes nulls = hex("09 00 00000003 AA");
    PacketReader reader = packet_reader(nulls);
    Result<JsonValue> value = packet_read_nbt(reader);
    ASSERT_TRUE(value.ok());
    EXPECT_TRUE(*value == (JsonArray{nullptr, nullptr, nullptr})) << show(value);
    EXPECT_EQ(reader.remaining, 1u);

    // An empty list does not look at its element type.
    Bytes unknown_empty = hex("09 0D 00000000");
    reader = packet_reader(unknown_empty);
    value = packet_read_nbt(reader);
    ASSERT_TRUE(value.ok());
    EXPECT_TRUE(*value == JsonArray{}) << show(value);

    Bytes unknown = hex("09 0D 00000001 00");
    reader = packet_reader(unknown);
    expect_error(packet_read_nbt(reader), "onbekend NBT-type");

    Bytes unknown_root = hex("0D");
    reader = packet_reader(unknown_root);
    expect_error(packet_read_nbt(reader), "onbekend NBT-type");

    // The largest list that may be announced is read when its bytes are there.
    Bytes largest = concat({hex("09 01 00100000"), Bytes(0x100000, 0xFF)});
    reader = packet_reader(largest);
    value = packet_read_nbt(reader);
    ASSERT_TRUE(value.ok()) << value.error().message;
    ASSERT_EQ(value->as_array()->size(), 0x100000u);
    EXPECT_TRUE(value->as_array()->back() == JsonValue(-1.0));
}

TEST(NbtRead, BadLengthsFailBeforeAllocating) {
    struct Row {
        const char* name;
        const char* bytes;
        const char* message;
    };
    // For a list or array length above 0x100000 or below zero, whatever bytes follow.
    const char* bad_length = "NBT-lijst heeft een ongeldige lengte";
    // For a length that is allowed but reaches past the end of the bytes, and for a header or name
    // that is cut. A string length is unsigned: FFFF is 65535 and too long for its one byte, not
    // negative.
    const char* too_short = "pakket is korter dan verwacht";
    const std::vector<Row> rows = {
        {"list one past the bound", "09 01 00100001", bad_length},
        {"negative list", "09 01 FFFFFFFF", bad_length},
        {"byte array past the bound", "07 00100001", bad_length},
        {"int array negative", "0B 80000000", bad_length},
        {"long array negative", "0C FFFFFFFF", bad_length},
        // Announced lengths within the bound but with nothing behind them.
        {"int array without its ints", "0B 00100000 00000001", too_short},
        {"long array without its longs", "0C 00100000", too_short},
        {"byte array without its bytes", "07 00100000 01", too_short},
        {"list of compounds without them", "09 0A 00100000", too_short},
        {"list of lists without them", "09 09 00100000 01", too_short},
        {"string without its bytes", "08 FFFF 61", too_short},
        {"compound without its end", "0A 01 0001 61 05", too_short},
        {"compound name cut", "0A 01 0005 61", too_short},
        {"list header cut", "09 01 0000", too_short},
        {"no type byte", "", too_short},
    };
    for (const Row& row : rows) {
        Bytes bytes = hex(row.bytes);
        PacketReader reader = packet_reader(bytes);
        Result<JsonValue> value = packet_read_nbt(reader);
        ASSERT_FALSE(value.ok()) << row.name << " gave " << show(value);
        EXPECT_EQ(value.error().kind, ErrorKind::InvalidData) << row.name;
        EXPECT_EQ(value.error().message, row.message) << row.name;
    }
}

TEST(NbtRead, EndTagListsCannotMultiplyWithoutBound) {
    // Each inner list turns five bytes into a million Nulls; nesting them would
    // turn a small packet into any amount of memory, so one read stops after the
    // first million such elements.
    Bytes bytes = hex("09 09 00000400");
    // 1024 lists of 1048576 Nulls would be over a billion values from 5126 bytes. Each inner
    // length is within the bound by itself, so only a total kept over the whole read can stop
    // this.
    for (int i = 0; i < 0x400; i++) {
        Bytes inner = hex("00 00100000");
        bytes.insert(bytes.end(), inner.begin(), inner.end());
    }
    PacketReader reader = packet_reader(bytes);
    expect_error(packet_read_nbt(reader), "NBT-lijst heeft een ongeldige lengte");

    // One such list on its own is fine.
    Bytes single = hex("09 00 00100000");
    reader = packet_reader(single);
    Result<JsonValue> value = packet_read_nbt(reader);
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(value->as_array()->size(), 0x100000u);
}

TEST(NbtRead, CompoundKeepsTheLastOfEqualNames) {
    // The second "a" even has another type; it replaces the number 1, and "b" between them is
    // untouched.
    Bytes bytes = hex("0A  03 0001 61 00000001  03 0001 62 00000002  08 0001 61 0002 6869  00");
    PacketReader reader = packet_reader(bytes);
    Result<JsonValue> value = packet_read_nbt(reader);
    ASSERT_TRUE(value.ok());
    EXPECT_TRUE(*value == object({{"a", "hi"}, {"b", 2.0}})) << show(value);
}

TEST(NbtRead, DepthStopsAtSixtyFour) {
    // The lists fill depths 0 to 63 and the int sits at 64, the deepest level allowed.
    Bytes deepest = nested_lists(64, Innermost::Int);
    PacketReader reader = packet_reader(deepest);
    Result<JsonValue> value = packet_read_nbt(reader);
    ASSERT_TRUE(value.ok()) << value.error().message;
    const JsonValue* inner = &*value;
    for (int i = 0; i < 64; i++) inner = &(*inner)[size_t{0}];
    EXPECT_TRUE(*inner == JsonValue(42.0)) << json_debug_format(*inner);

    Bytes too_deep = nested_lists(65, Innermost::Int);
    reader = packet_reader(too_deep);
    expect_error(packet_read_nbt(reader), "NBT is te diep genest");

    // The 65th list sits at depth 64 and has no elements, so nothing is too deep;
    // an end tag in it would sit at depth 65, even though it takes no bytes.
    Bytes empty_innermost = nested_lists(65, Innermost::Nothing);
    reader = packet_reader(empty_innermost);
    EXPECT_TRUE(packet_read_nbt(reader).ok());
    Bytes end_tag_at_64 = nested_lists(64, Innermost::OneEndTag);
    reader = packet_reader(end_tag_at_64);
    EXPECT_TRUE(packet_read_nbt(reader).ok());
    Bytes end_tag_at_65 = nested_lists(65, Innermost::OneEndTag);
    reader = packet_reader(end_tag_at_65);
    expect_error(packet_read_nbt(reader), "NBT is te diep genest");

    // Compounds count the same way.
    Bytes compounds = {0x0A};
    for (int i = 0; i < 64; i++) {
        Bytes member = {0x0A, 0x00, 0x01, 'c'};
        compounds.insert(compounds.end(), member.begin(), member.end());
    }
    // One end byte for each of the 64 members and one for the root, which makes 65 compounds at
    // depths 0 to 64.
    compounds.insert(compounds.end(), 65, 0x00);
    reader = packet_reader(compounds);
    EXPECT_TRUE(packet_read_nbt(reader).ok());
    // The new member goes right after the root's type byte and so wraps all the others; the extra
    // end byte below closes it. The innermost compound now sits at depth 65 and fails although it
    // is empty, unlike the empty list above, which sat at 64.
    compounds.insert(compounds.begin() + 1, {0x0A, 0x00, 0x01, 'c'});
    compounds.push_back(0x00);
    reader = packet_reader(compounds);
    expect_error(packet_read_nbt(reader), "NBT is te diep genest");

    // A caller starting deeper than the limit gets the error before any byte is read.
    Bytes one = hex("01");
    reader = packet_reader(one);
    expect_error(nbt_read_tag(reader, 1, 65), "NBT is te diep genest");
    EXPECT_EQ(reader.remaining, 1u);
}

TEST(NbtRead, FileFormDropsTheRootName) {
    // Type, a two-byte name length of 4, the name Data, then the members. The name leaves no trace
    // in the value.
    Bytes bytes = hex("0A 0004 44617461  03 0001 78 00000010  00");
    PacketReader reader = packet_reader(bytes);
    Result<JsonValue> value = nbt_read_file(reader);
    ASSERT_TRUE(value.ok()) << value.error().message;
    EXPECT_TRUE(*value == object({{"x", 16.0}})) << show(value);
    EXPECT_EQ(reader.remaining, 0u);

    // A name of four bytes is announced and two are there: a name that is thrown away must still
    // be read in full.
    Bytes cut_name = hex("0A 0004 4461");
    reader = packet_reader(cut_name);
    expect_error(nbt_read_file(reader), "pakket is korter dan verwacht");
}

// Gives the script's standard output, or an empty string when it cannot start or ends with an
// error; the caller takes empty for failure.
std::string run_reference(const char* mode) {
    std::string command = "python3 " + test_source_path("/tests/tools/nbt_reference.py") + " " + mode;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string out;
    // pclose closes the pipe, so the output has to be read to its end first.
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    // Output from a script that broke off halfway is dropped, so it does not pass for a shorter
    // list of fixtures.
    if (pclose(pipe) != 0) return {};
    return out;
}

// Fixtures from an independent Python writer of the format (fixed seeds): a
// level.dat-like tree, a text component, long rounding, modified UTF-8, the
// empty-name rule and sixty random trees, each in both the packet and the file form.
TEST(NbtReference, ReadsWhatAnIndependentWriterWrote) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    std::string output = run_reference("nbt");
    ASSERT_FALSE(output.empty()) << "tests/tools/nbt_reference.py failed";
    size_t count = 0;
    size_t line_start = 0;
    // Each line is a fixture of four fields parted by tabs: name, packet bytes in hex, file bytes
    // in hex and the expected JSON.
    while (line_start < output.size()) {
        size_t line_end = output.find('\n', line_start);
        // The last line may lack its newline. line_start then lands one past the size, which ends
        // the loop.
        if (line_end == std::string::npos) line_end = output.size();
        std::string_view line(output.data() + line_start, line_end - line_start);
        line_start = line_end + 1;
        if (line.empty()) continue;
        std::vector<std::string_view> fields;
        size_t field_start = 0;
        // tab is found in the condition and used in the step, so each round takes one field; the
        // piece after the last tab is added below the loop.
        for (size_t tab; (tab = line.find('\t', field_start)) != std::string_view::npos; field_start = tab + 1) {
            fields.push_back(line.substr(field_start, tab - field_start));
        }
        fields.push_back(line.substr(field_start));
        ASSERT_EQ(fields.size(), 4u) << line;
        std::string name(fields[0]);
        Result<JsonValue> expected = json_parse(fields[3]);
        ASSERT_TRUE(expected.ok()) << name << ": " << expected.error().message;
        for (int form = 0; form < 2; form++) {
            const char* form_name = form == 0 ? "packet" : "file";
            Bytes bytes = hex(fields[1 + form]);
            PacketReader reader = packet_reader(bytes);
            Result<JsonValue> value = form == 0 ? packet_read_nbt(reader) : nbt_read_file(reader);
            ASSERT_TRUE(value.ok()) << name << " (" << form_name << "): " << value.error().message;
            EXPECT_TRUE(*value == *expected) << name << " (" << form_name << ")\n  got      " << show(value)
                                         << "\n  expected " << json_debug_format(*expected);
            EXPECT_EQ(reader.remaining, 0u) << name << " (" << form_name << ")";
        }
        count++;
    }
    // Output of blank lines alone would otherwise pass without a single comparison.
    EXPECT_GT(count, 0u);
}

}  // namespace
