// Parsing the built-in block and item tables, as boot does once (aim: both under
// 20 ms together).
//
// Run: build-*/gamedata_bench [--benchmark_filter=...]
#include "gamedata/gamedata_tables.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ParseBlockTable(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(gamedata_parse_blocks(gamedata_block_table_text()));
}
BENCHMARK(BM_ParseBlockTable)->Unit(benchmark::kMillisecond);

void BM_ParseItemTable(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(gamedata_parse_items(gamedata_item_table_text()));
}
BENCHMARK(BM_ParseItemTable)->Unit(benchmark::kMillisecond);

void BM_ParseBothTables(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(gamedata_init());
}
BENCHMARK(BM_ParseBothTables)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
