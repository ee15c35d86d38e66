// Cave culling: one visibility query at radius 14 and 34 over full 24-section columns
// (sealed rock below the surface, open air above, caves in between), on the calling
// thread as the visibility thread runs it, with its buffers reused from query to query.
#include <benchmark/benchmark.h>

#include <random>

#include "bench_check.h"
#include "render/cull.h"

namespace {

CullColumns full_columns(int32_t radius) {
    std::mt19937 random(7);
    CullColumns columns;
    for (int32_t x = -radius; x <= radius; ++x)
        for (int32_t z = -radius; z <= radius; ++z) {
            CullColumn column{-4, std::vector<SectionConnectivity>(24, connectivity_all_joined)};
            for (size_t y = 0; y < 8; ++y)
                column.connectivity[y] = random() % 4 == 0 ? connectivity_all_joined : connectivity_closed;
            column.connectivity[8] = random() % 2 == 0 ? 0x3FFFFFull : connectivity_all_joined;
            columns[{x, z}] = std::move(column);
        }
    return columns;
}

// The query's answer does not change between runs, and once the buffers are grown a
// query takes no new memory.
void check_query() {
    for (int32_t radius : {14, 34}) {
        const CullColumns columns = full_columns(radius);
        CullResult r;
        cull_query(columns, 0, 6, 0, radius, r);
        const std::vector<uint8_t> first = r.visited;
        const uint8_t* storage = r.visited.data();
        const uint32_t* queue = r.queue.data();
        cull_query(columns, 0, 6, 0, radius, r);
        bench_require(r.visited == first, "a repeated query gives the same answer");
        bench_require(r.visited.data() == storage && r.queue.data() == queue, "the second query reuses its buffers");
        bench_require(r.queue.size() > size_t(2 * radius + 1) * size_t(2 * radius + 1), "the flood reaches the surface");
    }
}

void query(benchmark::State& state) {
    const auto radius = int32_t(state.range(0));
    const CullColumns columns = full_columns(radius);
    CullResult r;
    cull_query(columns, 0, 6, 0, radius, r);
    for (auto _ : state) {
        cull_query(columns, 0, 6, 0, radius, r);
        benchmark::DoNotOptimize(r.queue.data());
    }
    state.counters["cells"] = double(r.visited.size());
    state.counters["reached"] = double(r.queue.size());
}
BENCHMARK(query)->Arg(14)->Arg(34)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_query); }
