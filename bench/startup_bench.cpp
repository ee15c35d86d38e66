// The whole program's start: `zarn menu` as a child process over the game-data
// fixture, from its start to the title menu, on every core and pinned to two; once
// with the block table's cache file from the previous start and once without it (the
// file removed before each start, so every start bakes the table). The time ends at
// the line the game logs (with ZARN_BOOT_TIMES) when it has drawn its first frame of
// the title menu, or, for a reference program that does not log it, at the last line
// logged before that frame, which comes a little sooner. Beside it the resident
// memory at the title menu 30 s after that line.
//
// Run from a build folder: build-*/startup_bench. The fixture is made (or found) in
// ./gamedata-fixture by tests/tools/gamedata_fixture.py, which needs the npm peers
// (tests/peers/node_modules). Without DISPLAY the bench starts an Xvfb of its own.
//
// The aims: the title menu within 1.0 s on 8 cores and 2.0 s on 2 cores with the
// cache; at most 250 MiB resident at the title. The loading screen stays at least
// 1.5 s, so with the fixture the title menu cannot come sooner than that.
//
// The check: the game logs the block table's summary the same with and without the
// cache file, and the file is there after the first start.
//
// With ZARN_STARTUP_REFERENCE set to another build's zarn, the same rows run for that
// program too (program:1), so a change is measured beside the program before it in
// one run (with ZARN_STARTUP_REFERENCE_MARKS set the reference is timed to the
// first-frame line too). The boot's stage times and the game thread's marks
// (ZARN_BOOT_TIMES) are printed for the last start of each row.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "whole_program.h"

namespace {

using namespace whole_program;
using Clock = std::chrono::steady_clock;

// The last of the help lines the game logs just before its first frame, and the line
// of its start-up marks logged when the first frame of the title menu is drawn.
constexpr std::string_view kLastLineBeforeFrames = "T opent de chat";
constexpr std::string_view kFirstTitleFrame = "Starttijden: ";

fs::path data_folder() { return whole_program::data_folder("startup-bench-data"); }

struct Start {
    double seconds = 0;  // to the last line before the first frame
    std::string log;
    uint64_t resident_kib = 0;
};

// The program a row starts: this build's, or the reference build's.
std::string program_for(bool reference) {
    if (!reference) return test_binary_path("/zarn");
    const std::optional<std::string> other = env_get("ZARN_STARTUP_REFERENCE");
    if (!other || other->empty()) bench_fail("no ZARN_STARTUP_REFERENCE for the reference rows");
    return *other;
}

// Everything the boot keeps between starts in the data folder.
void remove_caches() {
    for (const fs::directory_entry& entry : fs::directory_iterator(data_folder())) {
        const std::string name = entry.path().filename().string();
        if (name.find("cache") != std::string::npos || name.find("digest") != std::string::npos) fs::remove(entry.path());
    }
}

// One start of the game in a fresh working folder; cores 0 means all of them. With
// settle set, the resident memory is read that long after the title menu.
Start start_game(bool keep_cache, unsigned cores, std::chrono::seconds settle = std::chrono::seconds(0),
                 bool reference = false) {
    if (!keep_cache) remove_caches();
    const fs::path folder = fresh_folder("startup-bench-run");
    const Clock::time_point begin = Clock::now();
    ChildProcess child = start_zarn(folder, data_folder(), {"menu", "bench"}, cores, program_for(reference),
                                    {{"ZARN_BOOT_TIMES", "1"}});
    Start start;
    start.log = wait_for_log_line(child, folder, kLastLineBeforeFrames);
    // A program that marks its first title frame is timed to that mark.
    if (!reference || env_get("ZARN_STARTUP_REFERENCE_MARKS"))
        start.log = wait_for_log_line(child, folder, kFirstTitleFrame);
    start.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    if (settle.count() > 0) {
        std::this_thread::sleep_for(settle);
        start.resident_kib = resident_kib(child.id);
    }
    (void)process_kill(child);
    (void)process_wait(child);
    return start;
}

std::string log_line(const std::string& log, std::string_view start) {
    const size_t at = log.find(start);
    return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
}

std::string blocks_line(const std::string& log) { return log_line(log, "Blokken: "); }

std::string stage_times(const std::string& log) {
    const std::string marks = log_line(log, kFirstTitleFrame);
    return log_line(log, "Laadtijden: ") + (marks.empty() ? "" : "; " + marks);
}

void check_same() {
    const Start built = start_game(false, 0);
    if (!fs::exists(data_folder() / "blocks-cache.bin")) bench_fail("no cache file after the first start");
    const Start cached = start_game(true, 0);
    bench_require(!blocks_line(built.log).empty(), "the block table's summary is logged");
    bench_require(blocks_line(built.log) == blocks_line(cached.log),
                  "the block table from the cache file: " + blocks_line(cached.log) + " against " + blocks_line(built.log));
}

// Arguments: whether the cache file stays, the cores (0 = all), and whether the
// reference program runs.
void startup_to_title_menu(benchmark::State& state) {
    const bool keep_cache = state.range(0) != 0;
    const unsigned cores = static_cast<unsigned>(state.range(1));
    const bool reference = state.range(2) != 0;
    if (reference && !env_get("ZARN_STARTUP_REFERENCE")) return state.SkipWithError("no ZARN_STARTUP_REFERENCE");
    // Writes the files the timed starts read.
    if (keep_cache) (void)start_game(false, 0, std::chrono::seconds(0), reference);
    std::string times;
    for (auto _ : state) {
        const Start start = start_game(keep_cache, cores, std::chrono::seconds(0), reference);
        state.SetIterationTime(start.seconds);
        times = stage_times(start.log);
    }
    if (!times.empty()) state.SetLabel(times);
}
BENCHMARK(startup_to_title_menu)
    ->ArgNames({"cache", "cores", "reference"})
    ->ArgsProduct({{1, 0}, {0, 2}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The resident memory 30 s after the title menu appeared, with the cache.
void resident_at_title_menu(benchmark::State& state) {
    for (auto _ : state) {
        const Start start = start_game(true, 0, std::chrono::seconds(30));
        state.counters["MiB"] = static_cast<double>(start.resident_kib) / 1024.0;
        state.SetIterationTime(start.seconds);
    }
}
BENCHMARK(resident_at_title_menu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_same); }
