/*
 * Tests the cryptography of a server login: AES-128 in CFB8 mode, big integers, DER public keys,
 * RSA with PKCS #1 v1.5 padding, the server hash and random bytes. Small builders at the top
 * assemble DER by hand, so that the key tests can bend one part of a valid key at a time. Fixed
 * vectors cover the known cases, while openssl and python3 act as references for seeded random
 * input, exchanged through files in a scratch directory. The AES tests override the global
 * processor features before key set-up to reach the different code paths.
 */
#include "foundation/crypto.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tools/crypto_reference.h"
#include "support/platform_skip.h"

using namespace crypto_ref;

namespace {

constexpr const char* kBadKey = "onbekende vorm van de serversleutel";

// Encodes one DER element: tag, length, content. Lengths below 0x80 take a single byte; longer
// ones take 0x80 plus the number of length bytes, then the length itself. 300 bytes of content
// give 82 01 2c after the tag.
std::vector<uint8_t> der(uint8_t tag, std::span<const uint8_t> content) {
    std::vector<uint8_t> out{tag};
    size_t n = content.size();
    if (n < 0x80) {
        out.push_back(static_cast<uint8_t>(n));
    } else {
        std::vector<uint8_t> len;
        // Takes the lowest byte first and inserts it at the front, which leaves the length in
        // big-endian order.
        for (; n; n >>= 8) len.insert(len.begin(), static_cast<uint8_t>(n));
        out.push_back(static_cast<uint8_t>(0x80 + len.size()));
        out.insert(out.end(), len.begin(), len.end());
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// DER integers are signed, so a magnitude whose top bit is set gets a zero byte in front; without
// it the number would read as negative. Zeros already present are kept.
std::vector<uint8_t> der_integer(std::vector<uint8_t> magnitude) {
    if (!magnitude.empty() && magnitude[0] >= 0x80) magnitude.insert(magnitude.begin(), 0x00);
    return der(0x02, magnitude);
}

// Already a complete element with its own tag and length, so spki joins it in without wrapping it
// again.
const std::vector<uint8_t> kRsaAlgorithm = unhex("300d06092a864886f70d0101010500");

// A SubjectPublicKeyInfo as servers send it.
std::vector<uint8_t> spki(const std::vector<uint8_t>& modulus, const std::vector<uint8_t>& exponent,
                          const std::vector<uint8_t>& algorithm = kRsaAlgorithm) {
    auto key = der(0x30, cat({der_integer(modulus), der_integer(exponent)}));
    // The leading zero is the bit string's count of unused bits in its last byte, not a part of
    // the key.
    auto bits = der(0x03, cat({{0x00}, key}));
    return der(0x30, cat({algorithm, bits}));
}

// A modulus of exactly `bits` bits (top bit set, odd).
std::vector<uint8_t> modulus_of_bits(std::mt19937& rng, size_t bits) {
    // The size is rounded up to whole bytes, then the first byte is masked to the wanted top bit.
    // For 505 bits that is 64 bytes with top = 0, so the first byte becomes 0x01; for 512 bits top
    // = 7 and 0x80 is set.
    auto m = seeded_bytes(rng, (bits + 7) / 8);
    size_t top = (bits - 1) % 8;
    m[0] = static_cast<uint8_t>((m[0] & ((1u << top) - 1)) | (1u << top));
    m.back() |= 1;
    return m;
}

// Prints whole bytes, so the value ten gives "0a". Zero has no bytes and is written as "0".
// Comparisons with Python's output therefore strip leading zeros first.
std::string hex_of_big(const BigUint& a) {
    size_t len = (bigint_bit_length(a) + 7) / 8;
    std::string s = hex(bigint_to_bytes(a, len));
    return s.empty() ? "0" : s;
}

std::string text(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace

// ---------------------------------------------------------------------------------
// AES and CFB8

TEST(Aes128, BlockMatchesFips197OnEveryPath) {
    CpuPaths paths;
    const auto key = unhex("000102030405060708090a0b0c0d0e0f");
    for (const auto& [name, features] : paths.all()) {
        SCOPED_TRACE(name);
        // Has to come before aes128_expand_key, because the cipher state takes its path at key
        // set-up and a later override would not change it.
        cpu_features_override(features);
        AesCfb8 cipher = aes128_expand_key(std::span<const uint8_t, 16>(key.data(), 16));
        // The key doubles as the initialisation vector: a fresh state starts with it in the shift
        // register.
        EXPECT_EQ(hex(cipher.shift_register), hex(key));
        // AES-128 has eleven round keys of 16 bytes, so offset 160 is the last one. It depends on
        // the whole schedule before it, which makes it a good single check.
        EXPECT_EQ(hex(std::span(cipher.round_keys).subspan(160)), "13111d7fe3944a17f307a78b4d2b30c5");
        auto block = unhex("00112233445566778899aabbccddeeff");
        aes128_encrypt_block(cipher, std::span<uint8_t, 16>(block.data(), 16));
        EXPECT_EQ(hex(block), "69c4e0d86a7b0430d8cdb78070b4c55a");
    }
}

// OpenSSL's CFB8 as the reference, on random keys and lengths around the 16-byte
// steps of the fast paths, fed to us in pieces of changing sizes so that the
// register has to carry across calls.
TEST(AesCfb8, MatchesOpensslInPiecesOnEveryPath) {
    ZARN_SKIP_ON_WINDOWS("starts openssl");
    ScratchDir dir("zarn-cfb8");
    std::mt19937 rng(777);
    CpuPaths paths;
    const size_t piece_sizes[] = {1, 3, 16, 15, 17, 64, 1, 255, 4096};
    for (size_t len : {0, 1, 15, 16, 17, 31, 33, 100, 1000, 70001}) {
        auto key = seeded_bytes(rng, 16);
        auto plain = seeded_bytes(rng, len);
        write_file(dir.path / "plain", plain);
        // The same hex goes in as key and as vector, matching the state that aes128_expand_key
        // sets up.
        run("openssl enc -aes-128-cfb8 -K " + hex(key) + " -iv " + hex(key) + " -in '" + (dir.path / "plain").string() +
            "' -out '" + (dir.path / "cipher").string() + "'");
        const auto expected = read_file(dir.path / "cipher");
        ASSERT_EQ(expected.size(), len);

        for (const auto& [name, features] : paths.all()) {
            for (bool whole : {true, false}) {
                SCOPED_TRACE(name + (whole ? " whole" : " pieces") + " length " + std::to_string(len));
                cpu_features_override(features);
                AesCfb8 writer = aes128_expand_key(std::span<const uint8_t, 16>(key.data(), 16));
                // Copied before anything is encrypted, so that the reader starts from the same
                // register as the writer.
                AesCfb8 reader = writer;
                auto data = plain;
                // Runs fn in place over data, in one call or in pieces whose sizes cycle through
                // the table. A length of 100 is cut into 1, 3, 16, 15, 17 and the remaining 48.
                // With length 0 fn is not called at all.
                auto feed = [&](AesCfb8& c, void (*fn)(AesCfb8&, std::span<uint8_t>)) {
                    size_t at = 0;
                    for (size_t p = 0; at < data.size(); ++p) {
                        size_t n = whole ? data.size() : std::min(piece_sizes[p % std::size(piece_sizes)], data.size() - at);
                        fn(c, std::span(data).subspan(at, n));
                        at += n;
                    }
                };
                feed(writer, aes_cfb8_encrypt);
                // Stops the test here on a mismatch, since the decryption that follows works on
                // this same buffer and would only add noise.
                ASSERT_EQ(hex(data), hex(expected));
                feed(reader, aes_cfb8_decrypt);
                ASSERT_EQ(hex(data), hex(plain));
                // Both directions end with the last sixteen ciphertext bytes in the register.
                EXPECT_EQ(hex(writer.shift_register), hex(reader.shift_register));
                // Below 16 bytes the register still holds part of the key, and last(16) on the
                // shorter span would be out of range.
                if (len >= 16) {
                    EXPECT_EQ(hex(writer.shift_register), hex(std::span(expected).last(16)));
                }
            }
        }
    }
}

// A cipher state keeps the path it saw at key set-up; the two paths continue each
// other's streams byte for byte.
TEST(AesCfb8, PathsContinueEachOthersStream) {
    CpuPaths paths;
    std::mt19937 rng(5);
    auto key = seeded_bytes(rng, 16);
    auto plain = seeded_bytes(rng, 300);
    cpu_features_override(CpuFeatures{});
    AesCfb8 portable = aes128_expand_key(std::span<const uint8_t, 16>(key.data(), 16));
    cpu_features_override(paths.real);
    AesCfb8 native = aes128_expand_key(std::span<const uint8_t, 16>(key.data(), 16));
    auto a = plain, b = plain;
    aes_cfb8_encrypt(portable, std::span(a).first(100));
    aes_cfb8_encrypt(native, std::span(b).first(100));
    // Trades the path flag and leaves round keys and registers where they are, so each state goes
    // on with the other path. The switch comes after 100 bytes, 6 * 16 + 4, in the middle of a
    // 16-byte step.
    std::swap(portable.hardware, native.hardware);
    aes_cfb8_encrypt(portable, std::span(a).subspan(100));
    aes_cfb8_encrypt(native, std::span(b).subspan(100));
    EXPECT_EQ(hex(a), hex(b));
}

// ---------------------------------------------------------------------------------
// Big integers, against Python's.

TEST(BigUint, ProductAndRemainderMatchPython) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    std::mt19937 rng(99);
    struct Case {
        std::vector<uint8_t> a, b;
    };
    // The edges of division: an empty and an all-zero dividend, a remainder of zero, and equal
    // operands beside a divisor one larger, where the dividend itself is the remainder. 2^128 - 1
    // divided by 2^32 leaves ffffffff, so the upper limbs of the remainder have to disappear.
    std::vector<Case> cases = {
        {{}, unhex("05")},
        {unhex("00000000"), unhex("07")},
        {unhex("ffffffffffffffffffffffff"), unhex("ffffffff")},
        {unhex("ffffffffffffffffffffffffffffffff"), unhex("0100000000")},
        {unhex("0000000100000000000000000000000000000000"), unhex("ffffffffffffffff")},
        // Divisors whose second limb makes the quotient digit estimate too large.
        {unhex("7fffffff800000010000000000000000"), unhex("800000000000000000000003")},
        {unhex("800000000000000000000000000000000000000000000003"), unhex("8000000000000000fffffffe")},
        {unhex("123456789abcdef0"), unhex("123456789abcdef0")},
        {unhex("123456789abcdef0"), unhex("123456789abcdef1")},
    };
    for (size_t i = 0; i < 60; ++i)
        cases.push_back({seeded_bytes(rng, 1 + rng() % 300), seeded_bytes(rng, 1 + rng() % 140)});
    for (size_t i = 0; i < 20; ++i) {
        // Runs of 0xff and 0x00 bytes exercise carries, borrows and the add-back step.
        auto a = seeded_bytes(rng, 1 + rng() % 200), b = seeded_bytes(rng, 1 + rng() % 100);
        // Odd bytes become 0xff, even ones with bit 1 set become 0x00, and the rest stay. A short
        // divisor can turn into zero this way, which the script and the loop below both allow for.
        for (auto& x : a) x = (x & 1) ? 0xff : (x & 2) ? 0x00 : x;
        for (auto& x : b) x = (x & 1) ? 0xff : (x & 2) ? 0x00 : x;
        cases.push_back({a, b});
    }

    ScratchDir dir("zarn-bigint");
    std::string input;
    // An empty operand is written as 00, because the script expects two words on a line.
    for (const auto& c : cases) input += (c.a.empty() ? "00" : hex(c.a)) + " " + hex(c.b) + "\n";
    write_file(dir.path / "in", {reinterpret_cast<const uint8_t*>(input.data()), input.size()});
    std::istringstream out(run("python3 -c \"import sys\nfor l in sys.stdin:\n a,b=(int(x,16) for x in l.split())\n "
                               "print(format(a*b,'x'), format(a%b,'x') if b else '-')\" < '" +
                               (dir.path / "in").string() + "'"));
    for (const auto& c : cases) {
        std::string product, remainder;
        ASSERT_TRUE(out >> product >> remainder);
        BigUint a = bigint_from_bytes(c.a), b = bigint_from_bytes(c.b);
        auto strip = [](std::string s) {
            size_t f = s.find_first_not_of('0');
            return f == std::string::npos ? std::string("0") : s.substr(f);
        };
        SCOPED_TRACE(hex(c.a) + " " + hex(c.b));
        BigUint p = bigint_mul(a, b);
        EXPECT_EQ(strip(hex_of_big(p)), product);
        // A result may not keep a zero limb at the top; zero itself is the empty vector.
        EXPECT_TRUE(p.limbs.empty() || p.limbs.back() != 0);
        // There is no remainder for a zero divisor. The script's "-" has already been read above,
        // so the next case still starts at its own product.
        if (b.limbs.empty()) continue;
        BigUint r = bigint_rem(a, b);
        EXPECT_EQ(strip(hex_of_big(r)), remainder);
        EXPECT_TRUE(r.limbs.empty() || r.limbs.back() != 0);
    }
}

TEST(BigUint, FromBytesIsNormalised) {
    EXPECT_TRUE(bigint_from_bytes({}).limbs.empty());
    EXPECT_TRUE(bigint_from_bytes(unhex("000000000000")).limbs.empty());
    // Limbs are 32 bits wide with the least significant first. Bytes are grouped from the end, so
    // a length that is no multiple of four leaves a short top limb, like 0x0a in the next check.
    EXPECT_EQ(bigint_from_bytes(unhex("0001020304050607")).limbs, (std::vector<uint32_t>{0x04050607, 0x00010203}));
    EXPECT_EQ(bigint_from_bytes(unhex("0a0b0c0d0e")).limbs, (std::vector<uint32_t>{0x0b0c0d0e, 0x0a}));
    EXPECT_EQ(bigint_bit_length(bigint_from_bytes(unhex("0100000000"))), 33u);
}

// ---------------------------------------------------------------------------------
// DER keys

TEST(DerPublicKey, ReadsModulusExponentAndLength) {
    std::mt19937 rng(1);
    auto n = modulus_of_bits(rng, 1024);
    auto key = der_parse_public_key(spki(n, {0x01, 0x00, 0x01}));
    ASSERT_TRUE(key.ok()) << key.error().message;
    EXPECT_EQ(key->k, 128u);
    EXPECT_EQ(hex_of_big(key->modulus), hex(n));
    EXPECT_EQ(key->exponent.limbs, std::vector<uint32_t>{65537});

    struct Row {
        size_t bits;
        bool accepted;
        size_t k;
    } rows[] = {{504, false, 0}, {505, true, 64}, {512, true, 64}, {2048, true, 256}, {16384, true, 2048}, {16385, false, 0}};
    // The limits follow the size in whole bytes, 64 to 2048. 505 bits round up to 64 bytes and
    // pass, 504 bits fill 63 and fail, and 16385 bits need 2049 and fail.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bits);
        auto r = der_parse_public_key(spki(modulus_of_bits(rng, row.bits), {0x03}));
        ASSERT_EQ(r.ok(), row.accepted);
        if (row.accepted) {
            EXPECT_EQ(r->k, row.k);
        } else {
            EXPECT_EQ(r.error().message, kBadKey);
        }
    }
}

TEST(DerPublicKey, AcceptsWhatTheReaderIgnores) {
    std::mt19937 rng(2);
    auto n = modulus_of_bits(rng, 1024);
    auto plain = spki(n, {0x01, 0x00, 0x01});
    // Any algorithm identifier, trailing bytes after the key, a spare sign byte, a
    // non-minimal length, and elements after the exponent or the bit string.
    auto trailing = cat({plain, {0xde, 0xad}});
    auto other_algorithm = spki(n, {0x01, 0x00, 0x01}, der(0x05, std::vector<uint8_t>{}));
    auto sign_byte = cat({{0x00}, n});
    auto extra_zero = spki(sign_byte, {0x01, 0x00, 0x01});
    auto rsa_key = der(0x30, cat({der_integer(n), der_integer({0x01, 0x00, 0x01}), der_integer({0x07})}));
    // Two additions at once: rsa_key carries a third integer after the exponent, and a further
    // element follows the bit string.
    auto after_exponent = der(0x30, cat({kRsaAlgorithm, der(0x03, cat({{0x00}, rsa_key})), der(0x05, std::vector<uint8_t>{})}));
    auto key_body = der(0x30, cat({der_integer(n), der_integer({0x01, 0x00, 0x01})}));
    auto bits_body = cat({{0x00}, key_body});
    // 0x84 announces four length bytes where one would do. The body is 141 bytes, so the length
    // reads 84 00 00 00 8d instead of 81 8d.
    std::vector<uint8_t> long_length = {0x03, 0x84, 0, 0, static_cast<uint8_t>(bits_body.size() >> 8),
                                        static_cast<uint8_t>(bits_body.size())};
    auto non_minimal = der(0x30, cat({kRsaAlgorithm, long_length, bits_body}));
    for (const auto& input : {trailing, other_algorithm, extra_zero, after_exponent, non_minimal}) {
        auto r = der_parse_public_key(input);
        ASSERT_TRUE(r.ok()) << hex(input);
        EXPECT_EQ(r->k, 128u);
        EXPECT_EQ(hex_of_big(r->modulus), hex(n));
    }
}

TEST(DerPublicKey, RefusesOtherShapes) {
    std::mt19937 rng(3);
    auto n = modulus_of_bits(rng, 1024);
    auto good = spki(n, {0x01, 0x00, 0x01});
    auto key_body = der(0x30, cat({der_integer(n), der_integer({0x01, 0x00, 0x01})}));
    // One length byte means a header of three bytes, which is why the content starts at offset 3.
    // It also keeps the content below 256 bytes, so its size fits the single byte used in the
    // "five length bytes" case.
    ASSERT_EQ(good[1], 0x81);
    const std::vector<uint8_t> outer_content(good.begin() + 3, good.end());
    // The named cases change tags, lengths, missing parts or the exponent, so that a failure
    // points at one check of the parser. The last three have a valid structure and are refused for
    // the exponent alone.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
        {"empty", {}},
        {"outer tag", cat({{0x31}, std::vector<uint8_t>(good.begin() + 1, good.end())})},
        {"unused bits", der(0x30, cat({kRsaAlgorithm, der(0x03, cat({{0x01}, key_body}))}))},
        {"bit string tag", der(0x30, cat({kRsaAlgorithm, der(0x04, cat({{0x00}, key_body}))}))},
        {"empty bit string", der(0x30, cat({kRsaAlgorithm, der(0x03, std::vector<uint8_t>{})}))},
        {"short bit string", der(0x30, cat({kRsaAlgorithm, der(0x03, std::vector<uint8_t>{0x00, 0x30})}))},
        {"indefinite length", cat({{0x30, 0x80}, outer_content, {0, 0}})},
        {"five length bytes", cat({{0x30, 0x85, 0, 0, 0, 0, static_cast<uint8_t>(outer_content.size())}, outer_content})},
        {"inner tag", der(0x30, cat({kRsaAlgorithm, der(0x03, cat({{0x00}, der(0x31, cat({der_integer(n), der_integer({3})}))}))}))},
        {"modulus tag", der(0x30, cat({kRsaAlgorithm, der(0x03, cat({{0x00}, der(0x30, cat({der(0x04, n), der_integer({3})}))}))}))},
        {"no exponent", der(0x30, cat({kRsaAlgorithm, der(0x03, cat({{0x00}, der(0x30, der_integer(n))}))}))},
        {"nothing after algorithm", der(0x30, kRsaAlgorithm)},
        {"big exponent on a large key", spki(modulus_of_bits(rng, 4096), seeded_bytes(rng, 9))},
        {"exponent equal to the modulus", spki(n, n)},
        {"exponent above the modulus", spki(n, cat({{0x01}, n}))},
    };
    // Every cut of a good key falls short somewhere.
    for (size_t cut = 0; cut < good.size(); ++cut)
        cases.push_back({"cut at " + std::to_string(cut), std::vector<uint8_t>(good.begin(), good.begin() + cut)});
    for (const auto& [name, input] : cases) {
        auto r = der_parse_public_key(input);
        ASSERT_FALSE(r.ok()) << name;
        // Kind and message are the same for all these shapes; the caller is not told which check
        // failed.
        EXPECT_EQ(r.error().kind, ErrorKind::Other);
        EXPECT_EQ(r.error().message, kBadKey) << name;
    }
    // A large key with a small exponent, and a small key with an exponent just below
    // its modulus, are fine.
    EXPECT_TRUE(der_parse_public_key(spki(modulus_of_bits(rng, 4096), seeded_bytes(rng, 8))).ok());
    auto below = n;
    // The modulus is odd, so flipping its lowest bit gives exactly n - 1, the largest exponent
    // below it.
    below.back() ^= 1;
    EXPECT_TRUE(der_parse_public_key(spki(n, below)).ok());
}

// ---------------------------------------------------------------------------------
// RSA

// With exponent 1 the ciphertext is the encoded message itself, which shows the
// padding layout and the leading zero byte of a k-byte output.
TEST(RsaPkcs1, PaddingLayoutAndLengthLimit) {
    std::mt19937 rng(4);
    // 512 bits make k = 64. The encoded message starts with 00 and the modulus has its top bit
    // set, so the message is smaller and m^1 mod n returns it unchanged.
    auto key = der_parse_public_key(spki(modulus_of_bits(rng, 512), {0x01}));
    ASSERT_TRUE(key.ok());
    // 53 is the longest message for this key: 64 bytes less three fixed ones and at least eight of
    // padding. 54 has to fail, as checked after the loop.
    for (size_t len : {0, 1, 16, 53}) {
        SCOPED_TRACE(len);
        auto data = seeded_bytes(rng, len);
        auto c = rsa_encrypt_pkcs1(*key, data);
        ASSERT_TRUE(c.ok()) << c.error().message;
        ASSERT_EQ(c->size(), 64u);
        EXPECT_EQ((*c)[0], 0x00);
        EXPECT_EQ((*c)[1], 0x02);
        size_t pad = 64 - len - 3;
        // A zero inside the padding would end it early when decrypting, because the first zero
        // after the 02 marks where the data begins.
        for (size_t i = 2; i < 2 + pad; ++i) EXPECT_NE((*c)[i], 0x00) << i;
        EXPECT_EQ((*c)[2 + pad], 0x00);
        EXPECT_EQ(hex(std::span(*c).subspan(3 + pad)), hex(data));
    }
    auto too_long = rsa_encrypt_pkcs1(*key, seeded_bytes(rng, 54));
    ASSERT_FALSE(too_long.ok());
    EXPECT_EQ(too_long.error().kind, ErrorKind::Other);
    EXPECT_EQ(too_long.error().message, "bericht te lang voor de sleutel");
}

// OpenSSL generates the key and decrypts what we encrypted under its DER public key.
TEST(RsaPkcs1, OpensslDecryptsOurCiphertext) {
    ZARN_SKIP_ON_WINDOWS("starts openssl");
    ScratchDir dir("zarn-rsa");
    // The opening quote is left open on purpose: each use adds a file name and the closing quote,
    // as in d + "key.pem'".
    const std::string d = "'" + dir.path.string() + "/";
    run("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " + d + "key.pem' 2>/dev/null");
    run("openssl pkey -in " + d + "key.pem' -pubout -outform DER -out " + d + "pub.der' 2>/dev/null");
    auto der_bytes = read_file(dir.path / "pub.der");
    ASSERT_FALSE(der_bytes.empty()) << "openssl made no key";
    auto key = der_parse_public_key(der_bytes);
    ASSERT_TRUE(key.ok()) << key.error().message;
    ASSERT_EQ(key->k, 128u);

    std::mt19937 rng(6);
    // 117 is the limit for a 128-byte key, 128 - 11; the check after the loop shows that 118 is
    // refused.
    for (size_t len : {0, 4, 16, 117}) {
        SCOPED_TRACE(len);
        auto data = seeded_bytes(rng, len);
        auto c = rsa_encrypt_pkcs1(*key, data);
        ASSERT_TRUE(c.ok()) << c.error().message;
        ASSERT_EQ(c->size(), 128u);
        write_file(dir.path / "ct", *c);
        // Without this a failed decryption would leave the plaintext of the previous round in
        // place, and the existence check would pass on it.
        std::filesystem::remove(dir.path / "pt");
        run("openssl pkeyutl -decrypt -inkey " + d + "key.pem' -pkeyopt rsa_padding_mode:pkcs1 -in " + d + "ct' -out " +
            d + "pt' 2>/dev/null");
        ASSERT_TRUE(std::filesystem::exists(dir.path / "pt"));
        EXPECT_EQ(hex(read_file(dir.path / "pt")), hex(data));
    }
    EXPECT_FALSE(rsa_encrypt_pkcs1(*key, seeded_bytes(rng, 118)).ok());
}

// ---------------------------------------------------------------------------------
// Server hash and random bytes

TEST(ServerHash, SignedHexOfTheDigest) {
    // The digest is read as a signed number: with its top bit set it prints as a minus sign and
    // the magnitude. Leading zeros are dropped, so the third hash has 39 digits instead of 40.
    struct Row {
        const char* id;
        const char* hash;
    } rows[] = {
        {"Notch", "4ed1f46bbe04bc756bcb17c0c7ce3e4632f06a48"},
        {"jeb_", "-7c9d5b0044c130109a5d7b5fb5c317c02b4e28c1"},
        {"simon", "88e16a1019277b15d58faf0541e11910eb756f6"},  // the digest starts with 0x08
    };
    for (const auto& row : rows) EXPECT_EQ(minecraft_server_hash(row.id, {}, {}), row.hash) << row.id;
}

// Python's SHA-1 and signed big integers as the reference, on the real input shape:
// server id, then secret, then key bytes.
TEST(ServerHash, MatchesPythonOnRandomInputs) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    std::mt19937 rng(8);
    ScratchDir dir("zarn-hash");
    std::vector<std::array<std::vector<uint8_t>, 3>> cases;
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> id;
        // Zero to twenty characters, from '!' up to 'z', so the empty id is covered too.
        for (size_t n = rng() % 21; n; --n) id.push_back(static_cast<uint8_t>('!' + rng() % 90));
        cases.push_back({id, seeded_bytes(rng, 16), seeded_bytes(rng, rng() % 300)});
    }
    std::string input;
    // The x keeps an empty field visible as a word; otherwise split would return fewer than three.
    // The script cuts it off again with x[1:].
    for (const auto& c : cases) input += "x" + hex(c[0]) + " x" + hex(c[1]) + " x" + hex(c[2]) + "\n";
    write_file(dir.path / "in", {reinterpret_cast<const uint8_t*>(input.data()), input.size()});
    std::istringstream out(run("python3 -c \"import sys,hashlib\nfor l in sys.stdin:\n p=[bytes.fromhex(x[1:]) for x in "
                               "l.split()]\n print(format(int.from_bytes(hashlib.sha1(b''.join(p)).digest(),'big',"
                               "signed=True),'x'))\" < '" +
                               (dir.path / "in").string() + "'"));
    // Counts the expected values with a minus sign, to prove that the random batch reached the
    // negative form at least once.
    int negatives = 0;
    for (const auto& c : cases) {
        std::string expected;
        ASSERT_TRUE(out >> expected);
        negatives += expected[0] == '-';
        EXPECT_EQ(minecraft_server_hash(text(c[0]), c[1], c[2]), expected);
    }
    EXPECT_GT(negatives, 0);
}

TEST(RandomBytes, ExactLengthFromTheSystem) {
    // Asking for nothing is a success with an empty result, not an error.
    auto none = random_bytes(0);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->empty());
    auto a = random_bytes(32), b = random_bytes(32);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a->size(), 32u);
    // Two honest draws of 32 bytes match with a chance of 2^-256, so equality would mean that the
    // output repeats.
    EXPECT_NE(*a, *b);
}
