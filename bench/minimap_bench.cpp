// The minimap's frame on a 24-section world: the worst tile step (12 surface tiles from
// the queue and 16 cave tiles for a new height, then the image composed again), and one
// 256 x 256 composition alone over 169 loaded chunks of grass, stone and water.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "bench_check.h"
#include "addons/minimap_tiles.h"
#include "base/channel.h"
#include "world/world.h"

namespace {

constexpr uint16_t kAir = 0, kGrass = 1, kStone = 2, kWater = 3;
constexpr uint64_t kFrameGap = 50'000'000;

TextureLayer flat(uint8_t r, uint8_t g, uint8_t b) {
    TextureLayer layer{};
    for (size_t p = 0; p < 1024; ++p) {
        layer[p * 4] = r;
        layer[p * 4 + 1] = g;
        layer[p * 4 + 2] = b;
        layer[p * 4 + 3] = 255;
    }
    return layer;
}

std::shared_ptr<BlockStateTable> bench_blocks() {
    auto table = std::make_shared<BlockStateTable>();
    table->texture_layers = {flat(255, 255, 255), flat(120, 130, 140), flat(110, 110, 110), flat(60, 90, 200)};
    table->fluid_layers[0] = 3;
    table->states.resize(4);
    table->state_fluid.resize(4);
    for (uint16_t s : {kGrass, kStone}) {
        table->states[s].render_kind = RenderKind::OpaqueCube;
        table->states[s].face_layers.fill(s);
        table->states[s].collision_shape = 1;
    }
    table->states[kGrass].face_tints.fill(1);
    table->states[kWater].render_kind = RenderKind::Water;
    table->state_fluid[kWater] = kFluidWater;
    return table;
}

// Stone to y 60 with caves every few blocks, grass at 61, and a pond in one corner.
Chunk bench_chunk(int32_t x, int32_t z) {
    Chunk chunk;
    chunk.x = x;
    chunk.z = z;
    chunk.min_section = -4;
    chunk.sections.resize(24);
    for (size_t s = 0; s < 24; ++s) {
        const int32_t base = (chunk.min_section + static_cast<int32_t>(s)) * 16;
        if (base > 61) continue;
        ChunkSection& section = chunk.sections[s];
        section.kind = SectionKind::Array;
        section.cells.assign(kSectionCells, kAir);
        for (int32_t y = base; y < base + 16 && y <= 61; ++y)
            for (int32_t cz = 0; cz < 16; ++cz)
                for (int32_t cx = 0; cx < 16; ++cx) {
                    uint16_t state = y == 61 ? kGrass : kStone;
                    if (y < 61 && (cx + cz + y) % 7 == 0) state = kAir;
                    if (cx < 6 && cz < 6 && y >= 55) state = y == 55 ? kStone : kWater;
                    section.cells[section_cell_index(cx, y, cz)] = state;
                }
    }
    return chunk;
}

struct BenchWorld {
    std::shared_ptr<BlockStateTable> blocks = bench_blocks();
    std::pair<ChannelSender<MeshJob>, ChannelReceiver<MeshJob>> jobs = channel_new<MeshJob>();
    World world = world_new(blocks, jobs.first);
    std::vector<uint32_t> tints = std::vector<uint32_t>(3 * 1024 * 1024, 0xFF59BD91);
    Minimap minimap;

    BenchWorld() {
        for (int32_t z = -6; z <= 6; ++z)
            for (int32_t x = -6; x <= 6; ++x) world_insert_chunk(world, bench_chunk(x, z));
        minimap.tiles.colours = minimap_colour_table(*blocks);
        for (int32_t z = -6; z <= 6; ++z)
            for (int32_t x = -6; x <= 6; ++x) minimap_queue_chunk(minimap.tiles, x, z);
        uint64_t now = kFrameGap;
        while (!minimap.tiles.queue.empty()) {
            minimap_update_tiles(minimap, world, tints, 8, 8, false, 40, now);
            now += kFrameGap;
        }
    }
};

void BM_MinimapWorstTileFrame(benchmark::State& state) {
    BenchWorld w;
    uint64_t now = 1'000'000'000'000;
    int32_t y = 40;
    for (auto _ : state) {
        state.PauseTiming();
        for (int32_t x = -1; x <= 2; ++x)
            for (int32_t z = -1; z <= 1; ++z) minimap_queue_chunk(w.minimap.tiles, x, z);
        w.minimap.tiles.outbox.clear();
        y = y == 40 ? 41 : 40;  // a new height: every cave tile is stale
        now += kFrameGap;
        state.ResumeTiming();
        minimap_update_tiles(w.minimap, w.world, w.tints, 8, 8, true, y, now);
        benchmark::DoNotOptimize(w.minimap.tiles.image.data());
    }
}
BENCHMARK(BM_MinimapWorstTileFrame)->Unit(benchmark::kMicrosecond);

void BM_MinimapCompose(benchmark::State& state) {
    BenchWorld w;
    uint64_t now = 1'000'000'000'000;
    int32_t x = 8;
    for (auto _ : state) {
        x = x == 8 ? 9 : 8;  // one block over: the image is composed again
        now += kFrameGap;
        minimap_update_tiles(w.minimap, w.world, w.tints, x, 8, false, 40, now);
        benchmark::DoNotOptimize(w.minimap.tiles.image.data());
    }
}
BENCHMARK(BM_MinimapCompose)->Unit(benchmark::kMicrosecond);

// Before timing: every queued tile was made, the composed image holds the world's
// colours, and one block over it is composed anew, the same when it comes back.
void check_result() {
    BenchWorld w;
    bench_require(w.minimap.tiles.queue.empty(), "every queued tile made");
    uint64_t now = 1'000'000'000'000;
    minimap_update_tiles(w.minimap, w.world, w.tints, 8, 8, false, 40, now += kFrameGap);
    const std::vector<uint8_t> at_8 = w.minimap.tiles.image;
    bench_require(std::any_of(at_8.begin(), at_8.end(), [](uint8_t b) { return b != 0; }), "the image has colours");
    minimap_update_tiles(w.minimap, w.world, w.tints, 9, 8, false, 40, now += kFrameGap);
    bench_require(w.minimap.tiles.image != at_8, "one block over gives another image");
    minimap_update_tiles(w.minimap, w.world, w.tints, 8, 8, false, 40, now += kFrameGap);
    bench_require(w.minimap.tiles.image == at_8, "back again gives the same image");
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_result); }
