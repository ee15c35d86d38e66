// Decoded entity packets. Only the entity event is produced so far (by the play loop
// itself); the entity decoders add their own variants to EntityPacket as they arrive.
#pragma once

#include <cstdint>
#include <variant>

struct EntityPacket {
    struct Event {
        int32_t entity_id = 0;
        uint8_t status = 0;
    };

    std::variant<Event> value;
};

struct EntityDataValue {
    int32_t index = 0;
    int32_t type = 0;
};
