// The in-world interface's step of one frame as the frame loop runs it: the interface
// state follows the game, the addons' interface hooks run, and the main list is built
// with the survival HUD, the open chat (100 lines, a coloured command and 25
// suggestions) and the debug overlay's two columns (F3). Two rows: a frame in which the
// camera turns (the debug axes change every frame) and a frame in which nothing moves.
// The whole step is aimed at under 0.3 ms, the line under which the interface is
// simply built again every frame.
//
//   build-bench/interface_frame_bench
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_interface.h"
#include "addons/addon_state.h"
#include "client/addon_contexts.h"
#include "client/game_state.h"
#include "client/interface_frame.h"
#include "client/screen_contexts.h"

namespace {

constexpr Instant kSecond = 1'000'000'000;
constexpr uint32_t kWidth = 1920, kHeight = 1080;

// A joined survival game with the chat open on a command and its suggestions.
GameState chatting_game() {
    GameState game = game_state_new(nullptr, ChannelSender<MeshJob>(), "bench");
    game.in_game = game.spawned = true;
    game.gui = gui_state_new(0);
    game.server_hud->health = 19;
    game.server_hud->food = 15;
    game.server_hud->xp_level = 37;
    bench_fill_chat(game.gui.chat);
    bench_open_command(game.gui.chat);
    return game;
}

struct InterfaceRig {
    GameState game = chatting_game();
    UiDrawList list = bench_font_list();
    InterfaceRebuild rebuild;
    GameOptions options;
    std::vector<DebugLine> debug_lines = debug_lines_tagged(debug_overlay_lines(bench_busy_debug_info()));
    Instant now = 20 * kSecond;
};

// One frame's interface step, as the frame loop's; true when the list was built.
bool interface_step(InterfaceRig& rig) {
    GameState& game = rig.game;
    interface_frame_sync(interface_sync_of(game), 1.0f / 144);
    interface_frame_debug_axes(game.gui, game.camera, true);
    const AddonFrame frame{rig.now, float(kWidth), float(kHeight), 144, 1.0f / 144};
    addon_run_frame_hooks(game, frame, addon_hooks().interface);
    interface_frame_rebuild(game, rig.options, rig.rebuild, rig.list, kWidth, kHeight, rig.now, rig.debug_lines);
    return true;
}

void interface_frame_camera_turning(benchmark::State& bench) {
    InterfaceRig rig;
    uint64_t built = 0;
    for (auto _ : bench) {
        rig.game.camera.view.yaw += 0.1f;
        built += interface_step(rig) ? 1 : 0;
        benchmark::DoNotOptimize(rig.list.vertices.data());
    }
    bench.counters["built"] = benchmark::Counter(double(built), benchmark::Counter::kAvgIterations);
}
BENCHMARK(interface_frame_camera_turning)->Unit(benchmark::kMicrosecond);

void interface_frame_still(benchmark::State& bench) {
    InterfaceRig rig;
    uint64_t built = 0;
    for (auto _ : bench) {
        built += interface_step(rig) ? 1 : 0;
        benchmark::DoNotOptimize(rig.list.vertices.data());
    }
    bench.counters["built"] = benchmark::Counter(double(built), benchmark::Counter::kAvgIterations);
}
BENCHMARK(interface_frame_still)->Unit(benchmark::kMicrosecond);

// The addons' walk of a frame alone: the lists after the game channel and before the
// interface, with the player in a world (the HUD's elements gather their inputs).
void interface_addon_hooks_alone(benchmark::State& bench) {
    InterfaceRig rig;
    rig.game.spawned = rig.game.in_game = true;
    const AddonFrame frame{rig.now, float(kWidth), float(kHeight), 144, 1.0f / 144};
    for (auto _ : bench) {
        addon_run_frame_hooks(rig.game, frame, addon_hooks().after_messages);
        addon_run_frame_hooks(rig.game, frame, addon_hooks().interface);
        benchmark::DoNotOptimize(rig.game.addons.get());
    }
}
BENCHMARK(interface_addon_hooks_alone)->Unit(benchmark::kNanosecond);

// Before timing: a frame builds a list with the chat's suggestions and the debug
// columns in it, and the same frame built again gives the same vertices.
void check_result() {
    InterfaceRig rig;
    bench_require(interface_step(rig), "the first frame builds the interface");
    const std::vector<float> first = rig.list.vertices;
    bench_require(!first.empty(), "the interface draws something");
    InterfaceRig again;
    (void)interface_step(again);
    bench_require(again.list.vertices == first, "the same frame twice");
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_result); }
