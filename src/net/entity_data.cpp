// Synced entity data values by serializer id. The serializer ids are the positions of
// the game's data serializers in its registration order; the ones for variant
// registries (21 to 32) and for small enums (35 to 38, 42, 43) share one wire form
// and are told apart only by the entity type, which is not our business here.
#include "net/entity_data.h"

#include <algorithm>
#include <utility>

#include "foundation/nbt.h"
#include "net/particle.h"
#include "net/text_component.h"

namespace {

constexpr size_t kIdentifierMaxBytes = 32767;
constexpr size_t kParticleListMax = 1024;
constexpr const char* kUnknownSerializerMessage = "onbekende soort entity-gegeven";

// The game writes a long as at most ten groups and its reader stops after the tenth
// whatever that byte's top bit says, so a stray top bit there is not an error.
Result<int64_t> read_varlong_lenient(PacketReader& reader) {
    uint64_t value = 0;
    for (int group = 0; group < 10; group++) {
        if (reader.remaining == 0) return invalid_data(kPacketTooShortMessage);
        uint8_t byte = *reader.position++;
        reader.remaining--;
        value |= static_cast<uint64_t>(byte & 0x7F) << (7 * group);
        if ((byte & 0x80) == 0) break;
    }
    return static_cast<int64_t>(value);
}

Result<PaintingRef> read_painting(PacketReader& reader) {
    int32_t holder = TRY(packet_read_varint(reader));
    if (holder > 0) return PaintingRef{PaintingRef::Registered{holder - 1}};
    PaintingRef::Inline painting;
    painting.width = TRY(packet_read_varint(reader));
    painting.height = TRY(packet_read_varint(reader));
    painting.asset_id = TRY(packet_read_string(reader, kIdentifierMaxBytes));
    // Title and author are shown only by the game's own painting screen.
    if (TRY(packet_read_bool(reader))) TRY(packet_read_nbt(reader));
    if (TRY(packet_read_bool(reader))) TRY(packet_read_nbt(reader));
    return PaintingRef{std::move(painting)};
}

// Reads straight into the list's last entry: a value moved through two results and
// a temporary entry costs more than the reading for the small kinds.
Result<void> read_value_into(PacketReader& reader, int32_t serializer_id, EntityDataValue& out) {
    using V = EntityDataValue;
    auto& value = out.value;
    switch (serializer_id) {
        case 0: value.emplace<V::Byte>(V::Byte{TRY(packet_read_u8(reader))}); return {};
        case 1: value.emplace<V::Int>(V::Int{TRY(packet_read_varint(reader))}); return {};
        case 2: value.emplace<V::Long>(V::Long{TRY(read_varlong_lenient(reader))}); return {};
        case 3: value.emplace<V::Float>(V::Float{TRY(packet_read_f32(reader))}); return {};
        case 4: value.emplace<V::String>(V::String{TRY(packet_read_string(reader, kIdentifierMaxBytes))}); return {};
        case 5: value.emplace<V::Text>(V::Text{TRY(read_legacy_text(reader))}); return {};
        case 6: {
            if (!TRY(packet_read_bool(reader))) {
                value.emplace<V::OptionalText>();
            } else {
                value.emplace<V::OptionalText>(V::OptionalText{TRY(read_legacy_text(reader))});
            }
            return {};
        }
        case 7: value.emplace<V::Item>(V::Item{TRY(packet_read_item_stack(reader))}); return {};
        case 8: value.emplace<V::Boolean>(V::Boolean{TRY(packet_read_bool(reader))}); return {};
        case 9: {
            float x = TRY(packet_read_f32(reader));
            float y = TRY(packet_read_f32(reader));
            float z = TRY(packet_read_f32(reader));
            value.emplace<V::Rotations>(V::Rotations{x, y, z});
            return {};
        }
        case 10: value.emplace<V::BlockPos>(V::BlockPos{TRY(read_block_position(reader))}); return {};
        case 11: {
            if (!TRY(packet_read_bool(reader))) {
                value.emplace<V::OptionalBlockPos>();
            } else {
                value.emplace<V::OptionalBlockPos>(V::OptionalBlockPos{TRY(read_block_position(reader))});
            }
            return {};
        }
        case 12: value.emplace<V::Direction>(V::Direction{TRY(packet_read_varint(reader))}); return {};
        case 13: {
            if (!TRY(packet_read_bool(reader))) {
                value.emplace<V::OptionalUuid>();
            } else {
                value.emplace<V::OptionalUuid>(V::OptionalUuid{TRY(packet_read_uuid(reader))});
            }
            return {};
        }
        case 14: value.emplace<V::BlockState>(V::BlockState{TRY(packet_read_varint(reader))}); return {};
        case 15: value.emplace<V::OptionalBlockState>(V::OptionalBlockState{TRY(packet_read_varint(reader))}); return {};
        case 16: value.emplace<V::Particle>(V::Particle{TRY(particle_from_id(reader)).name}); return {};
        case 17: {
            size_t count = TRY(packet_read_count(reader, kParticleListMax));
            for (size_t i = 0; i < count; i++) TRY(particle_from_id(reader));
            value.emplace<V::Skipped>();
            return {};
        }
        case 18: {
            int32_t type = TRY(packet_read_varint(reader));
            int32_t profession = TRY(packet_read_varint(reader));
            int32_t level = TRY(packet_read_varint(reader));
            value.emplace<V::VillagerData>(V::VillagerData{type, profession, level});
            return {};
        }
        case 19: {
            int32_t v = TRY(packet_read_varint(reader));
            if (v == 0) {
                value.emplace<V::OptionalUnsignedInt>();
            } else {
                // Unsigned on the wire: -1 stands for 0xFFFFFFFE, and wrapping keeps its bits.
                value.emplace<V::OptionalUnsignedInt>(
                    V::OptionalUnsignedInt{static_cast<int32_t>(static_cast<uint32_t>(v) - 1u)});
            }
            return {};
        }
        case 20: value.emplace<V::Pose>(V::Pose{TRY(packet_read_varint(reader))}); return {};
        case 21: case 22: case 23: case 24: case 25: case 26:
        case 27: case 28: case 29: case 30: case 31: case 32:
            value.emplace<V::RegistryId>(V::RegistryId{TRY(packet_read_varint(reader))});
            return {};
        case 33: {
            // A global position (dimension and block) that only the compass needs.
            if (TRY(packet_read_bool(reader))) {
                TRY(packet_read_string(reader, kIdentifierMaxBytes));
                TRY(packet_read_u64(reader));
            }
            value.emplace<V::Skipped>();
            return {};
        }
        case 34: value.emplace<V::PaintingVariant>(V::PaintingVariant{TRY(read_painting(reader))}); return {};
        case 35: case 36: case 37: case 38: case 42: case 43:
            value.emplace<V::EnumValue>(V::EnumValue{TRY(packet_read_varint(reader))});
            return {};
        case 39: {
            float x = TRY(packet_read_f32(reader));
            float y = TRY(packet_read_f32(reader));
            float z = TRY(packet_read_f32(reader));
            value.emplace<V::Vector3>(V::Vector3{x, y, z});
            return {};
        }
        case 40: {
            float x = TRY(packet_read_f32(reader));
            float y = TRY(packet_read_f32(reader));
            float z = TRY(packet_read_f32(reader));
            float w = TRY(packet_read_f32(reader));
            value.emplace<V::Quaternion>(V::Quaternion{x, y, z, w});
            return {};
        }
        default: return invalid_data(kUnknownSerializerMessage);
    }
}

}  // namespace

Result<EntityDataValue> entity_data_read_value(PacketReader& reader, int32_t serializer_id) {
    EntityDataValue value;
    TRY(read_value_into(reader, serializer_id, value));
    return value;
}

std::vector<EntityDataEntry> entity_data_read_list(PacketReader& reader) {
    std::vector<EntityDataEntry> entries;
    // No count is sent, but every entry takes at least two bytes, so the body bounds
    // the list. One modest reservation saves the regrowth steps of a mob's usual
    // dozen or so entries.
    entries.reserve(std::min<size_t>(reader.remaining / 2, 24));
    while (true) {
        Result<uint8_t> index = packet_read_u8(reader);
        if (!index || index.value() == kEntityDataEnd) break;
        Result<int32_t> serializer = packet_read_varint(reader);
        if (!serializer) break;
        // Starts as Skipped: a default-made value would be zeroed whole first.
        EntityDataEntry& entry = entries.emplace_back(EntityDataEntry{index.value(), EntityDataValue{EntityDataValue::Skipped{}}});
        if (!read_value_into(reader, serializer.value(), entry.value)) {
            entries.pop_back();
            break;
        }
    }
    return entries;
}
