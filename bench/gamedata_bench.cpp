// Parsing the built-in block and item tables, as boot does once (aim: both under
// 20 ms together).
//
// Run: build-*/gamedata_bench [--benchmark_filter=...]
#include "gamedata/gamedata_tables.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench_check.h"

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

// Rows of a table text: its non-empty lines, counted without the parser.
size_t rows(std::string_view text) {
    size_t count = 0;
    bool in_row = false;
    for (char c : text) {
        if (c == '\n') {
            count += in_row ? 1 : 0;
            in_row = false;
        } else if (c != '\r') {
            in_row = true;
        }
    }
    return count + (in_row ? 1 : 0);
}

// Every row becomes an entry, none is skipped, and a few known values of the game
// come out right.
void check_results() {
    std::vector<std::string> skipped;
    const TextMap<BlockInfo> blocks = gamedata_parse_blocks(gamedata_block_table_text(), &skipped);
    const TextMap<ItemInfo> items = gamedata_parse_items(gamedata_item_table_text(), &skipped);
    bench_require(skipped.empty(), "no row of the built-in tables is skipped");
    bench_require(blocks.size() == rows(gamedata_block_table_text()), "one block per row of the block table");
    bench_require(items.size() == rows(gamedata_item_table_text()), "one item per row of the item table");
    const auto stone = blocks.find("stone");
    bench_require(stone != blocks.end() && stone->second.hardness == 1.5f && stone->second.needs_tool,
                  "stone: hardness 1.5, needs a tool");
    const auto pickaxe = items.find("diamond_pickaxe");
    bench_require(pickaxe != items.end() && pickaxe->second.durability == 1561 && pickaxe->second.max_stack == 1,
                  "diamond pickaxe: durability 1561, stacks to 1");
    const GamedataTables both = gamedata_init();
    bench_require(both.blocks.size() == blocks.size() && both.items.size() == items.size(),
                  "gamedata_init parses the same two tables");
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_results); }
