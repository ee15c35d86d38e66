// The item model table and the icon atlas over the game-data fixture's jar: loading
// every item's model (aim: under 0.3 s), and rebuilding the atlas at GUI scales 2, 3
// and 6, as a scale change does: whole (the image in fresh memory, as tests make it)
// and in bands (as the interface uploads it).
//
// Run from a build folder: build-*/item_models_bench. The fixture is made (or found) in
// ./gamedata-fixture by tests/tools/gamedata_fixture.py, which needs the npm peers.
#include "bench_check.h"
#include "gamedata/item_icon_atlas.h"
#include "gamedata/item_models.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

ZipArchive& fixture_jar() {
    static ZipArchive jar = [] {
        const std::filesystem::path out = std::filesystem::current_path() / "gamedata-fixture";
        const std::string command = "python3 '" ZARN_SOURCE_DIR "/tests/tools/gamedata_fixture.py' '" + out.string() + "' >/dev/null";
        if (std::system(command.c_str()) != 0) bench_fail("the game-data fixture could not be built");
        Result<ZipArchive> opened = zip_open((out / "client.jar").string());
        if (!opened) bench_fail("the fixture jar could not be opened");
        return std::move(opened).value();
    }();
    return jar;
}

const std::vector<std::string>& item_names() {
    static const std::vector<std::string> names = [] {
        const std::string prefix = "assets/minecraft/items/";
        std::vector<std::string> out;
        for (const auto& [name, entry] : fixture_jar().entries)
            if (name.starts_with(prefix) && name.ends_with(".json"))
                out.push_back(name.substr(prefix.size(), name.size() - prefix.size() - 5));
        std::sort(out.begin(), out.end());
        return out;
    }();
    return names;
}

void BM_LoadItemModels(benchmark::State& state) {
    for (auto _ : state) {
        ItemModels models = assets_load_item_models(item_names(), fixture_jar(), nullptr);
        benchmark::DoNotOptimize(models.entries.data());
    }
    state.counters["items"] = static_cast<double>(item_names().size());
}
BENCHMARK(BM_LoadItemModels)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RebuildAtlas(benchmark::State& state) {
    static const ItemModels models = assets_load_item_models(item_names(), fixture_jar(), nullptr);
    const uint32_t n = icon_size_for_scale(static_cast<float>(state.range(0)));
    for (auto _ : state) {
        ItemIconAtlas atlas = icons_render_atlas(models, n);
        benchmark::DoNotOptimize(atlas.rgba.data());
    }
}
BENCHMARK(BM_RebuildAtlas)->Arg(2)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);

// Every icon as the interface draws one when it is first shown: one cell at a time in
// the same memory, each handed on (to the GPU there) before the next is drawn. A frame
// asks for a few dozen at most, so a cell costs this over the icon count.
void BM_EveryIconCellByCell(benchmark::State& state) {
    static const ItemModels models = assets_load_item_models(item_names(), fixture_jar(), nullptr);
    const uint32_t n = icon_size_for_scale(static_cast<float>(state.range(0)));
    for (auto _ : state) {
        const ItemIconAtlas plan = icons_plan_atlas(models, n);
        std::vector<uint8_t> cell;
        for (uint32_t g = 0; g < plan.drawn; ++g) {
            icons_render_cell(models, n, g, cell);
            benchmark::DoNotOptimize(cell.data());
        }
    }
    state.counters["icons"] = static_cast<double>(models.icon_entry_count);
}
BENCHMARK(BM_EveryIconCellByCell)->Arg(2)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);

void check_once() {
    const ItemModels models = assets_load_item_models(item_names(), fixture_jar(), nullptr);
    bench_require(models.icon_entry_count == item_names().size() + 4, "one entry per item and four frames");
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_once); }
