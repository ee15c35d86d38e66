// The local server's output path under a flood: typical server log lines cut by the
// reader's splitter and read by the watcher, through the line channel between the two
// threads' halves, in 8 KiB reads as the reader gets them. The server can print far
// faster than 100,000 lines a second only when something is wrong, and the reader must
// still keep the pipe empty then. Also the files written before every start, and
// whole starts of the tests' stand-in server (tests/tools/FakeServer.java, which needs
// a JDK): our share of a start beside the stand-in's own time to "Done", and the same
// start with 500,000 lines of output before "Done" through the real pipes. And the
// output path's memory under a full-speed flood of a minute.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "base/channel.h"
#include "singleplayer/local_server.h"
#include "singleplayer/server_config.h"
#include "singleplayer/server_output.h"
#include "support/fake_server.h"

namespace {

using BenchClock = std::chrono::steady_clock;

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
        auto [sender, receiver] = server_line_channel();
        std::thread reader([&bytes, sender = std::move(sender)]() mutable {
            LineSplitter splitter;
            const auto send = [&](std::string line) { sender.send(std::move(line)); };
            for (size_t at = 0; at < bytes.size(); at += 8192)
                splitter.feed(std::string_view(bytes).substr(at, 8192), send);
            splitter.finish(send);
            sender.reset();
        });
        // As the watcher takes them: everything ready at once, the dropped ones counted.
        ServerWatch watch(25565);
        std::vector<LocalServerEvent> events;
        std::deque<std::string> batch;
        for (;;) {
            const bool waiting = receiver.wait_for(std::chrono::milliseconds(100));
            watch.on_skipped(receiver.drain_into(batch));
            for (std::string& line : batch) watch.on_line(std::move(line), events);
            batch.clear();
            events.clear();
            if (!waiting && receiver.senders_gone()) break;
        }
        reader.join();
        benchmark::DoNotOptimize(watch.last_lines().size());
    }
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OutputFlood)->Unit(benchmark::kMillisecond)->UseRealTime();

// The game's frames while a stand-in server floods both its outputs at full speed
// through the real pipes, readers, queue and watcher: the frame time of a fixed frame
// (2 ms of work and the frame's look at the server's events) with the flood beside the
// same frames without it, and the lines a second the output path took in. The queue
// holds at most kQueuedLines lines whatever the rate, so memory stays flat.
double frame_work(std::vector<double>& numbers) {
    double sum = 0;
    for (double& x : numbers) {
        x = x * 1.0000001 + 0.5;
        sum += x / (1.0 + x * 1e-9);
    }
    return sum;
}

double mean_frame_millis(std::vector<double>& numbers, ChannelReceiver<LocalServerEvent>& events, size_t frames) {
    const auto start = BenchClock::now();
    for (size_t i = 0; i < frames; ++i) {
        benchmark::DoNotOptimize(frame_work(numbers));
        while (std::optional<LocalServerEvent> event = events.poll()) benchmark::DoNotOptimize(event->text.size());
    }
    return std::chrono::duration<double, std::milli>(BenchClock::now() - start).count() / static_cast<double>(frames);
}

// The game's side of a local server that floods both its outputs: the real pipes, the
// two readers, the line queue and the watcher, with the watcher's events for the game.
struct FloodPath {
    std::thread out, err, watcher;
    ChannelReceiver<LocalServerEvent> events;
    void join() {
        out.join();
        err.join();
        watcher.join();
    }
};

const std::string kFloodLine = "[12:34:56] [Server thread/ERROR]: Could not pass event TickEvent to Plugin v1.0";

// The stand-in server is the shell command; nothing on failure, with the reason.
std::optional<FloodPath> flood_path_start(const std::string& command, std::string& failure) {
    ProcessOptions options;
    options.program = "/bin/sh";
    options.args = {"-c", command};
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = options.stderr_mode = StdioMode::Pipe;
    Result<ChildProcess> started = process_start(options);
    if (!started) {
        failure = started.error().message;
        return std::nullopt;
    }
    auto child = std::make_shared<SharedChild>();
    child->process = std::move(started).value();
    auto flags = std::make_shared<LocalServerFlags>();
    auto [line_sender, line_receiver] = server_line_channel();
    FloodPath path;
    path.out = std::thread(server_output_reader, std::move(child->process.stdout_pipe), line_sender);
    path.err = std::thread(server_output_reader, std::move(child->process.stderr_pipe), line_sender);
    line_sender.reset();
    auto [event_sender, event_receiver] = channel_new<LocalServerEvent>();
    path.events = std::move(event_receiver);
    WorldEntry world;
    world.saves_folder = std::filesystem::temp_directory_path() / "zarn-bench-no-world";
    world.folder = "w";
    path.watcher = std::thread(local_server_watch, WatchSetup{child, flags, std::move(line_receiver), std::move(event_sender),
                                                              1, world.saves_folder / "server.pid", world, PlayerUuid{}});
    return path;
}

void BM_OutputFloodBesideFrames(benchmark::State& state) {
    constexpr size_t kLines = 4'000'000;  // two streams of this many
    constexpr size_t kFrames = 200;
    std::vector<double> numbers(1 << 16, 1.0);
    double quiet = 0, flooded = 0, lines_per_second = 0;
    for (auto _ : state) {
        auto [idle_sender, idle_receiver] = channel_new<LocalServerEvent>();
        quiet = mean_frame_millis(numbers, idle_receiver, kFrames);

        const std::string count = std::to_string(kLines);
        std::string failure;
        const auto flood_start = BenchClock::now();
        std::optional<FloodPath> path = flood_path_start("yes '" + kFloodLine + "' | head -n " + count + " & yes '" +
                                                             kFloodLine + "' | head -n " + count + " >&2; wait; exit 1",
                                                         failure);
        if (!path) {
            state.SkipWithError(failure.c_str());
            return;
        }
        flooded = mean_frame_millis(numbers, path->events, kFrames);
        path->out.join();
        path->err.join();
        lines_per_second = 2.0 * kLines / std::chrono::duration<double>(BenchClock::now() - flood_start).count();
        path->watcher.join();
    }
    state.counters["frame_ms_quiet"] = quiet;
    state.counters["frame_ms_flood"] = flooded;
    state.counters["frame_ms_rise"] = flooded - quiet;
    state.counters["lines/s"] = lines_per_second;
}
BENCHMARK(BM_OutputFloodBesideFrames)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A field of this process's status in KiB, as the kernel counts it ("VmRSS:" the
// resident memory now, "VmHWM:" its peak).
uint64_t status_kib(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == field) {
            uint64_t kib = 0;
            status >> kib;
            return kib;
        }
    }
    return 0;
}

// The output path's memory under a flood of ZARN_FLOOD_SECONDS (default 60) at full
// speed on both outputs, the game's frames taking the watcher's events every 16 ms:
// the resident memory above the idle process, sampled every frame (its highest and
// its last before the end), and the lines the path took in a second. The queue holds
// a fixed number of lines whatever the rate, so the growth stays flat.
void BM_OutputFloodMemory(benchmark::State& state) {
    const char* seconds_text = std::getenv("ZARN_FLOOD_SECONDS");
    const int seconds = seconds_text != nullptr && std::atoi(seconds_text) > 0 ? std::atoi(seconds_text) : 60;
    double highest_mib = 0, last_mib = 0, failure_bytes = 0, skipped = 0;
    for (auto _ : state) {
        const uint64_t idle = status_kib("VmRSS:");
        uint64_t highest = idle, last = idle;
        const std::string stream = "timeout " + std::to_string(seconds) + " yes '" + kFloodLine + "'";
        std::string failure;
        const auto flood_start = BenchClock::now();
        std::optional<FloodPath> path = flood_path_start(stream + " & " + stream + " >&2; wait; exit 1", failure);
        if (!path) {
            state.SkipWithError(failure.c_str());
            return;
        }
        std::string failure_text;
        const auto take_events = [&] {
            while (std::optional<LocalServerEvent> event = path->events.poll())
                if (event->kind == LocalServerEvent::Kind::Failed) failure_text = event->text;
        };
        while (BenchClock::now() - flood_start < std::chrono::seconds(seconds)) {
            take_events();
            last = status_kib("VmRSS:");
            highest = std::max(highest, last);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        path->join();
        take_events();
        highest_mib = static_cast<double>(highest - idle) / 1024.0;
        last_mib = static_cast<double>(last - idle) / 1024.0;
        // The failure text after the end: the last lines and the count of those dropped.
        failure_bytes = static_cast<double>(failure_text.size());
        const size_t at = failure_text.find("\xE2\x80\xA6 ");
        skipped = at == std::string::npos ? 0 : std::strtod(failure_text.c_str() + at + 4, nullptr);
    }
    state.counters["mib_above_idle_max"] = highest_mib;
    state.counters["mib_above_idle_last"] = last_mib;
    state.counters["failure_text_bytes"] = failure_bytes;
    state.counters["lines_skipped/s"] = skipped / seconds;
    state.counters["seconds"] = seconds;
}
BENCHMARK(BM_OutputFloodMemory)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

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


double seconds_since(BenchClock::time_point start) {
    return std::chrono::duration<double>(BenchClock::now() - start).count();
}

// The process's peak resident memory in MiB.
double peak_resident_mib() { return static_cast<double>(status_kib("VmHWM:")) / 1024.0; }

// Starts new worlds on the stand-in, in the failure mode `mode` ("" for none): the
// iteration time is the start call (Java probe, files, process, threads); the
// counters give the time from the call to the Ready event and the peak memory.
void run_stand_in_starts(benchmark::State& state, const char* mode) {
    const std::optional<std::filesystem::path>& root = FakeServerRoot::get();
    if (!root) {
        state.SkipWithError("no JDK (javac) to build the stand-in server");
        return;
    }
    FakeServerEnv env(*root);
    EnvGuard mode_guard("FAKE_SERVER_MODE");
    (void)env_set("FAKE_SERVER_MODE", mode);
    WorldCreateOptions create;
    create.name = "bench";
    create.seed = "1";
    double to_ready = 0;
    double resident_before = peak_resident_mib();
    for (auto _ : state) {
        const BenchClock::time_point start = BenchClock::now();
        Result<LocalServer> server = local_server_start(std::nullopt, create, "Steve", 12);
        state.SetIterationTime(seconds_since(start));
        if (!server) {
            state.SkipWithError(server.error().message.c_str());
            return;
        }
        bool ready = false;
        while (!ready && !local_server_exited(*server)) {
            for (const LocalServerEvent& event : local_server_poll_events(*server))
                ready = ready || event.kind == LocalServerEvent::Kind::Ready;
            if (!ready) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        to_ready += seconds_since(start);
        if (!ready) {
            state.SkipWithError("the stand-in ended before it was ready");
            return;
        }
        local_server_drop(*server);
    }
    state.counters["ms_to_ready"] = to_ready * 1000.0 / static_cast<double>(state.iterations());
    state.counters["peak_mib_added"] = peak_resident_mib() - resident_before;
    if (std::string_view(mode) == "flood")
        state.counters["lines/s"] = 500'000.0 * static_cast<double>(state.iterations()) / to_ready;
}

void BM_StandInStart(benchmark::State& state) { run_stand_in_starts(state, ""); }
BENCHMARK(BM_StandInStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

void BM_StandInStartFlood(benchmark::State& state) { run_stand_in_starts(state, "flood"); }
BENCHMARK(BM_StandInStartFlood)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
