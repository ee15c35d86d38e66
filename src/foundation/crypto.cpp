// Portable cryptography of the login and the connection. The AES-instruction paths
// live in crypto_x86.cpp; every block goes there when the cipher state's hardware flag
// is set, and both paths give the same bytes.
#include "foundation/crypto.h"
#include "foundation/byte_order.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "foundation/crypto_x86.h"
#include "foundation/math.h"
#include "platform/cpu.h"
#include "platform/random.h"
#include "foundation/sha.h"

namespace {

constexpr const char* kBadKey = "onbekende vorm van de serversleutel";

// Limits that keep one login's RSA work small whatever a server sends: OpenSSL's own
// bounds for public keys (at most 16384 modulus bits, an exponent below the modulus,
// and at most a 64-bit exponent once the modulus is above 3072 bits). Real servers
// send 1024-bit keys with 65537.
constexpr size_t kMaxModulusBits = 16384;
constexpr size_t kSmallModulusBits = 3072;
constexpr size_t kMaxLargeModulusExponentBits = 64;

// ---------------------------------------------------------------------------------
// AES tables, built at compile time from GF(2^8) arithmetic.

constexpr uint8_t gf_mul2(uint8_t x) { return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

constexpr std::array<uint8_t, 256> make_sbox() {
    // Powers of the generator 3 give every non-zero element and, read backwards,
    // its multiplicative inverse.
    std::array<uint8_t, 256> exp{}, log{};
    uint8_t g = 1;
    for (int i = 0; i < 255; ++i) {
        exp[i] = g;
        log[g] = static_cast<uint8_t>(i);
        // g ^ 2g is g times 3. The 255 steps visit each non-zero element once, so log is filled
        // for all of them; log[0] keeps 0 and is not consulted, as zero is handled apart below.
        g = static_cast<uint8_t>(g ^ gf_mul2(g));
    }
    std::array<uint8_t, 256> s{};
    for (int x = 0; x < 256; ++x) {
        // The inverse (0 for 0), then the affine map of FIPS 197.
        uint8_t inv = x ? exp[(255 - log[x]) % 255] : 0;
        uint8_t b = inv;
        uint8_t r = b;
        // XORs the byte with its rotations by 1 to 4 bits. For x = 1 the inverse is 1, r becomes
        // 0x1F, and 0x1F ^ 0x63 is 0x7C, the value asserted below. The % 255 above matters here
        // too: log[1] is 0 and exp[255] is not filled.
        for (int i = 1; i <= 4; ++i) r ^= static_cast<uint8_t>((b << i) | (b >> (8 - i)));
        s[x] = static_cast<uint8_t>(r ^ 0x63);
    }
    return s;
}

constexpr std::array<uint8_t, 256> kSbox = make_sbox();
static_assert(kSbox[0] == 0x63 && kSbox[1] == 0x7C && kSbox[2] == 0x77 && kSbox[3] == 0x7B);

// Each entry folds SubBytes and MixColumns for one byte of a column; the other three
// tables are the same words rotated, for the other three rows.
constexpr std::array<std::array<uint32_t, 256>, 4> make_tables() {
    std::array<std::array<uint32_t, 256>, 4> t{};
    for (int x = 0; x < 256; ++x) {
        uint8_t s = kSbox[x];
        // From the top byte down the word holds 2s, s, s and 3s, the products in GF(2^8). For x =
        // 0, s is 0x63 and the word 0xC66363A5.
        uint32_t w = (uint32_t{gf_mul2(s)} << 24) | (uint32_t{s} << 16) | (uint32_t{s} << 8) |
                     uint32_t{static_cast<uint8_t>(gf_mul2(s) ^ s)};
        t[0][x] = w;
        t[1][x] = std::rotr(w, 8);
        t[2][x] = std::rotr(w, 16);
        t[3][x] = std::rotr(w, 24);
    }
    return t;
}

constexpr auto kAesTables = make_tables();

// Encrypts one block in place with 176 bytes of expanded key. Columns are big-endian words, so row
// 0 is the top byte. ShiftRows costs no step of its own: each new column takes its four bytes from
// four neighbouring old columns. That is why the results go to t0 to t3 first; writing s0 early
// would spoil the inputs of the other three.
void aes128_block_portable(const uint8_t* rk, uint8_t* block) {
    const auto& T0 = kAesTables[0];
    const auto& T1 = kAesTables[1];
    const auto& T2 = kAesTables[2];
    const auto& T3 = kAesTables[3];
    uint32_t s0 = load_be32(block) ^ load_be32(rk);
    uint32_t s1 = load_be32(block + 4) ^ load_be32(rk + 4);
    uint32_t s2 = load_be32(block + 8) ^ load_be32(rk + 8);
    uint32_t s3 = load_be32(block + 12) ^ load_be32(rk + 12);
    for (int round = 1; round < 10; ++round) {
        const uint8_t* k = rk + 16 * round;
        uint32_t t0 = T0[s0 >> 24] ^ T1[(s1 >> 16) & 0xFF] ^ T2[(s2 >> 8) & 0xFF] ^ T3[s3 & 0xFF] ^ load_be32(k);
        uint32_t t1 = T0[s1 >> 24] ^ T1[(s2 >> 16) & 0xFF] ^ T2[(s3 >> 8) & 0xFF] ^ T3[s0 & 0xFF] ^ load_be32(k + 4);
        uint32_t t2 = T0[s2 >> 24] ^ T1[(s3 >> 16) & 0xFF] ^ T2[(s0 >> 8) & 0xFF] ^ T3[s1 & 0xFF] ^ load_be32(k + 8);
        uint32_t t3 = T0[s3 >> 24] ^ T1[(s0 >> 16) & 0xFF] ^ T2[(s1 >> 8) & 0xFF] ^ T3[s2 & 0xFF] ^ load_be32(k + 12);
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    // The last round has no MixColumns, so it reads the plain S-box instead of the combined
    // tables.
    auto last = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        return (uint32_t{kSbox[a >> 24]} << 24) | (uint32_t{kSbox[(b >> 16) & 0xFF]} << 16) |
               (uint32_t{kSbox[(c >> 8) & 0xFF]} << 8) | uint32_t{kSbox[d & 0xFF]};
    };
    const uint8_t* k = rk + 160;
    store_be32(block, last(s0, s1, s2, s3) ^ load_be32(k));
    store_be32(block + 4, last(s1, s2, s3, s0) ^ load_be32(k + 4));
    store_be32(block + 8, last(s2, s3, s0, s1) ^ load_be32(k + 8));
    store_be32(block + 12, last(s3, s0, s1, s2) ^ load_be32(k + 12));
}

// The byte loop of CFB8: the register is encrypted, its first byte masks one data
// byte, and the ciphertext byte (the output when encrypting, the input when
// decrypting) is shifted in at the end of the register.
enum class Direction { Encrypt, Decrypt };

// Works in place and costs a whole block encryption per byte. The register lives in the cipher, so
// a stream may be cut into calls at any point, but the calls must follow stream order. Both
// directions run the block cipher forwards; they differ only in which byte is the ciphertext, and
// the input is saved before byte is overwritten because decryption still needs it for the
// register.
void cfb8_portable(AesCfb8& cipher, std::span<uint8_t> data, Direction direction) {
    uint8_t* reg = cipher.shift_register.data();
    for (uint8_t& byte : data) {
        uint8_t block[16];
        std::memcpy(block, reg, 16);
        aes128_block_portable(cipher.round_keys.data(), block);
        uint8_t in = byte;
        uint8_t out = static_cast<uint8_t>(in ^ block[0]);
        byte = out;
        std::memmove(reg, reg + 1, 15);
        reg[15] = direction == Direction::Encrypt ? out : in;
    }
}

// ---------------------------------------------------------------------------------
// Big integers.

void normalise(BigUint& a) {
    while (!a.limbs.empty() && a.limbs.back() == 0) a.limbs.pop_back();
}

// Returns -1, 0 or 1. Both numbers must be normalised: the limb counts are compared first, so a
// leading zero limb would make a number seem larger than it is.
int compare(const BigUint& a, const BigUint& b) {
    if (a.limbs.size() != b.limbs.size()) return a.limbs.size() < b.limbs.size() ? -1 : 1;
    for (size_t i = a.limbs.size(); i-- > 0;)
        if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
    return 0;
}

// Square-and-multiply from the exponent's top bit down, reducing after every product so that
// intermediate values stay below twice the modulus length. For exponent 5 (binary 101) the result
// goes from 1 to b, then b^2, then b^4 times b. A zero exponent gives 1 mod modulus; the modulus
// must not be zero.
BigUint mod_pow(const BigUint& base, const BigUint& exponent, const BigUint& modulus) {
    BigUint result{{1}};
    result = bigint_rem(result, modulus);
    size_t bits = bigint_bit_length(exponent);
    for (size_t i = bits; i-- > 0;) {
        result = bigint_rem(bigint_mul(result, result), modulus);
        if ((exponent.limbs[i / 32] >> (i % 32)) & 1) result = bigint_rem(bigint_mul(result, base), modulus);
    }
    return result;
}

// ---------------------------------------------------------------------------------
// DER.

struct DerElement {
    // Both spans point into the buffer that was parsed, so that buffer must outlive the element.
    uint8_t tag = 0;
    std::span<const uint8_t> content;
    std::span<const uint8_t> rest;  // the bytes after the element
};

// Definite lengths of up to four bytes; non-minimal encodings are accepted.
bool der_read_header(std::span<const uint8_t> in, DerElement& out) {
    if (in.size() < 2) return false;
    size_t header = 2;
    size_t length = in[1];
    if (length >= 0x80) {
        size_t digits = length - 0x80;
        // A first length byte of 0x82 means two length bytes follow: 30 82 01 22 gives length 290
        // and a header of 4. A bare 0x80, the indefinite form, has zero digits and is refused.
        if (digits < 1 || digits > 4 || in.size() < 2 + digits) return false;
        length = 0;
        for (size_t i = 0; i < digits; ++i) length = (length << 8) | in[2 + i];
        header += digits;
    }
    // Subtracting from the size cannot wrap, as the header is known to fit by now; adding header
    // and length could where size_t has 32 bits.
    if (length > in.size() - header) return false;
    out.tag = in[0];
    out.content = in.subspan(header, length);
    out.rest = in.subspan(header + length);
    return true;
}

}  // namespace

// -------------------------------------------------------------------------------------

Result<std::vector<uint8_t>> random_bytes(size_t len) {
    std::vector<uint8_t> out(len);
    TRY(os_random_bytes(out));
    return out;
}

// Reads a big-endian number into limbs stored least significant first, taking four bytes at a time
// from the end. 01 02 03 04 05 becomes the limbs 0x02030405 and 0x01. Leading zero bytes, such as
// the sign byte of a DER integer, vanish in normalise, and empty input gives zero, which has no
// limbs.
BigUint bigint_from_bytes(std::span<const uint8_t> bytes) {
    BigUint r;
    r.limbs.reserve(bytes.size() / 4 + 1);
    size_t end = bytes.size();
    while (end > 0) {
        size_t start = end >= 4 ? end - 4 : 0;
        uint32_t limb = 0;
        for (size_t i = start; i < end; ++i) limb = (limb << 8) | bytes[i];
        r.limbs.push_back(limb);
        end = start;
    }
    normalise(r);
    return r;
}

size_t bigint_bit_length(const BigUint& a) {
    if (a.limbs.empty()) return 0;
    return 32 * (a.limbs.size() - 1) + static_cast<size_t>(std::bit_width(a.limbs.back()));
}

// Big-endian, filled with zeros on the left up to len. The value must fit in len bytes.
std::vector<uint8_t> bigint_to_bytes(const BigUint& a, size_t len) {
    assert(bigint_bit_length(a) <= len * 8);
    std::vector<uint8_t> out(len, 0);
    for (size_t i = 0; i < len && i / 4 < a.limbs.size(); ++i)
        out[len - 1 - i] = static_cast<uint8_t>(a.limbs[i / 4] >> (8 * (i % 4)));
    return out;
}

BigUint bigint_mul(const BigUint& a, const BigUint& b) {
    BigUint r;
    if (a.limbs.empty() || b.limbs.empty()) return r;
    r.limbs.assign(a.limbs.size() + b.limbs.size() + 1, 0);
    for (size_t i = 0; i < a.limbs.size(); ++i) {
        uint64_t carry = 0;
        for (size_t j = 0; j < b.limbs.size(); ++j) {
            // The sum cannot overflow: (2^32 - 1)^2 plus twice 2^32 - 1 is exactly 2^64 - 1.
            uint64_t t = uint64_t{a.limbs[i]} * b.limbs[j] + r.limbs[i + j] + carry;
            r.limbs[i + j] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        for (size_t k = i + b.limbs.size(); carry; ++k) {
            uint64_t t = uint64_t{r.limbs[k]} + carry;
            r.limbs[k] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
    }
    normalise(r);
    return r;
}

// Word-wise long division keeping only the remainder (Knuth's algorithm D). A
// bit-at-a-time division gives the same remainder but costs a server-chosen key size
// times its bit length; this keeps the worst key a server may send cheap.
BigUint bigint_rem(const BigUint& a, const BigUint& m) {
    assert(!m.limbs.empty());
    // Besides being a shortcut, this ensures that a has at least n limbs below, on which the sizes
    // and the loop count rely.
    if (compare(a, m) < 0) return a;
    const size_t n = m.limbs.size();
    // A single-limb divisor is handled apart because the general loop reads v[n - 2].
    if (n == 1) {
        uint64_t r = 0;
        for (size_t i = a.limbs.size(); i-- > 0;) r = ((r << 32) | a.limbs[i]) % m.limbs[0];
        BigUint out{{static_cast<uint32_t>(r)}};
        normalise(out);
        return out;
    }
    // Shifting both numbers until the divisor's top bit is set keeps the quotient estimates close.
    // The tests for a zero shift are needed because shifting a 32-bit limb by 32 is undefined. u
    // gets one more limb for the bits pushed out of a.
    const int shift = std::countl_zero(m.limbs.back());
    std::vector<uint32_t> v(n);
    std::vector<uint32_t> u(a.limbs.size() + 1, 0);
    for (size_t i = n; i-- > 0;)
        v[i] = (m.limbs[i] << shift) | (shift && i ? m.limbs[i - 1] >> (32 - shift) : 0);
    u[a.limbs.size()] = shift ? a.limbs.back() >> (32 - shift) : 0;
    for (size_t i = a.limbs.size(); i-- > 0;)
        u[i] = (a.limbs[i] << shift) | (shift && i ? a.limbs[i - 1] >> (32 - shift) : 0);

    const uint64_t base = uint64_t{1} << 32;
    for (size_t j = a.limbs.size() - n + 1; j-- > 0;) {
        uint64_t num = (uint64_t{u[j + n]} << 32) | u[j + n - 1];
        uint64_t qhat = num / v[n - 1];
        uint64_t rhat = num % v[n - 1];
        // Lowers the estimate with the help of the divisor's second limb. Once rhat reaches 2^32
        // the loop must stop: the test could no longer succeed, and rhat << 32 would lose its top
        // bits.
        while (qhat >= base || qhat * v[n - 2] > ((rhat << 32) | u[j + n - 2])) {
            --qhat;
            rhat += v[n - 1];
            if (rhat >= base) break;
        }
        // Subtracts qhat times the divisor from the current window of u. The borrow joins the
        // product's high half with what the low half lacked: with u 0 and product 1, t is -1, the
        // limb becomes 0xFFFFFFFF and the borrow 1.
        int64_t borrow = 0;
        for (size_t i = 0; i < n; ++i) {
            uint64_t p = qhat * v[i];
            int64_t t = int64_t{u[i + j]} - borrow - static_cast<int64_t>(p & 0xFFFFFFFF);
            u[i + j] = static_cast<uint32_t>(t);
            borrow = static_cast<int64_t>(p >> 32) - (t >> 32);
        }
        int64_t t = int64_t{u[j + n]} - borrow;
        u[j + n] = static_cast<uint32_t>(t);
        if (t < 0) {
            // qhat was one too large: add the divisor back once.
            uint64_t carry = 0;
            for (size_t i = 0; i < n; ++i) {
                uint64_t s = uint64_t{u[i + j]} + v[i] + carry;
                u[i + j] = static_cast<uint32_t>(s);
                carry = s >> 32;
            }
            // The carry out of this limb is dropped on purpose; it cancels the borrow that made t
            // negative.
            u[j + n] = static_cast<uint32_t>(u[j + n] + carry);
        }
    }
    BigUint r;
    r.limbs.resize(n);
    // Undoes the normalising shift. For the last i this reads u[n], which exists because u has at
    // least n + 1 limbs.
    for (size_t i = 0; i < n; ++i) r.limbs[i] = (u[i] >> shift) | (shift ? u[i + 1] << (32 - shift) : 0);
    normalise(r);
    return r;
}

// Walks an outer SEQUENCE holding the algorithm and a BIT STRING, which in turn wraps a SEQUENCE
// of modulus and exponent. Each step reads only within the content or rest of the element before
// it, and each failure gives the same error.
Result<RsaPublicKey> der_parse_public_key(std::span<const uint8_t> der) {
    auto bad = [] { return other_error(kBadKey); };
    DerElement outer, algorithm, bits, sequence, modulus, exponent;
    if (!der_read_header(der, outer) || outer.tag != 0x30 || outer.content.size() < 2) return bad();
    // The algorithm identifier is taken on trust: the key shape below is what matters.
    if (!der_read_header(outer.content, algorithm) || algorithm.rest.size() < 2) return bad();
    if (!der_read_header(algorithm.rest, bits) || bits.tag != 0x03 || bits.content.empty()) return bad();
    // The first byte of a BIT STRING counts its unused bits; the key inside is whole bytes, so it
    // must be 0.
    if (bits.content[0] != 0 || bits.content.size() < 3) return bad();
    if (!der_read_header(bits.content.subspan(1), sequence) || sequence.tag != 0x30) return bad();
    if (!der_read_header(sequence.content, modulus) || modulus.tag != 0x02) return bad();
    if (!der_read_header(modulus.rest, exponent) || exponent.tag != 0x02) return bad();

    RsaPublicKey key;
    key.modulus = bigint_from_bytes(modulus.content);
    key.exponent = bigint_from_bytes(exponent.content);
    size_t modulus_bits = bigint_bit_length(key.modulus);
    // The modulus length in bytes, rounded up: 1024 bits give 128, 1025 give 129. The lower bound
    // of 64 therefore refuses moduli under 505 bits, and with them zero, by which bigint_rem
    // cannot divide.
    key.k = (modulus_bits + 7) / 8;
    if (key.k < 64 || modulus_bits > kMaxModulusBits) return bad();
    if (compare(key.exponent, key.modulus) >= 0) return bad();
    if (modulus_bits > kSmallModulusBits && bigint_bit_length(key.exponent) > kMaxLargeModulusExponentBits)
        return bad();
    return key;
}

// Builds the block 00 02, random padding, 00, data, exactly key.k bytes long, and raises it to the
// public exponent. The 11 bytes of overhead are the three fixed ones and at least eight of
// padding. With k = 128 and 16 bytes of data the padding is 109 bytes.
Result<std::vector<uint8_t>> rsa_encrypt_pkcs1(const RsaPublicKey& key, std::span<const uint8_t> data) {
    if (key.k < data.size() + 11) return other_error("bericht te lang voor de sleutel");
    const size_t pad_len = key.k - data.size() - 3;
    std::vector<uint8_t> padding;
    // Enough for the loop's worst case, one byte short of pad_len plus a full round, so the vector
    // does not reallocate and the fill further down reaches all the padding it held.
    padding.reserve(pad_len + key.k);
    // Zero bytes are left out because the first zero after the padding marks where the data
    // starts. A round that yields too few others is followed by another.
    while (padding.size() < pad_len) {
        std::vector<uint8_t> round = TRY(random_bytes(key.k));
        for (uint8_t b : round)
            if (b != 0) padding.push_back(b);
    }
    std::vector<uint8_t> em;
    em.reserve(key.k);
    em.push_back(0x00);
    em.push_back(0x02);
    em.insert(em.end(), padding.begin(), padding.begin() + static_cast<std::ptrdiff_t>(pad_len));
    em.push_back(0x00);
    em.insert(em.end(), data.begin(), data.end());
    std::fill(padding.begin(), padding.end(), uint8_t{0});

    // The block starts with a zero byte while the modulus fills all k bytes, so the block is
    // already smaller and its value passes unchanged.
    BigUint m = bigint_rem(bigint_from_bytes(em), key.modulus);
    std::fill(em.begin(), em.end(), uint8_t{0});
    BigUint c = mod_pow(m, key.exponent, key.modulus);
    return bigint_to_bytes(c, key.k);
}

// Expands the secret into 44 words, eleven round keys, and also uses it as the starting shift
// register. The register follows one stream's ciphertext, so sending and receiving each need their
// own state.
AesCfb8 aes128_expand_key(std::span<const uint8_t, 16> secret) {
    AesCfb8 cipher;
    uint8_t* w = cipher.round_keys.data();
    std::memcpy(w, secret.data(), 16);
    uint8_t rcon = 1;
    for (size_t i = 4; i < 44; ++i) {
        uint8_t t[4] = {w[4 * i - 4], w[4 * i - 3], w[4 * i - 2], w[4 * i - 1]};
        // Every fourth word rotates the previous one by a byte, substitutes it and mixes in the
        // round constant, which doubles in GF(2^8) each time. first keeps t[0], overwritten before
        // t[3] needs it.
        if (i % 4 == 0) {
            uint8_t first = t[0];
            t[0] = static_cast<uint8_t>(kSbox[t[1]] ^ rcon);
            t[1] = kSbox[t[2]];
            t[2] = kSbox[t[3]];
            t[3] = kSbox[first];
            rcon = gf_mul2(rcon);
        }
        for (size_t b = 0; b < 4; ++b) w[4 * i + b] = static_cast<uint8_t>(w[4 * i - 16 + b] ^ t[b]);
    }
    std::memcpy(cipher.shift_register.data(), secret.data(), 16);
    const CpuFeatures& cpu = cpu_features();
    cipher.hardware = cpu.aes && cpu.ssse3;
    return cipher;
}

void aes128_encrypt_block(const AesCfb8& cipher, std::span<uint8_t, 16> block) {
    if (cipher.hardware) {
        aes128_encrypt_block_ni(cipher, block);
        return;
    }
    aes128_block_portable(cipher.round_keys.data(), block.data());
}

// Does not look at the hardware flag, so a direct caller must know that the processor has the
// instructions.
void aes128_encrypt_block_ni(const AesCfb8& cipher, std::span<uint8_t, 16> block) {
    crypto_x86::aes128_block(cipher.round_keys.data(), block.data());
}

void aes_cfb8_encrypt(AesCfb8& cipher, std::span<uint8_t> data) {
    if (cipher.hardware)
        crypto_x86::cfb8_encrypt(cipher, data.data(), data.size());
    else
        cfb8_portable(cipher, data, Direction::Encrypt);
}

void aes_cfb8_decrypt(AesCfb8& cipher, std::span<uint8_t> data) {
    if (cipher.hardware)
        crypto_x86::cfb8_decrypt(cipher, data.data(), data.size());
    else
        cfb8_portable(cipher, data, Direction::Decrypt);
}

// SHA-1 over the id, the secret and the key, in that order, written as a signed hexadecimal number
// without leading zeros.
std::string minecraft_server_hash(std::string_view server_id, std::span<const uint8_t> secret,
                                  std::span<const uint8_t> public_key) {
    std::vector<uint8_t> input;
    input.reserve(server_id.size() + secret.size() + public_key.size());
    input.insert(input.end(), server_id.begin(), server_id.end());
    input.insert(input.end(), secret.begin(), secret.end());
    input.insert(input.end(), public_key.begin(), public_key.end());
    std::array<uint8_t, 20> d = sha1_digest(input);

    // The digest is a signed 160-bit number: print its magnitude behind a minus sign.
    const bool negative = d[0] >= 0x80;
    // Negates the two's complement number by inverting each byte and adding 1 from the last byte
    // up. A last byte of 00 becomes FF + 1, so it stays 00 and carries on. A digest of twenty FF
    // bytes ends up as "-1".
    if (negative) {
        unsigned carry = 1;
        for (size_t i = d.size(); i-- > 0;) {
            unsigned v = static_cast<uint8_t>(~d[i]) + carry;
            d[i] = static_cast<uint8_t>(v);
            carry = v >> 8;
        }
    }
    std::string digits = hex_encode(d);
    // Leading zeros are cut as digits, not bytes, so 0x0A prints as "a"; an all-zero digest still
    // prints "0".
    size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? "0" : digits.substr(first);
    return negative ? "-" + digits : digits;
}
