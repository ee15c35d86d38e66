// The read cursor every protocol decoder uses: a borrowed view over one packet body
// (or an NBT body) with one reader per wire type. Each reader checks that enough
// bytes remain before it touches or reserves anything, so a hostile length prefix
// costs nothing. Multi-byte integers are big-endian; VarInt and VarLong are the
// protocol's little-endian base-128 forms. The NBT reader on this cursor lives in
// nbt.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

// Borrows its bytes; the buffer must outlive the reader.
struct PacketReader {
    const uint8_t* position = nullptr;
    size_t remaining = 0;
};

inline PacketReader packet_reader(std::span<const uint8_t> bytes) {
    return PacketReader{bytes.data(), bytes.size()};
}

// A UUID as the 128-bit number its 16 wire bytes spell: the most significant half
// first, each half big-endian.
struct Uuid {
    uint64_t most = 0;
    uint64_t least = 0;
    friend bool operator==(const Uuid&, const Uuid&) = default;
};

inline constexpr const char* kPacketTooShortMessage = "pakket is korter dan verwacht";

// Invalid-data errors for decoders that phrase their own message.
Error invalid_data_error(std::string message);
Error io_error_invalid_data(const char* message);

// Fixed-size readers: on too few bytes they fail with "pakket is korter dan
// verwacht" and leave the cursor where it was.
Result<uint8_t> packet_read_u8(PacketReader& reader);
Result<bool> packet_read_bool(PacketReader& reader);  // any non-zero byte is true
Result<int16_t> packet_read_i16(PacketReader& reader);
Result<int32_t> packet_read_i32(PacketReader& reader);
Result<int64_t> packet_read_i64(PacketReader& reader);
Result<uint64_t> packet_read_u64(PacketReader& reader);
Result<Uuid> packet_read_uuid(PacketReader& reader);
Result<float> packet_read_f32(PacketReader& reader);   // the bits of packet_read_i32
Result<double> packet_read_f64(PacketReader& reader);  // the bits of packet_read_i64
// A view into the packet, no copy.
Result<std::span<const uint8_t>> packet_read_bytes(PacketReader& reader, size_t count);

// Cut short: "failed to fill whole buffer" with the cursor at the end. Five bytes
// with the last continuation bit set: "VarInt is te lang".
Result<int32_t> packet_read_varint(PacketReader& reader);
// Cut short: "pakket is korter dan verwacht" with the cursor at the end.
Result<int64_t> packet_read_varlong(PacketReader& reader);

// A VarInt count from 0 to max; anything else is "ongeldig aantal in pakket".
Result<size_t> packet_read_count(PacketReader& reader, size_t max);

// A VarInt byte length (at most max) and that many bytes of strict UTF-8.
Result<std::string> packet_read_string(PacketReader& reader, size_t max);
// count strings of at most max bytes each; the first failing string fails the list.
Result<std::vector<std::string>> packet_read_string_list(PacketReader& reader, size_t count, size_t max);

// The text with every '-' removed; the caller checks what is left.
std::string uuid_strip_dashes(std::string_view text);
