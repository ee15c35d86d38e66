// The whole program's join: `zarn play ADDRESS` as a child process under X over the
// game-data fixture, joining the tests' scripted server, which sends the 5 x 5 columns
// around the spawn as its first batch. Timed from the moment the server has written
// the batch's end (it prints its monotonic clock then, the same clock as this
// program's steady_clock) to the first moment the game's window shows the world: the
// ground in front of the player, near and far, read back from the X server. The game
// is started well before, so its boot is not in the time; the world renderer is made
// at start-up too, before the connection. Beside it the resident memory 30 s in
// the world at render distance 12.
//
// Run from a build folder: build-*/join_bench (see whole_program.h for the fixture and
// the display). ZARN_BENCH_PROGRAM=PATH times another build of the program (an older
// one, say) the same way. With ZARN_JOIN_REFERENCE=PATH each round joins with that
// program too, right after this build's join, and the row gives both medians and
// their ratio: on a loaded machine only the ratio within one run means much.
//
// The aims: the world within 1.0 s of the batch; at most 350 MiB resident in the world
// at render distance 12. The scripted server sends 25 columns and no more, of which
// the nine with all their neighbours are meshed, so the memory row holds that world.
//
// The check: in the world the game has logged its spawn, the ground shows grass where
// the probes look and the sky is above the horizon.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "whole_program.h"
#include "x_window.h"

namespace {

using namespace whole_program;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kSpawned = "Gespawnd op";

fs::path data_folder() { return whole_program::data_folder("join-bench-data"); }

// Places in the window, as fractions of its size, where the world shows grass from the
// spawn (looking along the flat ground, the horizon just below the middle): near and
// far, left, middle and right. And one that shows the sky.
constexpr std::pair<double, double> kGround[] = {{0.05, 0.90}, {0.95, 0.90}, {0.05, 0.57}, {0.95, 0.57}, {0.5, 0.56}};
constexpr std::pair<double, double> kSky = {0.5, 0.06};
constexpr int kPatch = 6;

// The mean colour of a small square of the window around a place.
x_window::Rgb patch_at(Window window, std::pair<int, int> size, std::pair<double, double> place) {
    const int x = static_cast<int>(place.first * size.first) - kPatch / 2;
    const int y = static_cast<int>(place.second * size.second) - kPatch / 2;
    XImage* image = XGetImage(x_window::x_display(), window, x, y, kPatch, kPatch, AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    x_window::Rgb sum;
    for (int row = 0; row < kPatch; ++row) {
        for (int column = 0; column < kPatch; ++column) {
            const unsigned long value = XGetPixel(image, column, row);
            sum.r += static_cast<int>((value >> 16) & 0xff);
            sum.g += static_cast<int>((value >> 8) & 0xff);
            sum.b += static_cast<int>(value & 0xff);
        }
    }
    XDestroyImage(image);
    constexpr int n = kPatch * kPatch;
    return {sum.r / n, sum.g / n, sum.b / n};
}

bool grass(x_window::Rgb c) { return c.g > c.r + 10 && c.g > c.b + 25; }
bool sky(x_window::Rgb c) { return c.b > c.r + 40 && c.b > 200; }

bool world_shows(Window window) {
    const std::pair<int, int> size = x_window::window_size(window);
    if (size.first < 64 || size.second < 64) return false;
    for (const auto& place : kGround)
        if (!grass(patch_at(window, size, place))) return false;
    return sky(patch_at(window, size, kSky));
}

std::string describe(Window window) {
    const std::pair<int, int> size = x_window::window_size(window);
    std::string text = std::to_string(size.first) + "x" + std::to_string(size.second) + ":";
    auto add = [&](std::pair<double, double> place) {
        const x_window::Rgb c = patch_at(window, size, place);
        text += " (" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
    };
    for (const auto& place : kGround) add(place);
    add(kSky);
    return text;
}

struct Join {
    double seconds = 0;  // from the batch's end to the first frame that shows the world
    std::string log;
    uint64_t resident_kib = 0;
    bool shows = false;
    std::string pixels;
};

// One join in a fresh working folder at render distance 12; with settle set, the
// resident memory is read that long after the world showed. `program` empty: this
// build's (or ZARN_BENCH_PROGRAM's).
Join join_once(std::chrono::seconds settle = std::chrono::seconds(0), const std::string& program = {}) {
    const fs::path folder = fresh_folder("join-bench-run");
    std::ofstream(folder / "zarn-settings.txt", std::ios::app) << "render_distance=12\n";
    ScriptedServer server("hold-play-wide");
    ChildProcess child = start_zarn(folder, data_folder(), {"play", server.address, "bench"}, 0, program,
                                    {{"ZARN_BOOT_TIMES", "1"}});
    const Window window = x_window::window_of(child.id);
    const std::string batch = server.read_line();
    if (!batch.starts_with("batch ")) bench_fail("the scripted server's line: " + batch);
    const int64_t sent_nanos = std::strtoll(batch.c_str() + 6, nullptr, 10);
    Join join;
    const Clock::time_point sent{std::chrono::nanoseconds(sent_nanos)};
    while (!world_shows(window)) {
        if (Clock::now() - sent > std::chrono::seconds(60)) {
            join.pixels = describe(window);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    join.seconds = std::chrono::duration<double>(Clock::now() - sent).count();
    join.shows = join.pixels.empty();
    if (settle.count() > 0) {
        std::this_thread::sleep_for(settle);
        join.resident_kib = resident_kib(child.id);
    }
    if (join.shows) join.pixels = describe(window);
    join.log = wait_for_log_line(child, folder, kSpawned);
    (void)process_kill(child);
    (void)process_wait(child);
    return join;
}

void check_same() {
    const Join join = join_once();
    bench_require(join.shows, "the world shows within 60 s of the batch; the window: " + join.pixels);
    bench_require(join.log.find(kSpawned) != std::string::npos, "the game logs its spawn");
}

std::string stage_times(const std::string& log) {
    const size_t at = log.find("Laadtijden: ");
    return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
}

double median_ms(std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    return seconds.empty() ? 0.0 : seconds[seconds.size() / 2] * 1000.0;
}

void join_to_world(benchmark::State& state) {
    const std::optional<std::string> reference = env_get("ZARN_JOIN_REFERENCE");
    std::vector<double> ours, theirs;
    std::string times;
    for (auto _ : state) {
        const Join join = join_once();
        if (!join.shows) return state.SkipWithError(("the world did not show: " + join.pixels).c_str());
        state.SetIterationTime(join.seconds);
        ours.push_back(join.seconds);
        times = stage_times(join.log);
        if (!reference || reference->empty()) continue;
        const Join before = join_once(std::chrono::seconds(0), *reference);
        if (!before.shows) return state.SkipWithError(("the reference's world did not show: " + before.pixels).c_str());
        theirs.push_back(before.seconds);
    }
    state.counters["median_ms"] = median_ms(ours);
    if (!theirs.empty()) {
        state.counters["reference_median_ms"] = median_ms(theirs);
        state.counters["ratio"] = median_ms(ours) / median_ms(theirs);
    }
    if (!times.empty()) state.SetLabel(times);
}
BENCHMARK(join_to_world)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// The resident memory 30 s after the world showed, at render distance 12.
void resident_in_world(benchmark::State& state) {
    for (auto _ : state) {
        const Join join = join_once(std::chrono::seconds(30));
        state.counters["MiB"] = static_cast<double>(join.resident_kib) / 1024.0;
        state.SetIterationTime(join.seconds);
    }
}
BENCHMARK(resident_in_world)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_same); }
