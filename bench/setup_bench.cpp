// The setup command's costs: the 26.3 blocks report (35,723 states) turned into
// "blocks.txt", with the report's parse beside it; `check-data` on a prepared folder
// (the launcher runs it at every start); and a whole setup run with the fake java and
// curl of the tests and an existing installation. The fixtures are made by the test
// tools (tests/tools/setup_fixture.py, fake_java.py) in a scratch folder; the whole
// run also pays for those Python programs, which stand in for curl and the generator.
//
// Run: build-*/setup_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench_check.h"
#include "foundation/json.h"
#include "gamedata/check_data.h"
#include "gamedata/generated_lists.h"
#include "gamedata/setup.h"
#include "platform/env.h"

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void run_or_die(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

fs::path reports_dir(const fs::path& fixture_dir) { return fixture_dir / "base" / "reports"; }

struct Fixture {
    fs::path dir;
    std::string blocks_json;
};

const Fixture& fixture() {
    static const Fixture made = [] {
        std::string pattern = (fs::temp_directory_path() / "zarn-setup-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::exit(1);
        Fixture f{pattern, ""};
        const std::string tools = ZARN_SOURCE_DIR "/tests/tools/";
        run_or_die("python3 " + tools + "setup_fixture.py base '" + (f.dir / "base").string() + "'");
        run_or_die("python3 " + tools + "setup_fixture.py serve '" + (f.dir / "serve").string() + "'");
        fs::create_directories(f.dir / "gen");
        // The fixture expands the compact reports of the repository into base/reports,
        // which the fake generator copies.
        run_or_die("cd '" + (f.dir / "gen").string() + "' && touch server.jar && FAKE_REPORTS='" +
                   reports_dir(f.dir).string() + "' python3 " + tools +
                   "fake_java.py -DbundlerMainClass=net.minecraft.data.Main -jar server.jar --reports >/dev/null");
        f.blocks_json = read_text(f.dir / "gen" / "generated" / "reports" / "blocks.json");
        return f;
    }();
    return made;
}

void BM_ParseBlocksReport(benchmark::State& state) {
    const std::string& text = fixture().blocks_json;
    for (auto _ : state) benchmark::DoNotOptimize(json_parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseBlocksReport)->Unit(benchmark::kMillisecond);

void BM_BlockListFromReport(benchmark::State& state) {
    const JsonValue report = json_parse(fixture().blocks_json).value();
    for (auto _ : state) {
        auto text = setup_write_block_list(report);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_BlockListFromReport)->Unit(benchmark::kMillisecond);

void set_env(const char* name, const std::string& value) { (void)env_set(name, value); }

void use_fixture_environment(const fs::path& data) {
    const Fixture& f = fixture();
    set_env("HOME", (f.dir / "base" / "home").string());
    set_env("XDG_DATA_HOME", (f.dir / "base" / "home" / ".local" / "share").string());
    set_env("PATH", (f.dir / "base" / "bin-java").string());
    set_env("ZARN_DATA", data.string());
    set_env("FAKE_CURL_ROOT", (f.dir / "serve").string());
    set_env("FAKE_REPORTS", reports_dir(f.dir).string());
    (void)env_unset("APPDATA");
    (void)env_unset("LOCALAPPDATA");
}

Result<std::string> no_table_load(const fs::path&) { return std::string("-"); }

void BM_WholeSetupWithFakes(benchmark::State& state) {
    const fs::path data = fixture().dir / "data";
    const std::string old_path = env_get("PATH").value_or("");
    use_fixture_environment(data);
    for (auto _ : state) {
        fs::remove_all(data);
        auto result = setup_run(std::nullopt, SetupContext{[](std::string_view) {}, no_table_load});
        if (!result) state.SkipWithError(result.error().message.c_str());
    }
    set_env("PATH", old_path);
}
BENCHMARK(BM_WholeSetupWithFakes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CheckData(benchmark::State& state) {
    const fs::path data = fixture().dir / "checked";
    fs::create_directories(data);
    const std::string report = fixture().blocks_json;
    std::ofstream(data / "blocks.txt") << setup_write_block_list(json_parse(report).value()).value();
    std::ofstream(data / "items.txt") << "0\tair\n";
    std::ofstream(data / "entities.txt") << "0\tallay\n";
    fs::copy_file(fixture().dir / "base" / "game.jar", data / "client-26.3.jar", fs::copy_options::overwrite_existing);
    std::ofstream(data / "client-jar.txt") << (data / "client-26.3.jar").string();
    if (check_data_folder(data)) state.SkipWithError("the prepared folder does not pass");
    for (auto _ : state) benchmark::DoNotOptimize(check_data_folder(data));
}
BENCHMARK(BM_CheckData)->Unit(benchmark::kMicrosecond);

// The block list made from the report holds one line per state of the report, and
// the fixture's expected list is that same text.
void check_same() {
    const Fixture& f = fixture();
    auto report = json_parse(f.blocks_json);
    bench_require(report.ok(), "the blocks report parses");
    auto list = setup_write_block_list(report.value());
    bench_require(list.ok(), "the block list is written");
    bench_require(list.value() == read_text(f.dir / "base" / "expected" / "blocks.txt"),
                  "the block list equals the fixture's expected blocks.txt");
}

}  // namespace

int main(int argc, char** argv) {
    const int status = bench_main(argc, argv, check_same);
    std::error_code ec;
    fs::remove_all(fixture().dir, ec);
    return status;
}
