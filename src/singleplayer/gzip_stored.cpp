/*
 * Wraps bytes in gzip framing without compressing them: a fixed header, the data cut into stored
 * DEFLATE blocks, and a trailer computed over the whole input.
 */
#include "singleplayer/gzip_stored.h"

#include <algorithm>

#include "foundation/checksum.h"

namespace {

// A stored block gives its length in 16 bits, which sets this limit.
constexpr size_t kStoredBlockMax = 65535;

void put_u32_le(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

std::vector<uint8_t> gzip_stored(std::span<const uint8_t> data) {
    std::vector<uint8_t> out = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF};
    // Rounds up: 65,536 bytes need 2 blocks. Each block adds 5 bytes of its own, and the trailer
    // takes 8.
    const size_t blocks = data.empty() ? 1 : (data.size() + kStoredBlockMax - 1) / kStoredBlockMax;
    out.reserve(out.size() + data.size() + blocks * 5 + 8);
    size_t at = 0;
    do {
        const size_t length = std::min(kStoredBlockMax, data.size() - at);
        const bool last = at + length == data.size();
        const uint16_t len = static_cast<uint16_t>(length);
        // The format wants the length's complement as well: 5 is written as 05 00 FA FF.
        const uint16_t nlen = static_cast<uint16_t>(~len);
        out.insert(out.end(), {static_cast<uint8_t>(last ? 1 : 0), static_cast<uint8_t>(len),
                               static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(nlen),
                               static_cast<uint8_t>(nlen >> 8)});
        out.insert(out.end(), data.begin() + static_cast<ptrdiff_t>(at), data.begin() + static_cast<ptrdiff_t>(at + length));
        at += length;
    } while (at < data.size());
    put_u32_le(out, crc32(kCrc32Initial, data));
    put_u32_le(out, static_cast<uint32_t>(data.size()));
    return out;
}
