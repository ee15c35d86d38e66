/*
 * Replaces the light of one loaded chunk column from a packet body, then queues it for meshing.
 */
#include "world/light_update.h"

#include "world/chunk_decode.h"

Result<void> world_apply_light_update(World& world, std::span<const uint8_t> body) {
    PacketReader reader = packet_reader(body);
    const int32_t chunk_x = TRY(chunk_read_varint(reader));
    const int32_t chunk_z = TRY(chunk_read_varint(reader));
    const auto found = world.chunks.find({chunk_x, chunk_z});
    if (found == world.chunks.end()) return {};
    Chunk& chunk = world_chunk_make_mut(found->second);
    // TRY returns on a read error, so the queueing below is skipped.
    TRY(chunk_read_light_data(reader, chunk.light, chunk.sections.size()));
    world_queue_chunk_mesh(world, chunk_x, chunk_z);
    return {};
}
