// The set-up step for the mobs' shapes on synthetic geometry files (one per file of the
// built-in manifest, each holding every geometry the mapping asks of it: 12 bones of
// two boxes, one per-face and one turned box; no vendor file is used): converting all
// of them (aim: under 200 ms, beside reading them from disk) and loading the written
// "entity-models.txt" at boot (aim: under 10 ms beside the built-in text alone).
//
// Run: build-*/entity_geometry_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "bench_check.h"
#include "gamedata/entity_models_setup.h"
#include "platform/files.h"
#include "render/model_store.h"

namespace {

namespace fs = std::filesystem;

// Returns the bones as comma-separated JSON objects without the enclosing brackets, which
// synthetic_files adds. Odd and even bones land on opposite sides: x is -3 for bone 0, 4 for bone
// 1 and -5 for bone 2. The first box of a bone gives its uv as a plain pair, the second as one
// entry per face along with its own pivot and rotation, so both notations reach the converter.
std::string synthetic_bones() {
    static const char* kNames[] = {"waist", "body", "head", "hat", "rightArm", "leftArm",
                                   "rightLeg", "leftLeg", "leg0", "leg1", "tail", "rightItem"};
    std::string bones;
    for (int i = 0; i < 12; ++i) {
        const std::string x = std::to_string(i % 2 ? 3 + i : -3 - i);
        // JSON allows no trailing comma, so the separator goes before every bone but the first.
        if (!bones.empty()) bones += ',';
        bones += R"({"name":")" + std::string(kNames[i]) + R"(","pivot":[)" + x + R"(,)" + std::to_string(6 + i) +
                 R"(,1],"rotation":[)" + std::to_string(i) + R"(,0,-5],"cubes":[)"
                 R"({"origin":[)" + x + R"(,4,-2],"size":[4,6,4],"uv":[0,16],"inflate":0.25},)"
                 R"({"origin":[)" + x + R"(,2,-1],"size":[2,2,2],"pivot":[0,3,0],"rotation":[0,45,0],)"
                 R"("uv":{"north":{"uv":[1,2],"uv_size":[2,2]},"east":{"uv":[3,4],"uv_size":[2,2]},)"
                 R"("up":{"uv":[5,6],"uv_size":[2,-2]}}}]})";
    }
    return bones;
}

// Every file of the manifest with the geometries its layers name.
std::map<std::string, std::string> synthetic_files(const GeometryFacts& facts) {
    std::map<std::string, std::set<std::string>> wanted;
    // Indexing alone creates an empty set, so a manifest file that no layer draws on is still
    // written, with an empty geometry list.
    for (const GeometryFileFact& file : facts.files) wanted[file.path];
    // Several layers may name the same geometry; the set keeps one copy, so no identifier appears
    // twice in a file.
    for (const GeometryLayerFact& layer : facts.layers)
        if (layer.grade != "none") wanted[layer.path].insert(layer.geometry);
    // Every geometry gets the same bones, so the text is built once and pasted into each.
    const std::string bones = synthetic_bones();
    std::map<std::string, std::string> files;
    for (const auto& [path, ids] : wanted) {
        std::string text = R"({"format_version":"1.12.0","minecraft:geometry":[)";
        bool first = true;
        for (const std::string& id : ids) {
            if (!first) text += ',';
            first = false;
            text += R"({"description":{"identifier":")" + id +
                    R"(","texture_width":64,"texture_height":64},"bones":[)" + bones + "]}";
        }
        files[path] = text + "]}";
    }
    return files;
}

// The folder is built on the first call and shared by all later ones, since a local static is
// initialised once. Its three parts serve different callers: "source" holds the geometry files to
// read and convert, "data" the converted text, and "empty" nothing at all.
const fs::path& bench_folder() {
    static const fs::path folder = [] {
        const fs::path dir = fs::temp_directory_path() / "zarn_entity_geometry_bench";
        // Leftovers of an earlier run go first, so that no stale file is read or loaded.
        fs::remove_all(dir);
        for (const auto& [path, text] : synthetic_files(geometry_facts_builtin())) {
            // An output stream creates no folders, so the parents of each path must exist before
            // the file is opened.
            fs::create_directories((dir / "source" / path).parent_path());
            // The stream is a temporary: it is flushed and closed at the end of the statement, so
            // the file is complete before anyone reads it. Binary mode keeps the bytes as they
            // were built on every platform.
            std::ofstream(dir / "source" / path, std::ios::binary) << text;
        }
        fs::create_directories(dir / "data");
        const ConvertedModels models = entity_models_convert(geometry_facts_builtin(), synthetic_files(geometry_facts_builtin()));
        std::ofstream(dir / "data" / "entity-models.txt", std::ios::binary) << models.text;
        fs::create_directories(dir / "empty");
        return dir;
    }();
    return folder;
}

// Reads the manifest's files into the path-to-text map that entity_models_convert takes. A file
// that cannot be read is left out without an error, so a missing one shows only as fewer converted
// layers.
std::map<std::string, std::string> read_all(const fs::path& source, const GeometryFacts& facts) {
    std::map<std::string, std::string> files;
    for (const GeometryFileFact& file : facts.files)
        if (auto text = file_read_all(source / file.path)) files.emplace(file.path, std::move(text).value());
    return files;
}

// The folder is fetched before the loop, so building it is not timed. The files were written by
// this same run, so the system may serve them from its cache rather than from the disk.
void BM_ReadGeometryFiles(benchmark::State& state) {
    const fs::path source = bench_folder() / "source";
    for (auto _ : state) benchmark::DoNotOptimize(read_all(source, geometry_facts_builtin()));
}
BENCHMARK(BM_ReadGeometryFiles)->Unit(benchmark::kMillisecond);

// The files are read once, ahead of the loop; only the conversion is timed.
void BM_ConvertAll(benchmark::State& state) {
    const auto files = read_all(bench_folder() / "source", geometry_facts_builtin());
    for (auto _ : state) benchmark::DoNotOptimize(entity_models_convert(geometry_facts_builtin(), files));
}
BENCHMARK(BM_ConvertAll)->Unit(benchmark::kMillisecond);

// Here the reading is inside the loop as well, giving the cost of the whole set-up step.
void BM_ReadAndConvertAll(benchmark::State& state) {
    const fs::path source = bench_folder() / "source";
    for (auto _ : state)
        benchmark::DoNotOptimize(entity_models_convert(geometry_facts_builtin(), read_all(source, geometry_facts_builtin())));
}
BENCHMARK(BM_ReadAndConvertAll)->Unit(benchmark::kMillisecond);

// The folder exists but holds no "entity-models.txt", which makes this the baseline to subtract
// from BM_LoadWithConvertedFile.
void BM_LoadBuiltInOnly(benchmark::State& state) {
    const std::string folder = (bench_folder() / "empty").string();
    for (auto _ : state) benchmark::DoNotOptimize(model_store_load(folder));
}
BENCHMARK(BM_LoadBuiltInOnly)->Unit(benchmark::kMillisecond);

void BM_LoadWithConvertedFile(benchmark::State& state) {
    const std::string folder = (bench_folder() / "data").string();
    for (auto _ : state) benchmark::DoNotOptimize(model_store_load(folder));
}
BENCHMARK(BM_LoadWithConvertedFile)->Unit(benchmark::kMillisecond);

// Converts from the texts in memory, then loads the file that bench_folder wrote from the same
// input. A change to the mapping that adds or drops layers has to update the counts here.
void check_results() {
    const ConvertedModels models = entity_models_convert(geometry_facts_builtin(), synthetic_files(geometry_facts_builtin()));
    // Saddles and outer layers take bones the synthetic files lack: they stay stand-ins
    // here, beside the 44 layers without geometry.
    bench_require(models.converted.size() + models.stand_ins.size() + models.built_in.size() == 361 &&
                      models.converted.size() > 300 && models.built_in.size() == 3,
                  "every layer converted, left or built in; over 300 converted");
    // A log line counts as a failure even when all 361 layers are present.
    const LoadedModels loaded = model_store_load((bench_folder() / "data").string());
    bench_require(!loaded.log_line && loaded.store.size() == 361, "the written file loads whole");
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_results); }
