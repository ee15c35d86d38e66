// Synced entity data: the indexed values of the set-entity-data packet that give an
// entity its look and state (health, pose, custom name, held item, variant ...). Each
// value keeps the kind it travelled with, so the entity store and the renderers can
// read it without knowing which entity type uses which index.
//
// Only the wire form is decoded here; what an index means for a given entity type is
// left to the entity store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/error.h"
#include "net/item_stack.h"
#include "foundation/packet_reader.h"
#include "net/play_types.h"

// A painting's variant: a reference into the synchronised "painting_variant"
// registry, or a variant the server describes on the spot.
struct PaintingRef {
    // No member initialiser here: it would keep the variant from being default-made
    // inside this class; the variant's value-initialisation zeroes it all the same.
    struct Registered {
        int32_t id;
        friend bool operator==(const Registered&, const Registered&) = default;
    };
    struct Inline {
        int32_t width = 0;
        int32_t height = 0;
        std::string asset_id;
        friend bool operator==(const Inline&, const Inline&) = default;
    };

    std::variant<Registered, Inline> value;
    friend bool operator==(const PaintingRef&, const PaintingRef&) = default;
};

// One synced data value. The alternatives are declared in the order of their kinds.
// The first one has no member initialisers (see PaintingRef::Registered).
struct EntityDataValue {
    struct Byte { uint8_t value; };
    struct Int { int32_t value = 0; };
    struct Long { int64_t value = 0; };
    struct Float { float value = 0; };
    struct String { std::string value; };
    struct Text { std::string value; };  // section-sign codes
    struct OptionalText { std::optional<std::string> value; };
    struct Item { ItemStack stack; };
    struct Boolean { bool value = false; };
    struct Rotations { float x = 0, y = 0, z = 0; };  // degrees, as sent
    struct BlockPos { BlockPosition position; };
    struct OptionalBlockPos { std::optional<BlockPosition> position; };
    struct Direction { int32_t value = 0; };
    struct OptionalUuid { std::optional<Uuid> uuid; };
    struct BlockState { int32_t state = 0; };
    struct OptionalBlockState { int32_t state = 0; };  // 0 means no block
    struct Particle { std::string name; };
    struct VillagerData { int32_t type = 0, profession = 0, level = 0; };
    struct OptionalUnsignedInt { std::optional<int32_t> value; };
    struct Pose { int32_t value = 0; };
    struct RegistryId { int32_t id = 0; };  // into one of the synchronised variant registries
    struct PaintingVariant { PaintingRef painting; };
    struct Vector3 { float x = 0, y = 0, z = 0; };
    struct Quaternion { float x = 0, y = 0, z = 0, w = 0; };
    struct EnumValue { int32_t ordinal = 0; };
    struct Skipped {};  // read and not kept

    std::variant<Byte, Int, Long, Float, String, Text, OptionalText, Item, Boolean, Rotations,
                 BlockPos, OptionalBlockPos, Direction, OptionalUuid, BlockState, OptionalBlockState,
                 Particle, VillagerData, OptionalUnsignedInt, Pose, RegistryId, PaintingVariant,
                 Vector3, Quaternion, EnumValue, Skipped>
        value;
};

// One entry of the synced data list: the data index and its value.
struct EntityDataEntry {
    uint8_t index = 0;
    EntityDataValue value;
};

// The index that ends the list on the wire.
inline constexpr uint8_t kEntityDataEnd = 0xFF;
// Serializer ids this protocol version defines (0 to 43; 41 has no serializer).
inline constexpr int32_t kEntityDataSerializerCount = 44;

// Reads one value of the given serializer id. Ids without a serializer fail with
// "onbekende soort entity-gegeven".
Result<EntityDataValue> entity_data_read_value(PacketReader& reader, int32_t serializer_id);

// Reads the list up to its end index. A failure inside the list ends it quietly: the
// entries read before it are kept, so one odd value costs only what follows it.
std::vector<EntityDataEntry> entity_data_read_list(PacketReader& reader);

