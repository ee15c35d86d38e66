// The game thread's share of acting on the world:
// - the frame's queued digging actions written by input_flush_queued_sends, per
//   packet, beside the bare player-action sender writing the same packets;
// - the tick's crosshair part (the ray among 500 entities, mining with the left button
//   held on stone, the held right button's use repeat), which should stay under 20 us.
//
// Run: build-*/world_input_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "client/camera_step.h"
#include "client/game_contexts.h"
#include "client/game_state.h"
#include "client/game_tick.h"
#include "client/queued_sends.h"
#include "client/tick_contexts.h"
#include "client/world_buttons.h"
#include "hud/world_screens.h"
#include "drained_sender.h"
#include "gamedata/block_list.h"
#include "world/world_fixture.h"

namespace {

constexpr BlockPosition kTarget{2, 65, 0};
constexpr int kActionsPerFrame = 8;

std::shared_ptr<const BlockStateTable> stone_table() {
    auto table = std::make_shared<BlockStateTable>();
    const std::vector<BlockListLine> lines = {{0, "air", {}}, {1, "stone", {}}};
    block_table_apply_lines(*table, lines);
    block_table_add_base_entries(*table);
    table->states[1].collision_shape = 1;
    table->states[1].render_kind = RenderKind::OpaqueCube;
    return table;
}

const GamedataTables& tables() {
    static const GamedataTables built = gamedata_init();
    return built;
}

// Stone below y 64 and a stone wall at x 2 in the columns around the player, who
// stands at (0.5, 64, 0.5) looking east at it.
GameState stone_world(const DrainedSender& rig) {
    const auto table = stone_table();
    GameState game = game_state_new(table, ChannelSender<MeshJob>(), "bench");
    game.tables = &tables();
    for (int32_t x = -2; x <= 2; ++x) {
        for (int32_t z = -2; z <= 2; ++z) {
            Chunk chunk = world_fixture::chunk_of(x, z, -4, 24);
            std::fill_n(chunk.sections.begin(), 8, world_fixture::uniform(1));
            if (x == 0)
                for (int32_t cz = 0; cz < 16; ++cz)
                    for (int32_t y = 64; y < 68; ++y) world_fixture::set_cell(chunk, 2, y, cz, 1);
            world_insert_chunk(game.world, std::move(chunk));
        }
    }
    game.player.x = game.player.prev_x = 0.5;
    game.player.y = game.player.prev_y = 64.0;
    game.player.z = game.player.prev_z = 0.5;
    game.player.on_ground = true;
    game.yaw = 270.0f;
    game.spawned = true;
    game.mouse_grabbed = true;
    game.play_sender = rig.handles;
    // A frame shows the player, whose eyes the ray starts from.
    camera_frame_step(game.camera, camera_placing_of(game), 1.0f);
    return game;
}

// 500 pigs in a ring a few blocks around the player, none on the line of sight.
void add_entities(GameState& game) {
    int32_t pig = -1;
    for (size_t i = 0; i < game.entities.types.size(); ++i)
        if (game.entities.types[i].name == "pig") pig = static_cast<int32_t>(i);
    for (int32_t i = 0; i < 500; ++i) {
        EntityPacket::Spawn spawn{};
        spawn.entity_id = 1000 + i;
        spawn.entity_type = pig;
        const double angle = 0.5 + i * 0.01;  // away from the east
        spawn.x = 0.5 - 3.0 * std::cos(angle), spawn.y = 64.0, spawn.z = 0.5 + 3.0 * std::sin(angle) + (i % 5);
        EntityPacket packet;
        packet.value = spawn;
        entity_store_apply_event(game.entities, std::move(packet));
    }
}

void queue_frame(GameState& game) {
    for (int i = 0; i < kActionsPerFrame / 2; ++i) {
        game.digging_actions.push_back({DiggingCode::Start, kTarget, Direction::West});
        game.digging_actions.push_back({DiggingCode::Abort, kTarget, Direction::West});
    }
}

void BM_FlushQueuedSends(benchmark::State& state) {
    DrainedSender rig;
    GameState game = stone_world(rig);
    for (auto _ : state) {
        queue_frame(game);
        input_flush_queued_sends(game, game, block_effects_of(game));
    }
    state.SetItemsProcessed(state.iterations() * kActionsPerFrame);
    state.SetLabel("per item: one packet with its hit-sound lookup");
}
BENCHMARK(BM_FlushQueuedSends);

void BM_BarePlayerActionSender(benchmark::State& state) {
    DrainedSender rig;
    uint32_t sequence = 0;
    for (auto _ : state) {
        for (int i = 0; i < kActionsPerFrame / 2; ++i) {
            benchmark::DoNotOptimize(send_player_action(rig.sender, PlayerActionCode::StartDigging, kTarget, 0, ++sequence).ok());
            benchmark::DoNotOptimize(send_player_action(rig.sender, PlayerActionCode::AbortDigging, kTarget, 0, 0).ok());
        }
    }
    state.SetItemsProcessed(state.iterations() * kActionsPerFrame);
}
BENCHMARK(BM_BarePlayerActionSender);

void BM_TickInteraction(benchmark::State& state) {
    DrainedSender rig;
    GameState game = stone_world(rig);
    add_entities(game);
    game.input.attack_held = true;
    game.input.use_started = true;
    for (auto _ : state) {
        tick_interaction_step(world_interaction_of(game), can_interact(game, *game.screens, game.game_mode));
        // The frame would send these; here they only keep the queue from growing.
        game.digging_actions.clear();
        game.hand.swinging = false;
    }
    if (!game.crosshair.block_hit || game.crosshair.cell != kTarget) state.SkipWithError("the ray missed the wall");
}
BENCHMARK(BM_TickInteraction)->Unit(benchmark::kMicrosecond);

// The ray alone, for the share the entities take.
void BM_CrosshairRay(benchmark::State& state) {
    DrainedSender rig;
    GameState game = stone_world(rig);
    add_entities(game);
    for (auto _ : state) benchmark::DoNotOptimize(game_crosshair_target(world_interaction_of(game), false).block_hit);
}
BENCHMARK(BM_CrosshairRay)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
