#include "net/play_world.h"

#include "foundation/packet_reader.h"

namespace {

// x in the top 26 bits, z in the next 26, y in the low 12, each signed: shifting the
// field to the top and back down arithmetically sign-extends it.
BlockChange block_at(uint64_t packed, int32_t state) {
    int64_t v = static_cast<int64_t>(packed);
    BlockChange change;
    change.x = static_cast<int32_t>(v >> 38);
    change.z = static_cast<int32_t>(static_cast<int64_t>(packed << 26) >> 38);
    change.y = static_cast<int32_t>(static_cast<int64_t>(packed << 52) >> 52);
    change.state = state;
    return change;
}

Result<std::vector<BlockChange>> read_section_blocks(PacketReader& reader) {
    uint64_t packed = TRY(packet_read_u64(reader));
    // A section position packs x (22 bits), z (22) and y (20, lowest).
    int32_t section_x = static_cast<int32_t>(static_cast<int64_t>(packed) >> 42);
    int32_t section_z = static_cast<int32_t>(static_cast<int64_t>(packed << 22) >> 42);
    int32_t section_y = static_cast<int32_t>(static_cast<int64_t>(packed << 44) >> 44);
    int32_t base_x = section_x * 16;
    int32_t base_y = section_y * 16;
    int32_t base_z = section_z * 16;

    size_t count = TRY(packet_read_count(reader, kSectionUpdateMaxEntries));
    // Every entry takes at least one byte, so a count the body cannot hold is
    // refused by the reads below before it costs more than the body's size.
    std::vector<BlockChange> changes;
    changes.reserve(count < reader.remaining ? count : reader.remaining);
    for (size_t i = 0; i < count; ++i) {
        int64_t entry = TRY(packet_read_varlong(reader));
        BlockChange change;
        change.x = base_x + static_cast<int32_t>((entry >> 8) & 15);
        change.z = base_z + static_cast<int32_t>((entry >> 4) & 15);
        change.y = base_y + static_cast<int32_t>(entry & 15);
        change.state = static_cast<int32_t>(entry >> 12);
        changes.push_back(change);
    }
    return changes;
}

Result<std::optional<WorldTime>> read_time_update(PacketReader& reader) {
    TRY(packet_read_u64(reader));  // world age
    // Servers before the per-clock form send one time and a byte after it.
    if (reader.remaining == 9) {
        int64_t time = TRY(packet_read_i64(reader));
        return std::optional<WorldTime>(WorldTime{time, 1.0f});
    }
    size_t clocks = TRY(packet_read_count(reader, kTimeUpdateMaxClocks));
    if (clocks == 0) return std::optional<WorldTime>();
    // The first clock is the one the world's day follows.
    TRY(packet_read_varint(reader));  // clock id
    int64_t time = TRY(packet_read_varlong(reader));
    TRY(packet_read_i32(reader));  // partial tick
    float rate = TRY(packet_read_f32(reader));
    return std::optional<WorldTime>(WorldTime{time, rate});
}

}  // namespace

Result<BlockChange> decode_block_update(std::span<const uint8_t> body) {
    PacketReader reader = packet_reader(body);
    uint64_t packed = TRY(packet_read_u64(reader));
    int32_t state = TRY(packet_read_varint(reader));
    return block_at(packed, state);
}

Result<std::vector<BlockChange>> decode_section_blocks_update(std::span<const uint8_t> body) {
    PacketReader reader = packet_reader(body);
    return read_section_blocks(reader);
}

std::optional<WorldTime> decode_time_update(std::span<const uint8_t> body) {
    PacketReader reader = packet_reader(body);
    Result<std::optional<WorldTime>> time = read_time_update(reader);
    if (!time) return std::nullopt;
    return time.value();
}
