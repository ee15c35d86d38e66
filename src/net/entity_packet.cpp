// The entity packet decoders, one per clientbound play id, and the small wire forms
// only entity packets use: the packed velocity and the 1/4096-block relative move.
#include "net/entity_packet.h"

#include <algorithm>
#include <utility>

#include "net/packet_ids.h"

namespace {

// This cap is compared by hand in decode_position_sync, while the two below it are handed to
// packet_read_count as the highest count their lists may carry.
constexpr size_t kPathStepMax = 1024;
constexpr size_t kRemoveEntitiesMax = 65536;
constexpr size_t kPassengersMax = 1024;
// A relative-move step: a VarInt of at least one byte and three i16.
constexpr size_t kMoveStepMinBytes = 7;

// One byte on the wire, so the finest turn an entity packet can express this way is 360/256, about
// 1.4 degrees.
Result<float> read_angle(PacketReader& reader) {
    return angle_to_degrees(TRY(packet_read_u8(reader)));
}

// Fields are read strictly in wire order, and the packed velocity has no fixed length (one byte
// when still, six or more otherwise), so nothing after it can be found without decoding it first.
Result<EntityPacket> decode_spawn(PacketReader& reader) {
    EntityPacket::Spawn spawn{};
    spawn.entity_id = TRY(packet_read_varint(reader));
    spawn.uuid = TRY(packet_read_uuid(reader));
    spawn.entity_type = TRY(packet_read_varint(reader));
    spawn.x = TRY(packet_read_f64(reader));
    spawn.y = TRY(packet_read_f64(reader));
    spawn.z = TRY(packet_read_f64(reader));
    Vec3d velocity = TRY(packet_read_lp_vec3(reader));
    spawn.velocity_x = velocity.x;
    spawn.velocity_y = velocity.y;
    spawn.velocity_z = velocity.z;
    // Pitch comes before yaw here, the reverse of decode_move and decode_rotate. All three are
    // floats, so a swap would compile and only show as wrongly turned entities.
    spawn.pitch = TRY(read_angle(reader));
    spawn.yaw = TRY(read_angle(reader));
    spawn.head_yaw = TRY(read_angle(reader));
    // Older servers end the packet here; the data value then means "nothing special".
    spawn.data = packet_read_varint(reader).value_or(0);
    return EntityPacket{spawn};
}

// The action is checked but not kept: Swing carries just the entity id. Any other action gives an
// error, not the nullopt that marks an id this decoder does not handle.
Result<EntityPacket> decode_swing(PacketReader& reader) {
    int32_t entity = TRY(packet_read_varint(reader));
    uint8_t action = TRY(packet_read_u8(reader));
    // 0 swings the main hand, 3 the off hand; the entity store draws both the same.
    if (action != 0 && action != 3) return invalid_data("andere animatie");
    return EntityPacket{EntityPacket::Swing{entity}};
}

// Produces a Teleport, so consumers need no separate case for it. Mode 0 carries one position;
// every other mode is read as a counted path of positions, each followed by a VarInt. Yaw and
// pitch come after either form.
Result<EntityPacket> decode_position_sync(PacketReader& reader) {
    EntityPacket::Teleport teleport;
    teleport.entity_id = TRY(packet_read_varint(reader));
    int32_t mode = TRY(packet_read_varint(reader));
    if (mode == 0) {
        teleport.x = TRY(packet_read_f64(reader));
        teleport.y = TRY(packet_read_f64(reader));
        teleport.z = TRY(packet_read_f64(reader));
    } else {
        int32_t steps = TRY(packet_read_varint(reader));
        // Without this check an empty path would leave x, y and z at their default 0 and send the
        // entity to the world origin.
        if (steps == 0) return invalid_data("pad zonder stappen");
        if (steps < 0 || static_cast<size_t>(steps) > kPathStepMax) {
            return invalid_data("ongeldig aantal in pakket");
        }
        // Only where the path ends matters; the steps before it are passed over.
        for (int32_t i = 0; i < steps; i++) {
            // Each pass overwrites the previous position, so after the loop the last step is what
            // remains.
            teleport.x = TRY(packet_read_f64(reader));
            teleport.y = TRY(packet_read_f64(reader));
            teleport.z = TRY(packet_read_f64(reader));
            TRY(packet_read_varint(reader));
        }
    }
    teleport.yaw = TRY(packet_read_f32(reader));
    teleport.pitch = TRY(packet_read_f32(reader));
    // This packet sends no flags. Zero means every value replaces the entity's current one instead
    // of being added to it.
    teleport.relative_flags = 0;
    return EntityPacket{teleport};
}

// The direction is optional: if it cannot be read the packet still succeeds with 0. The cast keeps
// the bit pattern, so an f32 of 90.0 arrives as 0x42B40000 and is not converted to a number here.
Result<EntityPacket> decode_hurt(PacketReader& reader) {
    int32_t entity = TRY(packet_read_varint(reader));
    uint32_t direction = static_cast<uint32_t>(packet_read_i32(reader).value_or(0));
    return EntityPacket{EntityPacket::Hurt{entity, direction}};
}

// The change of position of a relative move, summed over its steps.
Result<Vec3d> read_relative_move(PacketReader& reader) {
    // The step count sits above the lowest bit, which is ignored here: 6 and 7 both mean three
    // steps. Going through uint32_t makes a negative VarInt a very large count, which the length
    // check below then weighs against the body.
    uint32_t word = static_cast<uint32_t>(TRY(packet_read_varint(reader)));
    uint32_t steps = word >> 1;
    // Zero steps does not mean no movement: it is the short form, three i16 with no VarInt in
    // front. A count of one uses the loop's layout instead, with the VarInt.
    if (steps == 0) {
        int64_t dx = TRY(packet_read_i16(reader));
        int64_t dy = TRY(packet_read_i16(reader));
        int64_t dz = TRY(packet_read_i16(reader));
        return fixed_to_vec3(dx, dy, dz);
    }
    // Dividing the bytes left, rather than multiplying the count, cannot overflow. With 20 bytes
    // left, 20 / 7 gives 2, so a count of 3 is refused before the loop starts.
    if (reader.remaining / kMoveStepMinBytes < steps) return invalid_data("te veel stappen");
    int64_t dx = 0, dy = 0, dz = 0;
    for (uint32_t i = 0; i < steps; i++) {
        // Not used, but it must be consumed or the three deltas after it would be read from the
        // wrong offset.
        TRY(packet_read_varint(reader));
        dx += TRY(packet_read_i16(reader));
        dy += TRY(packet_read_i16(reader));
        dz += TRY(packet_read_i16(reader));
    }
    return fixed_to_vec3(dx, dy, dz);
}

enum class MoveForm { Position, PositionAndRotation };

// Serves both move packets, which differ only in the two angles at the end. For the position-only
// form has_rotation stays false, and yaw and pitch keep a 0 that must not be applied.
Result<EntityPacket> decode_move(PacketReader& reader, MoveForm form) {
    EntityPacket::Move move;
    move.entity_id = TRY(packet_read_varint(reader));
    Vec3d delta = TRY(read_relative_move(reader));
    move.dx = delta.x;
    move.dy = delta.y;
    move.dz = delta.z;
    if (form == MoveForm::PositionAndRotation) {
        move.has_rotation = true;
        move.yaw = TRY(read_angle(reader));
        move.pitch = TRY(read_angle(reader));
    }
    return EntityPacket{move};
}

Result<EntityPacket> decode_rotate(PacketReader& reader) {
    EntityPacket::Rotate rotate;
    rotate.entity_id = TRY(packet_read_varint(reader));
    // This byte is dropped; skipping the read would shift yaw and pitch by one byte.
    TRY(packet_read_u8(reader));
    rotate.yaw = TRY(read_angle(reader));
    rotate.pitch = TRY(read_angle(reader));
    return EntityPacket{rotate};
}

Result<EntityPacket> decode_remove_entities(PacketReader& reader) {
    size_t count = TRY(packet_read_count(reader, kRemoveEntitiesMax));
    return EntityPacket{EntityPacket::RemoveEntities{TRY(collect_varints(reader, count))}};
}

Result<EntityPacket> decode_head_rotation(PacketReader& reader) {
    int32_t entity = TRY(packet_read_varint(reader));
    float head_yaw = TRY(read_angle(reader));
    return EntityPacket{EntityPacket::HeadRotation{entity, head_yaw}};
}

// Only the entity id can fail this packet. The list reader is called without TRY, so whatever it
// returns becomes the values.
Result<EntityPacket> decode_set_data(PacketReader& reader) {
    int32_t entity = TRY(packet_read_varint(reader));
    return EntityPacket{EntityPacket::SetData{entity, entity_data_read_list(reader)}};
}

// Both ids are fixed four-byte integers here, unlike the VarInt ids of the other decoders.
Result<EntityPacket> decode_link(PacketReader& reader) {
    int32_t entity = TRY(packet_read_i32(reader));
    int32_t other = TRY(packet_read_i32(reader));
    return EntityPacket{EntityPacket::Link{entity, other}};
}

Result<EntityPacket> decode_velocity(PacketReader& reader) {
    int32_t entity = TRY(packet_read_varint(reader));
    Vec3d velocity = TRY(packet_read_lp_vec3(reader));
    return EntityPacket{EntityPacket::Velocity{entity, velocity.x, velocity.y, velocity.z}};
}

Result<EntityPacket> decode_equipment(PacketReader& reader) {
    EntityPacket::Equipment equipment;
    equipment.entity_id = TRY(packet_read_varint(reader));
    // The top bit of each slot byte says another entry follows; every entry takes at
    // least two bytes, so the body bounds the list.
    uint8_t slot = 0;
    do {
        // For example, 0x85 is slot 5 with another entry to follow, and 0x05 is slot 5 as the last
        // one. The list therefore has at least one entry, and a repeated slot is kept as a second
        // entry.
        slot = TRY(packet_read_u8(reader));
        ItemStack stack = TRY(packet_read_item_stack(reader));
        equipment.items.push_back(EquipmentEntry{static_cast<uint8_t>(slot & 0x7F), std::move(stack)});
    } while (slot & 0x80);
    return EntityPacket{std::move(equipment)};
}

// The list is the whole set sent for the vehicle; a count of 0 gives an empty list, not an error.
Result<EntityPacket> decode_passengers(PacketReader& reader) {
    int32_t vehicle = TRY(packet_read_varint(reader));
    size_t count = TRY(packet_read_count(reader, kPassengersMax));
    return EntityPacket{EntityPacket::Passengers{vehicle, TRY(collect_varints(reader, count))}};
}

Result<EntityPacket> decode_take_item(PacketReader& reader) {
    int32_t collected = TRY(packet_read_varint(reader));
    int32_t collector = TRY(packet_read_varint(reader));
    // Experience orbs and arrows are sent without a count.
    int32_t count = packet_read_varint(reader).value_or(1);
    return EntityPacket{EntityPacket::TakeItem{collected, collector, count}};
}

Result<EntityPacket> decode_teleport(PacketReader& reader) {
    EntityPacket::Teleport teleport;
    teleport.entity_id = TRY(packet_read_varint(reader));
    teleport.x = TRY(packet_read_f64(reader));
    teleport.y = TRY(packet_read_f64(reader));
    teleport.z = TRY(packet_read_f64(reader));
    // The velocity that follows is the server's guess for prediction; the entity store
    // interpolates instead.
    TRY(packet_read_bytes(reader, 3 * sizeof(double)));
    teleport.yaw = TRY(packet_read_f32(reader));
    teleport.pitch = TRY(packet_read_f32(reader));
    // The bits follow TeleportRelative: 9 is 1 + 8, so x and yaw are added to the current values
    // while y, z and pitch replace them.
    teleport.relative_flags = static_cast<uint32_t>(TRY(packet_read_i32(reader)));
    return EntityPacket{teleport};
}

Result<EntityPacket> decode_player_info_update(PacketReader& reader) {
    return EntityPacket{EntityPacket::PlayerInfoUpdate{TRY(player_info_read_update(reader))}};
}

Result<EntityPacket> decode_player_info_remove(PacketReader& reader) {
    return EntityPacket{EntityPacket::PlayerInfoRemove{TRY(player_info_read_remove(reader))}};
}

}  // namespace

// Must list the same ids as the switch in session_decode_entity_packet; a new decoder needs a case
// in both.
bool is_entity_packet_id(int32_t packet_id) {
    switch (packet_id) {
        case kPlayCbAddEntity: case kPlayCbAnimate: case kPlayCbEntityPositionSync:
        case kPlayCbHurtAnimation: case kPlayCbMoveEntityPos: case kPlayCbMoveEntityPosRot:
        case kPlayCbMoveEntityRot: case kPlayCbPlayerInfoRemove: case kPlayCbPlayerInfoUpdate:
        case kPlayCbRemoveEntities: case kPlayCbRotateHead: case kPlayCbSetEntityData:
        case kPlayCbSetEntityLink: case kPlayCbSetEntityMotion: case kPlayCbSetEquipment:
        case kPlayCbSetPassengers: case kPlayCbTakeItemEntity: case kPlayCbTeleportEntity:
            return true;
        default: return false;
    }
}

std::optional<Result<EntityPacket>> session_decode_entity_packet(int32_t packet_id,
                                                                 std::span<const uint8_t> body) {
    // The reader is local to the call, so no state carries over between packets. Bytes left after
    // decoding are not checked here.
    PacketReader reader = packet_reader(body);
    switch (packet_id) {
        case kPlayCbAddEntity: return decode_spawn(reader);
        case kPlayCbAnimate: return decode_swing(reader);
        case kPlayCbEntityPositionSync: return decode_position_sync(reader);
        case kPlayCbHurtAnimation: return decode_hurt(reader);
        case kPlayCbMoveEntityPos: return decode_move(reader, MoveForm::Position);
        case kPlayCbMoveEntityPosRot: return decode_move(reader, MoveForm::PositionAndRotation);
        case kPlayCbMoveEntityRot: return decode_rotate(reader);
        case kPlayCbPlayerInfoRemove: return decode_player_info_remove(reader);
        case kPlayCbPlayerInfoUpdate: return decode_player_info_update(reader);
        case kPlayCbRemoveEntities: return decode_remove_entities(reader);
        case kPlayCbRotateHead: return decode_head_rotation(reader);
        case kPlayCbSetEntityData: return decode_set_data(reader);
        case kPlayCbSetEntityLink: return decode_link(reader);
        case kPlayCbSetEntityMotion: return decode_velocity(reader);
        case kPlayCbSetEquipment: return decode_equipment(reader);
        case kPlayCbSetPassengers: return decode_passengers(reader);
        case kPlayCbTakeItemEntity: return decode_take_item(reader);
        case kPlayCbTeleportEntity: return decode_teleport(reader);
        default: return std::nullopt;
    }
}

Result<Vec3d> packet_read_lp_vec3(PacketReader& reader) {
    uint8_t a = TRY(packet_read_u8(reader));
    // A lone zero byte is the entire value, so the other five bytes must not be read.
    if (a == 0) return Vec3d{};
    uint8_t b = TRY(packet_read_u8(reader));
    uint32_t d = static_cast<uint32_t>(TRY(packet_read_i32(reader)));
    // The 48 bits hold the scale's low two bits at 0 and 1, the extension flag at bit 2, and the
    // components from bits 3, 18 and 33.
    uint64_t word = uint64_t{a} | (uint64_t{b} << 8) | (uint64_t{d} << 16);
    double scale = static_cast<double>(a & 3);
    if (a & 4) {
        uint32_t extension = static_cast<uint32_t>(TRY(packet_read_varint(reader)));
        // The extension supplies the scale from bit 2 upwards: low bits 2 with extension 1 give 2
        // + 4 = 6. Widening to 64 bits first keeps the multiplication from wrapping.
        scale += static_cast<double>(uint64_t{extension} * 4);
    }
    auto component = [&](int k) {
        uint32_t q = static_cast<uint32_t>(word >> (3 + 15 * k)) & 0x7FFF;
        // Maps 0 to -scale, 16383 to 0 and 32766 to +scale. The clamp makes 32767 equal to 32766,
        // so no component exceeds the scale.
        return (static_cast<double>(std::min<uint32_t>(q, 32766)) * 2.0 / 32766.0 - 1.0) * scale;
    };
    return Vec3d{component(0), component(1), component(2)};
}

// On a read error the values gathered so far are discarded with the vector.
Result<std::vector<int32_t>> collect_varints(PacketReader& reader, size_t n) {
    std::vector<int32_t> values;
    // A VarInt takes at least one byte, so the body caps the reservation.
    values.reserve(std::min(n, reader.remaining));
    for (size_t i = 0; i < n; i++) values.push_back(TRY(packet_read_varint(reader)));
    return values;
}

// 4096 becomes 1.0 and -2048 becomes -0.5. The factor is a power of two, so scaling adds no
// rounding error.
Vec3d fixed_to_vec3(int64_t x, int64_t y, int64_t z) {
    constexpr double kUnit = 1.0 / 4096.0;
    return Vec3d{static_cast<double>(x) * kUnit, static_cast<double>(y) * kUnit,
                 static_cast<double>(z) * kUnit};
}

float angle_to_degrees(uint8_t angle) {
    // The int8_t cast gives a signed result: 64 becomes 90 degrees, 192 becomes -64 and so -90,
    // and 128 becomes -180.
    return static_cast<float>(static_cast<int8_t>(angle)) * 360.0f * (1.0f / 256.0f);
}
