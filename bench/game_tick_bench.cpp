// The game thread's per-tick and per-join work:
// - one 20 Hz tick in a world at render distance 12 (25 x 25 columns) with 200 other
//   entities, beside the player's physics alone; the counter core_share_20hz is the
//   part of one core twenty such ticks a second take;
// - draining a join burst of 441 decoded columns in one frame, beside decoding the
//   same 441 chunk bodies, the network thread's share of the same burst.
//
// Run: build-*/game_tick_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench_check.h"
#include "client/camera_step.h"
#include "client/game_contexts.h"
#include "client/game_drain.h"
#include "client/game_state.h"
#include "client/game_tick.h"
#include "world/block_lookup.h"
#include "world/chunk_body_writer.h"
#include "world/chunk_decode.h"

namespace {

using namespace chunk_writer;

constexpr int32_t kRenderDistance = 12;
constexpr int32_t kBurstRadius = 10;  // 21 x 21 = 441 columns
const DimensionHeight kOverworld{-64, 384};

// Stone with a few other states below y 64, a grass layer, air above.
Bytes surface_body(int32_t x, int32_t z) {
    Bytes data;
    for (size_t s = 0; s < 24; ++s) {
        if (s != 8) {
            section(data, uniform_section(s < 8 ? 1 : 0));
            continue;
        }
        std::vector<uint32_t> states(kSectionCells, 0);
        for (size_t i = 0; i < 256; ++i) states[i] = 9;
        for (size_t i = 256; i < kSectionCells; i += 97) states[i] = 1;
        section(data, SectionSpec{states, 4, std::vector<uint32_t>(kBiomeCells, 1), 1});
    }
    return chunk_body(x, z, data);
}

Chunk surface_chunk(int32_t x, int32_t z) { return std::move(chunk_decode_packet(surface_body(x, z), kOverworld)).value(); }

GameState world_of(int32_t radius) {
    GameState game =
        game_state_new(std::make_shared<BlockStateTable>(block_table_fallback()), ChannelSender<MeshJob>(), "bench");
    game.world.dimension = kOverworld;
    for (int32_t x = -radius; x <= radius; ++x)
        for (int32_t z = -radius; z <= radius; ++z) world_insert_chunk(game.world, surface_chunk(x, z));
    return game;
}

int32_t type_named(const GameState& game, const char* name) {
    for (size_t i = 0; i < game.entities.types.size(); ++i)
        if (game.entities.types[i].name == name) return int32_t(i);
    bench_fail(std::string("no entity type ") + name);
}

// 200 entities around the player: dropped items and arrows (which the client moves
// itself) and pigs (which only interpolate).
void add_entities(GameState& game) {
    const int32_t kinds[] = {type_named(game, "item"), type_named(game, "arrow"), type_named(game, "pig")};
    for (int32_t i = 0; i < 200; ++i) {
        EntityPacket::Spawn spawn{};
        spawn.entity_id = 1000 + i;
        spawn.entity_type = kinds[i % 3];
        spawn.x = (i % 20) * 3.0 - 30, spawn.y = 66.0 + (i % 4), spawn.z = (i / 20) * 3.0 - 15;
        spawn.velocity_x = 0.1, spawn.velocity_y = 0.2;
        EntityPacket packet;
        packet.value = spawn;
        entity_store_apply_event(game.entities, std::move(packet));
    }
}

void place_player(GameState& game) {
    game.spawned = true;
    game.player.x = 0.5, game.player.y = 65.0, game.player.z = 0.5;
    game.player.on_ground = true;
    game.mouse_grabbed = true;
    game.input.held_keys[movement_key::kW] = true;
    movement_input_step(game, *game.server_rules, *game.screens);
    // A frame shows the player, whose eyes the tick aims from.
    camera_frame_step(game.camera, camera_placing_of(game), 1.0f);
}

void BM_GameTick(benchmark::State& state) {
    GameState game = world_of(kRenderDistance);
    add_entities(game);
    place_player(game);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        game_tick(game);
        // Keep walking inside the loaded world.
        if (game.player.z > 150) game.player.z = 0.5;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["core_share_20hz"] = 20.0 * seconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GameTick)->Unit(benchmark::kMicrosecond);

void BM_PhysicsOnly(benchmark::State& state) {
    GameState game = world_of(kRenderDistance);
    place_player(game);
    const WorldBlocks blocks(game.world);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const CollisionContext context{blocks, *game.blocks, game.physics, game.player.y, false};
        player_physics_tick(game.player, game.movement_input, game.yaw, game.pitch, context);
        if (game.player.z > 150) game.player.z = 0.5;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["core_share_20hz"] = 20.0 * seconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PhysicsOnly)->Unit(benchmark::kMicrosecond);

std::vector<Chunk> burst_chunks() {
    std::vector<Chunk> chunks;
    for (int32_t x = -kBurstRadius; x <= kBurstRadius; ++x)
        for (int32_t z = -kBurstRadius; z <= kBurstRadius; ++z) chunks.push_back(surface_chunk(x, z));
    return chunks;
}

void BM_DrainJoinBurst(benchmark::State& state) {
    const std::vector<Chunk> chunks = burst_chunks();
    GameState game = world_of(0);
    for (auto _ : state) {
        state.PauseTiming();
        auto [sender, receiver] = channel_new<GameMessage>();
        for (const Chunk& chunk : chunks) sender.send(GameMessage{GameMessage::ChunkLoaded{chunk}});
        game.game_events = std::move(receiver);
        state.ResumeTiming();
        benchmark::DoNotOptimize(drain_game_events(game));
    }
    state.counters["columns"] = static_cast<double>(chunks.size());
}
BENCHMARK(BM_DrainJoinBurst)->Unit(benchmark::kMillisecond);

void BM_DecodeJoinBurst(benchmark::State& state) {
    std::vector<Bytes> bodies;
    for (int32_t x = -kBurstRadius; x <= kBurstRadius; ++x)
        for (int32_t z = -kBurstRadius; z <= kBurstRadius; ++z) bodies.push_back(surface_body(x, z));
    for (auto _ : state) {
        for (const Bytes& body : bodies) {
            auto chunk = chunk_decode_packet(body, kOverworld);
            benchmark::DoNotOptimize(chunk);
        }
    }
    state.counters["columns"] = static_cast<double>(bodies.size());
}
BENCHMARK(BM_DecodeJoinBurst)->Unit(benchmark::kMillisecond);

// Before timing: the burst drains whole into the world, and the tick moves the player.
void check_same() {
    GameState game = world_of(0);
    auto [sender, receiver] = channel_new<GameMessage>();
    for (Chunk& chunk : burst_chunks()) sender.send(GameMessage{GameMessage::ChunkLoaded{std::move(chunk)}});
    game.game_events = std::move(receiver);
    bench_require(drain_game_events(game) == 441, "drained columns");
    bench_require(world_get_block(game.world, -160, 64, 170) == 9, "grass at the burst's edge");
    place_player(game);
    const double z = game.player.z;
    for (int i = 0; i < 10; ++i) game_tick(game);
    bench_require(game.player.z > z, "the player walks");
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_same); }
