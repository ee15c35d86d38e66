// The dragon fight's per-frame and per-tick costs: the effect build on its worst frame
// (a full death animation of 60 rays, 10 crystals with glows, a healing beam and 8
// live shock effects), the tick over 10 crystals among 500 entities, and auto-GG's
// test of one 256-character chat line.
#include <benchmark/benchmark.h>

#include <string>

#include "addons/autogg.h"
#include "addons/dragonfight.h"
#include "addons/dragonfight_world.h"

#include "bench_check.h"

namespace {

void place(EntityStore& store, int32_t id, const char* type, Vec3d at) {
    Entity& e = store.entities[id];
    e.id = id;
    e.type_name = type;
    e.pos = at;
}

// A dragon at 100 health, 10 crystals around the portal beaming at it, 489 zombies.
EntityStore busy_store() {
    EntityStore store;
    store.clock = [] { return EntityTime{5'000'000'000}; };
    place(store, 1, "ender_dragon", {0, 90, 0});
    store.entities[1].data[9] = EntityDataValue{EntityDataValue::Float{100}};
    for (int32_t i = 0; i < 10; ++i) {
        place(store, 10 + i, "end_crystal", {40.0 * (i % 5) - 80, 100, i < 5 ? 40.0 : -40.0});
        store.entities[10 + i].data[8] = EntityDataValue{EntityDataValue::OptionalBlockPos{BlockPosition{0, 90, 0}}};
    }
    for (int32_t i = 0; i < 489; ++i) place(store, 100 + i, "zombie", {double(i % 40), 64, double(i / 40)});
    return store;
}

// The fight on its worst frame: the dragon dead with its 60 rays, a crystal healing it
// and 8 live shock effects.
DragonFight worst_frame_fight() {
    const EntityStore store = busy_store();
    DragonFight fight = dragonfight_new();
    for (int i = 0; i < 10; ++i) (void)dragonfight_tick(fight, store, {0, 70, 30}, true, true);
    fight.health = 0;
    fight.death_rays = true;
    fight.death_progress = 200;
    fight.healing_crystal = 10;
    fight.effects.clear();
    for (int i = 0; i < 8; ++i) fight.effects.push_back({Vec3d{double(i * 4), 64, 0}, 0.1f * float(i)});
    return fight;
}

void BM_DragonFightBuildWorstFrame(benchmark::State& state) {
    const DragonFight fight = worst_frame_fight();
    std::vector<float> out;
    for (auto _ : state) {
        out.clear();
        dragonfight_build_effects(out, fight, {0, 70, 30}, 180, 10, true);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["vertices"] = static_cast<double>(out.size() / kDragonVertexFloats);
}
BENCHMARK(BM_DragonFightBuildWorstFrame)->Unit(benchmark::kMicrosecond);

void BM_DragonFightTick500Entities(benchmark::State& state) {
    const EntityStore store = busy_store();
    DragonFight fight = dragonfight_new();
    for (auto _ : state) {
        std::vector<DragonFightRequest> requests = dragonfight_tick(fight, store, {0, 70, 30}, true, true);
        benchmark::DoNotOptimize(requests.data());
    }
}
BENCHMARK(BM_DragonFightTick500Entities)->Unit(benchmark::kMicrosecond);

void BM_AutoGgDetect256(benchmark::State& state) {
    std::string line = "\xC2\xA7" "6[Bedwars] \xC2\xA7" "fDe ronde is voorbij en ";
    while (line.size() < 240) line += "iedereen speelde mee, ";
    line.resize(240);
    line += " heeft gewonnen!";
    line.resize(256);
    for (auto _ : state) benchmark::DoNotOptimize(autogg_detect_match_end(line));
}
BENCHMARK(BM_AutoGgDetect256)->Unit(benchmark::kNanosecond);

// Before timing: the worst frame draws the same effects every time, and the chat line
// of the timing is a match end while a player's own line saying the same is not.
void check_result() {
    const DragonFight fight = worst_frame_fight();
    struct Effects {
        std::vector<float> vertices;
    } out;
    bench_require_repeatable_draw(out, [&](Effects& o) {
        o.vertices.clear();
        dragonfight_build_effects(o.vertices, fight, {0, 70, 30}, 180, 10, true);
    }, "the dragon's worst frame");
    bench_require(out.vertices.size() % kDragonVertexFloats == 0, "whole vertices");
    bench_require(autogg_detect_match_end("\xC2\xA7" "6[Bedwars] Rood heeft gewonnen!"), "a match end");
    bench_require(!autogg_detect_match_end("<Steve> Rood heeft gewonnen!"), "a player's own line");
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_result); }
