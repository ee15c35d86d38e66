#include "foundation/inflate.h"

#include "foundation/checksum.h"
#include "platform/cpu.h"
#include "tools/inflate_reference.h"
#include "support/platform_skip.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {
namespace inflate_test {

const char kTruncated[] = "gecomprimeerde data is afgebroken";
const char kTooLarge[] = "uitgepakte data is te groot";

Bytes read_file(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const Bytes& data) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

fs::path scratch_dir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("zarn_inflate_test_" + std::to_string(getpid()) + "_" + name);
    fs::create_directories(dir);
    return dir;
}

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

struct PythonCase {
    std::string name;
    std::string kind;  // raw, zlib or gzip
    Bytes stream;
    Bytes expected;
};

// The streams are made once per test run by Python's zlib and gzip (fixed seeds).
const std::vector<PythonCase>& python_cases() {
    static const std::vector<PythonCase> cases = [] {
        std::vector<PythonCase> out;
        fs::path dir = scratch_dir("streams");
        std::string cmd = "python3 " + test_source_path("/tests/tools/inflate_streams.py") + " " + dir.string();
        if (std::system(cmd.c_str()) != 0) return out;
        std::ifstream manifest(dir / "manifest.txt");
        PythonCase c;
        while (manifest >> c.name >> c.kind) {
            c.stream = read_file(dir / (c.name + ".in"));
            c.expected = read_file(dir / (c.name + ".out"));
            out.push_back(c);
        }
        fs::remove_all(dir);
        return out;
    }();
    return cases;
}

// Null when python3 did not make the stream: an empty stand-in would divide by zero or
// abort in the tests below instead of failing them.
const PythonCase* python_case(const std::string& name) {
    for (const auto& c : python_cases())
        if (c.name == name) return &c;
    return nullptr;
}

Result<Bytes> decode(const std::string& kind, const Bytes& stream, size_t limit) {
    if (kind == "zlib") return zlib_decompress(stream, limit);
    if (kind == "gzip") return gzip_decompress(stream);
    InflateBitReader reader{stream};
    return inflate_raw(reader, limit);
}

std::string error_of(const Result<Bytes>& r) { return r.ok() ? "ok" : r.error().message; }

// Runs both decoders over the same raw input and demands the same answer: output and
// final reader state on success, the error text on failure.
void expect_same_as_bit_by_bit(std::span<const uint8_t> input, size_t limit, const std::string& what) {
    InflateBitReader fast{input};
    InflateBitReader slow{input};
    auto a = inflate_raw(fast, limit);
    auto b = inflate_reference::reference_inflate_raw(slow, limit);
    ASSERT_EQ(error_of(a), error_of(b)) << what;
    if (a.ok()) {
        ASSERT_EQ(*a, *b) << what;
        ASSERT_EQ(fast.position, slow.position) << what;
        ASSERT_EQ(fast.bit_count, slow.bit_count) << what;
        ASSERT_EQ(fast.bit_buffer, slow.bit_buffer) << what;
    }
}

// --- A small DEFLATE writer for hand-made streams ---------------------------------

uint32_t reversed(uint32_t code, uint32_t length) {
    uint32_t r = 0;
    for (uint32_t i = 0; i < length; ++i) r |= ((code >> i) & 1) << (length - 1 - i);
    return r;
}

struct Code {
    uint32_t bits = 0;  // already reversed, ready for deflate_put_bits
    uint32_t length = 0;
};

std::vector<Code> canonical_codes(const std::vector<uint8_t>& lengths) {
    std::vector<Code> codes(lengths.size());
    uint32_t code = 0;
    for (uint32_t len = 1; len <= 15; ++len) {
        for (size_t sym = 0; sym < lengths.size(); ++sym) {
            if (lengths[sym] == len) codes[sym] = {reversed(code++, len), len};
        }
        code <<= 1;
    }
    return codes;
}

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                    33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

struct Writer {
    DeflateBitWriter w;

    Writer& bits(uint32_t value, uint32_t count) {
        deflate_put_bits(w, value, count);
        return *this;
    }
    Writer& fixed_block(bool final) { return bits(final ? 1 : 0, 1).bits(1, 2); }
    Writer& lit(uint16_t symbol) {
        deflate_put_fixed_symbol(w, symbol);
        return *this;
    }
    Writer& end() { return lit(256); }
    // A match in a fixed block: length symbol, its extra bits, the 5-bit distance code
    // and the distance's extra bits.
    Writer& match(uint32_t length, uint32_t distance) {
        int ls = 28;
        while (kLengthBase[ls] > length) --ls;
        if (length == 258) ls = 28;
        lit(uint16_t(257 + ls));
        bits(length - kLengthBase[ls], kLengthExtra[ls]);
        int ds = 29;
        while (kDistBase[ds] > distance) --ds;
        bits(reversed(uint32_t(ds), 5), 5);
        return bits(distance - kDistBase[ds], kDistExtra[ds]);
    }
    Writer& stored_block(bool final, const Bytes& data, uint32_t nlen_xor = 0xFFFF) {
        bits(final ? 1 : 0, 1).bits(0, 2);
        deflate_flush_bits(w);
        uint32_t len = uint32_t(data.size());
        bits(len, 16).bits((len ^ nlen_xor) & 0xFFFF, 16);
        w.output.insert(w.output.end(), data.begin(), data.end());
        return *this;
    }
    // Dynamic block header: all 19 code-length codes get length 5 (so symbol s has
    // code s), then the given code-length symbols with their extra bits.
    Writer& dynamic_header(bool final, uint32_t hlit, uint32_t hdist,
                           const std::vector<std::pair<uint32_t, uint32_t>>& items) {
        bits(final ? 1 : 0, 1).bits(2, 2).bits(hlit, 5).bits(hdist, 5).bits(15, 4);
        for (int i = 0; i < 19; ++i) bits(5, 3);
        for (auto [symbol, extra] : items) {
            bits(reversed(symbol, 5), 5);
            if (symbol == 16) bits(extra, 2);
            if (symbol == 17) bits(extra, 3);
            if (symbol == 18) bits(extra, 7);
        }
        return *this;
    }
    Writer& code(const Code& c) { return bits(c.bits, c.length); }
    Bytes finish() {
        deflate_flush_bits(w);
        return w.output;
    }
};

// Code-length items that spell out `lengths` one by one (no repeats).
std::vector<std::pair<uint32_t, uint32_t>> plain_items(const std::vector<uint8_t>& lengths) {
    std::vector<std::pair<uint32_t, uint32_t>> items;
    for (uint8_t len : lengths) items.push_back({len, 0});
    return items;
}

Bytes zlib_wrap(const Bytes& deflated, const Bytes& data) {
    Bytes out = {0x78, 0x9C};
    out.insert(out.end(), deflated.begin(), deflated.end());
    uint32_t a = adler32(kAdler32Initial, data);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(a >> shift));
    return out;
}

TEST(Inflate, DecodesPythonStreamsByteForByte) {
    ZARN_SKIP_ON_WINDOWS("starts python3 for its streams");
    const auto& cases = python_cases();
    ASSERT_GT(cases.size(), 100u) << "python3 did not produce the streams";
    // This processor's fast loop (with BMI2 where it has it) and the portable one.
    const CpuFeatures detected = cpu_features();
    for (const CpuFeatures& features : {detected, CpuFeatures{}}) {
        cpu_features_override(features);
        for (const auto& c : cases) {
            auto r = decode(c.kind, c.stream, c.expected.size());
            ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().message;
            EXPECT_TRUE(*r == c.expected) << c.name << " bmi2 " << features.bmi2;
        }
    }
    cpu_features_override(detected);
    for (const auto& c : cases) {
        if (c.kind == "raw") {
            InflateBitReader reader{c.stream};
            ASSERT_TRUE(inflate_raw(reader, c.expected.size()).ok());
            EXPECT_EQ(reader.position, c.stream.size()) << c.name;
        }
    }
}

TEST(Inflate, OutputLimitHoldsExactlyForLiteralsMatchesAndStoredBlocks) {
    ZARN_SKIP_ON_WINDOWS("starts python3 for its streams");
    // Only literals, mostly long matches, only stored blocks.
    for (const char* name : {"raw_text200k_huffman", "raw_zeros300k_rle", "raw_random100k_fixed", "zlib_random100k_l0",
                             "zlib_text200k_l9", "zlib_period3_l1"}) {
        const PythonCase* found = python_case(name);
        ASSERT_TRUE(found) << "python3 did not produce the stream " << name;
        const PythonCase& c = *found;
        const size_t n = c.expected.size();
        auto exact = decode(c.kind, c.stream, n);
        ASSERT_TRUE(exact.ok()) << name;
        EXPECT_EQ(exact->size(), n) << name;
        EXPECT_EQ(error_of(decode(c.kind, c.stream, n - 1)), kTooLarge) << name;
        EXPECT_EQ(error_of(decode(c.kind, c.stream, n / 2)), kTooLarge) << name;
        // A larger limit is no promise: the output is what the stream holds.
        auto larger = decode(c.kind, c.stream, n + 1000);
        ASSERT_TRUE(larger.ok()) << name;
        EXPECT_EQ(larger->size(), n) << name;
    }
}

TEST(Inflate, DamagedStreamsGetTheSameAnswerAsTheBitByBitDecoder) {
    ZARN_SKIP_ON_WINDOWS("starts python3 for its streams");
    std::mt19937 rng(1104);
    for (const char* name : {"raw_random1k_fixed", "raw_text200k_l9", "raw_period3_rle", "raw_one_l9"}) {
        const PythonCase* c = python_case(name);
        ASSERT_TRUE(c) << "python3 did not produce the stream " << name;
        // The first blocks: long enough that the fast loop pairs literals, cut short
        // at every length within the first block's table and symbols.
        Bytes stream = c->stream;
        if (stream.size() > 6000) stream.resize(6000);
        const size_t n = c->expected.size();
        for (size_t cut = 0; cut <= std::min<size_t>(stream.size(), 1500); ++cut) {
            expect_same_as_bit_by_bit(std::span(stream.data(), cut), n, std::string(name) + " cut " + std::to_string(cut));
        }
        for (int i = 0; i < 400; ++i) {
            Bytes damaged = stream;
            size_t flips = 1 + rng() % 3;
            for (size_t f = 0; f < flips; ++f) damaged[rng() % damaged.size()] ^= uint8_t(1u << (rng() % 8));
            size_t limit = (rng() % 2) ? n : rng() % (n + 1);
            expect_same_as_bit_by_bit(damaged, limit, std::string(name) + " flip " + std::to_string(i));
        }
    }
}

TEST(Inflate, EveryErrorTextInItsOwnSituation) {
    // Dynamic headers with the given code-length items after HLIT = 0, HDIST = 0.
    auto dynamic = [](uint32_t hlit, uint32_t hdist, std::vector<std::pair<uint32_t, uint32_t>> items) {
        return Writer().dynamic_header(true, hlit, hdist, items).finish();
    };
    struct Row {
        const char* what;
        Bytes stream;
        size_t limit;
        const char* message;
    };
    const std::vector<Row> rows = {
        {"empty input", {}, 100, kTruncated},
        {"fixed block cut inside a code", Bytes{0x4B}, 100, kTruncated},
        {"fixed block without end of block", Writer().fixed_block(true).lit('a').lit('b').finish(), 100, kTruncated},
        {"stored block without LEN", Bytes{0x01, 0x05, 0x00}, 100, kTruncated},
        {"stored block shorter than LEN", Bytes{0x01, 0x03, 0x00, 0xFC, 0xFF, 1, 2}, 100, kTruncated},
        {"stored block with bad NLEN", Writer().stored_block(true, {1, 2, 3}, 0xFFFE).finish(), 100, "ongeldig ongecomprimeerd blok"},
        {"literal past the limit", Writer().fixed_block(true).lit('a').lit('b').end().finish(), 1, kTooLarge},
        {"match past the limit", Writer().fixed_block(true).lit('a').match(10, 1).end().finish(), 10, kTooLarge},
        {"stored block past the limit", Writer().stored_block(true, {1, 2, 3}).finish(), 2, kTooLarge},
        {"HLIT 30", dynamic(30, 0, {}), 100, "ongeldige tabelgrootte"},
        {"HDIST 30", dynamic(0, 30, {}), 100, "ongeldige tabelgrootte"},
        {"repeat as first length", dynamic(0, 0, {{16, 0}}), 100, "herhaling zonder voorgaande lengte"},
        {"zeros past the last length", dynamic(0, 0, {{18, 127}, {18, 127}, {18, 127}}), 100, "te veel codelengtes"},
        {"no end-of-block code", dynamic(0, 0, {{1, 0}, {1, 0}, {18, 127}, {18, 107}}), 100,
         "blok heeft geen eindmarkering"},
        {"over-subscribed literal code",
         dynamic(0, 0, {{1, 0}, {1, 0}, {1, 0}, {18, 127}, {18, 104}, {1, 0}, {0, 0}}), 100, "ongeldige Huffman-tabel"},
        {"distance code 30 of the fixed code", Writer().fixed_block(true).lit('a').lit(257).bits(reversed(30, 5), 5).bits(0, 10).finish(),
         100, "ongeldige Huffman-code"},
        {"distance code 30 cut before 15 bits", Writer().fixed_block(true).lit('a').lit(257).bits(reversed(30, 5), 5).finish(),
         100, kTruncated},
        {"literal/length symbol 286", Writer().fixed_block(true).lit(286).end().finish(), 100, "ongeldig symbool"},
        {"literal/length symbol 287", Writer().fixed_block(true).lit(287).end().finish(), 100, "ongeldig symbool"},
        {"distance before the start", Writer().fixed_block(true).lit('a').match(3, 2).end().finish(), 100,
         "afstand wijst voor het begin van de data"},
        {"distance test before size test", Writer().fixed_block(true).lit('a').match(258, 2).end().finish(), 10,
         "afstand wijst voor het begin van de data"},
        {"block type 3", Writer().bits(1, 1).bits(3, 2).finish(), 100, "onbekend bloktype"},
    };
    for (const auto& row : rows) {
        InflateBitReader reader{row.stream};
        EXPECT_EQ(error_of(inflate_raw(reader, row.limit)), row.message) << row.what;
        expect_same_as_bit_by_bit(row.stream, row.limit, row.what);
    }
}

TEST(Inflate, EmptyOverSubscribedAndIncompleteCodeTables) {
    EXPECT_TRUE(inflate_build_table(std::vector<uint8_t>(30, 0)).ok());        // no codes at all
    EXPECT_TRUE(inflate_build_table(std::vector<uint8_t>{15}).ok());           // one very long code
    EXPECT_TRUE(inflate_build_table(std::vector<uint8_t>{1, 1}).ok());         // complete
    EXPECT_EQ(inflate_build_table(std::vector<uint8_t>{1, 1, 1}).error().message, "ongeldige Huffman-tabel");
    EXPECT_EQ(inflate_build_table(std::vector<uint8_t>(3, 1)).error().message, "ongeldige Huffman-tabel");

    // The canonical order decides the codes: lengths {2, 1, 3, 3} give B=0, A=10,
    // C=110, D=111 (first bit read first).
    auto table = MUST(inflate_build_table(std::vector<uint8_t>{2, 1, 3, 3}));
    Bytes bits = {0b11011010, 0b00000001};  // 0 | 1 0 | 1 1 0 | 1 1 1, read from bit 0
    InflateBitReader reader{bits};
    std::vector<uint16_t> symbols;
    for (int i = 0; i < 4; ++i) symbols.push_back(MUST(inflate_decode_symbol(table, reader)));
    EXPECT_EQ(symbols, (std::vector<uint16_t>{1, 0, 2, 3}));
}

TEST(Inflate, MatchesAtTheEdgesOfTheOutput) {
    // Distance equal to the output so far copies from the first byte.
    Bytes first = Writer().fixed_block(true).lit('x').lit('y').lit('z').match(5, 3).end().finish();
    InflateBitReader first_reader{first};
    auto r = MUST(inflate_raw(first_reader, 100));
    EXPECT_EQ(std::string(r.begin(), r.end()), "xyzxyzxy");

    // Distance 1, length 258: the last byte 258 more times.
    Bytes s = Writer().fixed_block(true).lit('q').match(258, 1).end().finish();
    InflateBitReader reader{s};
    EXPECT_EQ(MUST(inflate_raw(reader, 259)), Bytes(259, 'q'));

    // The far edge of the window: 32768 bytes back, past earlier stored data.
    Bytes window(32768);
    std::mt19937 rng(5);
    for (auto& b : window) b = uint8_t(rng());
    Writer w;
    w.stored_block(false, window).fixed_block(true).match(258, 32768).match(100, 32768).end();
    Bytes far = w.finish();
    InflateBitReader far_reader{far};
    Bytes expected = window;
    for (int i = 0; i < 358; ++i) expected.push_back(expected[expected.size() - 32768]);
    EXPECT_EQ(MUST(inflate_raw(far_reader, expected.size())), expected);
    expect_same_as_bit_by_bit(far, expected.size(), "distance 32768");
}

TEST(Inflate, EveryShortDistanceAndLengthInsideAndAtTheEndOfTheOutput) {
    // Matches are copied in words, short periods from a whole number of periods back,
    // and exactly where the output has no room for a word's overrun. Each match has
    // literals before it (the period) and either nothing or enough literals after it
    // to keep the fast loop going; the limit is exact or generous.
    for (uint32_t distance = 1; distance <= 20; ++distance) {
        for (uint32_t length : {3u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 100u, 257u, 258u}) {
            for (uint32_t tail : {0u, 40u}) {
                Writer w;
                w.fixed_block(true);
                std::string expected;
                for (uint32_t i = 0; i < distance; ++i) {
                    const char c = char('a' + (i * 7) % 26);
                    w.lit(uint16_t(uint8_t(c)));
                    expected += c;
                }
                w.match(length, distance);
                for (uint32_t i = 0; i < length; ++i) expected += expected[expected.size() - distance];
                for (uint32_t i = 0; i < tail; ++i) {
                    w.lit(uint16_t('A' + i % 26));
                    expected += char('A' + i % 26);
                }
                const Bytes stream = w.end().finish();
                const std::string what =
                    "distance " + std::to_string(distance) + ", length " + std::to_string(length) + ", tail " + std::to_string(tail);
                for (size_t limit : {expected.size(), expected.size() + 1000}) {
                    InflateBitReader reader{stream};
                    auto out = inflate_raw(reader, limit);
                    ASSERT_TRUE(out.ok()) << what << ": " << out.error().message;
                    ASSERT_EQ(std::string(out->begin(), out->end()), expected) << what;
                }
                expect_same_as_bit_by_bit(stream, expected.size() - 1, what + ", one byte short");
            }
        }
    }
}

TEST(Inflate, CodesOfEveryLengthUpToFifteenBits) {
    // Literals with codes of 1 to 13 bits, end of block 14, a length symbol and one
    // more literal 15: a complete code whose long codes sit in subtables behind the
    // primary lookup. A long random message of them runs through the fast loop; the
    // longer one is long enough that the table pairs literals, from the 1-bit code up
    // to codes of 10 bits, the most literals that can start a pair.
    std::vector<uint8_t> lit(258, 0);
    const std::string letters = "abcdefghijklmn";
    for (uint32_t i = 0; i < 13; ++i) lit[uint8_t(letters[i])] = uint8_t(i + 1);
    lit[256] = 14;
    lit[257] = 15;  // length 3
    lit[uint8_t('n')] = 15;
    std::vector<uint8_t> all = lit;
    all.push_back(1);  // one distance code: distance 1
    const auto codes = canonical_codes(lit);
    const Code distance_one = canonical_codes({1})[0];

    for (int symbols : {3000, 40000}) {
        std::mt19937 rng(77);
        Writer w;
        w.dynamic_header(true, 1, 0, plain_items(all));
        std::string expected;
        for (int i = 0; i < symbols; ++i) {
            const uint32_t pick = rng() % 15;
            if (pick == 14 && !expected.empty()) {
                w.code(codes[257]).code(distance_one);
                expected.append(3, expected.back());
            } else {
                const char c = letters[pick % 14];
                w.code(codes[uint8_t(c)]);
                expected += c;
            }
        }
        const Bytes stream = w.code(codes[256]).finish();
        InflateBitReader reader{stream};
        auto out = inflate_raw(reader, expected.size());
        ASSERT_TRUE(out.ok()) << out.error().message;
        EXPECT_EQ(std::string(out->begin(), out->end()), expected);
        expect_same_as_bit_by_bit(stream, expected.size(), "codes up to 15 bits");
        // Cut anywhere, the answer stays the bit-by-bit decoder's.
        for (size_t cut : {size_t(1), size_t(20), stream.size() / 2, stream.size() - 17, stream.size() - 1})
            expect_same_as_bit_by_bit(std::span(stream.data(), cut), expected.size(), "cut at " + std::to_string(cut));
    }
}

TEST(Inflate, BlockSequenceStopsAtTheFinalBlockAndLeavesTheReaderThere) {
    // An empty stored block, a fixed block, a stored block with data, then the final
    // fixed block; the bytes after it are never read.
    Writer w;
    w.stored_block(false, {}).fixed_block(false).lit('a').end().stored_block(false, {'b', 'c'});
    w.fixed_block(true).lit('d').end();
    Bytes stream = w.finish();
    const size_t stream_size = stream.size();
    stream.insert(stream.end(), {0xFF, 0xFF, 0xFF});  // BTYPE 3 if anyone read it
    InflateBitReader reader{stream};
    auto out = inflate_raw(reader, 10);
    ASSERT_TRUE(out.ok()) << out.error().message;
    EXPECT_EQ(std::string(out->begin(), out->end()), "abcd");
    EXPECT_EQ(reader.position, stream_size);
    expect_same_as_bit_by_bit(stream, 10, "block sequence");
}

TEST(Inflate, DynamicBlocksWithoutDistancesAndWithRepeatsAcrossTheTwoParts) {
    // Literals 'A' (1 bit) and 'B' (2 bits) and end of block (2 bits); the only
    // distance length is 0.
    std::vector<uint8_t> lit(257, 0);
    lit['A'] = 1;
    lit['B'] = 2;
    lit[256] = 2;
    std::vector<uint8_t> all = lit;
    all.push_back(0);
    auto codes = canonical_codes(lit);
    Bytes s = Writer()
                  .dynamic_header(true, 0, 0, plain_items(all))
                  .code(codes['A'])
                  .code(codes['B'])
                  .code(codes['B'])
                  .code(codes['A'])
                  .code(codes[256])
                  .finish();
    InflateBitReader reader{s};
    auto out = inflate_raw(reader, 100);
    ASSERT_TRUE(out.ok()) << out.error().message;
    EXPECT_EQ(std::string(out->begin(), out->end()), "ABBA");

    // HLIT 2 and HDIST 1: one "repeat the previous length 4 times" gives symbols 257
    // and 258 and both distance codes their length.
    std::vector<std::pair<uint32_t, uint32_t>> items = {{18, 65 - 11}, {2, 0}, {18, 127}, {18, 52 - 11}, {2, 0}, {16, 1}};
    std::vector<uint8_t> lengths(259 + 2, 0);
    lengths['A'] = lengths[256] = lengths[257] = lengths[258] = lengths[259] = lengths[260] = 2;
    auto lit_codes = canonical_codes(std::vector<uint8_t>(lengths.begin(), lengths.begin() + 259));
    auto dist_codes = canonical_codes(std::vector<uint8_t>(lengths.begin() + 259, lengths.end()));
    Bytes r = Writer()
                  .dynamic_header(true, 2, 1, items)
                  .code(lit_codes['A'])
                  .code(lit_codes[257])   // length 3
                  .code(dist_codes[0])    // distance 1
                  .code(lit_codes[258])   // length 4
                  .code(dist_codes[1])    // distance 2
                  .code(lit_codes[256])
                  .finish();
    InflateBitReader repeat_reader{r};
    auto repeated = inflate_raw(repeat_reader, 100);
    ASSERT_TRUE(repeated.ok()) << repeated.error().message;
    EXPECT_EQ(std::string(repeated->begin(), repeated->end()), "AAAAAAAA");
    expect_same_as_bit_by_bit(r, 100, "repeat across");
}

TEST(Inflate, ZlibWrapper) {
    const Bytes data = {'z', 'a', 'r', 'n'};
    const Bytes deflated = Writer().fixed_block(true).lit('z').lit('a').lit('r').lit('n').end().finish();
    const Bytes good = zlib_wrap(deflated, data);
    EXPECT_EQ(MUST(zlib_decompress(good, 4)), data);
    Bytes trailing = good;
    trailing.insert(trailing.end(), {1, 2, 3});
    EXPECT_EQ(MUST(zlib_decompress(trailing, 4)), data);
    // A shorter output than expected is the caller's business.
    EXPECT_EQ(MUST(zlib_decompress(good, 100)), data);

    auto with = [&](std::function<void(Bytes&)> change) {
        Bytes b = good;
        change(b);
        return b;
    };
    struct Row {
        const char* what;
        Bytes stream;
        size_t expected;
        const char* message;
    };
    const std::vector<Row> rows = {
        {"five bytes", Bytes{0x78, 0x9C, 0x03, 0x00, 0x00}, 10, "zlib-data is te kort"},
        {"method 7", with([](Bytes& b) { b[0] = 0x77; b[1] = 0x00; while ((b[0] * 256 + b[1]) % 31) ++b[1]; }), 10,
         "ongeldige zlib-header"},
        {"check bits", with([](Bytes& b) { b[1] ^= 1; }), 10, "ongeldige zlib-header"},
        {"preset dictionary", with([](Bytes& b) { b[1] = 0x20; while ((b[0] * 256 + b[1]) % 31) ++b[1]; }), 10,
         "zlib-woordenboeken worden niet ondersteund"},
        {"checksum cut to 3 bytes", with([](Bytes& b) { b.pop_back(); }), 10, "zlib-controlegetal ontbreekt"},
        // The fuzz build compares no checksum, so there the damaged trailer goes through.
        {"checksum wrong", with([](Bytes& b) { b.back() ^= 0x40; }), 10,
         kChecksumsVerified ? "zlib-controlegetal klopt niet" : "ok"},
        {"limit below the data", good, 3, kTooLarge},
        {"deflate error passes up", with([](Bytes& b) { b[2] |= 0x06; }), 10, "onbekend bloktype"},
    };
    for (const auto& row : rows) EXPECT_EQ(error_of(zlib_decompress(row.stream, row.expected)), row.message) << row.what;
}

TEST(Inflate, GzipWrapperChecksItsTrailer) {
    ZARN_SKIP_ON_WINDOWS("starts python3 for its streams");
    const PythonCase* all_fields = python_case("gzip_all_header_fields");
    const PythonCase* two = python_case("gzip_two_members");
    const PythonCase* text = python_case("gzip_text200k");
    ASSERT_TRUE(all_fields && two && text) << "python3 did not produce the gzip streams";
    EXPECT_EQ(MUST(gzip_decompress(all_fields->stream)), all_fields->expected);
    EXPECT_EQ(MUST(gzip_decompress(two->stream)), two->expected);  // the first member only
    // The trailer's size sizes the output once: a buffer that doubled near the end
    // would hold twice the text.
    const Bytes text_out = MUST(gzip_decompress(text->stream));
    EXPECT_EQ(text_out, text->expected);
    EXPECT_LT(text_out.capacity(), text_out.size() + 4096);

    const Bytes& good = text->stream;
    auto with = [&](std::function<void(Bytes&)> change) {
        Bytes b = good;
        change(b);
        return b;
    };
    // Header: 1F 8B 08 FLG MTIME(4) XFL OS, then the optional fields.
    auto header = [](uint8_t flags, Bytes rest) {
        Bytes b = {0x1F, 0x8B, 0x08, flags, 0, 0, 0, 0, 0, 3};
        for (uint8_t byte : rest) b.push_back(byte);
        while (b.size() < 18) b.push_back('n');  // a name that never ends
        return b;
    };
    struct Row {
        const char* what;
        Bytes stream;
        const char* message;
    };
    const std::vector<Row> rows = {
        {"17 bytes", Bytes(good.begin(), good.begin() + 17), "geen gzip-bestand"},
        {"wrong magic", with([](Bytes& b) { b[1] = 0x8C; }), "geen gzip-bestand"},
        {"method 7", with([](Bytes& b) { b[2] = 7; }), "geen gzip-bestand"},
        {"name without its zero", header(0x08, {}), "gzip te kort"},
        {"comment without its zero", header(0x18, {'a', 0}), "gzip te kort"},
        {"extra field past the end", header(0x04, {0xFF, 0x00}), "gzip te kort"},
        {"CRC-32 damaged", with([](Bytes& b) { b[b.size() - 8] ^= 1; }), "gzip-controlegetal klopt niet"},
        {"size damaged", with([](Bytes& b) { b[b.size() - 1] ^= 1; }), "gzip-lengte klopt niet"},
        {"trailer cut", with([](Bytes& b) { b.resize(b.size() - 5); }), "gzip-controlegetal ontbreekt"},
        {"data damaged", with([](Bytes& b) { b[b.size() / 2] ^= 0x10; }), "gzip-controlegetal klopt niet"},
    };
    for (const auto& row : rows) {
        // The fuzz build compares no checksum: what only the CRC-32 catches goes through.
        if (!kChecksumsVerified && row.message == std::string_view("gzip-controlegetal klopt niet"))
            continue;
        EXPECT_EQ(error_of(gzip_decompress(row.stream)), row.message) << row.what;
    }
}

TEST(DeflateWriter, FixedSymbolsAtTheCodeBoundaries) {
    struct Row {
        uint16_t symbol;
        Bytes output;
        uint32_t pending;
        uint64_t buffer;
    };
    const std::vector<Row> rows = {
        {0, {0x0C}, 0, 0},          // 00110000 reversed
        {143, {0xFD}, 0, 0},        // 10111111 reversed
        {144, {0x13}, 1, 0},        // 110010000 reversed: one byte, one bit left
        {255, {0xFF}, 1, 1},        // 111111111
        {256, {}, 7, 0},            // 0000000
        {279, {}, 7, 0x74},         // 0010111 reversed
        {280, {0x03}, 0, 0},        // 11000000 reversed
        {287, {0xE3}, 0, 0},        // 11000111 reversed
    };
    for (const auto& row : rows) {
        DeflateBitWriter w;
        deflate_put_fixed_symbol(w, row.symbol);
        EXPECT_EQ(w.output, row.output) << row.symbol;
        EXPECT_EQ(w.bit_count, row.pending) << row.symbol;
        EXPECT_EQ(w.bit_buffer, row.buffer) << row.symbol;
    }
}

TEST(DeflateWriter, StreamsOfFixedSymbolsInflateHereAndInPython) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    // Every literal, then matches of every length code and of distances across the
    // whole window, each with its extra bits.
    Bytes expected;
    std::mt19937 rng(1104);
    Writer v;
    v.fixed_block(true);
    for (int i = 0; i < 256; ++i) {
        v.lit(uint16_t(i));
        expected.push_back(uint8_t(i));
    }
    for (int i = 0; expected.size() < 40000; ++i) {
        uint16_t b = uint16_t(rng() % 256);
        v.lit(b);
        expected.push_back(uint8_t(b));
        uint32_t length = 3 + rng() % 256;
        uint32_t max_distance = uint32_t(std::min<size_t>(expected.size(), 32768));
        uint32_t distance = i % 7 == 0 ? max_distance : 1 + rng() % max_distance;
        v.match(length, distance);
        for (uint32_t k = 0; k < length; ++k) expected.push_back(expected[expected.size() - distance]);
    }
    v.end();
    Bytes stream = v.finish();

    InflateBitReader reader{stream};
    auto ours = inflate_raw(reader, expected.size());
    ASSERT_TRUE(ours.ok()) << ours.error().message;
    EXPECT_TRUE(*ours == expected);

    fs::path dir = scratch_dir("writer");
    write_file(dir / "stream.bin", stream);
    std::string cmd = "python3 -c \"import sys,zlib; d=zlib.decompress(open(sys.argv[1],'rb').read(), -15); "
                      "print(len(d), zlib.crc32(d))\" " +
                      (dir / "stream.bin").string();
    std::string python = run_command(cmd);
    fs::remove_all(dir);
    EXPECT_EQ(python, std::to_string(expected.size()) + " " + std::to_string(crc32(kCrc32Initial, expected)) + "\n");
}

}  // namespace inflate_test
}  // namespace
