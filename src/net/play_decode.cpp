/*
 * Reads the join and respawn bodies field by field in wire order and publishes the dimension's
 * name and flat-world flag through the CurrentDimension that other threads read. Join is strict,
 * so one failed read fails the packet; respawn is lenient and replaces a failed read with a
 * default. The dimension type index that either returns can then be looked up with
 * dimension_type_of_join.
 */
#include "net/play_decode.h"

#include <utility>

namespace {

// Fields the client does not use are still read, as each read moves the reader to the next field.
Result<JoinGameInfo> read_join_game(PacketReader& reader) {
    JoinGameInfo info;
    info.entity_id = TRY(packet_read_i32(reader));
    TRY(packet_read_u8(reader));  // hardcore
    size_t names = TRY(packet_read_count(reader, kJoinMaxDimensionNames));
    for (size_t i = 0; i < names; ++i) TRY(packet_read_string(reader, kDimensionNameMaxLength));
    TRY(packet_read_varint(reader));  // maximum players
    TRY(packet_read_varint(reader));  // view distance
    TRY(packet_read_varint(reader));  // simulation distance
    TRY(packet_read_bool(reader));    // reduced debug info
    info.respawn_screen = TRY(packet_read_bool(reader));
    TRY(packet_read_bool(reader));  // limited crafting
    info.dimension_type = TRY(packet_read_varint(reader));
    info.dimension_name = TRY(packet_read_string(reader, kDimensionNameMaxLength));
    info.hashed_seed = TRY(packet_read_i64(reader));
    info.game_mode = TRY(packet_read_u8(reader));
    // The previous game mode is one byte, 255 when there is none.
    TRY(packet_read_u8(reader));
    TRY(packet_read_bool(reader));  // debug world
    info.flat_world = TRY(packet_read_bool(reader));
    return info;
}

}  // namespace

Result<JoinGameInfo> decode_join_game(std::span<const uint8_t> body, CurrentDimension& dimension) {
    PacketReader reader = packet_reader(body);
    JoinGameInfo info = TRY(read_join_game(reader));
    // The name and the flag are two separate updates, so a reader on another thread can briefly
    // see the new name with the old flag.
    shared_text_set(dimension.name, info.dimension_name);
    dimension.flat_world.store(info.flat_world ? 1 : 0);
    return info;
}

RespawnInfo decode_respawn(std::span<const uint8_t> body, CurrentDimension& dimension) {
    PacketReader reader = packet_reader(body);
    RespawnInfo info;
    info.dimension_type = packet_read_varint(reader).value_or(0);
    info.dimension_name = packet_read_string(reader, kDimensionNameMaxLength).value_or(std::string());
    // An unreadable name is stored too, as an empty text, so the previous world's name never
    // survives a respawn.
    shared_text_set(dimension.name, info.dimension_name);
    info.hashed_seed = packet_read_i64(reader).value_or(0);
    (void)packet_read_u8(reader);  // game mode
    (void)packet_read_u8(reader);  // previous game mode: one byte, 255 for none
    (void)packet_read_u8(reader);  // debug world
    info.flat_world = packet_read_bool(reader).value_or(false);
    dimension.flat_world.store(info.flat_world ? 1 : 0);
    return info;
}

DimensionType dimension_type_of_join(std::span<const DimensionType> types, int32_t index) {
    // An empty list gives the default entry for every index.
    if (index >= 0 && static_cast<size_t>(index) < types.size()) return types[static_cast<size_t>(index)];
    return DimensionType{};
}
