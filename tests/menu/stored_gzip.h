// A gzip member made of stored DEFLATE blocks: a valid gzip file of any bytes,
// without a compressor.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/checksum.h"

// Wraps a body in a fixed ten-byte header, stored blocks and a trailer holding its CRC-32 and
// length, low byte first, so the bytes pass through unchanged.
inline std::vector<uint8_t> stored_gzip(std::span<const uint8_t> body) {
    std::vector<uint8_t> out = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0xFF};
    auto put_le32 = [&out](uint32_t value) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    size_t at = 0;
    // Runs once even for an empty body, because a DEFLATE stream needs a final block; 70000 bytes
    // give blocks of 65535 and 4465.
    do {
        const size_t length = std::min<size_t>(body.size() - at, 0xFFFF);
        out.push_back(at + length == body.size() ? 1 : 0);
        out.push_back(static_cast<uint8_t>(length));
        out.push_back(static_cast<uint8_t>(length >> 8));
        // Stored blocks repeat their length inverted as a check.
        out.push_back(static_cast<uint8_t>(~length));
        out.push_back(static_cast<uint8_t>(~length >> 8));
        out.insert(out.end(), body.begin() + static_cast<ptrdiff_t>(at), body.begin() + static_cast<ptrdiff_t>(at + length));
        at += length;
    } while (at < body.size());
    put_le32(crc32(kCrc32Initial, body));
    put_le32(static_cast<uint32_t>(body.size()));
    return out;
}
