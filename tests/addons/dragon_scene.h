// An entity store with a dragon and end crystals that a test moves by hand, on a clock
// the test owns: each tick is 50 ms later.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "addons/dragonfight.h"

// Lets a test set up entities, change their synced values and then run the fight one tick at a
// time. Each tick first moves the clock on and then hands the same fight and store to
// dragonfight_tick, so state builds up across calls and changes to entities must come before the
// tick that should see them. The store's clock reads this object's own time, which is why copying
// is disabled: a copied clock would still point at the original.
struct DragonScene {
    static constexpr EntityTime kTick = 50'000'000ull;
    static constexpr EntityTime kSecond = 1'000'000'000ull;

    EntityTime now = 1000 * kSecond;
    EntityStore store;
    DragonFight fight = dragonfight_new();
    Vec3d player{0, 70, 0};

    DragonScene() { store.clock = [this] { return now; }; }
    DragonScene(const DragonScene&) = delete;
    DragonScene& operator=(const DragonScene&) = delete;

    // Putting an id that already exists moves that entity and keeps its earlier synced values.
    Entity& put(int32_t id, const std::string& type, const Vec3d& at) {
        Entity& e = store.entities[id];
        e.id = id;
        e.type_name = type;
        e.pos = at;
        return e;
    }
    Entity& dragon(int32_t id, const Vec3d& at, std::optional<float> health = 200.0f, int32_t phase = 0) {
        Entity& e = put(id, "ender_dragon", at);
        // Without a health the value is not written at all, so a new dragon has none, which
        // differs from a health of 0.
        if (health) e.data[9] = EntityDataValue{EntityDataValue::Float{*health}};
        e.data[16] = EntityDataValue{EntityDataValue::Int{phase}};
        return e;
    }
    void set_health(int32_t id, float health) {
        // The entity must have been put before; at() throws for an unknown id instead of creating
        // an empty entity.
        store.entities.at(id).data[9] = EntityDataValue{EntityDataValue::Float{health}};
    }
    void set_phase(int32_t id, int32_t phase) {
        store.entities.at(id).data[16] = EntityDataValue{EntityDataValue::Int{phase}};
    }
    Entity& crystal(int32_t id, const Vec3d& at, std::optional<BlockPosition> beam = std::nullopt) {
        Entity& e = put(id, "end_crystal", at);
        // Without a beam an empty optional is still stored, so the value is present but has no
        // target.
        e.data[8] = EntityDataValue{EntityDataValue::OptionalBlockPos{beam}};
        return e;
    }
    void remove(int32_t id) { store.entities.erase(id); }

    std::vector<DragonFightRequest> tick(bool in_end = true, bool addon_on = true) {
        now += kTick;
        return dragonfight_tick(fight, store, player, in_end, addon_on);
    }
    // Ticks `count` times, collecting every request.
    std::vector<DragonFightRequest> ticks(int count, bool in_end = true, bool addon_on = true) {
        std::vector<DragonFightRequest> all;
        for (int i = 0; i < count; ++i) {
            std::vector<DragonFightRequest> some = tick(in_end, addon_on);
            all.insert(all.end(), some.begin(), some.end());
        }
        return all;
    }
};

inline size_t dragon_requests_named(const std::vector<DragonFightRequest>& requests, const std::string& name) {
    size_t n = 0;
    for (const DragonFightRequest& r : requests) n += r.name == name;
    return n;
}
