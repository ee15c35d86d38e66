// blocks_load on the game-data fixture (the 26.3 block list over the npm minecraft-assets
// jar that the tests use), on every core and on one (threads:1): its time and the process's peak memory, and
// beside it the time to merely read and inflate every jar entry the loader reads. Before
// any timing the loader is checked to read each entry once. Beside the build, the same
// table read back from the cache file a previous start wrote (checked first to be the
// built table's summary, states and texture pixels); beside that, the SHA-1 of the whole
// jar, which a start with an unchanged jar no longer computes.
//
// Run from a build folder: build-*/blocks_load_bench. The fixture is made (or found) in
// ./gamedata-fixture by tests/tools/gamedata_fixture.py, which needs the npm peers
// (tests/peers/node_modules).
#include "bench_check.h"
#include "gamedata/block_table_build.h"
#include "gamedata/block_table_cache.h"
#include "foundation/sha.h"
#include "platform/files.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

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

std::vector<std::string> entries_the_loader_reads() {
    const std::vector<BlockListLine> lines = [] {
        FILE* f = std::fopen((fixture() / "blocks.txt").c_str(), "rb");
        std::string text;
        char chunk[65536];
        while (size_t n = std::fread(chunk, 1, sizeof chunk, f)) text.append(chunk, n);
        std::fclose(f);
        return block_list_parse(text);
    }();
    Result<ZipArchive> jar = zip_open((fixture() / "client.jar").string());
    if (!jar) bench_fail(jar.error().message);
    std::vector<std::string> read;
    (void)blocks_build_state_table(lines, *jar, &read);
    return read;
}

// A data folder of the fixture's two lists, where the cache file is written.
const std::filesystem::path& cache_folder() {
    static const std::filesystem::path dir = [] {
        const std::filesystem::path out = std::filesystem::current_path() / "blocks-load-bench-data";
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        for (const char* file : {"blocks.txt", "client-jar.txt"}) std::filesystem::copy_file(fixture() / file, out / file);
        return out;
    }();
    return dir;
}

void check_once() {
    const BlockStateTable built = blocks_load(fixture()).value();
    (void)blocks_load_cached(cache_folder());  // writes the file
    Result<BlockStateTable> cached = blocks_load_cached(cache_folder());
    if (!cached) bench_fail(cached.error().message);
    bench_require(cached->summary == built.summary && cached->states.size() == built.states.size() &&
                      cached->texture_layers == built.texture_layers,
                  "the table read from the cache file is the built one");

    std::vector<std::string> read = entries_the_loader_reads();
    std::sort(read.begin(), read.end());
    const auto repeated = std::adjacent_find(read.begin(), read.end());
    bench_require(repeated == read.end(), "an entry is read twice: " + (repeated == read.end() ? "" : *repeated));
    std::printf("blocks_load reads %zu jar entries, each once\n", read.size());
}

double peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_BlocksLoadFromCacheFile(benchmark::State& state) {
    for (auto _ : state) {
        Result<BlockStateTable> table = blocks_load_cached(cache_folder());
        if (!table) bench_fail(table.error().message);
        benchmark::DoNotOptimize(table->models.data());
    }
}
BENCHMARK(BM_BlocksLoadFromCacheFile)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BlocksLoad(benchmark::State& state) {
    size_t states = 0;
    for (auto _ : state) {
        Result<BlockStateTable> table = blocks_load(fixture());
        if (!table) bench_fail(table.error().message);
        states = table->states.size();
        benchmark::DoNotOptimize(table->models.data());
    }
    state.counters["states"] = static_cast<double>(states);
    state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_BlocksLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

// The build alone over an open jar; threads 0 is one per processor.
void BM_BlocksBuild(benchmark::State& state) {
    const std::vector<BlockListLine> lines = block_list_parse(file_read_all(fixture() / "blocks.txt").value());
    ZipArchive jar = zip_open((fixture() / "client.jar").string()).value();
    const unsigned threads = static_cast<unsigned>(state.range(0));
    bench_require(blocks_build_state_table(lines, jar, nullptr, threads).texture_layers ==
                      blocks_build_state_table(lines, jar, nullptr, 1).texture_layers,
                  "the same texture layers on every core as on one");
    for (auto _ : state) benchmark::DoNotOptimize(blocks_build_state_table(lines, jar, nullptr, threads).models.data());
}
BENCHMARK(BM_BlocksBuild)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_JarSha1(benchmark::State& state) {
    const std::vector<uint8_t> jar = file_read_all_bytes(fixture() / "client.jar").value();
    for (auto _ : state) benchmark::DoNotOptimize(sha1_digest(jar));
    state.counters["MB"] = static_cast<double>(jar.size()) / 1e6;
}
BENCHMARK(BM_JarSha1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_InflateEntriesTheLoaderReads(benchmark::State& state) {
    const std::vector<std::string> names = entries_the_loader_reads();
    size_t bytes = 0;
    for (auto _ : state) {
        Result<ZipArchive> jar = zip_open((fixture() / "client.jar").string());
        if (!jar) bench_fail(jar.error().message);
        bytes = 0;
        for (const std::string& name : names) {
            Result<std::vector<uint8_t>> data = zip_read(*jar, name);
            if (data) bytes += data->size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["entries"] = static_cast<double>(names.size());
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_InflateEntriesTheLoaderReads)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_once); }
