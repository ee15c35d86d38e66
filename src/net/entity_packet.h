// Decoded entity packets: spawning, synced data, equipment, moves, rotations,
// teleports, removal, passengers, animations, item pick-up and the player list. The
// play loop offers every clientbound packet to session_decode_entity_packet first and
// decodes the ones it declines itself. Angles, positions and velocities are turned
// into degrees and blocks here, once, so every consumer works in the same units.
//
// The entity event (play id 34) is read by the play loop, which also derives the
// permission level from it; it travels as EntityPacket::Event all the same.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "net/entity_data.h"
#include "base/error.h"
#include "net/item_stack.h"
#include "foundation/packet_reader.h"
#include "net/player_info.h"

struct Vec3d {
    double x = 0;
    double y = 0;
    double z = 0;
    friend bool operator==(const Vec3d&, const Vec3d&) = default;
};

struct EquipmentEntry {
    uint8_t slot = 0;  // 0..127
    ItemStack stack;
};

// Relative flags of EntityPacket::Teleport: a set bit adds the value to the entity's
// current one, a clear bit replaces it. Other bits are kept as sent.
enum TeleportRelative : uint32_t {
    kTeleportRelativeX = 1u << 0,
    kTeleportRelativeY = 1u << 1,
    kTeleportRelativeZ = 1u << 2,
    kTeleportRelativeYaw = 1u << 3,
    kTeleportRelativePitch = 1u << 4,
};

// One value per decoded packet; the alternatives are declared in the order of their tags.
struct EntityPacket {
    // No member initialisers in the first alternative: they would keep the variant
    // from being default-made inside this class. Value-initialisation (Spawn{}, or a
    // default-made EntityPacket) zeroes every field.
    struct Spawn {
        int32_t entity_id;
        Uuid uuid;
        int32_t entity_type;  // protocol id of the entity type
        double x, y, z;
        double velocity_x, velocity_y, velocity_z;  // blocks per tick
        float yaw, pitch, head_yaw;
        int32_t data;  // 0 when unreadable
    };
    struct SetData {
        int32_t entity_id = 0;
        std::vector<EntityDataEntry> values;
    };
    struct Equipment {
        int32_t entity_id = 0;
        std::vector<EquipmentEntry> items;
    };
    struct Event {
        int32_t entity_id = 0;
        uint8_t status = 0;
    };
    struct Velocity {
        int32_t entity_id = 0;
        double x = 0, y = 0, z = 0;  // blocks per tick
    };
    struct TakeItem {
        int32_t collected_id = 0;
        int32_t collector_id = 0;
        int32_t count = 1;  // 1 when absent
    };
    struct Link {
        int32_t entity_id = 0;
        int32_t other_entity_id = 0;  // 0 or negative: tied to nothing
    };
    struct Passengers {
        int32_t vehicle_id = 0;
        std::vector<int32_t> passenger_ids;
    };
    struct Move {
        int32_t entity_id = 0;
        double dx = 0, dy = 0, dz = 0;  // blocks
        bool has_rotation = false;
        float yaw = 0, pitch = 0;  // meaningful only with has_rotation
    };
    struct Rotate {
        int32_t entity_id = 0;
        float yaw = 0, pitch = 0;
    };
    struct HeadRotation {
        int32_t entity_id = 0;
        float head_yaw = 0;
    };
    struct Teleport {
        int32_t entity_id = 0;
        double x = 0, y = 0, z = 0;
        float yaw = 0, pitch = 0;
        uint32_t relative_flags = 0;  // TeleportRelative bits
    };
    struct RemoveEntities {
        std::vector<int32_t> entity_ids;
    };
    struct Hurt {
        int32_t entity_id = 0;
        uint32_t direction_bits = 0;  // the bits of an f32 as sent, 0 when absent
    };
    struct Swing {
        int32_t entity_id = 0;
    };
    struct PlayerInfoUpdate {
        std::vector<PlayerInfoEntry> entries;
    };
    struct PlayerInfoRemove {
        std::vector<Uuid> uuids;
    };

    std::variant<Spawn, SetData, Equipment, Event, Velocity, TakeItem, Link, Passengers, Move,
                 Rotate, HeadRotation, Teleport, RemoveEntities, Hurt, Swing, PlayerInfoUpdate,
                 PlayerInfoRemove>
        value;
};

// Nothing when the id is not an entity packet (the body is then untouched); else the
// decoded packet or an invalid-data error. Never reads past the fields it needs.
std::optional<Result<EntityPacket>> session_decode_entity_packet(int32_t packet_id,
                                                                 std::span<const uint8_t> body);

// Whether session_decode_entity_packet decodes this id.
bool is_entity_packet_id(int32_t packet_id);

// The packed velocity: one byte 0 for no motion, else six bytes (and an optional
// VarInt scale extension) holding three 15-bit components.
Result<Vec3d> packet_read_lp_vec3(PacketReader& reader);

// Exactly n VarInts, or the first reader error.
Result<std::vector<int32_t>> collect_varints(PacketReader& reader, size_t n);

// Positions in 1/4096 block to blocks.
Vec3d fixed_to_vec3(int64_t x, int64_t y, int64_t z);

// A wire angle (one signed byte, 256 steps per turn) in degrees.
float angle_to_degrees(uint8_t angle);
