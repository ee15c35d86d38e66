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
// a loading frame's list build and upload under 0.2 ms; the pictures, font, splashes
// and entity kinds of stage 720 within 1.5 times the reading and inflating of the
// same jar entries alone (boot_stage_720_reading_alone) and under 300 ms.
//
// The boot runs offline here (ZARN_OFFLINE): the extra game files are never fetched.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <filesystem>
#include <optional>

#include "bench_check.h"
#include "bench_gl_context.h"
#include "client/boot.h"
#include "client/boot_items.h"
#include "client/boot_language.h"
#include "client/boot_loaders.h"
#include "client/boot_pictures.h"
#include "client/frame_loop.h"
#include "client/loading_screen.h"
#include "client/startup_sounds.h"
#include "gamedata/block_table_build.h"
#include "platform/window.h"
#include "platform/env.h"
#include "ui/bitmap_font_load.h"
#include "ui/ui_renderer.h"

#include <zlib.h>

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
    for (const char* file : {"blocks.txt", "client-jar.txt", "entities.txt"})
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

// With cache:1 the item models come from the cache file a previous load wrote (checked
// first to hold as many models and textures as the build); with cache:0 the file is
// removed before each load, so every load builds them from the jar.
void boot_stage_620_items(benchmark::State& state) {
    const std::filesystem::path dir = data_folder(state.range(0) != 0);
    const bool keep_cache = state.range(1) != 0;
    const std::filesystem::path cache = dir / "items-cache.bin";
    if (keep_cache) {
        const auto built = boot_load_items(dir, nullptr);
        const auto cached = boot_load_items(dir, nullptr);
        bench_require(built.ok() == cached.ok() &&
                          (!built.ok() || (built->models.entries.size() == cached->models.entries.size() &&
                                           built->models.textures.size() == cached->models.textures.size())),
                      "the item models from the cache file are the built ones");
    }
    for (auto _ : state) {
        if (!keep_cache) std::filesystem::remove(cache);
        auto table = boot_load_items(dir, nullptr);
        benchmark::DoNotOptimize(table.ok() ? table->entries.size() : 0);
    }
}
BENCHMARK(boot_stage_620_items)
    ->ArgNames({"fixture", "cache"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The second half of stage 720 on the fixture's jar, opened once as the stage has it.
void boot_stage_720_pictures(benchmark::State& state) {
    const std::filesystem::path dir = data_folder(true);
    auto jar = boot_open_client_jar(dir);
    if (!jar) return state.SkipWithError(jar.error().message.c_str());
    size_t sprites = 0;
    for (auto _ : state) {
        GameData data;
        data.entities.types = boot_load_entity_kinds(dir);
        boot_load_pictures(data, *jar);
        boot_load_font(data, *jar);
        data.splashes = boot_load_splashes(*jar);
        sprites = data.sprites.size();
        benchmark::DoNotOptimize(data.particle_textures.size());
    }
    state.counters["sprites"] = static_cast<double>(sprites);
    state.counters["entries"] = static_cast<double>(boot_picture_entries(*jar).size());
}
BENCHMARK(boot_stage_720_pictures)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The bytes a PNG's IDAT chunks inflate to, through zlib.
size_t inflate_png_data(const std::vector<uint8_t>& png, std::vector<uint8_t>& scratch) {
    std::vector<uint8_t> idat;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 | png[at + 3];
        if (at + 12 + length > png.size()) break;
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) idat.insert(idat.end(), &png[at + 8], &png[at + 8] + length);
        at += 12 + length;
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return 0;
    z.next_in = idat.data();
    z.avail_in = static_cast<uInt>(idat.size());
    size_t total = 0;
    int code = Z_OK;
    while (code == Z_OK) {
        z.next_out = scratch.data();
        z.avail_out = static_cast<uInt>(scratch.size());
        code = inflate(&z, Z_NO_FLUSH);
        total += scratch.size() - z.avail_out;
    }
    inflateEnd(&z);
    return total;
}

// The reference: the same entries read from the jar, each PNG's pixel data inflated
// by zlib and nothing more (no unfiltering, no RGBA, no sprites, no glyphs).
void boot_stage_720_reading_alone(benchmark::State& state) {
    const std::filesystem::path dir = data_folder(true);
    auto jar = boot_open_client_jar(dir);
    if (!jar) return state.SkipWithError(jar.error().message.c_str());
    const std::vector<std::string> entries = boot_picture_entries(*jar);
    std::vector<uint8_t> scratch(1 << 16);
    for (auto _ : state) {
        size_t bytes = 0;
        for (const std::string& entry : entries) {
            auto data = zip_read(*jar, entry);
            if (!data) continue;
            bytes += entry.ends_with(".png") ? inflate_png_data(*data, scratch) : data->size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(boot_stage_720_reading_alone)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The font of the fixture's description over its decoded pages (each page handed
// over as a copy, as a fresh decode would give it).
void bitmap_font_build_fixture(benchmark::State& state) {
    auto jar = boot_open_client_jar(data_folder(true));
    if (!jar) return state.SkipWithError(jar.error().message.c_str());
    const std::string description = zip_read_text(*jar, "assets/minecraft/font/include/default.json").value_or("");
    std::map<std::string, PngImage, std::less<>> pages;
    for (const std::string& entry : boot_jar_entries(*jar, "assets/minecraft/textures/font/", ".png"))
        if (auto bytes = zip_read(*jar, entry))
            if (auto image = png_decode(*bytes)) pages[entry.substr(26)] = std::move(image).value();
    const BitmapFontPageReader reader = [&pages](std::string_view file) -> std::optional<PngImage> {
        auto found = pages.find(file);
        if (found == pages.end()) return std::nullopt;
        return found->second;
    };
    size_t glyphs = 0;
    for (auto _ : state) {
        BitmapFontBuild build = bitmap_font_build_from_text(description, reader);
        glyphs = build.font.glyphs.size();
        benchmark::DoNotOptimize(build.pages.data());
    }
    state.counters["glyphs"] = static_cast<double>(glyphs);
}
BENCHMARK(bitmap_font_build_fixture)->Unit(benchmark::kMicrosecond);

// What the pictures of stage 720 hold: their pixel bytes, and the resident memory
// they added (meaningful in a run of its own:
//     boot_bench --benchmark_filter=stage_720_picture_memory).
void stage_720_picture_memory(benchmark::State& state) {
    const std::filesystem::path dir = data_folder(true);
    auto jar = boot_open_client_jar(dir);
    if (!jar) return state.SkipWithError(jar.error().message.c_str());
    static std::vector<GameData> held;
    double pixels = 0, grown = 0;
    for (auto _ : state) {
        const uint64_t before = process_memory_usage().resident;
        GameData data;
        boot_load_pictures(data, *jar);
        boot_load_font(data, *jar);
        grown = static_cast<double>(process_memory_usage().resident - before);
        pixels = 0;
        for (const GuiSprite& sprite : data.sprites) pixels += static_cast<double>(sprite.pixels.size());
        for (const auto* list : {&data.celestial, &data.particle_textures})
            for (const PngImage& image : *list) pixels += static_cast<double>(image.rgba.size());
        pixels += static_cast<double>(data.crack_stages.size() * kCrackStageBytes);
        if (data.clouds) pixels += static_cast<double>(data.clouds->rgba.size());
        if (data.weather) pixels += static_cast<double>(data.weather->first.rgba.size() + data.weather->second.rgba.size());
        held.push_back(std::move(data));
    }
    state.counters["pixel_MB"] = pixels / 1e6;
    state.counters["resident_grown_MB"] = grown / 1e6;
}
BENCHMARK(stage_720_picture_memory)->Iterations(1)->Unit(benchmark::kMillisecond);

void startup_click(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(startup_click_sound()->samples.data());
}
BENCHMARK(startup_click)->Unit(benchmark::kMicrosecond);

void startup_jingle_synthesis(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(startup_jingle()->samples.data());
}
BENCHMARK(startup_jingle_synthesis)->Unit(benchmark::kMillisecond);

// The CPU side of a frame mid-way: the list rebuilt and uploaded, not drawn.
void loading_frame_build_and_upload(benchmark::State& state) {
    if (!have_display()) return state.SkipWithError("no DISPLAY");
    BenchGlContext context = open_bench_gl_context();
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
    static std::optional<BenchGlContext> context;
    static std::vector<GameData> held;
    if (!context) context = open_bench_gl_context();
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

int main(int argc, char** argv) {
    (void)env_set("ZARN_OFFLINE", "1");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
