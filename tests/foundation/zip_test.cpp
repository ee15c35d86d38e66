/*
 * Tests the ZIP reader with archives built byte by byte, and compares it with Python's zipfile on
 * ordinary ones. A FixtureArchive describes the entries and the fields to falsify, build_zip turns
 * it into bytes, write_fixture puts those in a file, and zip_open reads that file back. Faults in
 * the directory are expected from zip_open, while faults in a single entry are expected later,
 * from zip_read or zip_read_text. Fixture files are keyed by name, so reusing a name overwrites
 * the earlier archive.
 */
#include "foundation/zip.h"

#include "foundation/checksum.h"
#include "support/platform_skip.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {
namespace zip_test {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector, not an error.
Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string write_fixture(const std::string& name, const Bytes& bytes) {
    std::string path = test_binary_path("/zip_fixture_") + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Writes the low byte first, as ZIP and DEFLATE want, and drops whatever lies above 16 bits.
void put16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
// The low half goes first, so 0x04034b50 becomes the bytes 50 4B 03 04.
void put32(Bytes& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void put(Bytes& out, std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }

// A raw DEFLATE stream of stored blocks: valid method-8 data without a compressor.
Bytes deflate_stored(const Bytes& raw) {
    Bytes out;
    size_t pos = 0;
    // The loop runs at least once, so empty input still yields a final block: 01 00 00 FF FF.
    do {
        // A stored block keeps its length in 16 bits, so 70000 bytes become blocks of 65535 and
        // 4465.
        size_t n = std::min<size_t>(raw.size() - pos, 65535);
        // Bit 0 marks the last block and the two bits above it are the block type, 0 for stored.
        // The remaining bits pad to the byte boundary where the length starts.
        out.push_back(pos + n == raw.size() ? 1 : 0);
        put16(out, static_cast<uint32_t>(n));
        // The length is repeated with its bits inverted as a check: 26 is written as 1A 00 and
        // then E5 FF.
        put16(out, static_cast<uint32_t>(~n & 0xFFFF));
        out.insert(out.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
        pos += n;
    } while (pos < raw.size());
    return out;
}

// One entry of a hand-made archive; the fields default to a consistent entry.
struct FixtureEntry {
    std::string name = {};
    Bytes content = {};             // what the entry holds
    uint16_t method = 0;            // 8 stores content as a stored-block DEFLATE stream
    // The compressed size follows the length of this replacement unless compressed_size is set
    // too, but the CRC-32 and the uncompressed size still come from content.
    std::optional<Bytes> data = {}; // replaces the encoded data as written
    std::optional<uint32_t> crc = {};  // replaces the CRC-32 of content
    // These three go into the central directory alone; the local header keeps the real sizes.
    std::optional<uint32_t> compressed_size = {}, uncompressed_size = {}, local_offset = {};
    std::string local_extra = {};   // extra field of the local header only
    uint32_t local_signature = 0x04034b50;
};

struct FixtureArchive {
    std::vector<FixtureEntry> entries = {};
    std::string comment = {};
    // These bytes count towards the directory size in the end record, but not towards its number
    // of entries.
    Bytes directory_tail = {};            // bytes after the last central header
    std::optional<uint32_t> directory_offset = {}, directory_size = {};
    std::string after_end = {};              // bytes after the end record (past its comment)
};

// Local headers and data go straight to out while the matching central headers gather in
// directory, which is appended once all entries are placed. The end record comes last because it
// needs the directory's offset and size.
Bytes build_zip(const FixtureArchive& archive) {
    Bytes out, directory;
    for (const FixtureEntry& e : archive.entries) {
        // An explicit replacement wins over the method; methods other than 0 and 8 simply get the
        // content unchanged.
        Bytes data = e.data ? *e.data : e.method == 8 ? deflate_stored(e.content) : e.content;
        // The checksum covers content and not the encoded or replaced data, so an entry with
        // damaged data keeps the checksum of the undamaged bytes.
        uint32_t crc = e.crc ? *e.crc : crc32(0, e.content);
        // Taken before the header is written, so it points at the local signature, which is what
        // the central header must record.
        uint32_t offset = static_cast<uint32_t>(out.size());
        put32(out, e.local_signature);
        put16(out, 20);
        // Flag bit 11 declares the name to be UTF-8.
        put16(out, 0x800);
        put16(out, e.method);
        // One 32-bit zero fills both the time and the date field.
        put32(out, 0);
        put32(out, crc);
        put32(out, static_cast<uint32_t>(data.size()));
        put32(out, static_cast<uint32_t>(e.content.size()));
        put16(out, static_cast<uint32_t>(e.name.size()));
        put16(out, static_cast<uint32_t>(e.local_extra.size()));
        put(out, e.name);
        put(out, e.local_extra);
        out.insert(out.end(), data.begin(), data.end());

        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0x800);
        put16(directory, e.method);
        put32(directory, 0);
        put32(directory, crc);
        put32(directory, e.compressed_size.value_or(static_cast<uint32_t>(data.size())));
        put32(directory, e.uncompressed_size.value_or(static_cast<uint32_t>(e.content.size())));
        put16(directory, static_cast<uint32_t>(e.name.size()));
        // Four 16-bit zeros stand for extra length, comment length, disk number and internal
        // attributes; the 32-bit zero after them is the external attributes. The header is 46
        // bytes long before the name.
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, e.local_offset.value_or(offset));
        put(directory, e.name);
    }
    directory.insert(directory.end(), archive.directory_tail.begin(), archive.directory_tail.end());
    uint32_t directory_offset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count is written twice, for this disk and for the whole archive, and both must agree in
    // a single-file archive.
    put16(out, static_cast<uint32_t>(archive.entries.size()));
    put16(out, static_cast<uint32_t>(archive.entries.size()));
    put32(out, archive.directory_size.value_or(static_cast<uint32_t>(directory.size())));
    put32(out, archive.directory_offset.value_or(directory_offset));
    // The length covers the comment alone, so after_end is data the end record does not account
    // for. Above 65535 the length would wrap.
    put16(out, static_cast<uint32_t>(archive.comment.size()));
    put(out, archive.comment);
    put(out, archive.after_end);
    return out;
}

Bytes text_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

ZipArchive open_fixture(const std::string& name, const FixtureArchive& archive) {
    auto opened = zip_open(write_fixture(name, build_zip(archive)));
    // ASSERT macros return without a value, so a function that returns an archive has to use
    // EXPECT.
    EXPECT_TRUE(opened.ok()) << opened.error().message;
    return std::move(opened).value();
}

void expect_error(const Result<std::vector<uint8_t>>& result, ErrorKind kind, const std::string& message,
                  const std::string& what) {
    // A failed ASSERT leaves this helper but not its caller, so a loop over cases goes on with the
    // next one.
    ASSERT_FALSE(result.ok()) << what;
    EXPECT_EQ(result.error().kind, kind) << what;
    EXPECT_EQ(result.error().message, message) << what;
}

// Every entry of an archive against Python's zipfile.
void expect_same_as_zipfile(const std::string& path) {
    SCOPED_TRACE(path);
    const std::string prefix = test_binary_path("/zip_dump");
    // The script leaves two files: .names with a name, a tab and a size per line, and .data with
    // the contents back to back in the same order.
    const std::string command =
        "python3 " + test_source_path("/tests/tools/zip_cases.py") + " dump '" + path + "' " + prefix;
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Bytes data = read_file(prefix + ".data");
    std::ifstream names(prefix + ".names", std::ios::binary);

    auto archive = zip_open(path);
    ASSERT_TRUE(archive.ok()) << archive.error().message;
    size_t offset = 0, count = 0;
    for (std::string line; std::getline(names, line); ++count) {
        // Splitting at the last tab keeps a name that itself contains tabs whole.
        size_t tab = line.rfind('\t');
        std::string name = line.substr(0, tab);
        size_t size = std::stoull(line.substr(tab + 1));
        auto bytes = zip_read(*archive, name);
        ASSERT_TRUE(bytes.ok()) << name << ": " << bytes.error().message;
        // Must hold before the comparison below, which forms iterators up to offset + size in
        // data.
        ASSERT_LE(offset + size, data.size());
        EXPECT_TRUE(std::equal(bytes->begin(), bytes->end(), data.begin() + static_cast<long>(offset),
                               data.begin() + static_cast<long>(offset + size)) &&
                    bytes->size() == size)
            << name;
        offset += size;
    }
    // Reaching the end of the dump and matching the number of entries shows that neither side
    // holds something the other lacks.
    EXPECT_EQ(offset, data.size());
    EXPECT_EQ(archive->entries.size(), count);
}

TEST(Zip, ReadsEveryEntryLikePythonZipfile) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    const std::string made = test_binary_path("/zip_made_by_python.zip");
    const std::string command = "python3 " + test_source_path("/tests/tools/zip_cases.py") + " make " + made;
    ASSERT_EQ(std::system(command.c_str()), 0);
    expect_same_as_zipfile(made);
    // Real jars; java-atk-wrapper's entries use data descriptors, guava is the largest.
    for (const char* jar : {"commons-io.jar", "java-atk-wrapper.jar", "guava.jar"}) {
        std::string path = std::string("/usr/share/java/") + jar;
        // A jar that is not installed is passed over, so the test can succeed without it.
        if (std::ifstream(path).good()) expect_same_as_zipfile(path);
    }
}

TEST(Zip, ReadText) {
    // In "bad", C3 opens a two-byte sequence but 28 is no continuation byte. In "surrogate", the
    // three bytes have the right shape but encode U+D800, which UTF-8 forbids.
    auto archive = open_fixture("text", {.entries = {{.name = "nl.json", .content = text_bytes("{\"één\": \"€\"}")},
                                                     {.name = "bad", .content = {'a', 0xC3, 0x28}},
                                                     {.name = "surrogate", .content = {0xED, 0xA0, 0x80}}}});
    auto text = zip_read_text(archive, "nl.json");
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, "{\"één\": \"€\"}");
    for (const char* name : {"bad", "surrogate"}) {
        auto bad = zip_read_text(archive, name);
        ASSERT_FALSE(bad.ok());
        EXPECT_EQ(bad.error().kind, ErrorKind::InvalidData);
        EXPECT_EQ(bad.error().message, "bestand is geen tekst");
    }
    EXPECT_EQ(zip_read_text(archive, "missing").error().kind, ErrorKind::NotFound);
}

TEST(Zip, EntryErrors) {
    const Bytes hello = text_bytes("hallo wereld, hallo wereld");
    Bytes corrupt = hello;
    // Flipping one bit turns "hallo" into "halmo" and leaves the length alone, so the checksum is
    // what has to notice.
    corrupt[3] ^= 1;
    Bytes longer = hello;
    longer.push_back('!');
    // The text is 26 bytes, 0x1A. "cut deflate" announces those 26 but supplies one, "inflates
    // short" declares 27 and yields 26, and "inflates long" declares 26 and yields 27. In "block
    // type 3" the byte 0x07 sets the final bit and both type bits, and type 3 is reserved.
    FixtureArchive fixture{.entries = {
        {.name = "big", .content = hello, .uncompressed_size = kZipMaxEntrySize + 1},
        {.name = "no local header", .content = hello, .local_signature = 0x04034b51},
        {.name = "method 12", .content = hello, .method = 12},
        {.name = "block type 3", .content = hello, .method = 8, .data = Bytes{0x07, 0, 0}},
        {.name = "cut deflate", .content = hello, .method = 8, .data = Bytes{0x01, 0x1A, 0, 0xE5, 0xFF, 'h'}},
        {.name = "inflates short", .content = hello, .method = 8, .uncompressed_size = 27},
        {.name = "inflates long", .content = longer, .method = 8, .data = deflate_stored(longer),
         .uncompressed_size = 26},
        {.name = "stored, damaged", .content = hello, .data = corrupt},
        {.name = "deflated, damaged", .content = hello, .method = 8, .data = deflate_stored(corrupt)},
        {.name = "size past the file", .content = hello, .compressed_size = 0xFFFFFFF0},
        {.name = "offset past the file", .content = hello, .local_offset = 0x7FFFFFFF},
    }};
    // Opening has to succeed despite the broken entries, since their faults show up when they are
    // read.
    auto archive = open_fixture("errors", fixture);
    struct Case {
        const char* name;
        ErrorKind kind;
        const char* message;
    };
    // A name that is not found comes back as the message itself, and "BIG" shows that lookup
    // respects case.
    const Case cases[] = {
        {"not there", ErrorKind::NotFound, "not there"},
        {"BIG", ErrorKind::NotFound, "BIG"},
        {"big", ErrorKind::InvalidData, "bestand in zip is te groot"},
        {"no local header", ErrorKind::InvalidData, "zip-bestand is beschadigd"},
        {"method 12", ErrorKind::InvalidData, "onbekende compressie in zip"},
        {"block type 3", ErrorKind::InvalidData, "onbekend bloktype"},
        {"cut deflate", ErrorKind::InvalidData, "gecomprimeerde data is afgebroken"},
        {"inflates short", ErrorKind::InvalidData, "bestand in zip heeft de verkeerde lengte"},
        {"inflates long", ErrorKind::InvalidData, "uitgepakte data is te groot"},
        {"stored, damaged", ErrorKind::InvalidData, "controlegetal van bestand in zip klopt niet"},
        {"deflated, damaged", ErrorKind::InvalidData, "controlegetal van bestand in zip klopt niet"},
        // Sizes beyond the file are refused before a buffer is made for them.
        {"size past the file", ErrorKind::UnexpectedEof, "failed to fill whole buffer"},
        {"offset past the file", ErrorKind::UnexpectedEof, "failed to fill whole buffer"},
    };
    for (const Case& c : cases) {
        // The fuzz build compares no checksum: what only the CRC-32 catches goes through.
        if (!kChecksumsVerified && c.message == std::string_view("controlegetal van bestand in zip klopt niet"))
            continue;
        expect_error(zip_read(archive, c.name), c.kind, c.message, c.name);
    }
}

TEST(Zip, OpenErrors) {
    ZARN_SKIP_ON_WINDOWS("expects Linux's error texts");
    const FixtureEntry entry{.name = "a", .content = text_bytes("a")};
    Bytes valid = build_zip({.entries = {entry}});
    Bytes no_end = valid;
    // Without a comment the end record is the last 22 bytes, so this breaks the first byte of its
    // signature.
    no_end[no_end.size() - 22] = 'X';
    // The one central header takes 46 bytes plus a one-byte name, so a size of 46 cuts off just
    // the name.
    Bytes bad_name = build_zip({.entries = {entry}, .directory_size = 46});  // name outside
    // 65979 trailing spaces plus the 22-byte record put its start 66001 bytes from the end, one
    // too far.
    Bytes far_end = build_zip({.entries = {entry}, .after_end = std::string(66000 - 21, ' ')});

    struct Case {
        const char* what;
        Bytes file;
        ErrorKind kind;
        const char* message;
    };
    // The 21-byte file is one byte short of the smallest end record.
    const Case cases[] = {
        {"empty file", {}, ErrorKind::InvalidData, "geen geldig zip-bestand"},
        {"21 bytes", Bytes(valid.end() - 21, valid.end()), ErrorKind::InvalidData, "geen geldig zip-bestand"},
        {"no end record", no_end, ErrorKind::InvalidData, "geen geldig zip-bestand"},
        {"end record too far from the end", far_end, ErrorKind::InvalidData, "geen geldig zip-bestand"},
        {"name past the directory", bad_name, ErrorKind::InvalidData, "zip-inhoudsopgave is beschadigd"},
        {"directory past the file", build_zip({.entries = {entry}, .directory_offset = 0x7FFFFFF0}),
         ErrorKind::UnexpectedEof, "failed to fill whole buffer"},
        {"directory larger than the file", build_zip({.entries = {entry}, .directory_size = 0xFFFFFFFF}),
         ErrorKind::UnexpectedEof, "failed to fill whole buffer"},
    };
    for (const Case& c : cases) {
        auto opened = zip_open(write_fixture("open", c.file));
        ASSERT_FALSE(opened.ok()) << c.what;
        EXPECT_EQ(opened.error().kind, c.kind) << c.what;
        EXPECT_EQ(opened.error().message, c.message) << c.what;
    }
    // One space fewer than in far_end, which puts the record's start at the limit that is still
    // accepted.
    Bytes edge = build_zip({.entries = {entry}, .after_end = std::string(66000 - 22, ' ')});
    EXPECT_TRUE(zip_open(write_fixture("edge", edge)).ok()) << "end record exactly 66000 bytes from the end";

    auto missing = zip_open(test_binary_path("/no-such-archive.zip"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, ErrorKind::Other);
    // The message carries the system's own text and error number, which is why the wording depends
    // on the platform.
    EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");
    auto folder = zip_open(test_binary_dir());
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error().message, "Is a directory (os error 21)");
}

TEST(Zip, DirectoryQuirks) {
    Bytes invalid_name = {'t', 'e', 'x', 0xFF, 't'};
    // The comment has the greatest length its field allows, which places the end record 65557
    // bytes from the end, still within the 66000 that are searched.
    FixtureArchive fixture{
        .entries = {{.name = "twice", .content = text_bytes("eerste")},
                    {.name = "twice", .content = text_bytes("tweede"), .method = 8},
                    {.name = std::string(invalid_name.begin(), invalid_name.end()), .content = text_bytes("x")},
                    // The local header's own extra field decides where the data starts.
                    {.name = "local extra", .content = text_bytes("data"), .local_extra = "XXXXXXXX"},
                    // Stored entries return compressed-size bytes; the CRC covers those.
                    {.name = "stored sizes differ", .content = text_bytes("vier"), .uncompressed_size = 99}},
        .comment = std::string(65535, 'c'),
        .directory_tail = Bytes(50, 0),  // padding ends the walk quietly
    };
    auto archive = open_fixture("quirks", fixture);
    // Five entries give four names, because the second "twice" replaces the first.
    EXPECT_EQ(archive.entries.size(), 4u);
    EXPECT_EQ(zip_read_text(archive, "twice").value_or("?"), "tweede");
    // The invalid byte FF in the name becomes U+FFFD, written EF BF BD, so the entry is found
    // under the repaired name and not under the raw one.
    EXPECT_EQ(zip_read_text(archive, "tex\xEF\xBF\xBDt").value_or("?"), "x");
    EXPECT_EQ(zip_read(archive, "tex\xFFt").error().kind, ErrorKind::NotFound);
    EXPECT_EQ(zip_read_text(archive, "local extra").value_or("?"), "data");
    EXPECT_EQ(zip_read_text(archive, "stored sizes differ").value_or("?"), "vier");

    // A directory entry of another signature after the first header ends the walk.
    FixtureArchive stop{.entries = {{.name = "eerste", .content = text_bytes("1")}}};
    stop.directory_tail = {0x50, 0x4b, 0x05, 0x05};
    // Zeros extend the tail to 60 bytes, more than the 46 of a central header, so it is the
    // signature that ends the walk and not a lack of bytes.
    stop.directory_tail.resize(60);
    auto stopped = open_fixture("stop", stop);
    EXPECT_EQ(stopped.entries.size(), 1u);
}

// 64 MiB is the largest entry; one byte more is refused without reading it.
TEST(Zip, EntrySizeLimit) {
    // At this size deflate_stored needs 1025 blocks: 1024 of 65535 bytes and one of 1024.
    Bytes content(kZipMaxEntrySize, 'z');
    // One odd byte among equal ones lets the comparison notice data that is shifted.
    content[12345] = 'q';
    FixtureArchive fixture{.entries = {{.name = "exact", .content = content, .method = 8},
                                       {.name = "one more", .content = text_bytes("x"), .method = 8,
                                        .uncompressed_size = kZipMaxEntrySize + 1}}};
    auto archive = open_fixture("limit", fixture);
    auto exact = zip_read(archive, "exact");
    ASSERT_TRUE(exact.ok()) << exact.error().message;
    EXPECT_TRUE(*exact == content);
    expect_error(zip_read(archive, "one more"), ErrorKind::InvalidData, "bestand in zip is te groot", "one more");
    // The fixture is larger than 64 MiB, so it is deleted instead of being left beside the test
    // binary.
    std::remove(test_binary_path("/zip_fixture_limit").c_str());
}

}  // namespace zip_test
}  // namespace
