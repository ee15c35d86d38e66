/*
 * Checks crc32 and adler32 against known values, against Python's zlib and against themselves when
 * the data comes in pieces. The zlib test writes its buffers and a generated script to a temporary
 * directory, runs python3 once, and then reads the printed pairs back in the order in which the
 * script made them. It repeats the sums under several overridden sets of processor features, which
 * are global state, so the detected set is put back at the end.
 */
#include "foundation/checksum.h"

#include "platform/cpu.h"
#include "support/platform_skip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Returns what the command wrote to standard output, or an empty string when the pipe cannot be
// opened. The exit status is not looked at; the caller notices a failed script by its missing
// numbers.
std::string run_command(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
    pclose(pipe);
    return output;
}

}  // namespace

TEST(Checksum, KnownValues) {
    const std::string digits = "123456789";
    std::span<const uint8_t> d(reinterpret_cast<const uint8_t*>(digits.data()), digits.size());
    EXPECT_EQ(crc32(kCrc32Initial, d), 0xCBF43926u);
    // The low half is 1 plus the byte sum, 1 + 477 = 478 = 0x01DE. The high half adds up the nine
    // running sums, 2334 = 0x091E.
    EXPECT_EQ(adler32(kAdler32Initial, d), 0x091E01DEu);
    EXPECT_EQ(crc32(kCrc32Initial, {}), 0u);
    EXPECT_EQ(adler32(kAdler32Initial, {}), 1u);
}

// Random data and all-0xFF data (the largest sums Adler-32 must hold before its
// modulo) at many lengths and starting addresses (the widest Adler-32 path takes the
// bytes before a 32-byte boundary one at a time), against Python's zlib.crc32 and
// zlib.adler32.
TEST(Checksum, MatchesPythonZlibAtManyLengths) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    std::mt19937 rng(1104);
    Bytes random(300000);
    for (auto& b : random) b = uint8_t(rng());
    Bytes ones(300000, 0xFF);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 80; ++n) lengths.push_back(n);
    for (size_t n : {255, 256, 320, 511, 512, 1000, 4095, 4096, 5551, 5552, 5553, 11104, 11105, 65535, 65536, 65537, 100003, 300000})
        lengths.push_back(n);
    for (int i = 0; i < 20; ++i) lengths.push_back(rng() % 300000);
    std::vector<std::pair<size_t, size_t>> cases;  // start, length
    for (size_t n : lengths) cases.emplace_back(0, n);
    // Starts 1 to 32 shift the data through the possible offsets from a 32-byte boundary. The
    // furthest case ends at 32 + 65537 = 65569, well inside the 300000 bytes; the spans below are
    // made without a bounds check.
    for (size_t start = 1; start < 33; ++start)
        for (size_t n : {255, 256, 257, 287, 288, 383, 1000, 5553, 65537}) cases.emplace_back(start, n);

    auto dir = std::filesystem::temp_directory_path() / ("zarn_checksum_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The names and their order match the loop in the script. Each stream is a temporary that
    // closes at the end of its statement, so the files are complete before python3 starts.
    for (auto [name, data] : {std::pair{"random", &random}, std::pair{"ones", &ones}}) {
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(data->data()), std::streamsize(data->size()));
    }
    std::string case_list;
    for (auto [start, n] : cases) case_list += "(" + std::to_string(start) + "," + std::to_string(n) + "),";
    std::string script =
        "import sys,zlib\n"
        "for name in ('random','ones'):\n"
        "    d=open(sys.argv[1]+'/'+name,'rb').read()\n"
        "    for s,n in [" + case_list + "]:\n"
        "        print(zlib.crc32(d[s:s+n]), zlib.adler32(d[s:s+n]))\n";
    std::ofstream(dir / "check.py") << script;
    std::istringstream python(run_command("python3 " + (dir / "check.py").string() + " " + dir.string()));
    // run_command has read the output to its end by now, so the files are no longer needed.
    std::filesystem::remove_all(dir);

    // Each value with this processor's paths, with each narrower vector path of
    // Adler-32 as the widest (the last also with 128-bit CRC-32 folding), and with
    // the portable ones.
    const CpuFeatures detected = cpu_features();
    CpuFeatures no_vnni = detected, ssse3_only = detected;
    no_vnni.avx_vnni = false;
    ssse3_only.avx_vnni = ssse3_only.avx2 = ssse3_only.vpclmul_avx512 = false;
    // Same nesting as the script, buffer outside and case inside; another order would pair results
    // with the wrong case.
    for (const Bytes* data : {&random, &ones}) {
        for (auto [start, n] : cases) {
            uint32_t want_crc = 0, want_adler = 0;
            ASSERT_TRUE(python >> want_crc >> want_adler) << "python3 gave too few lines";
            std::span<const uint8_t> prefix(data->data() + start, n);
            for (const CpuFeatures& features : {detected, no_vnni, ssse3_only, CpuFeatures{}}) {
                cpu_features_override(features);
                EXPECT_EQ(crc32(kCrc32Initial, prefix), want_crc) << "start " << start << " length " << n << " pclmul " << features.pclmul
                                                                << " 512-bit " << features.vpclmul_avx512;
                EXPECT_EQ(adler32(kAdler32Initial, prefix), want_adler)
                    << "start " << start << " length " << n << " vnni " << features.avx_vnni << " avx2 " << features.avx2;
            }
        }
    }
    cpu_features_override(detected);
}

TEST(Checksum, PiecesGiveTheSameValueAsTheWhole) {
    std::mt19937 rng(7);
    Bytes data(70000);
    for (auto& b : data) b = uint8_t(rng() % 4 == 0 ? 0xFF : rng());
    const uint32_t whole_crc = crc32(kCrc32Initial, data);
    const uint32_t whole_adler = adler32(kAdler32Initial, data);
    for (size_t piece : {1, 3, 7, 8, 13, 5552, 9999}) {
        uint32_t c = kCrc32Initial, a = kAdler32Initial;
        // The result of one call is the starting value of the next. The last piece may be shorter:
        // with 9999, seven pieces cover 69993 bytes and the eighth has 7.
        for (size_t at = 0; at < data.size(); at += piece) {
            std::span<const uint8_t> part(data.data() + at, std::min(piece, data.size() - at));
            c = crc32(c, part);
            a = adler32(a, part);
        }
        EXPECT_EQ(c, whole_crc) << piece;
        EXPECT_EQ(a, whole_adler) << piece;
    }
}
