// The entity store's two hot loops: the per-frame step over 2,000 entities (mobs,
// players and items in the middle of their interpolations; aim: well under 0.2 ms a
// frame) and the 20 Hz client motion of 1,000 dropped items over a flat floor, some
// falling, most resting. Beside each runs a plain loop over the same records in a
// vector doing the same arithmetic: the floor that the store's map and the motion's
// block queries add to. The check before the timings makes sure both give the same
// positions and speeds.
//
//   build-bench/entity_bench
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench_check.h"
#include "world/entity_motion.h"
#include "world/entity_store.h"

namespace {

constexpr EntityTime kMs = 1000000;

// Solid ground at y 63 (top at 64) everywhere, ordinary friction, no fluids.
class FlatFloor : public EntityBlocks {
public:
    EntityCell cell_at(int32_t, int32_t, int32_t) const override { return {}; }
    void collision_boxes(const EntityBox& q, std::vector<EntityBox>& out) const override {
        out.clear();
        int y0 = static_cast<int>(std::floor(q.min_y - 1e-7)) - 1, y1 = static_cast<int>(std::floor(q.max_y + 1e-7)) + 1;
        if (63 < y0 || 63 > y1 || !(q.min_y < 64)) return;
        int x0 = static_cast<int>(std::floor(q.min_x - 1e-7)) - 1, x1 = static_cast<int>(std::floor(q.max_x + 1e-7)) + 1;
        int z0 = static_cast<int>(std::floor(q.min_z - 1e-7)) - 1, z1 = static_cast<int>(std::floor(q.max_z + 1e-7)) + 1;
        for (int z = z0; z <= z1; ++z) {
            for (int x = x0; x <= x1; ++x) {
                if (x + 1 > q.min_x && x < q.max_x && z + 1 > q.min_z && z < q.max_z) {
                    out.push_back({double(x), 63, double(z), x + 1.0, 64, z + 1.0});
                }
            }
        }
    }
};

struct Scene {
    EntityStore store;
    std::shared_ptr<EntityTime> now = std::make_shared<EntityTime>(1000 * kMs);

    Scene() {
        store.types = entity_types_builtin();
        store.clock = [clock = now] { return *clock; };
    }

    int32_t type(const std::string& name) const {
        for (size_t i = 0; i < store.types.size(); ++i) {
            if (store.types[i].name == name) return static_cast<int32_t>(i);
        }
        return 0;
    }

    void spawn(int32_t id, const std::string& name, Vec3d at, Vec3d velocity = {}) {
        EntityPacket::Spawn s{};
        s.entity_id = id;
        s.entity_type = type(name);
        s.x = at.x, s.y = at.y, s.z = at.z;
        s.velocity_x = velocity.x, s.velocity_y = velocity.y, s.velocity_z = velocity.z;
        s.yaw = float(id % 360);
        entity_store_apply_event(store, EntityPacket{s});
    }
};

// 2,000 entities, each just told to move somewhere and turn.
Scene frame_scene() {
    Scene scene;
    const char* kinds[] = {"zombie", "cow", "player", "item", "skeleton", "sheep"};
    for (int32_t id = 1; id <= 2000; ++id) {
        scene.spawn(id, kinds[id % 6], {id * 0.37, 64, id * 0.11});
        entity_store_apply_event(scene.store, EntityPacket{EntityPacket::Move{id, 0.2, 0, -0.1, true, float(id % 90), 0}});
    }
    return scene;
}

// 1,000 items: a fifth still falling, the rest lying on the floor.
Scene item_scene() {
    Scene scene;
    for (int32_t id = 1; id <= 1000; ++id) {
        bool falling = id % 5 == 0;
        scene.spawn(id, "item", {(id % 40) + 0.5, falling ? 70.0 : 64.0, (id / 40) + 0.5},
                    {falling ? 0.05 : 0, 0, 0});
        scene.store.entities.at(id).on_ground = !falling;
    }
    return scene;
}

// The per-frame step's arithmetic over a plain vector.
void plain_frame_step(std::vector<Entity>& entities, EntityTime now, float dt) {
    EntityFrameRates rates = entity_frame_rates(dt);
    for (Entity& e : entities) {
        float f = std::min(entity_seconds_between(e.moved_at, now) / e.interp_duration, 1.0f);
        Vec3d old = e.pos;
        e.pos = {e.prev_pos.x + f * (e.target_pos.x - e.prev_pos.x), e.prev_pos.y + f * (e.target_pos.y - e.prev_pos.y),
                 e.prev_pos.z + f * (e.target_pos.z - e.prev_pos.z)};
        e.body_yaw += entity_wrap_degrees(e.yaw_target - e.body_yaw) * rates.turn;
        e.head_yaw += entity_wrap_degrees(e.head_yaw_target - e.head_yaw) * rates.turn;
        double dx = e.pos.x - old.x, dz = e.pos.z - old.z;
        float moved = static_cast<float>(std::sqrt(dx * dx + dz * dz));
        entity_advance_limbs(e, moved, dt, rates);
        if (e.type_name == "player") entity_smooth_player(e, e.pos, moved, rates);
    }
}

// The dropped-item rule over the flat floor, without block queries.
void plain_item_tick(std::vector<Entity>& entities, EntityTime now) {
    for (Entity& e : entities) {
        e.age_ticks += 1;
        Vec3d s = e.target_pos, v = e.velocity;
        v.y -= 0.04;
        Vec3d c{};
        bool rest = e.on_ground && v.x * v.x + v.z * v.z <= 0.00001 && ((uint32_t(e.id) + e.age_ticks) & 3u) != 0;
        if (!rest) {
            c = v;
            if (v.y < 0 && s.y >= 64 - 1e-7) c.y = std::max(v.y, 64 - s.y);
            bool stopped = std::abs(c.y - v.y) > 1e-7;
            e.on_ground = v.y < 0 && stopped;
            if (stopped) v.y = 0;
            double f = e.on_ground ? double(0.6f) * 0.98 : 0.98;
            v.x *= f, v.z *= f, v.y *= 0.98;
        }
        e.velocity = v;
        e.prev_pos = e.pos;
        e.target_pos = {s.x + c.x, s.y + c.y, s.z + c.z};
        e.moved_at = now;
        e.interp_duration = kTickSeconds;
    }
}

std::vector<Entity> records_of(const EntityStore& store) {
    std::vector<Entity> records;
    for (const auto& [id, e] : store.entities) records.push_back(e);
    return records;
}

void check_same() {
    Scene frames = frame_scene();
    std::vector<Entity> plain = records_of(frames.store);
    for (int i = 0; i < 12; ++i) {
        *frames.now += 16 * kMs;
        entity_store_expire_removed(frames.store, 0.016f);
        plain_frame_step(plain, *frames.now, 0.016f);
    }
    for (const Entity& e : plain) {
        const Entity& ours = frames.store.entities.at(e.id);
        bench_require(ours.pos == e.pos && ours.body_yaw == e.body_yaw && ours.limb_swing == e.limb_swing &&
                          ours.smoothed_pos == e.smoothed_pos,
                      "frame step of entity " + std::to_string(e.id));
    }
    Scene items = item_scene();
    FlatFloor floor;
    std::vector<Entity> plain_items = records_of(items.store);
    for (int i = 0; i < 40; ++i) {
        *items.now += 50 * kMs;
        entity_tick_motion(items.store, floor, std::nullopt);
        plain_item_tick(plain_items, *items.now);
    }
    for (const Entity& e : plain_items) {
        const Entity& ours = items.store.entities.at(e.id);
        bench_require(ours.target_pos == e.target_pos && ours.velocity == e.velocity && ours.on_ground == e.on_ground,
                      "item tick of entity " + std::to_string(e.id));
    }
}

// Times one step per iteration, the clock moving on by `ms` before each.
template <class Step>
void time_steps(benchmark::State& state, Scene& scene, EntityTime ms, int64_t entities, Step&& step) {
    for (auto _ : state) {
        *scene.now += ms * kMs;
        step();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * entities);
}

void BM_FrameStep2000(benchmark::State& state) {
    Scene scene = frame_scene();
    time_steps(state, scene, 16, 2000, [&] { entity_store_expire_removed(scene.store, 0.016f); });
}
BENCHMARK(BM_FrameStep2000);

void BM_FrameStep2000_PlainLoop(benchmark::State& state) {
    Scene scene = frame_scene();
    std::vector<Entity> plain = records_of(scene.store);
    time_steps(state, scene, 16, 2000, [&] { plain_frame_step(plain, *scene.now, 0.016f); });
}
BENCHMARK(BM_FrameStep2000_PlainLoop);

void BM_ItemMotionTick1000(benchmark::State& state) {
    Scene scene = item_scene();
    FlatFloor floor;
    time_steps(state, scene, 50, 1000, [&] { entity_tick_motion(scene.store, floor, std::nullopt); });
}
BENCHMARK(BM_ItemMotionTick1000);

void BM_ItemMotionTick1000_PlainLoop(benchmark::State& state) {
    Scene scene = item_scene();
    std::vector<Entity> plain = records_of(scene.store);
    time_steps(state, scene, 50, 1000, [&] { plain_item_tick(plain, *scene.now); });
}
BENCHMARK(BM_ItemMotionTick1000_PlainLoop);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_same); }
