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
    struct Byte { uint8_t value; bool operator==(const Byte&) const = default; };
    struct Int { int32_t value = 0; bool operator==(const Int&) const = default; };
    struct Long { int64_t value = 0; bool operator==(const Long&) const = default; };
    struct Float { float value = 0; bool operator==(const Float&) const = default; };
    struct String { std::string value; bool operator==(const String&) const = default; };
    struct Text { std::string value; bool operator==(const Text&) const = default; };  // section-sign codes
    struct OptionalText {
        std::optional<std::string> value;
        bool operator==(const OptionalText&) const = default;
    };
    struct Item { ItemStack stack; bool operator==(const Item&) const = default; };
    struct Boolean { bool value = false; bool operator==(const Boolean&) const = default; };
    // degrees, as sent
    struct Rotations { float x = 0, y = 0, z = 0; bool operator==(const Rotations&) const = default; };
    struct BlockPos { BlockPosition position; bool operator==(const BlockPos&) const = default; };
    struct OptionalBlockPos {
        std::optional<BlockPosition> position;
        bool operator==(const OptionalBlockPos&) const = default;
    };
    struct Direction { int32_t value = 0; bool operator==(const Direction&) const = default; };
    struct OptionalUuid { std::optional<Uuid> uuid; bool operator==(const OptionalUuid&) const = default; };
    struct BlockState { int32_t state = 0; bool operator==(const BlockState&) const = default; };
    // 0 means no block
    struct OptionalBlockState {
        int32_t state = 0;
        bool operator==(const OptionalBlockState&) const = default;
    };
    struct Particle { std::string name; bool operator==(const Particle&) const = default; };
    struct VillagerData {
        int32_t type = 0, profession = 0, level = 0;
        bool operator==(const VillagerData&) const = default;
    };
    struct OptionalUnsignedInt {
        std::optional<int32_t> value;
        bool operator==(const OptionalUnsignedInt&) const = default;
    };
    struct Pose { int32_t value = 0; bool operator==(const Pose&) const = default; };
    // into one of the synchronised variant registries
    struct RegistryId { int32_t id = 0; bool operator==(const RegistryId&) const = default; };
    struct PaintingVariant { PaintingRef painting; bool operator==(const PaintingVariant&) const = default; };
    struct Vector3 { float x = 0, y = 0, z = 0; bool operator==(const Vector3&) const = default; };
    struct Quaternion { float x = 0, y = 0, z = 0, w = 0; bool operator==(const Quaternion&) const = default; };
    struct EnumValue { int32_t ordinal = 0; bool operator==(const EnumValue&) const = default; };
    struct Skipped { bool operator==(const Skipped&) const = default; };  // read and not kept

    std::variant<Byte, Int, Long, Float, String, Text, OptionalText, Item, Boolean, Rotations,
                 BlockPos, OptionalBlockPos, Direction, OptionalUuid, BlockState, OptionalBlockState,
                 Particle, VillagerData, OptionalUnsignedInt, Pose, RegistryId, PaintingVariant,
                 Vector3, Quaternion, EnumValue, Skipped>
        value;

    friend bool operator==(const EntityDataValue&, const EntityDataValue&) = default;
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

