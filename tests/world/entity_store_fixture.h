// An entity store on a clock the test moves, with the game's type table, and short
// ways to make the entity events the server sends.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "world/entity_store.h"

// The store's clock counts nanoseconds, so one millisecond is 1000000 units.
inline constexpr EntityTime kMillis = 1000000;

// A spawn event names its type by its index in this table. An unknown name fails the test but lets
// it run on with -1, an index no type has.
inline int32_t type_id(const std::vector<EntityType>& types, const std::string& name) {
    for (size_t i = 0; i < types.size(); ++i) {
        if (types[i].name == name) return static_cast<int32_t>(i);
    }
    ADD_FAILURE() << "no entity type " << name;
    return -1;
}

// The second half is the complement of the first, so the two always differ and swapped halves
// would not compare equal.
inline Uuid uuid_of(uint64_t n) { return Uuid{n, ~n}; }

inline EntityDataValue float_value(float v) { return EntityDataValue{EntityDataValue::Float{v}}; }
inline EntityDataValue item_value(int32_t count) {
    return EntityDataValue{EntityDataValue::Item{item_stack_of(7, count)}};
}

class EntityStoreTest : public ::testing::Test {
protected:
    EntityStoreTest() {
        store.types = entity_types_builtin();
        // The lambda holds its own share of the clock value, so advance_ms is seen by the store at
        // its next read.
        store.clock = [clock = now_] { return *clock; };
    }

    void advance_ms(EntityTime ms) { *now_ += ms * kMillis; }
    EntityTime now() const { return *now_; }

    void apply(EntityPacket event) { entity_store_apply_event(store, std::move(event)); }

    // A uuid of 0 stands for 1000 + id, which keeps entities apart: id 5 gets uuid_of(1005).
    void spawn(int32_t id, const std::string& type, Vec3d at = {}, uint64_t uuid = 0, Vec3d velocity = {}) {
        EntityPacket::Spawn s{};
        s.entity_id = id;
        s.entity_type = type_id(store.types, type);
        s.uuid = uuid_of(uuid ? uuid : 1000 + static_cast<uint64_t>(id));
        s.x = at.x, s.y = at.y, s.z = at.z;
        s.velocity_x = velocity.x, s.velocity_y = velocity.y, s.velocity_z = velocity.z;
        apply({s});
    }

    void set_data(int32_t id, uint8_t index, EntityDataValue value) {
        EntityPacket::SetData set;
        set.entity_id = id;
        set.values.push_back({index, std::move(value)});
        apply({std::move(set)});
    }

    Entity& entity(int32_t id) {
        auto found = store.entities.find(id);
        if (found == store.entities.end()) {
            ADD_FAILURE() << "no entity " << id;
            // Static, so the returned reference stays valid while the failed test runs on.
            static Entity none;
            return none;
        }
        return found->second;
    }

    EntityStore store;

private:
    // Starts at 1000 s rather than 0.
    std::shared_ptr<EntityTime> now_ = std::make_shared<EntityTime>(1000 * 1000 * kMillis);
};
