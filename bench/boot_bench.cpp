// The boot and the loading screen: the boot to its hand-over and each of its stages,
// without game files and over the game-data fixture with the 26.3 item list; the CPU
// side of one loading frame (list build and upload); the resident memory at the title
// backdrop beside the empty window; the synthesis of the two start-up sounds.
//
// Run from a build folder: build-*/boot_bench. The fixture is made (or found) in
// ./gamedata-fixture by tests/tools/gamedata_fixture.py, which needs the npm peers
// (tests/peers/node_modules). The window benchmarks need an X server with GLX; without
// a display start one, `Xvfb :9 -screen 0 1920x1080x24 -noreset &`, and run with
// DISPLAY=:9.
//
// The aims: the hand-over within 1 s with the fixture (the screen itself stays 1.5 s);
// a loading frame's list build and upload under 0.2 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "bench_check.h"
#include "client/boot.h"
#include "client/boot_items.h"
#include "client/boot_language.h"
#include "client/frame_loop.h"
#include "client/loading_screen.h"
#include "client/startup_sounds.h"
#include "gamedata/block_table_build.h"
#include "platform/window.h"
#include "ui/ui_renderer.h"

namespace {

const std::filesystem::path& fixture() {
    static const std::filesystem::path dir = [] {
        const std::filesystem::path out = std::filesystem::current_path() / "gamedata-fixture";
        const std::string command = "python3 '" ZARN_SOURCE_DIR "/tests/tools/gamedata_fixture.py' '" + out.string() + "' >/dev/null";
        if (std::system(command.c_str()) != 0) bench_fail("the game-data fixture could not be built");
        return out;
    }();
    return dir;
}

// A data folder: empty, or the fixture's block list and jar with the 26.3 items.
std::filesystem::path data_folder(bool with_fixture) {
    const std::filesystem::path dir =
        std::filesystem::current_path() / (with_fixture ? "boot-bench-data" : "boot-bench-empty");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    if (!with_fixture) return dir;
    for (const char* file : {"blocks.txt", "client-jar.txt"})
        std::filesystem::copy_file(fixture() / file, dir / file);
    std::filesystem::copy_file(ZARN_SOURCE_DIR "/tests/client/fixtures/items_26.3.txt", dir / "items.txt");
    return dir;
}

BootConfig config_for(const std::filesystem::path& dir) { return {dir, (dir / "zarn-settings.txt").string()}; }

// Start of the thread to the record on the game thread's side of the channel.
void boot_to_handover(benchmark::State& state) {
    const std::filesystem::path dir = data_folder(state.range(0) != 0);
    for (auto _ : state) {
        auto boot = boot_start(config_for(dir));
        if (!boot) return state.SkipWithError(boot.error().message.c_str());
        std::optional<GameData> data = boot->game_data.receive();
        if (!data) return state.SkipWithError("no hand-over");
        benchmark::DoNotOptimize(data->items.entries.size());
    }
}
BENCHMARK(boot_to_handover)->ArgName("fixture")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void boot_stage_30_languages(benchmark::State& state) {
    const std::filesystem::path dir = data_folder(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(boot_read_minecraft_table(dir, "en_us").size());
}
BENCHMARK(boot_stage_30_languages)->ArgName("fixture")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void boot_stage_120_blocks(benchmark::State& state) {
    const std::filesystem::path dir = data_folder(state.range(0) != 0);
    for (auto _ : state) {
        auto table = blocks_load(dir);
        benchmark::DoNotOptimize(table.ok() ? table->states.size() : block_table_fallback().states.size());
    }
}
BENCHMARK(boot_stage_120_blocks)->ArgName("fixture")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void boot_stage_620_items(benchmark::State& state) {
    const std::filesystem::path dir = data_folder(state.range(0) != 0);
    for (auto _ : state) {
        auto table = boot_load_items(dir, nullptr);
        benchmark::DoNotOptimize(table.ok() ? table->entries.size() : 0);
    }
}
BENCHMARK(boot_stage_620_items)->ArgName("fixture")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void startup_click(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(startup_click_sound().samples.data());
}
BENCHMARK(startup_click)->Unit(benchmark::kMicrosecond);

void startup_jingle_synthesis(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(startup_jingle().samples.data());
}
BENCHMARK(startup_jingle_synthesis)->Unit(benchmark::kMillisecond);

bool have_display() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

struct Context {
    GameWindow window;
    GlFunctions gl;
};

Context open_context() {
    auto window = window_create();
    if (!window) bench_fail("window: " + window.error().message);
    if (auto made = gl_context_create(*window); !made) bench_fail("context: " + made.error().message);
    Context context{std::move(*window), {}};
    const GameWindow& w = context.window;
    auto gl = gl_functions_load([&w](const char* name) { return gl_load_function(w, name); });
    if (!gl) bench_fail(gl.error().message);
    context.gl = *gl;
    return context;
}

// The CPU side of a frame mid-way: the list rebuilt and uploaded, not drawn.
void loading_frame_build_and_upload(benchmark::State& state) {
    if (!have_display()) return state.SkipWithError("no DISPLAY");
    Context context = open_context();
    auto list = ui_renderer_new(context.gl, {logo_sprite()});
    if (!list) return state.SkipWithError(list.error().message.c_str());
    float seconds = 0;
    for (auto _ : state) {
        ui_clear(*list);
        loading_screen_build(*list, {1280, 720, seconds, 0.5f, "Blokken en texturen laden"});
        ui_finish_frame(*list, context.gl);
        seconds += 0.006f;
    }
    state.counters["vertices"] = static_cast<double>(ui_vertex_total(*list));
}
BENCHMARK(loading_frame_build_and_upload)->Unit(benchmark::kMicrosecond);

// Resident memory once the title backdrop is swapped: the empty window (-1), then
// with the record of a boot without game files (0) and over the fixture (1) held as
// the game holds it. Memory freed in one process is not given back, so each figure
// means something only in a run of its own:
//     boot_bench --benchmark_filter='resident_at_title_backdrop/fixture:1/'
// (on the author's machine 75 MB, 76 MB and 159 MB).
void resident_at_title_backdrop(benchmark::State& state) {
    if (!have_display()) return state.SkipWithError("no DISPLAY");
    static std::optional<Context> context;
    static std::vector<GameData> held;
    if (!context) context = open_context();
    for (auto _ : state) {
        if (state.range(0) >= 0) {
            BootProgress progress;
            held.push_back(boot_load_game_data(progress, config_for(data_folder(state.range(0) != 0))));
        }
        FrameIo io = frame_io_for_window(context->window, context->gl);
        io.draw_title_backdrop(1280, 720);
        io.present();
        context->gl.glFinish();
    }
    state.counters["resident_MB"] = static_cast<double>(process_memory_usage().resident) / 1e6;
}
BENCHMARK(resident_at_title_backdrop)->ArgName("fixture")->Arg(-1)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
