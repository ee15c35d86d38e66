// Portable SHA-1 and SHA-256, and the choice of the SHA-instruction path. Whole
// blocks are read straight from the input; only the tail is copied into a padded
// buffer of one or two blocks.
#include "foundation/sha.h"
#include "foundation/byte_order.h"

#include <bit>
#include <cstring>

#include "platform/cpu.h"
#include "foundation/math.h"
#include "foundation/sha_x86.h"

namespace {

// Folds each 64-byte block into h in place, so h carries the result from one block to the next and
// zero blocks leave it unchanged. It has the BlockFn signature, which makes it interchangeable
// with sha_x86::sha1_blocks.
void sha1_blocks_portable(uint32_t h[5], const uint8_t* data, size_t blocks) {
    for (; blocks > 0; --blocks, data += 64) {
        uint32_t w[80];
        for (int t = 0; t < 16; ++t) w[t] = load_be32(data + 4 * t);
        // Each later word mixes four earlier ones, the oldest 16 back, so the words must be filled
        // in rising order.
        for (int t = 16; t < 80; ++t) w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int t = 0; t < 80; ++t) {
            uint32_t f, k;
            if (t < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (t < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (t < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            // Built from the old a to e before the shifts below overwrite them.
            uint32_t temp = std::rotl(a, 5) + f + e + k + w[t];
            e = d;
            d = c;
            c = std::rotl(b, 30);
            b = a;
            a = temp;
        }
        // The block's result is added to the state it started from, not stored over it; the next
        // block starts from these sums.
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
}

// Indexed by round. sha_x86.cpp holds its own copy of this table, and the two must stay equal or
// digests would differ between processors.
constexpr uint32_t kSha256K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

void sha256_blocks_portable(uint32_t h[8], const uint8_t* data, size_t blocks) {
    for (; blocks > 0; --blocks, data += 64) {
        uint32_t w[64];
        for (int t = 0; t < 16; ++t) w[t] = load_be32(data + 4 * t);
        for (int t = 16; t < 64; ++t) {
            // The last term of s0 and of s1 is a plain shift, not a rotation, unlike the sums in
            // the round loop.
            uint32_t s0 = std::rotr(w[t - 15], 7) ^ std::rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
            uint32_t s1 = std::rotr(w[t - 2], 17) ^ std::rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        // The eighth working word is called hh because h is the state array.
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int t = 0; t < 64; ++t) {
            uint32_t s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
            uint32_t ch = (e & f) ^ (~e & g);
            uint32_t t1 = hh + s1 + ch + kSha256K[t] + w[t];
            uint32_t s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
            uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
            uint32_t t2 = s0 + maj;
            // The words move down from the last to the first, so each is read before it is
            // overwritten; e needs the old d, and d then takes the old c.
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
        h[5] += f;
        h[6] += g;
        h[7] += hh;
    }
}

using BlockFn = void (*)(uint32_t*, const uint8_t*, size_t);

// Both digests pad the same way: 0x80, zeros, and the bit length as a 64-bit
// big-endian number in the last eight bytes of the final block.
void run_padded(uint32_t* state, std::span<const uint8_t> bytes, BlockFn blocks) {
    // For 150 bytes, whole is 2 and tail is 22: 128 bytes are hashed in place and 22 are copied
    // into last.
    size_t whole = bytes.size() / 64;
    if (whole) blocks(state, bytes.data(), whole);
    size_t tail = bytes.size() - whole * 64;
    uint8_t last[128] = {};
    // Skipped for an empty tail, since an empty span may have a null pointer, which memcpy must
    // not be given.
    if (tail) std::memcpy(last, bytes.data() + whole * 64, tail);
    last[tail] = 0x80;
    // The 9 is the 0x80 byte plus the eight length bytes. A tail of 55 gives 64 and fits one
    // block; a tail of 56 gives 65 and needs two.
    size_t total = tail + 9 <= 64 ? 64 : 128;
    // Widened before multiplying, so the bit count does not wrap where size_t has 32 bits.
    uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
    // Writes backwards from the lowest byte: a 3-byte input has 24 bits, so last[total - 1]
    // becomes 24 and the seven bytes before it 0.
    for (int i = 0; i < 8; ++i) last[total - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    blocks(state, last, total / 64);
}

// All three are required because the sha_x86 functions are compiled for exactly these extensions.
// On other architectures those functions abort, so this must be false there.
bool use_sha_instructions() {
    const CpuFeatures& cpu = cpu_features();
    return cpu.sha && cpu.ssse3 && cpu.sse41;
}

}  // namespace

std::array<uint8_t, 20> sha1_digest(std::span<const uint8_t> bytes) {
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    run_padded(h, bytes, use_sha_instructions() ? sha_x86::sha1_blocks : sha1_blocks_portable);
    std::array<uint8_t, 20> out;
    // Takes each word's highest byte first, whatever the machine's byte order: i = 5 reads h[1] >>
    // 16, the second byte of the second word.
    for (int i = 0; i < 20; ++i) out[i] = static_cast<uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
    return out;
}

// Unlike sha1_digest this returns hexadecimal text, two digits for each of the 32 bytes.
std::string sha256_digest(std::span<const uint8_t> bytes) {
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    run_padded(h, bytes, use_sha_instructions() ? sha_x86::sha256_blocks : sha256_blocks_portable);
    std::array<uint8_t, 32> out;
    for (int i = 0; i < 32; ++i) out[i] = static_cast<uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
    return hex_encode(out);
}
