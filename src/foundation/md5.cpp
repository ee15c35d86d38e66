// MD5 (RFC 1321) for the offline-player UUID only: the input is a short name, so it
// is padded in one buffer and digested in one pass.
#include "foundation/md5.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// floor(|sin(i)| * 2^32) for i = 1..64, as RFC 1321 tabulates it.
constexpr uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// One row per round of 16 steps, its four amounts used in turn: step 17 rotates by kShift[1][1],
// which is 9.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Pads a copy of the message to a multiple of 64 bytes, then folds each block into the four words
// of h. The sums are meant to wrap modulo 2^32, which uint32_t gives.
std::array<uint8_t, 16> md5(const std::vector<uint8_t>& message) {
    std::vector<uint8_t> buf(message);
    uint64_t bits = static_cast<uint64_t>(message.size()) * 8;
    // The 0x80 byte is added whatever the length, and the zeros stop 8 bytes short of a full block
    // to leave room for the bit count. 19 bytes become 20, then 56, then 64; 56 bytes become 57,
    // then 120, then 128, so two blocks.
    buf.push_back(0x80);
    while (buf.size() % 64 != 56) buf.push_back(0);
    for (int i = 0; i < 8; ++i) buf.push_back(static_cast<uint8_t>(bits >> (8 * i)));

    uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    for (size_t off = 0; off < buf.size(); off += 64) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i) {
            const uint8_t* p = &buf[off + 4 * i];
            // Assembled byte by byte as little-endian, whatever the host's own order.
            x[i] = uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        for (int i = 0; i < 64; ++i) {
            uint32_t f;
            int g;
            // Each round has its own mixing function and visits all 16 words once in its own
            // order: round 1 starts with words 1, 6, 11, 0.
            switch (i / 16) {
                case 0: f = (b & c) | (~b & d); g = i; break;
                case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
                case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
                default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
            }
            // Needs the old a, so it comes before the four words move along.
            uint32_t rotated = std::rotl(a + f + kT[i] + x[g], kShift[i / 16][i % 4]);
            a = d;
            d = c;
            c = b;
            b = b + rotated;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
    }
    std::array<uint8_t, 16> out;
    for (int i = 0; i < 16; ++i) out[i] = static_cast<uint8_t>(h[i / 4] >> (8 * (i % 4)));
    return out;
}

}  // namespace

unsigned __int128 offline_player_uuid(std::string_view name) {
    static constexpr std::string_view kPrefix = "OfflinePlayer:";
    std::vector<uint8_t> text(kPrefix.begin(), kPrefix.end());
    text.insert(text.end(), name.begin(), name.end());
    std::array<uint8_t, 16> d = md5(text);
    // Version 3 goes into the high four bits of byte 6 and the variant, binary 10, into the top
    // two of byte 8: 0xff would become 0x3f and 0xbf.
    d[6] = static_cast<uint8_t>((d[6] & 0x0F) | 0x30);
    d[8] = static_cast<uint8_t>((d[8] & 0x3F) | 0x80);
    unsigned __int128 uuid = 0;
    for (uint8_t b : d) uuid = (uuid << 8) | b;
    return uuid;
}
