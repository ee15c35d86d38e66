/*
 * Reads the basic values of a packet through a cursor, the position and remaining count in
 * PacketReader, which a successful read moves past what it used. Fixed-size reads go through take,
 * which checks the length first, and the numbers among them through load_be. VarInts, VarLongs and
 * strings move the cursor themselves, and counts and strings start with a VarInt. After an error
 * the cursor may stand partway through a value, so a caller cannot simply retry.
 */
#include "foundation/packet_reader.h"

#include <algorithm>
#include <bit>

#include "base/utf8.h"

namespace {

// On a short packet the cursor stays where it was. The pointer returned is into the packet's own
// bytes.
Result<const uint8_t*> take(PacketReader& reader, size_t count) {
    if (reader.remaining < count) return invalid_data(kPacketTooShortMessage);
    const uint8_t* start = reader.position;
    reader.position += count;
    reader.remaining -= count;
    return start;
}

// Big-endian, for at most 8 bytes; with more, the first ones would be shifted out. Signed readers
// cast the result to their own width: 0xff 0xfe loads as 0xfffe, which is -2 as int16_t.
uint64_t load_be(const uint8_t* bytes, size_t count) {
    uint64_t value = 0;
    for (size_t i = 0; i < count; i++) value = (value << 8) | bytes[i];
    return value;
}

void skip_to_end(PacketReader& reader) {
    reader.position += reader.remaining;
    reader.remaining = 0;
}

}  // namespace

Error invalid_data_error(std::string message) { return invalid_data(std::move(message)); }

Error io_error_invalid_data(const char* message) { return invalid_data(message); }

Result<uint8_t> packet_read_u8(PacketReader& reader) {
    const uint8_t* bytes = TRY(take(reader, 1));
    return bytes[0];
}

Result<bool> packet_read_bool(PacketReader& reader) {
    uint8_t byte = TRY(packet_read_u8(reader));
    return byte != 0;
}

Result<int16_t> packet_read_i16(PacketReader& reader) {
    const uint8_t* bytes = TRY(take(reader, 2));
    return static_cast<int16_t>(load_be(bytes, 2));
}

Result<int32_t> packet_read_i32(PacketReader& reader) {
    const uint8_t* bytes = TRY(take(reader, 4));
    return static_cast<int32_t>(load_be(bytes, 4));
}

Result<int64_t> packet_read_i64(PacketReader& reader) {
    const uint8_t* bytes = TRY(take(reader, 8));
    return static_cast<int64_t>(load_be(bytes, 8));
}

Result<uint64_t> packet_read_u64(PacketReader& reader) {
    const uint8_t* bytes = TRY(take(reader, 8));
    return load_be(bytes, 8);
}

Result<Uuid> packet_read_uuid(PacketReader& reader) {
    const uint8_t* bytes = TRY(take(reader, 16));
    return Uuid{load_be(bytes, 8), load_be(bytes + 8, 8)};
}

Result<float> packet_read_f32(PacketReader& reader) {
    int32_t bits = TRY(packet_read_i32(reader));
    return std::bit_cast<float>(bits);
}

Result<double> packet_read_f64(PacketReader& reader) {
    int64_t bits = TRY(packet_read_i64(reader));
    return std::bit_cast<double>(bits);
}

// The span views the packet's bytes without copying, so it is valid only as long as they are.
Result<std::span<const uint8_t>> packet_read_bytes(PacketReader& reader, size_t count) {
    const uint8_t* bytes = TRY(take(reader, count));
    return std::span<const uint8_t>(bytes, count);
}

// Seven bits per byte, lowest group first, the top bit saying that more follow: 0xac 0x02 gives
// 0x2c + (2 << 7) = 300.
Result<int32_t> packet_read_varint(PacketReader& reader) {
    uint32_t value = 0;
    for (int group = 0; group < 5; group++) {
        if (reader.remaining == 0) return unexpected_eof();
        uint8_t byte = *reader.position++;
        reader.remaining--;
        // The fifth group's upper bits fall off the 32-bit accumulator.
        value |= static_cast<uint32_t>(byte & 0x7F) << (7 * group);
        if ((byte & 0x80) == 0) return static_cast<int32_t>(value);
    }
    return invalid_data("VarInt is te lang");
}

Result<int64_t> packet_read_varlong(PacketReader& reader) {
    uint64_t value = 0;
    for (int group = 0; group < 10; group++) {
        if (reader.remaining == 0) return invalid_data(kPacketTooShortMessage);
        uint8_t byte = *reader.position++;
        reader.remaining--;
        // The tenth group is shifted by 63, so only its lowest bit survives.
        value |= static_cast<uint64_t>(byte & 0x7F) << (7 * group);
        if ((byte & 0x80) == 0) return static_cast<int64_t>(value);
    }
    return invalid_data("VarLong is te lang");
}

Result<size_t> packet_read_count(PacketReader& reader, size_t max) {
    int32_t count = TRY(packet_read_varint(reader));
    // A negative count needs its own test: cast to uint64_t it is huge, yet it would pass when max
    // is SIZE_MAX.
    if (count < 0 || static_cast<uint64_t>(count) > max) {
        return invalid_data("ongeldig aantal in pakket");
    }
    return static_cast<size_t>(count);
}

Result<std::string> packet_read_string(PacketReader& reader, size_t max) {
    int32_t length = TRY(packet_read_varint(reader));
    // The limit counts bytes, not characters.
    if (length < 0 || static_cast<uint64_t>(length) > max) {
        return invalid_data("tekst heeft een ongeldige lengte");
    }
    size_t size = static_cast<size_t>(length);
    // Checked before the copy, so a long announced text never allocates.
    if (reader.remaining < size) {
        // Uses up the rest of the packet, unlike take, so a later read of even one byte fails too.
        skip_to_end(reader);
        return unexpected_eof();
    }
    const uint8_t* bytes = reader.position;
    reader.position += size;
    reader.remaining -= size;
    // The cursor is already past the text here, so ill-formed text is consumed as well.
    if (!text_is_utf8(std::string_view(reinterpret_cast<const char*>(bytes), size))) return invalid_data("tekst is geen geldige UTF-8");
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

Result<std::vector<std::string>> packet_read_string_list(PacketReader& reader, size_t count, size_t max) {
    std::vector<std::string> list;
    // Never more than the bytes left: each string takes at least its length byte.
    list.reserve(std::min(count, reader.remaining));
    // The first string that fails ends the read, and those before it are dropped.
    for (size_t i = 0; i < count; ++i) list.push_back(TRY(packet_read_string(reader, max)));
    return list;
}

// Removes dashes wherever they stand and checks neither length nor digits.
std::string uuid_strip_dashes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '-') out.push_back(c);
    }
    return out;
}
