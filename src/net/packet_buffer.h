// The body of an outgoing packet, built with big-endian writers. It holds neither the
// packet id nor the frame length: the connection (or the status ping's plain frame)
// adds those when it sends.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/packet_reader.h"

struct PacketBuffer {
    std::vector<uint8_t> bytes;
};

// VarInt: 7 bits per byte, least significant group first; an i32 goes in as its bit
// pattern, so a negative value takes 5 bytes.
void packet_write_varint(PacketBuffer& buffer, uint32_t value);
// The UTF-8 byte length as a VarInt, then the bytes. No length limit applies here.
void packet_write_string(PacketBuffer& buffer, std::string_view text);
void packet_write_f32(PacketBuffer& buffer, float value);
void packet_write_f64(PacketBuffer& buffer, double value);
void packet_write_i32(PacketBuffer& buffer, int32_t value);
void packet_write_i64(PacketBuffer& buffer, uint64_t value);  // an i64 as its bits
void packet_write_u16(PacketBuffer& buffer, uint16_t value);
void packet_write_u8(PacketBuffer& buffer, uint8_t value);
void packet_write_bool(PacketBuffer& buffer, bool value);  // 1 or 0
// Most significant half first, each half big-endian.
void packet_write_uuid(PacketBuffer& buffer, const Uuid& uuid);
void packet_write_bytes(PacketBuffer& buffer, std::span<const uint8_t> bytes);

// The VarInt encoding on its own, for framing: returns the number of bytes (1 to 5)
// written to `out`.
size_t varint_encode(uint32_t value, uint8_t out[5]);
