// One frame's window events through the routing: 10,000 mixed events (keys held and
// released, hotbar keys, raw mouse motion, pointer moves, clicks, the wheel, typed
// characters) drained in a joined world with the mouse grabbed. The aim is well
// under 0.5 microseconds an event; the counter per_event reports it. Before timing,
// one drain is checked against what the events say: every press counted for the
// clicks-per-second display, the last hotbar key's slot, the last key still held.
//
// Run: build-*/input_routing_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_check.h"
#include "client/frame_loop.h"
#include "client/game_state.h"
#include "client/input_routing.h"

namespace {

std::vector<WindowEvent> mixed_events(size_t count) {
    using Tag = WindowEventTag;
    const WindowEvent cycle[] = {
        WindowEvent::plain(Tag::Key, 1, 87),       WindowEvent::floats(Tag::RawMouse, 3, -2),
        WindowEvent::floats(Tag::MouseMove, 640, 360), WindowEvent::plain(Tag::Key, 1, 51),
        WindowEvent::plain(Tag::LeftDown),         WindowEvent::plain(Tag::LeftUp),
        WindowEvent::floats(Tag::Wheel, 1),        WindowEvent::plain(Tag::Char, 0, 'w'),
        WindowEvent::plain(Tag::Key, 0, 87),       WindowEvent::floats(Tag::RawMouse, -3, 2),
        WindowEvent::plain(Tag::RightDown),        WindowEvent::plain(Tag::RightUp),
    };
    std::vector<WindowEvent> events;
    events.reserve(count);
    for (size_t i = 0; i < count; ++i) events.push_back(cycle[i % std::size(cycle)]);
    return events;
}

GameState joined_game() {
    GameState game = game_state_new(nullptr, ChannelSender<MeshJob>(), "bench");
    game.in_game = game.spawned = true;
    game.mouse_grabbed = true;
    return game;
}

void check_routing() {
    GameState game = joined_game();
    FrameState state;
    state.game = &game;
    state.events = mixed_events(10'000);
    const auto count = [&](WindowEventTag tag) {
        return static_cast<size_t>(std::count_if(state.events.begin(), state.events.end(),
                                                 [tag](const WindowEvent& e) { return e.tag == tag; }));
    };
    bench_require(input_drain_events(state, 1'000'000'000), "the drain stopped before the last event");
    // All presses share one instant, so none is old enough to be dropped.
    bench_require(game.left_clicks.size() == count(WindowEventTag::LeftDown),
                  "left presses recorded: " + std::to_string(game.left_clicks.size()));
    bench_require(game.right_clicks.size() == count(WindowEventTag::RightDown),
                  "right presses recorded: " + std::to_string(game.right_clicks.size()));
    // 10,000 events end inside a cycle, after key 3 and the W press but before the
    // wheel and the W release.
    bench_require(game.server_hud->selected_slot == 2, "hotbar slot " + std::to_string(game.server_hud->selected_slot));
    bench_require(game.input.held_keys[87], "W is not held after its last press");
}

void BM_InputDrainEvents(benchmark::State& bench) {
    GameState game = joined_game();
    FrameState state;
    state.game = &game;
    state.events = mixed_events(10'000);  // the drain reads the list and leaves it
    const std::vector<WindowEvent>& events = state.events;
    uint64_t now = 1'000'000'000;
    for (auto _ : bench) {
        benchmark::DoNotOptimize(input_drain_events(state, now));
        now += 16'000'000;
        benchmark::ClobberMemory();
    }
    bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations() * events.size()));
    // Seconds an event, printed with an SI prefix ("120n" is 120 ns).
    bench.counters["per_event"] = benchmark::Counter(static_cast<double>(bench.iterations() * events.size()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InputDrainEvents)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_routing); }
