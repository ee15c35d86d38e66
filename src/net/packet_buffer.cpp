/*
 * Appends values to the end of a PacketBuffer's bytes, so the order of the calls is the order on
 * the wire. Fixed-width numbers share one big-endian template, floats going in as their bit
 * patterns, and strings take their length from the same VarInt encoder that framing uses.
 */
#include "net/packet_buffer.h"

#include <bit>

namespace {

// Takes the top byte first: a uint16_t 0x1234 uses shifts 8 and 0 and appends 0x12, 0x34. The
// shift must be signed, since the loop ends when it drops below zero.
template <class T>
void put_big_endian(std::vector<uint8_t>& out, T value) {
    for (int shift = static_cast<int>(sizeof(T) * 8) - 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

size_t varint_encode(uint32_t value, uint8_t out[5]) {
    size_t length = 0;
    // The cast drops the bits above the low eight: 300 gives 0xAC, then 2 is left and ends the
    // encoding as 0x02.
    while (value >= 0x80) {
        out[length++] = static_cast<uint8_t>(value | 0x80);
        value >>= 7;
    }
    out[length++] = static_cast<uint8_t>(value);
    return length;
}

void packet_write_varint(PacketBuffer& buffer, uint32_t value) {
    uint8_t encoded[5];
    size_t length = varint_encode(value, encoded);
    buffer.bytes.insert(buffer.bytes.end(), encoded, encoded + length);
}

void packet_write_string(PacketBuffer& buffer, std::string_view text) {
    packet_write_varint(buffer, static_cast<uint32_t>(text.size()));
    buffer.bytes.insert(buffer.bytes.end(), text.begin(), text.end());
}

void packet_write_f32(PacketBuffer& buffer, float value) {
    put_big_endian(buffer.bytes, std::bit_cast<uint32_t>(value));
}

void packet_write_f64(PacketBuffer& buffer, double value) {
    put_big_endian(buffer.bytes, std::bit_cast<uint64_t>(value));
}

void packet_write_i32(PacketBuffer& buffer, int32_t value) {
    put_big_endian(buffer.bytes, static_cast<uint32_t>(value));
}

void packet_write_i64(PacketBuffer& buffer, uint64_t value) { put_big_endian(buffer.bytes, value); }

void packet_write_u16(PacketBuffer& buffer, uint16_t value) { put_big_endian(buffer.bytes, value); }

void packet_write_u8(PacketBuffer& buffer, uint8_t value) { buffer.bytes.push_back(value); }

void packet_write_bool(PacketBuffer& buffer, bool value) { buffer.bytes.push_back(value ? 1 : 0); }

void packet_write_uuid(PacketBuffer& buffer, const Uuid& uuid) {
    put_big_endian(buffer.bytes, uuid.most);
    put_big_endian(buffer.bytes, uuid.least);
}

void packet_write_bytes(PacketBuffer& buffer, std::span<const uint8_t> bytes) {
    buffer.bytes.insert(buffer.bytes.end(), bytes.begin(), bytes.end());
}
