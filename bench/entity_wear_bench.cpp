// What players wear and the lines between entities, on the CPU: 20 players in full
// armour with capes (per player, beside the same players bare), and one leash and one
// fishing line built into a reused vertex list.
#include <benchmark/benchmark.h>

#include "bench_check.h"
#include "render/entity_lines.h"
#include "player_scene.h"

namespace {

constexpr int kPlayers = 20;
constexpr float kCapeLayer = 5;

// Bare and dressed scenes share positions, poses, item names and cached textures. Only the
// equipment slots and capes differ, so the gap between the two timings is the cost of what is
// worn.
PlayerScene dressed_players(bool dressed) {
    PlayerScene s = player_scene_new();
    // Static because the item_name lambda below captures nothing and is still called after this
    // function has returned.
    static const std::array<std::string, 4> kPieces{"iron_boots", "diamond_leggings", "golden_chestplate",
                                                    "leather_helmet"};
    // An item id is an index into kPieces; an id past the end yields an empty name.
    s.context.item_name = [](uint32_t id) { return id < kPieces.size() ? kPieces[id] : std::string(); };
    // Five textures serve four pieces, since leather has a base and an overlay.
    for (const char* path : {"entity/equipment/humanoid/iron", "entity/equipment/humanoid_leggings/diamond",
                             "entity/equipment/humanoid/gold", "entity/equipment/humanoid/leather",
                             "entity/equipment/humanoid/leather_overlay"})
        s.textures.texture_cache[path] = EntityTextureRef{3, {0.25f, 0.25f}};
    for (int32_t id = 0; id < kPlayers; ++id) {
        Entity& e = s.store.entities[id];
        e.id = id;
        e.type_name = "player";
        e.uuid = Uuid{uint64_t(id) * 977, uint64_t(id)};
        e.pos = {double(id % 5) * 2, 64, double(id / 5) * 2};
        // The previous position is about 0.11 blocks away from the current one, so the players
        // count as moving.
        e.prev_pos = {e.pos.x - 0.1, e.pos.y, e.pos.z + 0.05};
        e.limb_swing = float(id);
        e.limb_amount = 0.5f;
        e.walk_bob = 0.3f;
        e.body_yaw = float(id * 13);
        if (!dressed) continue;
        for (uint32_t piece = 0; piece < 4; ++piece) {
            // Slots 2 to 5 take boots, leggings, chestplate and helmet, in the order of kPieces.
            ItemStack& slot = e.equipment[2 + piece];
            slot.empty = false;
            slot.item_id = piece;
            slot.count = 1;
        }
        // Capes are looked up by uuid, which is why each player needs a distinct one.
        s.textures.profile_capes[e.uuid] = EntityTextureRef{kCapeLayer, {0.25f, 0.125f}};
    }
    return s;
}

PlayerScene leash_and_line() {
    PlayerScene s;
    // A fixed clock gives every pass the same time, so the lines built do not vary between
    // iterations.
    s.store.clock = [] { return EntityTime{10'000'000'000}; };
    s.context.item_name = [](uint32_t id) { return id == 1 ? std::string("fishing_rod") : std::string(); };
    s.context.eye = {0, 70, -5};
    const auto add = [&s](int32_t id, const char* type, Vec3d at) -> Entity& {
        Entity& e = s.store.entities[id];
        e.id = id;
        e.type_name = type;
        // Equal previous and current positions leave nothing to interpolate.
        e.pos = e.prev_pos = at;
        return e;
    };
    // The holder is the id of the player added next, so the leash has both its ends only once
    // entity 2 exists.
    add(1, "wolf", {3, 64, 2}).leash_holder = 2;
    Entity& player = add(2, "player", {0, 64, 0});
    player.equipment[0].empty = false;
    // Item 1 is the id that item_name above turns into "fishing_rod".
    player.equipment[0].item_id = 1;
    // The bobber's spawn data carries the id of the player who cast it, here 2.
    add(3, "fishing_bobber", {2, 62, 9}).spawn_data = 2;
    return s;
}

size_t vertices_of(PlayerScene& s) {
    std::vector<EntityVertex> out;
    entities_render(s.textures, s.store, s.context, out);
    return out.size();
}

void check_worn() {
    PlayerScene bare = dressed_players(false), dressed = dressed_players(true);
    // Each player adds four armour pieces (leather twice) and a 36-vertex cape.
    bench_require(vertices_of(dressed) > vertices_of(bare) + kPlayers * 36, "armour and capes are drawn");
    PlayerScene lines = leash_and_line();
    std::vector<EntityVertex> out;
    entity_lines_render(lines.store, lines.context, out);
    // Equality holds only if both lines come out at full length; a missing end or a shortened line
    // fails.
    bench_require(out.size() == kLeashVertices + kFishingLineMaxVertices, "one whole leash and one whole line");
}

void players_pass(benchmark::State& state, bool dressed) {
    PlayerScene s = dressed_players(dressed);
    std::vector<EntityVertex> out;
    for (auto _ : state) {
        out.clear();
        entities_render(s.textures, s.store, s.context, out);
        benchmark::DoNotOptimize(out.data());
    }
    // The inverted rate is elapsed seconds divided by this value, and the 1e-6 turns the result
    // into microseconds. For example, 1000 iterations in 0.5 s give 0.5 / 0.02 = 25 per player.
    state.counters["per_player_us"] =
        benchmark::Counter(double(kPlayers) * double(state.iterations()) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["vertices"] = double(out.size());
}
BENCHMARK_CAPTURE(players_pass, bare_20_players, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(players_pass, armour_and_capes_20_players, true)->Unit(benchmark::kMicrosecond);

// The argument is the id of the entity to keep: 1 removes the bobber, anything else removes the
// wolf. The player stays in both cases, as each line ends at it.
void lines_of(benchmark::State& state, int32_t keep) {
    PlayerScene s = leash_and_line();
    // Only the wanted line: the leash (the wolf) or the fishing line (the bobber).
    s.store.entities.erase(keep == 1 ? 3 : 1);
    std::vector<EntityVertex> out;
    for (auto _ : state) {
        out.clear();
        entity_lines_render(s.store, s.context, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["vertices"] = double(out.size());
}
BENCHMARK_CAPTURE(lines_of, one_leash, 1);
BENCHMARK_CAPTURE(lines_of, one_fishing_line, 3);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_worn); }
