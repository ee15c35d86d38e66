/*
 * Checks SHA-1 and SHA-256 against published digests and against the openssl program, on the set
 * of CPU feature choices that CpuPaths lists. A test walks paths.all(), switches the
 * implementation with cpu_features_override, and then hashes, so the override must come before the
 * digest calls. Reference digests are computed once, before that walk, and reused for the whole
 * set.
 */
#include "foundation/sha.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "tools/crypto_reference.h"
#include "support/platform_skip.h"

using namespace crypto_ref;

namespace {

std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// Digests of many files at once: one openssl process, one line per file.
std::map<std::string, std::string> openssl_digests(const std::string& algorithm,
                                                   const std::vector<std::filesystem::path>& files) {
    std::string command = "openssl dgst -" + algorithm + " -r";
    for (const auto& f : files) command += " '" + f.string() + "'";
    std::istringstream lines(run(command));
    std::map<std::string, std::string> out;
    // With -r, openssl prints the digest before the name, and a star may precede the name. The
    // star is cut so that the keys equal f.string(). Extraction splits at whitespace, so the paths
    // must contain none.
    std::string digest, name;
    while (lines >> digest >> name) out[name.substr(name[0] == '*' ? 1 : 0)] = digest;
    return out;
}

}  // namespace

TEST(Sha, KnownVectorsOnEveryPath) {
    CpuPaths paths;
    // 56 bytes plus the 0x80 marker and the 8-byte length make 65, one more than a 64-byte block,
    // so padding spills into a second block.
    const std::string a448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    for (const auto& [name, features] : paths.all()) {
        SCOPED_TRACE(name);
        cpu_features_override(features);
        EXPECT_EQ(hex(sha1_digest(bytes_of(""))), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
        EXPECT_EQ(hex(sha1_digest(bytes_of("abc"))), "a9993e364706816aba3e25717850c26c9cd0d89d");
        EXPECT_EQ(hex(sha1_digest(bytes_of(a448))), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
        EXPECT_EQ(sha256_digest(bytes_of("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        EXPECT_EQ(sha256_digest(bytes_of("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        EXPECT_EQ(sha256_digest(bytes_of(a448)), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    }
}

// Every length from 0 to 300 crosses the padding boundaries (55, 56, 64 and their
// multiples) several times; the large inputs run many blocks through one call.
TEST(Sha, MatchesOpensslOnEveryLengthAndLargeInputs) {
    ZARN_SKIP_ON_WINDOWS("starts openssl");
    ScratchDir dir("zarn-sha");
    // A fixed seed gives the same inputs on each run, so a failing length can be reproduced.
    std::mt19937 rng(20261214);
    std::vector<std::vector<uint8_t>> inputs;
    for (size_t n = 0; n <= 300; ++n) inputs.push_back(seeded_bytes(rng, n));
    // 1 MiB and 5 MiB are multiples of 64, while the middle size leaves 37 bytes for the last
    // block.
    for (size_t n : {size_t{1} << 20, (size_t{3} << 20) + 37, size_t{5} << 20}) inputs.push_back(seeded_bytes(rng, n));
    std::vector<std::filesystem::path> files;
    for (size_t i = 0; i < inputs.size(); ++i) {
        files.push_back(dir.path / ("in" + std::to_string(i)));
        write_file(files.back(), inputs[i]);
    }
    auto sha1 = openssl_digests("sha1", files);
    auto sha256 = openssl_digests("sha256", files);
    // Both maps must hold all 304 inputs, because operator[] below would quietly insert an empty
    // digest for a missing path.
    ASSERT_EQ(sha1.size(), inputs.size());
    ASSERT_EQ(sha256.size(), inputs.size());

    CpuPaths paths;
    for (const auto& [name, features] : paths.all()) {
        cpu_features_override(features);
        for (size_t i = 0; i < inputs.size(); ++i) {
            SCOPED_TRACE(name + " length " + std::to_string(inputs[i].size()));
            ASSERT_EQ(hex(sha1_digest(inputs[i])), sha1[files[i].string()]);
            ASSERT_EQ(sha256_digest(inputs[i]), sha256[files[i].string()]);
        }
    }
}
