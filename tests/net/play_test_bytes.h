// Builds packet bodies for the play tests, field by field, big-endian.
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

// Each method appends to bytes and returns *this, so a body reads as one chain in wire order. The
// chain yields a reference: when it starts from a temporary, copy the result in the same
// expression, as the case tables do.
struct TestBytes {
    std::vector<uint8_t> bytes;

    TestBytes& u8(uint8_t v) { bytes.push_back(v); return *this; }
    TestBytes& boolean(bool v) { return u8(v ? 1 : 0); }
    // High byte first; the casts keep the low eight bits, so -2 becomes FF FE.
    TestBytes& i16(int16_t v) { return u8(static_cast<uint8_t>(v >> 8)).u8(static_cast<uint8_t>(v)); }
    TestBytes& i32(int32_t v) {
        for (int s = 24; s >= 0; s -= 8) u8(static_cast<uint8_t>(static_cast<uint32_t>(v) >> s));
        return *this;
    }
    TestBytes& i64(int64_t v) {
        for (int s = 56; s >= 0; s -= 8) u8(static_cast<uint8_t>(static_cast<uint64_t>(v) >> s));
        return *this;
    }
    // Sends the bit pattern and not a converted number: 1.0f goes out as 3F 80 00 00.
    TestBytes& f32(float v) { return i32(std::bit_cast<int32_t>(v)); }
    TestBytes& f64(double v) { return i64(std::bit_cast<int64_t>(v)); }
    TestBytes& varint(int32_t v) {
        // Unsigned, so the shift brings in zeros and the loop ends for negative values as well: -1
        // takes five bytes, FF FF FF FF 0F.
        uint32_t bits = static_cast<uint32_t>(v);
        // Low seven bits first, with the top bit set while more follow: 300 becomes AC 02.
        while (bits >= 0x80) { u8(static_cast<uint8_t>(bits | 0x80)); bits >>= 7; }
        return u8(static_cast<uint8_t>(bits));
    }
    TestBytes& string(std::string_view text) {
        // The length counts bytes, not characters, which matters for text outside ASCII.
        varint(static_cast<int32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    // A network NBT value holding one string tag.
    TestBytes& nbt_string(std::string_view text) {
        // The length has two bytes here instead of a varint, so text over 65535 bytes would get a
        // wrong length.
        u8(8).u8(static_cast<uint8_t>(text.size() >> 8)).u8(static_cast<uint8_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    // Pass another object's bytes: vector::insert does not allow a range that points into the
    // vector itself.
    TestBytes& raw(const std::vector<uint8_t>& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};

// A join-game body as a current server sends it.
inline TestBytes join_game_body(int32_t entity_id, bool respawn_screen, int32_t dimension_type,
                                std::string_view dimension, int64_t seed, uint8_t game_mode,
                                uint8_t previous_game_mode, bool flat) {
    TestBytes b;
    b.i32(entity_id).boolean(false);
    // The count in front must match the number of names that follow.
    b.varint(2).string("minecraft:overworld").string("minecraft:the_nether");
    b.varint(20).varint(10).varint(8);
    b.boolean(false).boolean(respawn_screen).boolean(false);
    b.varint(dimension_type).string(dimension).i64(seed).u8(game_mode).u8(previous_game_mode);
    b.boolean(false).boolean(flat);
    b.u8(0).varint(0).varint(63);  // no death location, portal cooldown, sea level
    b.boolean(false).boolean(false);  // online mode, secure chat
    return b;
}
