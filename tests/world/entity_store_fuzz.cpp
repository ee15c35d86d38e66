// Feeds an entity store what a hostile server could: a run of entity packets of any
// content (ids, types, positions, counts, passenger lists), decoded as the session
// decodes them, between frames and motion ticks on a clock that moves with the input.
// Input: records of one op byte; op 0xC0 and up is a frame of (next byte) / 100 s, op
// 0x80 to 0xBF a motion tick, anything lower an entity packet of the id chosen by op,
// with a body of (next byte) bytes. Checks that nothing hangs or trips the
// sanitizers, and that the store keeps its own invariants.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "net/entity_packet.h"
#include "support/entity_block_map.h"
#include "world/entity_local_player.h"
#include "world/entity_motion.h"
#include "world/entity_store.h"

namespace {

constexpr std::array<int32_t, 19> kEntityPacketIds = {1,  101, 104, 34, 103, 127, 102, 109, 54, 55,
                                                      57, 85,  35,  128, 78, 43,  2,   71,  70};

const EntityBlockMap& blocks() {
    static const EntityBlockMap map = [] {
        EntityBlockMap m;
        m.floor(63);
        m.fluid(0, 64, 0, EntityFluid::Water, 3);
        m.fluid(1, 64, 0, EntityFluid::Lava);
        m.solid(2, 64, 0, 0.98f, 0.5);
        m.unloaded_from_x(100);
        return m;
    }();
    return map;
}

void check(const EntityStore& store) {
    for (const auto& [id, entity] : store.entities) {
        if (entity.id != id || entity.pickup) std::abort();
        if (entity.interp_duration != kTickSeconds && entity.interp_duration != kServerMoveSeconds) std::abort();
    }
    for (const Entity& copy : store.pickups) {
        if (!copy.pickup) std::abort();
    }
}

}  // namespace

int entity_store_fuzz_one_input(const uint8_t* data, size_t size) {
    auto now = std::make_shared<EntityTime>(1000000000);
    EntityStore store;
    store.types = entity_types_builtin();
    store.clock = [now] { return *now; };
    store.local_player_id = 1;
    size_t at = 0;
    while (at < size) {
        uint8_t op = data[at++];
        *now += 7000000;
        if (op >= 0xC0) {
            float dt = at < size ? data[at++] / 100.0f : 0.0f;
            entity_store_expire_removed(store, dt);
            entity_store_ensure_player(store, 1, Uuid{1, 2}, "Steve");
            entity_store_sync_local_player(store, {0.5, 64, 0.5}, float(op), 0, {}, op & 1, 0.5f, dt);
        } else if (op >= 0x80) {
            std::optional<EntityAttractor> player;
            if (op & 1) player = EntityAttractor{{0.5, 64, 0.5}, 1.62};
            entity_tick_motion(store, blocks(), player);
        } else {
            int32_t id = kEntityPacketIds[op % kEntityPacketIds.size()];
            size_t length = at < size ? data[at++] : 0;
            length = std::min(length, size - at);
            std::optional<Result<EntityPacket>> decoded =
                session_decode_entity_packet(id, std::span(data + at, length));
            at += length;
            if (decoded && decoded->ok()) entity_store_apply_event(store, std::move(*decoded).value());
        }
        check(store);
    }
    entity_store_clear(store);
    if (!store.entities.empty() || !store.pickups.empty()) std::abort();
    return 0;
}
