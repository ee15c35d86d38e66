// The chunk mesher on seeded terrain (caves, ores, torches, water, trees, slabs,
// flowers and spread sky and block light; 10 x 10 columns of 24 sections, the inner
// 8 x 8 meshed with all their neighbours): microseconds per meshed section with
// smooth light, median and 95th percentile over the columns (a column's CPU time
// divided by its sections that are not plain air), beside the plain mesher of the tests
// (one face per visible cube face, every lookup straight in the columns); the quads
// and bytes per section; and 24-section columns per second through the worker pool
// with 1, 2 and 6 workers. Before timing, the smooth-light output of every column is
// checked against the plain mesher: the same faces with the same corner light and
// occlusion, the same block-model vertices. The cave row meshes each section of stone
// holed by caves alone: median and 95th percentile of its CPU time.
//
//   build/mesh_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "bench_check.h"
#include "render/mesh_blocks.h"
#include "render/mesh_column.h"
#include "render/mesh_pool.h"
#include "render/mesh_reference.h"
#include "render/mesh_terrain.h"

namespace {

constexpr int kSide = 10;
constexpr uint32_t kSeed = 2026;

struct Terrain {
    std::shared_ptr<BlockStateTable> table = mesh_terrain::table();
    std::vector<MeshJob> jobs;
    std::vector<size_t> meshed;  // per job: sections that are not plain air
    size_t sections = 0;
    Terrain() {
        jobs = mesh_terrain::jobs(mesh_terrain::generate(kSide, kSeed));
        for (const MeshJob& job : jobs) {
            size_t n = 0;
            for (const ChunkSection& s : job.centre->sections)
                n += !(s.kind == SectionKind::Uniform && mesh_render_class(*table, s.uniform) == kClassNone &&
                       mesh_fluid(*table, s.uniform) == 0);
            meshed.push_back(n);
            sections += n;
        }
    }
};

const Terrain& terrain() {
    static const Terrain t;
    return t;
}

size_t visible_faces = 0;  // counted by the check

void check_same() {
    const Terrain& t = terrain();
    auto scratch = mesh_scratch_new();
    // A digest of every word, printed so that work on the mesher's speed can show it
    // left the output (fluids and list order included) as it was.
    uint64_t digest = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < t.jobs.size(); ++i) {
        const MeshJob& job = t.jobs[i];
        const ChunkMesh m = mesh_column_with(job, *scratch, *t.table, true);
        for (const auto* words : {&m.quad_words, &m.model_words})
            for (uint32_t w : *words) digest = (digest ^ w) * 0x100000001b3ull;
        const std::string where = ", column " + std::to_string(job.x) + " " + std::to_string(job.z);
        const std::vector<mesh_reference::Face> faces = mesh_reference::cube_faces(job, *t.table, true);
        bench_require(mesh_reference::merged_cube_faces(m) == faces,
                      "cube faces or their smooth light differ from the plain mesher's" + where);
        visible_faces += faces.size();
        bench_require(mesh_reference::merged_model_words(m, job.centre->sections.size()) ==
                          mesh_reference::model_words(job, *t.table),
                      "block-model vertices differ from the plain mesher's" + where);
    }
    std::fprintf(stderr, "output digest %016llx\n", static_cast<unsigned long long>(digest));
}

void report_percentiles(benchmark::State& state, std::vector<double>& micros) {
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p95_us"] = micros[micros.size() * 95 / 100];
}

// The thread's CPU time in microseconds: on a shared machine the wall clock would
// count the time other programs held the core.
double thread_micros() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// Per column: its CPU time over its meshed sections.
template <class Mesh>
void time_columns(benchmark::State& state, Mesh&& mesh) {
    const Terrain& t = terrain();
    std::vector<double> micros;
    for (auto _ : state) {
        micros.clear();
        for (size_t i = 0; i < t.jobs.size(); ++i) {
            const double start = thread_micros();
            mesh(t.jobs[i]);
            micros.push_back((thread_micros() - start) / double(std::max<size_t>(t.meshed[i], 1)));
        }
    }
    report_percentiles(state, micros);
    state.counters["sections"] = double(t.sections);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(t.sections));
}

void BM_MeshSectionSmooth(benchmark::State& state) {
    const Terrain& t = terrain();
    auto scratch = mesh_scratch_new();
    size_t quads = 0, model_vertices = 0, fluid_vertices = 0;
    time_columns(state, [&](const MeshJob& job) {
        ChunkMesh m = mesh_column_with(job, *scratch, *t.table, true);
        benchmark::DoNotOptimize(m);
    });
    for (const MeshJob& job : t.jobs) {
        const ChunkMesh m = mesh_column_with(job, *scratch, *t.table, true);
        quads += m.quad_words.size() / 4;
        for (const SectionDrawRanges& r : m.sections) {
            model_vertices += r.model_a.count;
            fluid_vertices += r.model_b.count;
        }
    }
    const double n = double(t.sections);
    // 16 B per merged quad and per model or fluid vertex.
    state.counters["quads_per_section"] = double(quads) / n;
    state.counters["visible_faces_per_section"] = double(visible_faces) / n;
    state.counters["bytes_per_section"] = 16.0 * double(quads + model_vertices + fluid_vertices) / n;
}
BENCHMARK(BM_MeshSectionSmooth)->Unit(benchmark::kMillisecond);

void BM_MeshSectionFlat(benchmark::State& state) {
    const Terrain& t = terrain();
    auto scratch = mesh_scratch_new();
    time_columns(state, [&](const MeshJob& job) {
        ChunkMesh m = mesh_column_with(job, *scratch, *t.table, false);
        benchmark::DoNotOptimize(m);
    });
}
BENCHMARK(BM_MeshSectionFlat)->Unit(benchmark::kMillisecond);

void BM_PlainMesherSmooth(benchmark::State& state) {
    const Terrain& t = terrain();
    time_columns(state, [&](const MeshJob& job) {
        auto faces = mesh_reference::cube_faces(job, *t.table, true);
        auto models = mesh_reference::model_words(job, *t.table);
        benchmark::DoNotOptimize(faces);
        benchmark::DoNotOptimize(models);
    });
}
BENCHMARK(BM_PlainMesherSmooth)->Unit(benchmark::kMillisecond);

// The cave sections of the terrain: stone, ores and deepslate holed by caves (at
// least one cell in twenty air), nothing of the surface in them.
struct CaveSection {
    size_t job, section;
};

std::vector<CaveSection> cave_sections() {
    const Terrain& t = terrain();
    std::vector<CaveSection> out;
    for (size_t j = 0; j < t.jobs.size(); ++j) {
        const std::vector<ChunkSection>& sections = t.jobs[j].centre->sections;
        for (size_t i = 0; i < sections.size(); ++i) {
            const ChunkSection& s = sections[i];
            if (s.kind != SectionKind::Array) continue;
            size_t air = 0;
            bool underground = true;
            for (uint16_t c : s.cells) {
                air += c == mesh_terrain::Air || c == mesh_terrain::Torch;
                underground = underground && (c == mesh_terrain::Air || c == mesh_terrain::Torch || c == mesh_terrain::Stone ||
                                              c == mesh_terrain::CoalOre || c == mesh_terrain::IronOre ||
                                              c == mesh_terrain::DiamondOre || c == mesh_terrain::Deepslate);
            }
            if (underground && air * 20 >= s.cells.size()) out.push_back({j, i});
        }
    }
    return out;
}

// Each cave section meshed alone (its neighbours read as usual), CPU time per section.
// Before timing: each one's words are the same as its part of the whole column's mesh.
void BM_MeshCaveSection(benchmark::State& state) {
    const Terrain& t = terrain();
    const std::vector<CaveSection> caves = cave_sections();
    bench_require(caves.size() >= 50, "the terrain has cave sections");
    auto scratch = mesh_scratch_new();
    size_t quads = 0;
    for (const CaveSection& c : caves) {
        const MeshJob& job = t.jobs[c.job];
        const ChunkMesh whole = mesh_column_with(job, *scratch, *t.table, true);
        const ChunkMesh one = mesh_column_sections(job, *scratch, *t.table, true, c.section, c.section + 1);
        const int32_t y = job.centre->min_section + int32_t(c.section);
        const auto in_whole = std::find_if(whole.sections.begin(), whole.sections.end(),
                                           [&](const SectionDrawRanges& r) { return r.section_y == y; });
        bench_require(in_whole != whole.sections.end() && one.sections.size() == 1, "a cave section has faces");
        for (size_t l = 0; l < quad_list_count; ++l) {
            const auto [start, count] = in_whole->quad_ranges[l];
            const auto [own_start, own_count] = one.sections[0].quad_ranges[l];
            bench_require(count == own_count &&
                              std::equal(whole.quad_words.begin() + ptrdiff_t(start * chunk_quad_words),
                                         whole.quad_words.begin() + ptrdiff_t((start + count) * chunk_quad_words),
                                         one.quad_words.begin() + ptrdiff_t(own_start * chunk_quad_words)),
                          "a cave section meshed alone differs from its column's mesh");
            quads += own_count;
        }
    }
    std::vector<double> micros;
    for (auto _ : state) {
        micros.clear();
        for (const CaveSection& c : caves) {
            const double start = thread_micros();
            ChunkMesh m = mesh_column_sections(t.jobs[c.job], *scratch, *t.table, true, c.section, c.section + 1);
            benchmark::DoNotOptimize(m);
            micros.push_back(thread_micros() - start);
        }
    }
    report_percentiles(state, micros);
    state.counters["sections"] = double(caves.size());
    state.counters["quads_per_section"] = double(quads) / double(caves.size());
}
BENCHMARK(BM_MeshCaveSection)->Unit(benchmark::kMillisecond);

// The terrain's columns through the pool.
void BM_PoolColumns(benchmark::State& state) {
    const Terrain& t = terrain();
    const size_t kColumns = t.jobs.size();
    MeshPool pool = mesh_pool_start(size_t(state.range(0)), t.table);
    uint64_t generation = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < kColumns; ++i) {
            MeshJob job = t.jobs[i];
            job.generation = ++generation;
            job.smooth_light = true;
            pool.jobs.send(std::move(job));
        }
        for (size_t i = 0; i < kColumns; ++i) benchmark::DoNotOptimize(pool.results.receiver.receive());
    }
    state.counters["columns_per_s"] =
        benchmark::Counter(double(state.iterations()) * kColumns, benchmark::Counter::kIsRate);
    pool.jobs.reset();
    mesh_workers_wait_ended(pool.results);
}
BENCHMARK(BM_PoolColumns)->Arg(1)->Arg(2)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_same); }
