/*
 * Checks the hashing, version splitting, random ids and 4x4 matrix code against two kinds of
 * expectation: a Python script that gets the same input as hex text, and closed forms worked out
 * in the tests. Floats travel as their bit patterns, so a result that is off by one rounding step
 * fails. Generated inputs come from fixed seeds, so a failing index can be reproduced.
 */
#include "foundation/math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <set>
#include <sstream>

#include "platform/process.h"
#include "support/script_lines.h"
#include "support/platform_skip.h"

namespace {

std::vector<std::string> reference(const std::string& mode, const std::string& input) {
    return script_lines("math_reference.py", mode, input);
}

// Sixteen zero-padded digits and the closing NUL; the padding matters because results are compared
// as text.
std::string hex64(uint64_t v) {
    char text[17];
    snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// The bit pattern, not the decimal value: 1.0f gives 3f800000, and -0.0f differs from 0.0f, which
// == on floats would miss.
std::string bits(float f) {
    char text[9];
    snprintf(text, sizeof text, "%08x", std::bit_cast<uint32_t>(f));
    return text;
}

constexpr Mat4 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

TEST(FxHash, BytesMatchTheReferenceAtEveryTailLength) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    std::mt19937 rng(1109);
    std::vector<std::string> inputs;
    // Words are eight bytes, so 0 to 40 covers each tail length from 0 to 7 several times over.
    for (size_t len = 0; len <= 40; ++len) {
        std::string s;
        for (size_t i = 0; i < len; ++i) s += static_cast<char>(rng() & 0xff);
        inputs.push_back(s);
    }
    inputs.push_back("minecraft:stone");
    inputs.push_back("zo\xC3\xAB");
    std::string lines;
    for (const auto& s : inputs) {
        // Read as unsigned char, 0xC3 gives c and 3; a negative char would index before the
        // string. The empty input becomes a blank line and so keeps its place.
        for (unsigned char c : s) lines += "0123456789abcdef"[c >> 4], lines += "0123456789abcdef"[c & 15];
        lines += '\n';
    }
    const auto expected = reference("fx", lines);
    ASSERT_EQ(expected.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(hex64(fx_hash_bytes(inputs[i])), expected[i]) << i;

    // The closed forms: the empty string adds only 0xff; nine bytes add one word, one
    // byte and 0xff.
    EXPECT_EQ(fx_hash_bytes(""), 0xffull * kFxHashMultiplier);
    FxHash h;
    // The first eight bytes form one little-endian word, with 01 in the lowest byte.
    h.add_word(0x0807060504030201ull);
    h.add_word(0x09);
    h.add_word(0xff);
    EXPECT_EQ(fx_hash_bytes(std::string_view("\x01\x02\x03\x04\x05\x06\x07\x08\x09")), h.hash);
}

TEST(FxHash, ChunkKeysZeroExtendBothCoordinates) {
    const std::pair<int32_t, int32_t> keys[] = {{0, 0}, {1, -1}, {-1, 1}, {INT32_MIN, INT32_MAX}, {-30000000, 12}};
    for (const auto& [x, z] : keys) {
        // Through uint32_t, -1 becomes 0x00000000ffffffff; widening it directly would set the
        // upper 32 bits as well.
        const uint64_t ux = static_cast<uint32_t>(x), uz = static_cast<uint32_t>(z);
        // Two word steps from a zero hash, written out: the first leaves ux times the multiplier,
        // the second rotates that by 5, xors uz in and multiplies again.
        const uint64_t expected = (std::rotl(ux * kFxHashMultiplier, 5) ^ uz) * kFxHashMultiplier;
        EXPECT_EQ(fx_hash_chunk(x, z), expected) << x << "," << z;
    }
    EXPECT_NE(fx_hash_chunk(1, 2), fx_hash_chunk(2, 1));
}

// A run of digits above 4294967295 is dropped whole, not clamped or wrapped, so "4294967296.1"
// gives just {1}.
TEST(VersionNumbers, SplitsAtEveryNonDigit) {
    const std::pair<const char*, std::vector<uint32_t>> cases[] = {
        {"", {}},
        {"0.40.2", {0, 40, 2}},
        {"v1.2-rc3", {1, 2, 3}},
        {"4294967296.1", {1}},
        {"4294967295", {4294967295u}},
        {"99999999999999999999999.5", {5}},
        {"007", {7}},
        {"..1..2..", {1, 2}},
        {"versie \xC2\xB2 3", {3}},  // a superscript two is no ASCII digit
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(version_numbers(text), expected) << text;
    // Compared number by number, 2 is below 10, where plain text would order them the other way. A
    // list that is a prefix of another comes first.
    EXPECT_LT(version_numbers("0.40.2"), version_numbers("0.40.10"));
    EXPECT_LT(version_numbers("1.2"), version_numbers("1.2.0"));
}

TEST(RandomHexId, ExactLengthLowerCaseAndNeverRepeated) {
    for (size_t length : {0u, 1u, 10u, 12u, 31u, 32u, 100u}) {
        const std::string id = random_hex_id(length);
        EXPECT_EQ(id.size(), length);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    }
    // Twelve hex digits are 48 bits, so evenly random ids repeat among 2000 with a chance under
    // one in a hundred million.
    std::set<std::string> seen;
    std::set<char> digits;
    for (int i = 0; i < 2000; ++i) {
        const std::string id = random_hex_id(12);
        EXPECT_TRUE(seen.insert(id).second) << id;
        digits.insert(id.begin(), id.end());
    }
    EXPECT_EQ(digits.size(), 16u);  // both halves of every byte are used
}

TEST(Mat4, IdentityOnEitherSideReturnsTheOtherExactly) {
    Mat4 m;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1e6f, 1e6f);
    for (float& v : m) v = dist(rng);
    m[5] = 1e-40f;  // a subnormal must come through too
    Mat4 out;
    mat4_mul(out, kIdentity, m);
    EXPECT_EQ(out, m);
    mat4_mul(out, m, kIdentity);
    EXPECT_EQ(out, m);
}

TEST(Mat4, ProductAndRowsMatchTheReferenceBitForBit) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    std::mt19937 rng(1110);
    std::uniform_real_distribution<float> dist(-100.0f, 100.0f);
    std::vector<Mat4> as, bs;
    std::vector<Vec3> points;
    std::string mat_lines, row_lines;
    for (int n = 0; n < 200; ++n) {
        Mat4 a, b;
        for (float& v : a) v = dist(rng);
        for (float& v : b) v = dist(rng);
        Vec3 p = {dist(rng), dist(rng), dist(rng)};
        as.push_back(a);
        bs.push_back(b);
        points.push_back(p);
        for (float v : a) mat_lines += bits(v) + " ";
        for (float v : b) mat_lines += bits(v) + " ";
        mat_lines += "\n";
        for (float v : a) row_lines += bits(v) + " ";
        for (float v : p) row_lines += bits(v) + " ";
        row_lines += "\n";
    }
    const auto products = reference("mat4", mat_lines);
    const auto rows = reference("row", row_lines);
    ASSERT_EQ(products.size(), as.size());
    ASSERT_EQ(rows.size(), as.size());
    for (size_t n = 0; n < as.size(); ++n) {
        Mat4 out;
        mat4_mul(out, as[n], bs[n]);
        std::string got;
        for (float v : out) got += bits(v) + " ";
        // The reference lines have no trailing blank.
        got.pop_back();
        EXPECT_EQ(got, products[n]) << n;

        // Writing the product over one of its inputs gives the same matrix.
        Mat4 in_place = as[n];
        mat4_mul(in_place, in_place, bs[n]);
        EXPECT_EQ(in_place, out);

        std::string row;
        for (size_t i = 0; i < 4; ++i) row += bits(mat4_transform_row(as[n], points[n], i)) + " ";
        row.pop_back();
        EXPECT_EQ(row, rows[n]) << n;
    }
}

TEST(Mat4, ProductAppliesTheRightFactorFirst) {
    // a moves by +5 on x, b scales x by 2: (a * b) takes x = 1 to 2 + 5.
    Mat4 a = kIdentity, b = kIdentity, ab;
    // Element 12 is row 0 of the fourth column: matrices are stored column by column.
    a[12] = 5;
    b[0] = 2;
    mat4_mul(ab, a, b);
    EXPECT_EQ(mat4_transform_row(ab, {1, 0, 0}, 0), 7.0f);
    // The other order moves first and scales after: (1 + 5) * 2 = 12.
    mat4_mul(ab, b, a);
    EXPECT_EQ(mat4_transform_row(ab, {1, 0, 0}, 0), 12.0f);
}
