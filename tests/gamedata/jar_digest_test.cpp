// The jar's digest record: a jar whose path, size and write time are unchanged, and
// that was written well before its record, is known by the record without a read; a
// jar changed in any of those (or one written in the moment of its record) is hashed
// again; a record cut short, damaged or for another jar is never trusted.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "foundation/sha.h"
#include "gamedata/jar_digest.h"
#include "platform/files.h"
#include "support/test_jar.h"

namespace {
namespace jar_digest_test {

namespace fs = std::filesystem;

JarDigest digest_of(const std::string& text) {
    return sha1_digest(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

struct Folder {
    fs::path dir;
    fs::path jar;
    explicit Folder(std::string_view name) : dir(test_scratch_dir(name)), jar(dir / "client.jar") {}
    // Same length whatever the letter, so only the write time can tell them apart.
    void write_jar(char letter, std::chrono::hours age) const {
        std::ofstream(jar, std::ios::binary | std::ios::trunc) << std::string(4096, letter);
        fs::last_write_time(jar, fs::file_time_type::clock::now() - age);
    }
    JarDigest digest() const { return MUST(client_jar_digest(dir, jar.string())); }
    fs::path record() const { return dir / std::string(kJarDigestName); }
};

TEST(JarDigest, AnUnchangedSettledJarIsKnownByItsRecord) {
    Folder folder("jar-digest-settled");
    folder.write_jar('a', std::chrono::hours(2));
    EXPECT_EQ(folder.digest(), digest_of(std::string(4096, 'a')));
    ASSERT_TRUE(is_file(folder.record()));

    // Other bytes under the same size and write time: the record answers, so the jar
    // was not read (as a start with an unchanged jar does not read it).
    const fs::file_time_type written = fs::last_write_time(folder.jar);
    std::ofstream(folder.jar, std::ios::binary | std::ios::trunc) << std::string(4096, 'b');
    fs::last_write_time(folder.jar, written);
    EXPECT_EQ(folder.digest(), digest_of(std::string(4096, 'a')));

    // Another write time: hashed again.
    folder.write_jar('b', std::chrono::hours(1));
    EXPECT_EQ(folder.digest(), digest_of(std::string(4096, 'b')));
    // Another size.
    std::ofstream(folder.jar, std::ios::binary | std::ios::app) << "c";
    fs::last_write_time(folder.jar, fs::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_EQ(folder.digest(), digest_of(std::string(4096, 'b') + "c"));
}

TEST(JarDigest, AJarWrittenWithItsRecordIsHashedEachTime) {
    Folder folder("jar-digest-fresh");
    folder.write_jar('a', std::chrono::hours(0));
    EXPECT_EQ(folder.digest(), digest_of(std::string(4096, 'a')));
    const fs::file_time_type written = fs::last_write_time(folder.jar);
    std::ofstream(folder.jar, std::ios::binary | std::ios::trunc) << std::string(4096, 'b');
    fs::last_write_time(folder.jar, written);
    EXPECT_EQ(folder.digest(), digest_of(std::string(4096, 'b')));
}

TEST(JarDigest, DamagedOrForeignRecordsAreNotTrusted) {
    Folder folder("jar-digest-damage");
    folder.write_jar('a', std::chrono::hours(2));
    const JarDigest right = folder.digest();
    const std::string good = MUST(file_read_all(folder.record()));
    ASSERT_TRUE(jar_digest_record_decode(std::span(reinterpret_cast<const uint8_t*>(good.data()), good.size())));

    // A record that claims another digest for this very jar, but carries a wrong check.
    std::string claims_other = good;
    claims_other[good.size() - 21] ^= 0x01;
    // A whole record, made for the jar under another path.
    JarDigestRecord elsewhere = *jar_digest_record_decode(std::span(reinterpret_cast<const uint8_t*>(good.data()), good.size()));
    elsewhere.jar_path += "x";
    elsewhere.digest = JarDigest{9};
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() - 1)},
        {"a byte more", good + "x"},
        {"digest changed", claims_other},
        {"other jar path", jar_digest_record_encode(elsewhere)},
        {"not a record", std::string(good.size(), 'z')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(folder.record(), std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(folder.digest(), right);
        const std::string now = MUST(file_read_all(folder.record()));
        std::optional<JarDigestRecord> rewritten =
            jar_digest_record_decode(std::span(reinterpret_cast<const uint8_t*>(now.data()), now.size()));
        ASSERT_TRUE(rewritten) << "written again";
        EXPECT_TRUE(rewritten->digest == right && rewritten->jar_path == folder.jar.string());
    }
}

TEST(JarDigest, AMissingJarIsAnError) {
    Folder folder("jar-digest-missing");
    EXPECT_FALSE(client_jar_digest(folder.dir, folder.jar.string()));
    EXPECT_FALSE(is_file(folder.record()));
}

}  // namespace jar_digest_test
}  // namespace
