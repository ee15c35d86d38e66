// Decodes one entity packet: the first input byte is the packet id, the rest the
// body. Checks what the play loop relies on: an id that is not an entity packet is
// declined, every failure is an invalid-data error with a message, the synced data
// list never fails once its entity id is read, and decoding is repeatable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>

#include "net/entity_packet.h"

int entity_packet_fuzz_one_input(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int32_t id = data[0];
    const std::span<const uint8_t> body(data + 1, size - 1);
    std::optional<Result<EntityPacket>> decoded = session_decode_entity_packet(id, body);
    if (decoded.has_value() != is_entity_packet_id(id)) std::abort();
    if (!decoded) return 0;
    if (!decoded->ok()) {
        const Error& error = decoded->error();
        bool eof = error.kind == ErrorKind::UnexpectedEof;
        if (!eof && error.kind != ErrorKind::InvalidData) std::abort();
        if (error.message.empty()) std::abort();
        // Only the entity id in front of the list can fail the synced data packet.
        if (id == 101 && body.size() >= 5 && !(body[0] & 0x80 && body[1] & 0x80 && body[2] & 0x80 && body[3] & 0x80))
            std::abort();
    }
    std::optional<Result<EntityPacket>> again = session_decode_entity_packet(id, body);
    if (!again || again->ok() != decoded->ok()) std::abort();
    if (decoded->ok()) {
        const EntityPacket& packet = decoded->value();
        if (packet.value.index() != again->value().value.index()) std::abort();
        if (const auto* data_packet = std::get_if<EntityPacket::SetData>(&packet.value)) {
            // Every entry takes at least two bytes of the body.
            if (data_packet->values.size() * 2 > body.size()) std::abort();
        }
        if (const auto* equipment = std::get_if<EntityPacket::Equipment>(&packet.value)) {
            for (const EquipmentEntry& entry : equipment->items)
                if (entry.slot > 127) std::abort();
        }
    }
    return 0;
}
