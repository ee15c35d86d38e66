// The chunk mesher: microseconds per section over 1,000 seeded surface sections
// (grass, dirt, stone, some leaves, flowers and water; sky light from above and a
// torch) with smooth light, median and 95th percentile, beside a naive mesher written
// here (one quad per visible face, flat light); the quads and bytes each makes per
// section and per visible face; and 24-section columns per second through the worker
// pool with 1, 2 and 6 workers.
//
//   build/mesh_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "bench_check.h"
#include "foundation/shared_settings.h"
#include "render/mesh_blocks.h"
#include "render/mesh_column.h"
#include "render/mesh_fixture.h"
#include "render/mesh_pool.h"

namespace {

using namespace mesh_fixture;

constexpr size_t kSections = 1000;

std::shared_ptr<BlockStateTable> bench_table() {
    auto table = mesh_fixture::table();
    table->models[1] = {quad({{{0.1f, 0, 0.1f}, {0.9f, 0, 0.9f}, {0.9f, 1, 0.9f}, {0.1f, 1, 0.1f}}}, 70),
                        quad({{{0.9f, 0, 0.1f}, {0.1f, 0, 0.9f}, {0.1f, 1, 0.9f}, {0.9f, 1, 0.1f}}}, 70)};
    return table;
}

// One surface section: rolling ground around y 8, a sea up to y 6, flowers and a
// leaf clump on top, sky light above the ground and a torch near the middle.
std::shared_ptr<Chunk> surface_section(std::mt19937& random, int32_t x, int32_t z) {
    auto chunk = std::make_shared<Chunk>();
    chunk->x = x;
    chunk->z = z;
    chunk->sections.resize(1);
    ChunkSection& s = chunk->sections[0];
    s.kind = SectionKind::Array;
    s.cells.assign(kSectionCells, Air);
    chunk->light.resize(1);
    SectionLight& light = chunk->light[0];
    light.sky.assign(kLightBytes, 0);
    light.block.assign(kLightBytes, 0);
    const double phase_x = (random() % 1000) / 100.0, phase_z = (random() % 1000) / 100.0;
    const int torch_x = int(random() % 16), torch_z = int(random() % 16);
    std::array<int, 256> height{};
    for (int cz = 0; cz < 16; ++cz)
        for (int cx = 0; cx < 16; ++cx)
            height[size_t(cz * 16 + cx)] =
                8 + int(std::lround(2.5 * std::sin(phase_x + cx * 0.35) + 2.0 * std::cos(phase_z + cz * 0.3)));
    const auto put_light = [](std::vector<uint8_t>& a, size_t cell, uint8_t v) {
        a[cell >> 1] = uint8_t((cell & 1) ? (a[cell >> 1] & 0x0F) | v << 4 : (a[cell >> 1] & 0xF0) | v);
    };
    for (int cy = 0; cy < 16; ++cy)
        for (int cz = 0; cz < 16; ++cz)
            for (int cx = 0; cx < 16; ++cx) {
                const int h = height[size_t(cz * 16 + cx)];
                const size_t cell = section_cell_index(cx, cy, cz);
                uint16_t state = Air;
                if (cy < h - 3) state = Stone;
                else if (cy < h) state = Dirt;
                else if (cy == h) state = h < 7 ? Dirt : Grass;
                else if (cy <= 6) state = Water;
                else if (cy == h + 1 && random() % 20 == 0) state = Flower;
                if (cy > h + 1 && cy < h + 4 && std::abs(cx - 11) + std::abs(cz - 4) < 3) state = Leaves;
                s.cells[cell] = state;
                const bool open = state == Air || state == Flower || state == Water || state == Leaves;
                put_light(light.sky, cell, open ? (cy > 6 || state != Water ? 15 : uint8_t(15 - (7 - cy))) : 0);
                const int d = std::abs(cx - torch_x) + std::abs(cz - torch_z) + std::abs(cy - (h + 1));
                put_light(light.block, cell, open ? uint8_t(std::max(0, 14 - d)) : 0);
            }
    return chunk;
}

struct Sections {
    std::shared_ptr<BlockStateTable> table = bench_table();
    std::vector<std::shared_ptr<Chunk>> columns;
    std::vector<MeshJob> jobs;
    Sections() {
        std::mt19937 random(2024);
        for (size_t i = 0; i < kSections; ++i) columns.push_back(surface_section(random, int32_t(i), 0));
        for (size_t i = 0; i < kSections; ++i) {
            const auto at = [&](size_t k) { return columns[k % kSections]; };
            MeshJob job;
            job.centre = at(i);
            job.west = at(i + 1);
            job.east = at(i + 2);
            job.north = at(i + 3);
            job.south = at(i + 4);
            job.north_west = at(i + 5);
            job.south_east = at(i + 6);
            job.x = int32_t(i);
            jobs.push_back(job);
        }
    }
};

const Sections& sections() {
    static const Sections s;
    return s;
}

// One quad per visible face with its front cell's light, straight from the columns.
struct NaiveMesher {
    std::vector<uint32_t> words;
    size_t faces = 0;

    uint16_t state_at(const MeshJob& job, int x, int y, int z) const {
        if (y < 0) return (x >= 0 && x < 16 && z >= 0 && z < 16) ? kSolidState : 0;
        if (y > 15) return 0;
        const Chunk* c = job.centre.get();
        if (x < 0 && z >= 0 && z < 16) c = job.west.get();
        else if (x > 15 && z >= 0 && z < 16) c = job.east.get();
        else if (z < 0 && x >= 0 && x < 16) c = job.north.get();
        else if (z > 15 && x >= 0 && x < 16) c = job.south.get();
        else if (x < 0 || x > 15 || z < 0 || z > 15) return 0;
        return section_state(c->sections[0], section_cell_index(x, y, z));
    }
    uint8_t light_at(const MeshJob& job, int x, int y, int z) const {
        if (y < 0 || y > 15) return 0xF0;
        const Chunk* c = job.centre.get();
        if (x < 0) c = job.west.get();
        else if (x > 15) c = job.east.get();
        else if (z < 0) c = job.north.get();
        else if (z > 15) c = job.south.get();
        const size_t cell = section_cell_index(x, y, z);
        return uint8_t(light_nibble(c->light[0].sky, cell) << 4 | light_nibble(c->light[0].block, cell));
    }
    void mesh(const MeshJob& job, const BlockStateTable& table) {
        static constexpr int kDir[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
        words.clear();
        faces = 0;
        for (int y = 0; y < 16; ++y)
            for (int z = 0; z < 16; ++z)
                for (int x = 0; x < 16; ++x) {
                    const uint16_t s = state_at(job, x, y, z);
                    const uint8_t cls = mesh_render_class(table, s);
                    if (cls != 1 && cls != 2) continue;
                    for (int f = 0; f < 6; ++f) {
                        const int fx = x + kDir[f][0], fy = y + kDir[f][1], fz = z + kDir[f][2];
                        const uint16_t front = state_at(job, fx, fy, fz);
                        if (mesh_render_class(table, front) == 1) continue;
                        if (cls == 2 && front == s && !mesh_keep_equal_faces(table, s)) continue;
                        const uint8_t light = light_at(job, fx, fy, fz);
                        const uint32_t sky = 4u * (light >> 4), block = 4u * (light & 15u);
                        words.push_back(uint32_t(x | y << 4 | z << 8 | f << 20));
                        words.push_back(table.states[s].face_layers[f] | uint32_t(table.states[s].face_tints[f]) << 16);
                        words.push_back(sky * 0x41041u);
                        words.push_back(block * 0x41041u);
                        ++faces;
                    }
                }
    }
};

void check_same() {
    const Sections& s = sections();
    auto scratch = mesh_scratch_new();
    NaiveMesher naive;
    for (size_t i = 0; i < kSections; i += 7) {
        const ChunkMesh m = mesh_column_with(s.jobs[i], *scratch, *s.table, false);
        size_t covered = 0;
        for (size_t q = 0; q < m.quad_words.size(); q += 4) {
            const ChunkQuad quad = chunk_quad_unpack(&m.quad_words[q]);
            if (!quad.fluid_surface && !quad.fluid_underside) covered += size_t(quad.width) * quad.height;
        }
        naive.mesh(s.jobs[i], *s.table);
        bench_require(covered == naive.faces, "merged faces cover the naive mesher's visible faces, section " +
                                                  std::to_string(i));
    }
}

void report_percentiles(benchmark::State& state, std::vector<double>& micros) {
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p95_us"] = micros[micros.size() * 95 / 100];
}

void BM_MeshSectionSmooth(benchmark::State& state) {
    const Sections& s = sections();
    auto scratch = mesh_scratch_new();
    std::vector<double> micros;
    size_t quads = 0, model_vertices = 0, fluid_vertices = 0, visible = 0;
    NaiveMesher naive;
    for (const MeshJob& job : s.jobs) {
        naive.mesh(job, *s.table);
        visible += naive.faces;
    }
    for (auto _ : state) {
        micros.clear();
        quads = model_vertices = fluid_vertices = 0;
        for (const MeshJob& job : s.jobs) {
            const auto start = std::chrono::steady_clock::now();
            ChunkMesh m = mesh_column_with(job, *scratch, *s.table, true);
            micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            quads += m.quad_words.size() / 4;
            for (const SectionDrawRanges& r : m.sections) {
                model_vertices += r.model_a.count;
                fluid_vertices += r.model_b.count;
            }
            benchmark::DoNotOptimize(m);
        }
    }
    report_percentiles(state, micros);
    const double n = kSections;
    // 16 B per merged quad, 96 B per model quad (six vertices), 192 B per fluid face (twelve).
    const double bytes = 16.0 * double(quads) + 16.0 * double(model_vertices) + 16.0 * double(fluid_vertices);
    state.counters["quads_per_section"] = double(quads) / n;
    state.counters["bytes_per_section"] = bytes / n;
    state.counters["visible_faces_per_section"] = double(visible) / n;
    state.counters["bytes_per_visible_face"] = bytes / double(visible);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kSections));
}
BENCHMARK(BM_MeshSectionSmooth)->Unit(benchmark::kMillisecond);

void BM_NaiveMesherFlat(benchmark::State& state) {
    const Sections& s = sections();
    NaiveMesher naive;
    std::vector<double> micros;
    size_t quads = 0;
    for (auto _ : state) {
        micros.clear();
        quads = 0;
        for (const MeshJob& job : s.jobs) {
            const auto start = std::chrono::steady_clock::now();
            naive.mesh(job, *s.table);
            micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            quads += naive.faces;
            benchmark::DoNotOptimize(naive.words.data());
        }
    }
    report_percentiles(state, micros);
    state.counters["quads_per_section"] = double(quads) / kSections;
    state.counters["bytes_per_section"] = 16.0 * double(quads) / kSections;
    state.counters["bytes_per_visible_face"] = 16.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kSections));
}
BENCHMARK(BM_NaiveMesherFlat)->Unit(benchmark::kMillisecond);

// 24-section columns: stone below the surface section, air above; neighbours alike.
void BM_PoolColumns(benchmark::State& state) {
    const Sections& s = sections();
    constexpr size_t kColumns = 64;
    std::vector<std::shared_ptr<Chunk>> columns;
    for (size_t i = 0; i < kColumns; ++i) {
        auto c = std::make_shared<Chunk>();
        c->min_section = -4;
        c->sections.resize(24);
        c->light.resize(24);
        for (size_t t = 0; t < 8; ++t) c->sections[t].uniform = Stone;
        c->sections[8] = s.columns[i]->sections[0];
        c->light[8] = s.columns[i]->light[0];
        columns.push_back(c);
    }
    MeshPool pool = mesh_pool_start(size_t(state.range(0)), s.table);
    uint64_t generation = 0;
    smooth_light_setting.store(true);
    for (auto _ : state) {
        for (size_t i = 0; i < kColumns; ++i) {
            MeshJob job;
            job.centre = columns[i];
            job.west = columns[(i + 1) % kColumns];
            job.east = columns[(i + 2) % kColumns];
            job.north = columns[(i + 3) % kColumns];
            job.south = columns[(i + 4) % kColumns];
            job.generation = ++generation;
            pool.jobs.send(std::move(job));
        }
        for (size_t i = 0; i < kColumns; ++i) benchmark::DoNotOptimize(pool.results.receiver.receive());
    }
    smooth_light_setting.store(false);
    state.counters["columns_per_s"] =
        benchmark::Counter(double(state.iterations()) * kColumns, benchmark::Counter::kIsRate);
    pool.jobs.reset();
    mesh_workers_wait_ended(pool.results);
}
BENCHMARK(BM_PoolColumns)->Arg(1)->Arg(2)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_same); }
