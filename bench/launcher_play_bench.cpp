// "Spelen" from the request to the game's first instruction, beside a bare start of the
// same program: the aim is within 5 ms of it. The program is this benchmark itself: run
// with "menu" it writes the monotonic clock's reading at the top of main() to the file
// that ZARN_BENCH_STAMP names and ends, so both starts pay the same loading.
// Also the watcher's pass while a game runs (aim: under 0.1 s of CPU an hour at four
// passes a second) and the hardware probe (aim: under 100 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench_check.h"
#include "launcher/page.h"
#include "launcher/play.h"
#include "launcher/router.h"
#include "launcher/watcher.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/hardware_probe.h"

namespace fs = std::filesystem;

namespace {

fs::path g_root;
fs::path g_stamp;

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t read_stamp() {
    std::ifstream in(g_stamp);
    int64_t value = 0;
    in >> value;
    return value;
}

std::shared_ptr<LauncherShared> play_state() {
    auto shared = std::make_shared<LauncherShared>();
    LauncherState& s = shared->state;
    s.store_path = g_root / "home" / "launcher.json";
    s.clients_dir = g_root / "home" / "clients";
    s.game_data_dir = g_root / "home" / "data";
    s.lock_path = g_root / "home" / "local" / "launcher.lock";
    s.exe_path = path_from_utf8(console_program_path().value_or(""));
    s.token = "0123456789abcdef0123456789abcdef";
    s.port = 4242;
    s.page = std::make_shared<const LauncherPage>(launcher_page(s.token));
    s.self = shared;
    s.store.accounts.push_back(Account{"a1", "Alex", "offline", "", ""});
    ClientProfile client;
    client.id = "c1";
    client.name = "Eerste";
    s.store.clients.push_back(client);
    s.store.servers.push_back(ServerEntry{"s1", "Thuis", "thuis.example"});
    return shared;
}

HttpRequest play_request() {
    HttpRequest r;
    r.method = "POST";
    r.path = "/api/play";
    r.headers = {{"Host", "127.0.0.1:4242"}, {"X-Zarn-Token", "0123456789abcdef0123456789abcdef"}};
    r.body = R"({"client":"c1"})";
    return r;
}

void BM_BareStart(benchmark::State& st) {
    ProcessOptions options;
    options.program = path_to_utf8(path_from_utf8(console_program_path().value_or("")));
    options.args = {"menu", "Alex"};
    options.stdin_mode = options.stdout_mode = options.stderr_mode = StdioMode::Null;
    for (auto _ : st) {
        const int64_t start = now_ns();
        ChildProcess child = process_start(options).value();
        (void)process_wait(child);
        st.SetIterationTime(static_cast<double>(read_stamp() - start) / 1e9);
    }
}
BENCHMARK(BM_BareStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_PlayRequest(benchmark::State& st) {
    auto shared = play_state();
    const HttpRequest request = play_request();
    for (auto _ : st) {
        const int64_t start = now_ns();
        const RouteOutcome out = launcher_route(*shared, request);
        if (out.response.status != 200) st.SkipWithError(out.response.body.c_str());
        std::lock_guard lock(shared->mutex);
        if (!shared->state.game) break;
        (void)process_wait(shared->state.game->process);
        st.SetIterationTime(static_cast<double>(read_stamp() - start) / 1e9);
        launcher_watch_game(shared->state, LauncherClock::now());
    }
}
BENCHMARK(BM_PlayRequest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// A pass with a running game: the process test and the idle test.
void BM_WatcherPassWhilePlaying(benchmark::State& st) {
    auto shared = play_state();
    ProcessOptions options;
    options.program = "sleep";
    options.args = {"600"};
    options.stdin_mode = options.stdout_mode = options.stderr_mode = StdioMode::Null;
    LauncherState& s = shared->state;
    s.game.emplace(RunningGame{process_start(options).value(), "c1", LauncherClock::now(), false});
    s.last_request = LauncherClock::now();
    s.request_seen = true;
    for (auto _ : st) benchmark::DoNotOptimize(launcher_watch_pass(s, LauncherClock::now()));
    (void)process_kill(s.game->process);
    (void)process_wait(s.game->process);
    s.game.reset();
}
BENCHMARK(BM_WatcherPassWhilePlaying)->Unit(benchmark::kMicrosecond);

void BM_HardwareProbe(benchmark::State& st) {
    for (auto _ : st) benchmark::DoNotOptimize(hardware_probe());
}
BENCHMARK(BM_HardwareProbe)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "menu") == 0) {
        const int64_t stamp = now_ns();
        if (const char* path = std::getenv("ZARN_BENCH_STAMP")) {
            if (FILE* f = std::fopen(path, "w")) {
                std::fprintf(f, "%lld\n", static_cast<long long>(stamp));
                std::fclose(f);
            }
        }
        return 0;
    }
    g_root = fs::temp_directory_path() / ("zarn-play-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(g_root / "home" / "local");
    g_stamp = g_root / "stamp.txt";
    (void)env_set("ZARN_BENCH_STAMP", path_to_utf8(g_stamp));
    const int code = bench_main(argc, argv, [] {});
    fs::remove_all(g_root);
    return code;
}
