// Mobs on the CPU: how each kind looks and how it is posed, over a table of every mob
// kind (ns per mob); and the entity pass with 200 mobs of mixed kinds and 20 players
// in view (aim: under 2 ms a frame).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_check.h"
#include "player_scene.h"
#include "render/model_store.h"

namespace {

// Times two stages of drawing entities on the CPU: choosing a look and posing the model for one
// mob of each listed kind, and a whole entities_render pass over a scene of mobs and players.
// mob_of turns a kind and an id into a fixed entity, so every run gets the same input, and
// mixed_scene puts such entities in a store once stock_textures has filled the texture cache.
// check_pass goes to bench_main and requires a look and a model for each kind, which the posing
// loop then dereferences without a test.
constexpr const char* kMobKinds[] = {
    "allay",       "armadillo",  "axolotl",      "bat",         "bee",          "blaze",       "bogged",
    "breeze",      "camel",      "cat",          "cave_spider", "chicken",      "cod",         "cow",
    "creaking",    "creeper",    "dolphin",      "donkey",      "drowned",      "elder_guardian", "enderman",
    "endermite",   "evoker",     "fox",          "frog",        "ghast",        "goat",        "guardian",
    "hoglin",      "horse",      "husk",         "iron_golem",  "llama",        "magma_cube",  "mooshroom",
    "mule",        "ocelot",     "panda",        "parrot",      "phantom",      "pig",         "piglin",
    "piglin_brute", "pillager",  "polar_bear",   "pufferfish",  "rabbit",       "ravager",     "salmon",
    "sheep",       "silverfish", "skeleton",     "skeleton_horse", "slime",     "sniffer",     "snow_golem",
    "spider",      "squid",      "stray",        "strider",     "tadpole",      "tropical_fish", "turtle",
    "vex",         "villager",   "vindicator",   "wandering_trader", "warden",  "witch",       "wither_skeleton",
    "wolf",        "zoglin",     "zombie",       "zombie_villager", "zombified_piglin"};
constexpr size_t kKindCount = sizeof kMobKinds / sizeof *kMobKinds;

// Apart from the kind, all that varies comes from the id. Entry 15 is 0x04 for odd ids and entry
// 16 is true for multiples of five. The table has 75 kinds, so in a mixed scene two copies of a
// kind 75 ids apart differ in entry 15 but agree in entry 16.
Entity mob_of(const char* kind, int32_t id) {
    Entity e;
    e.id = id;
    e.type_name = kind;
    e.uuid = Uuid{uint64_t(id) * 977, uint64_t(id)};
    e.limb_swing = float(id);
    e.limb_amount = 0.6f;
    // The yaws are not wrapped to one turn: id 100 gives a body at 1300 and a head at 1700, so the
    // head's lead grows by 4 per id.
    e.body_yaw = float(id * 13);
    e.head_yaw = float(id * 17);
    e.data[15] = EntityDataValue{EntityDataValue::Byte{uint8_t(id % 2 ? 0x04 : 0)}};
    e.data[16] = EntityDataValue{EntityDataValue::Boolean{id % 5 == 0}};
    return e;
}

// Every texture the kinds ask for is in the texture array, so each layer is drawn.
void stock_textures(PlayerScene& s) {
    const VariantRegistries none;
    for (size_t i = 0; i < kKindCount; ++i) {
        for (const bool baby : {false, true}) {
            const std::optional<MobAppearance> look = mobs_render(mob_of(kMobKinds[i], int32_t(i)), none, baby);
            if (!look) continue;
            for (const MobLayer& layer : look->layers)
                s.textures.texture_cache[layer.texture] = EntityTextureRef{3, {0.25f, 0.25f}};
        }
    }
}

PlayerScene mixed_scene(int mobs, int players) {
    PlayerScene s = player_scene_new();
    stock_textures(s);
    // Ids below mobs walk the kind table round and round, and the players follow. With 200 mobs
    // the first 50 kinds appear three times and the other 25 twice.
    for (int32_t id = 0; id < mobs + players; ++id) {
        Entity e = id < mobs ? mob_of(kMobKinds[size_t(id) % kKindCount], id) : mob_of("player", id);
        // Rows of 15, two blocks apart. The division is done on integers before the cast, so id
        // 219 stands at x 18, z 28.
        e.pos = {double(id % 15) * 2, 64, double(id / 15) * 2};
        s.store.entities[id] = std::move(e);
    }
    return s;
}

void check_pass() {
    PlayerScene s = mixed_scene(200, 20);
    std::vector<EntityVertex> out;
    entities_render(s.textures, s.store, s.context, out);
    // The bound is on the total of all entities: more than 220 * 36 = 7920 vertices.
    bench_require(out.size() > 220u * 36, "every mob and player is drawn");
    for (const char* kind : kMobKinds) {
        const std::optional<MobAppearance> look = mobs_render(mob_of(kind, 1), {}, false);
        // Only the first layer's model is looked up, the same one the posing benchmark uses.
        bench_require(look && model_layer_exists(look->layers.front().model), std::string(kind) + " has a model");
    }
}

void look_and_pose_every_kind(benchmark::State& state) {
    std::vector<Entity> mobs;
    for (size_t i = 0; i < kKindCount; ++i) mobs.push_back(mob_of(kMobKinds[i], int32_t(i)));
    const VariantRegistries none;
    PoseMap map;
    MobPoseInput input;
    input.limb_swing = 3.0f;
    input.limb_swing_amount = 0.7f;
    input.age_ticks = 123.5f;
    input.head_yaw = 20.0f;
    for (auto _ : state) {
        for (const Entity& mob : mobs) {
            const std::optional<MobAppearance> look = mobs_render(mob, none, false);
            const ModelLayer* model = model_layer_get(look->layers.front().model);
            // One map serves all the mobs, so it is emptied and refilled from the model's root
            // before each pose; otherwise parts of the previous kind would stay in it.
            map.parts.clear();
            pose_map_fill(model->root, map);
            mob_pose(mob.type_name, map, input, mob);
            benchmark::DoNotOptimize(map.parts.size());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(mobs.size()));
    // The inverted rate is seconds per mob: 75 mobs in 30 microseconds give 4e-7, that is 400 ns.
    state.counters["ns_per_mob"] = benchmark::Counter(double(state.iterations()) * double(mobs.size()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(look_and_pose_every_kind)->Unit(benchmark::kMicrosecond);

void pass_200_mobs_20_players(benchmark::State& state) {
    PlayerScene s = mixed_scene(200, 20);
    std::vector<EntityVertex> out;
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so after the first frame the same number of
        // vertices needs no new allocation.
        out.clear();
        entities_render(s.textures, s.store, s.context, out);
        benchmark::DoNotOptimize(out.data());
    }
    // The buffer is cleared at the start of a frame and not at the end, so the last frame's
    // vertices can still be counted here.
    state.counters["vertices"] = double(out.size());
}
BENCHMARK(pass_200_mobs_20_players)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_pass); }
