// The local server's output path under a flood: typical server log lines cut by the
// reader's splitter and read by the watcher, through the line channel between the two
// threads' halves, in 8 KiB reads as the reader gets them. The server can print far
// faster than 100,000 lines a second only when something is wrong, and the reader must
// still keep the pipe empty then. Also the files written before every start.
#include <benchmark/benchmark.h>

#include <string>
#include <thread>

#include "base/channel.h"
#include "singleplayer/server_config.h"
#include "singleplayer/server_output.h"

namespace {

std::string flood_bytes(size_t lines) {
    std::string out;
    for (size_t i = 0; i < lines; ++i)
        out += "[12:34:56] [Server thread/INFO]: Preparing spawn area: " + std::to_string(i % 100) + "%\n";
    return out;
}

void BM_OutputFlood(benchmark::State& state) {
    const size_t lines = 100'000;
    const std::string bytes = flood_bytes(lines);
    for (auto _ : state) {
        auto [sender, receiver] = channel_new<std::string>();
        std::thread reader([&bytes, sender = std::move(sender)]() mutable {
            LineSplitter splitter;
            const auto send = [&](std::string line) { sender.send(std::move(line)); };
            for (size_t at = 0; at < bytes.size(); at += 8192)
                splitter.feed(std::string_view(bytes).substr(at, 8192), send);
            splitter.finish(send);
            sender.reset();
        });
        ServerWatch watch(25565);
        std::vector<LocalServerEvent> events;
        while (std::optional<std::string> line = receiver.receive()) {
            watch.on_line(std::move(*line), events);
            events.clear();
        }
        reader.join();
        benchmark::DoNotOptimize(watch.last_lines().size());
    }
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OutputFlood)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConfigurationFiles(benchmark::State& state) {
    WorldEntry world;
    world.folder = "Wereld";
    world.cheats = true;
    WorldCreateOptions create;
    create.seed = "  caf\xC3\xA9:seed=1  ";
    for (auto _ : state) {
        benchmark::DoNotOptimize(write_server_properties(25565, world, create, 12, RconSettings{25575, std::string(32, 'a')}));
        benchmark::DoNotOptimize(ops_json_text(world, "Steve"));
    }
}
BENCHMARK(BM_ConfigurationFiles);

void BM_FreePorts(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(free_local_port_pair());
}
BENCHMARK(BM_FreePorts)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
