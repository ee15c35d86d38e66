// The world map: opening a world whose folder holds 1, 20 or 100 full regions (1024
// chunks each, 1.3 MB a file), as the game thread does when the player enters it; and
// the map image of a 1920 x 1080 window over a map of 100 full regions, rebuilt as the
// player drags it, at the farthest zoom (where the whole map is in view and every image
// pixel lies in another chunk), at the start-up zoom and at the nearest. The images are
// first checked against the rule written out pixel by pixel.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "addons/worldmap_store.h"
#include "addons/worldmap_view.h"
#include "addons/worldmap_plain_image.h"
#include "bench_check.h"

namespace {

WorldMapTile bench_tile(int32_t x, int32_t z) {
    WorldMapTile tile;
    for (size_t i = 0; i < 256; ++i) {
        tile.colours[i] = static_cast<uint32_t>((x * 31 + z * 17 + static_cast<int32_t>(i)) & 0xFFFFFF);
        tile.heights[i] = static_cast<int16_t>(60 + (i % 9));
    }
    return tile;
}

// A square of full regions around the origin.
WorldMap bench_full_map(int regions) {
    WorldMap map;
    const int side = static_cast<int>(std::ceil(std::sqrt(regions)));
    for (int r = 0; r < regions; ++r) {
        const int rx = r % side - side / 2, rz = r / side - side / 2;
        for (int32_t cz = 0; cz < 32; ++cz)
            for (int32_t cx = 0; cx < 32; ++cx)
                worldmap_put_chunk(map, rx * 32 + cx, rz * 32 + cz, bench_tile(rx * 32 + cx, rz * 32 + cz));
    }
    return map;
}

struct BenchMaps {
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("zarn-worldmap-bench-" + std::to_string(std::random_device{}()));
    explicit BenchMaps(int regions) {
        WorldMap map = bench_full_map(regions);
        map.maps_dir = root;
        map.folder = root / "sp_bench" / "d";
        (void)worldmap_save_dirty(map);
    }
    ~BenchMaps() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

// The folders are written once per size for the whole run: the framework calls each
// benchmark several times while it finds its iteration count, and writing 100
// regions costs more than reading them.
const BenchMaps& bench_maps(int regions) {
    static std::map<int, std::unique_ptr<BenchMaps>> made;
    std::unique_ptr<BenchMaps>& maps = made[regions];
    if (!maps) maps = std::make_unique<BenchMaps>(regions);
    return *maps;
}

WorldMap& bench_full_map_100() {
    static WorldMap map = bench_full_map(100);
    return map;
}

// The whole reading, now on the loader's thread.
void BM_WorldMapOpen(benchmark::State& state) {
    const BenchMaps& maps = bench_maps(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        WorldMap map;
        map.maps_dir = maps.root;
        worldmap_open(map, "sp:bench", "d");
        worldmap_wait_loaded(map);
        benchmark::DoNotOptimize(map.tiles.size());
        state.PauseTiming();
        map = {};  // freeing 150 MB of tiles is not part of the opening
        state.ResumeTiming();
    }
    state.counters["chunks"] = static_cast<double>(state.range(0) * 1024);
}
BENCHMARK(BM_WorldMapOpen)->Arg(1)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

// What of it stays on the game thread: the call that starts the reading and the frame's
// call that takes the finished tiles in.
void BM_WorldMapOpenGameThread(benchmark::State& state) {
    const BenchMaps& maps = bench_maps(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        WorldMap map;
        map.maps_dir = maps.root;
        worldmap_open(map, "sp:bench", "d");
        state.PauseTiming();
        while (worldmap_reading(map)) std::this_thread::yield();
        state.ResumeTiming();
        worldmap_open(map, "sp:bench", "d");
        benchmark::DoNotOptimize(map.tiles.size());
        state.PauseTiming();
        map = {};
        state.ResumeTiming();
    }
}
// A fixed count: the timed calls take microseconds while the reading between them,
// outside the timer, takes up to a second, so the framework's own choice of count
// (enough iterations for half a second of timed work) would read for hours.
BENCHMARK(BM_WorldMapOpenGameThread)->Arg(1)->Arg(20)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond);

// The zoom in thousandths.
void BM_WorldMapRenderImage(benchmark::State& state) {
    WorldMap& map = bench_full_map_100();
    WorldMapView view;
    view.zoom = static_cast<float>(state.range(0)) / 1000;
    worldmap_view_open(view, 0, 0);
    double step = 0;
    for (auto _ : state) {
        view.centre_x = step;  // a new key each time: the image is rebuilt
        step += 1;
        benchmark::DoNotOptimize(worldmap_render_image(view, map, 1920, 1080));
    }
    state.counters["pixels"] = static_cast<double>(view.image_width) * view.image_height;
}
BENCHMARK(BM_WorldMapRenderImage)->Arg(125)->Arg(500)->Arg(2000)->Arg(16000)->Unit(benchmark::kMillisecond);

void check_images() {
    WorldMap& map = bench_full_map_100();
    for (const float zoom : {0.125f, 0.5f, 2.0f, 16.0f}) {
        for (const double centre : {0.0, -2600.3, 1234.56}) {
            WorldMapView view;
            view.zoom = zoom;
            worldmap_view_open(view, centre, -centre / 2);
            worldmap_render_image(view, map, 1920, 1080);
            const WorldMapPlainImage want = worldmap_plain_image(map, centre, -centre / 2, zoom, 1920, 1080);
            bench_require(view.image_width == want.width && view.image_height == want.height && view.pixels == want.pixels,
                          "map image at zoom " + std::to_string(zoom) + ", centre " + std::to_string(centre));
        }
    }
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_images); }
