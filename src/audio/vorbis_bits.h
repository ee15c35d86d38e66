// Bits of one Vorbis packet, least significant bit of each byte first. A read that
// runs past the end takes every remaining bit and reports itself incomplete; from then
// on nothing is left, so everything read after a short packet fails the same way.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

struct BitReader {
    std::span<const uint8_t> bytes;
    uint64_t position = 0;  // in bits from the packet's start

    uint64_t bits_left() const {
        const uint64_t total = static_cast<uint64_t>(bytes.size()) * 8;
        return position < total ? total - position : 0;
    }

    // Up to 57 bits from `position` on, without taking them; bits past the end read as 0.
    uint64_t peek(unsigned count) const {
        const uint64_t byte = position >> 3;
        uint64_t word = 0;
        if (byte + 8 <= bytes.size()) {
            std::memcpy(&word, bytes.data() + byte, 8);
        } else {
            for (uint64_t i = byte, shift = 0; i < bytes.size(); ++i, shift += 8) word |= static_cast<uint64_t>(bytes[i]) << shift;
        }
        word >>= position & 7;
        return count >= 64 ? word : word & ((uint64_t{1} << count) - 1);
    }
};

struct BitsRead {
    bool complete = false;
    uint32_t value = 0;
};

// 0 or 1, or 2 when the packet has no bit left.
inline int vorbis_read_bit(BitReader& reader) {
    if (reader.bits_left() == 0) return 2;
    const int bit = (reader.bytes[reader.position >> 3] >> (reader.position & 7)) & 1;
    ++reader.position;
    return bit;
}

// `count` is 0..32.
inline BitsRead vorbis_read_bits(BitReader& reader, unsigned count) {
    const uint64_t left = reader.bits_left();
    if (left < count) {
        BitsRead partial{false, static_cast<uint32_t>(reader.peek(static_cast<unsigned>(left)))};
        reader.position += left;
        return partial;
    }
    const uint32_t value = static_cast<uint32_t>(reader.peek(count));
    reader.position += count;
    return {true, value};
}

// The position of the highest set bit plus one; 0 for 0.
inline unsigned vorbis_ilog(uint64_t value) {
    unsigned bits = 0;
    while (value) {
        ++bits;
        value >>= 1;
    }
    return bits;
}
