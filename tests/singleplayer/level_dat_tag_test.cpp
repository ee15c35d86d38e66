// The one edit of a world's level.dat against files and golden results written by an
// independent Python writer (tests/tools/level_dat_care.py, fixtures in
// fixtures/level_dat), the raw NBT walk under it and the stored-block gzip writer.
#include "singleplayer/level_dat_tag.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "foundation/checksum.h"
#include "foundation/inflate.h"
#include "foundation/md5.h"
#include "singleplayer/gzip_stored.h"
#include "singleplayer/nbt_walk.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector, not an error, so a test that compares two
// files should know that one of them has content.
Bytes read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the bytes are written out before the
// next step reads the file.
void write_bytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

fs::path fixture(const std::string& name) {
    return fs::path(test_source_dir()) / "tests" / "singleplayer" / "fixtures" / "level_dat" / name;
}

// A world folder with a random name for one test or one case, removed again when it goes out of
// scope.
struct ScratchWorld {
    fs::path path = fs::temp_directory_path() / ("zarn-level-dat-" + std::to_string(std::random_device{}()));
    ScratchWorld() { fs::create_directories(path); }
    ~ScratchWorld() {
        // The overload with an error code does not throw for file system errors; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// The golden files hold the tag for this very id, so another name here needs new golden files.
const PlayerUuid kSteve = player_uuid_words(offline_player_uuid("Steve"));

TEST(LevelDatTag, EditsExactlyAsTheIndependentWriterOrLeavesTheFileAlone) {
    const struct {
        const char* name;
        bool edited;
    } cases[] = {
        {"plain", true},    {"big", true},     {"depth64", true}, {"depth65", false}, {"player", false},
        {"tagged", false},  {"no-data", false}, {"not-gzip", false}, {"cut", false},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so nothing left by one case can reach the next.
        ScratchWorld world;
        const Bytes original = read_bytes(fixture(std::string(c.name) + ".dat"));
        ASSERT_FALSE(original.empty()) << c.name;
        write_bytes(world.path / "level.dat", original);
        Result<bool> done = level_dat_add_singleplayer_uuid(world.path, kSteve);
        const Bytes after = read_bytes(world.path / "level.dat");
        if (c.edited) {
            ASSERT_TRUE(done.ok()) << c.name << ": " << done.error().message;
            EXPECT_TRUE(*done) << c.name;
            EXPECT_EQ(after, read_bytes(fixture(std::string(c.name) + ".golden"))) << c.name;
        } else {
            // A refusal may be an error or a plain false. The rule that counts is the next one:
            // the file keeps its bytes.
            EXPECT_TRUE(!done.ok() || !*done) << c.name;
            EXPECT_EQ(after, original) << c.name;
        }
        EXPECT_FALSE(fs::exists(world.path / "level.dat.zarn-tmp")) << c.name;
    }
}

TEST(LevelDatTag, SeventyThousandBytesGoInTwoStoredBlocks) {
    const Bytes golden = read_bytes(fixture("big.golden"));
    // A 10-byte header, two blocks of 5 header bytes plus data, and an 8-byte trailer. The data is
    // 65535 + 4465 = 70000 bytes, as a stored block holds at most 65535.
    ASSERT_EQ(golden.size(), 10u + 5 + 65535 + 5 + 4465 + 8);
    const Bytes header = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF};
    EXPECT_TRUE(std::equal(header.begin(), header.end(), golden.begin()));
    // A stored block's header: 0 for "more blocks follow", the length 65535 in little-endian
    // order, then its complement 0.
    EXPECT_EQ(Bytes(golden.begin() + 10, golden.begin() + 15), (Bytes{0, 0xFF, 0xFF, 0x00, 0x00}));
    const size_t second = 10 + 5 + 65535;
    // The first byte 1 marks the last block. 0x1171 is 4465, and 0xEE8E is its complement.
    EXPECT_EQ(Bytes(golden.begin() + second, golden.begin() + second + 5), (Bytes{1, 0x71, 0x11, 0x8E, 0xEE}));
    // Our writer gives the same for the same document.
    const Result<Bytes> document = gzip_decompress(golden);
    ASSERT_TRUE(document.ok());
    EXPECT_EQ(gzip_stored(*document), golden);
    // The tag: the 40 bytes just before Data's end and the root's end.
    const Bytes tag = singleplayer_uuid_tag(kSteve);
    ASSERT_EQ(tag.size(), 40u);
    // Two End bytes close the document, so the 40-byte tag starts 40 + 2 = 42 bytes before the
    // end.
    EXPECT_TRUE(std::equal(tag.begin(), tag.end(), document->end() - 42));
}

TEST(LevelDatTag, AFailedWriteLeavesTheOldFile) {
    ScratchWorld world;
    const Bytes original = read_bytes(fixture("plain.dat"));
    write_bytes(world.path / "level.dat", original);
    // A folder where the temporary file would go: it cannot be written.
    fs::create_directory(world.path / "level.dat.zarn-tmp");
    EXPECT_FALSE(level_dat_add_singleplayer_uuid(world.path, kSteve).ok());
    EXPECT_EQ(read_bytes(world.path / "level.dat"), original);
    // Here the world folder itself does not exist, so there is no level.dat to read.
    EXPECT_FALSE(level_dat_add_singleplayer_uuid(world.path / "weg", kSteve).ok());
}

TEST(GzipStored, EmptyAndBoundarySizesReadBack) {
    // Even empty data needs one block: last-block flag 1, length 0 and complement 0xFFFF, then a
    // checksum and a size of zero.
    EXPECT_EQ(gzip_stored({}), (Bytes{0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0xFF, 1, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}));
    // 65535 fills one block exactly and 65536 is the first size that needs a second.
    for (size_t size : {size_t{1}, size_t{65535}, size_t{65536}, size_t{200'000}}) {
        Bytes data(size);
        // i * 7 alone would repeat every 256 bytes. Adding i / 251 shifts the pattern, so
        // misplaced data is more likely to show.
        for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 251);
        const Bytes packed = gzip_stored(data);
        // Division rounded up: 65535 gives 1 block, 65536 gives 2 and 200000 gives 4.
        const size_t blocks = (size + 65534) / 65535;
        EXPECT_EQ(packed.size(), 10 + size + 5 * blocks + 8) << size;
        const Result<Bytes> back = gzip_decompress(packed);
        ASSERT_TRUE(back.ok()) << size << ": " << back.error().message;
        EXPECT_EQ(*back, data) << size;
        // The trailer starts with the checksum of the unpacked data, lowest byte first.
        const uint32_t crc = crc32(kCrc32Initial, data);
        EXPECT_EQ(Bytes(packed.end() - 8, packed.end() - 4),
                  (Bytes{uint8_t(crc), uint8_t(crc >> 8), uint8_t(crc >> 16), uint8_t(crc >> 24)}));
    }
}

// Takes the left side by value and appends to that copy, which lets the tables below join parts in
// one expression.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(NbtWalk, PayloadEndsAndRefusals) {
    // end is the offset just past the payload, and an absent one means a refusal. Two shorts in a
    // list take 1 + 4 + 2 * 2 = 9 bytes. A negative count is read as empty, so the int array of -5
    // ends right after its 4 count bytes.
    const struct {
        const char* what;
        uint8_t type;
        Bytes bytes;
        std::optional<size_t> end;
    } cases[] = {
        {"byte", 1, {7}, 1},
        {"double", 6, Bytes(8), 8},
        {"long cut", 4, Bytes(7), std::nullopt},
        {"list of count -1", 9, {3, 0xFF, 0xFF, 0xFF, 0xFF}, 5},
        {"empty list of End", 9, {0, 0, 0, 0, 0}, 5},
        {"list of End with one element", 9, {0, 0, 0, 0, 1, 0}, std::nullopt},
        {"list of two shorts", 9, {2, 0, 0, 0, 2, 1, 2, 3, 4}, 9},
        {"list of shorts past the end", 9, {2, 0, 0, 0, 3, 1, 2, 3, 4}, std::nullopt},
        {"list header cut", 9, {2, 0, 0}, std::nullopt},
        {"int array of -5", 11, {0xFF, 0xFF, 0xFF, 0xFB}, 4},
        {"int array of two", 11, Bytes{0, 0, 0, 2} + Bytes(8), 12},
        {"long array past the end", 12, Bytes{0x7F, 0xFF, 0xFF, 0xFF} + Bytes(16), std::nullopt},
        {"string", 8, {0, 2, 'h', 'i'}, 4},
        {"string past the end", 8, {0, 3, 'h', 'i'}, std::nullopt},
        {"compound with a byte", 10, {1, 0, 1, 'k', 9, 0}, 6},
        {"compound without its end", 10, {1, 0, 1, 'k', 9}, std::nullopt},
        {"compound with a name past the end", 10, {1, 0, 9, 'k'}, std::nullopt},
        {"type 13", 13, {0}, std::nullopt},
        {"type 0", 0, {0}, std::nullopt},
    };
    for (const auto& c : cases) {
        Result<size_t> end = nbt_skip_payload(c.bytes, 0, c.type, 0);
        if (c.end) {
            ASSERT_TRUE(end.ok()) << c.what;
            EXPECT_EQ(*end, *c.end) << c.what;
        } else {
            EXPECT_FALSE(end.ok()) << c.what;
        }
    }
}

TEST(NbtWalk, DepthSixtyFourIsTheLast) {
    // A list with one short: element type, a count of 1, and the value.
    const Bytes shorts = {2, 0, 0, 0, 1, 0, 0};
    EXPECT_TRUE(nbt_skip_payload(shorts, 0, 9, 63).ok());
    // An element lies one level below its list, so a list at depth 64 may only be empty, as the
    // next check shows. A compound may still stand at 64 itself.
    EXPECT_FALSE(nbt_skip_payload(shorts, 0, 9, 64).ok());
    EXPECT_TRUE(nbt_skip_payload(Bytes{0, 0, 0, 0, 0}, 0, 9, 64).ok());
    EXPECT_TRUE(nbt_skip_payload(Bytes{0}, 0, 10, 64).ok());
    EXPECT_FALSE(nbt_skip_payload(Bytes{0}, 0, 10, 65).ok());
}

TEST(NbtWalk, ListsChildrenWithTheirOffsets) {
    // A byte "a", a string with a name that is not UTF-8, then the end.
    const Bytes body = Bytes{1, 0, 1, 'a', 5} + Bytes{8, 0, 2, 'x', 0xFF, 0, 1, 'z'} + Bytes{0, 99};
    // The walk starts at the first child. The 99 after the End byte lies outside the compound and
    // must not matter.
    Result<NbtCompoundListing> listing = nbt_list_compound(body, 0);
    ASSERT_TRUE(listing.ok());
    ASSERT_EQ(listing->children.size(), 2u);
    EXPECT_EQ(listing->children[0].name, "a");
    EXPECT_EQ(listing->children[0].payload_offset, 4u);
    EXPECT_EQ(listing->children[0].end, 5u);
    // The byte 0xFF is no valid UTF-8 and comes out as U+FFFD, which takes three bytes.
    EXPECT_EQ(listing->children[1].name, "x\xEF\xBF\xBD");
    EXPECT_EQ(listing->children[1].tag_offset, 5u);
    EXPECT_EQ(listing->children[1].type, 8);
    // The second child starts at 5. Its type, name length and name take 5 bytes, and its string
    // takes 2 + 1, so it ends at 13.
    EXPECT_EQ(listing->children[1].end, 13u);
    // The offset of the End byte itself, not of the byte after it.
    EXPECT_EQ(listing->end_offset, 13u);
    // The first 13 bytes hold both children but no End byte, so the listing is refused.
    EXPECT_FALSE(nbt_list_compound(Bytes(body.begin(), body.begin() + 13), 0).ok());
}

}  // namespace
