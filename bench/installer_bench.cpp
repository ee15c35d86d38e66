// The uninstaller's state document, which the page asks for every 300 ms while a run
// goes: it walks the program, local and home folders each time. Measured on a home of
// 10 clients and 20,000 game-data files (aim: under 20 ms), beside the same sums by
// std::filesystem's recursive walk. A request answers with the newest finished count
// and starts the next on its own thread; that count is timed too. Also a whole install from the running file
// (this benchmark's own program file, copied into a fresh folder each time, with both
// .desktop shortcuts): aim under 1 s.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench_check.h"
#include "launcher/installer_api.h"
#include "launcher/installer_sizes.h"
#include "launcher/installer_work.h"
#include "platform/env.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

fs::path g_root;

void write(const fs::path& path, size_t bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'z');
}

InstallerHandle uninstaller() {
    auto shared = std::make_shared<InstallerShared>();
    InstallerState& s = shared->state;
    s.uninstall = true;
    s.folders.home_dir = g_root / "home";
    s.folders.local_dir = g_root / "home" / "local";
    s.folders.program_dir = g_root / "home" / "Programs" / "Zarn Client";
    s.folders.program_file = s.folders.program_dir / "zarn";
    return shared;
}

void make_home() {
    g_root = fs::temp_directory_path() / ("zarn-installer-bench-" + std::to_string(std::random_device{}()));
    const fs::path home = g_root / "home";
    write(home / "launcher.json", 4000);
    for (int c = 0; c < 10; ++c) {
        for (const char* name : {"options.txt", "servers.json", "saves/level.dat", "logs/latest.log"})
            write(home / "clients" / ("c" + std::to_string(c)) / name, 2000);
    }
    for (int i = 0; i < 20000; ++i)
        write(home / "data" / ("d" + std::to_string(i / 100)) / ("f" + std::to_string(i) + ".bin"), i % 700);
    write(home / "Programs" / "Zarn Client" / "zarn", 100000);
    write(home / "local" / "webview" / "Default" / "Cookies", 3000);
}

uint64_t reference_size(const fs::path& path) {
    uint64_t total = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error)) total += it->file_size(error);
    }
    return total;
}

void check_same() {
    make_home();
    const InstallerHandle shared = uninstaller();
    const JsonValue doc = installer_status_json(shared->state);
    const fs::path home = g_root / "home";
    bench_require(json_index(doc, "data_size").number_or(-1) == static_cast<double>(reference_size(home / "data")),
                  "data_size");
    const uint64_t program = reference_size(home / "Programs") + reference_size(home / "local");
    bench_require(json_index(doc, "program_size").number_or(-1) == static_cast<double>(program), "program_size");
    bench_require(json_index(doc, "settings_size").number_or(-1) ==
                      static_cast<double>(reference_size(home) - reference_size(home / "data") - program),
                  "settings_size");
    bench_require(json_index(doc, "clients").number_or(-1) == 10, "clients");
}

void BM_UninstallerState(benchmark::State& st) {
    const InstallerHandle shared = uninstaller();
    for (auto _ : st) benchmark::DoNotOptimize(installer_status_json(shared->state));
}
BENCHMARK(BM_UninstallerState)->Unit(benchmark::kMillisecond);

// The count each request after the first starts on its own thread.
void BM_UninstallerCount(benchmark::State& st) {
    const InstallerHandle shared = uninstaller();
    for (auto _ : st) benchmark::DoNotOptimize(count_uninstall_sizes(shared->state.folders));
}
BENCHMARK(BM_UninstallerCount)->Unit(benchmark::kMillisecond);

void BM_ReferenceWalks(benchmark::State& st) {
    const fs::path home = g_root / "home";
    for (auto _ : st) {
        benchmark::DoNotOptimize(reference_size(home / "Programs") + reference_size(home / "local") +
                                 reference_size(home) + reference_size(home / "data"));
    }
}
BENCHMARK(BM_ReferenceWalks)->Unit(benchmark::kMillisecond);

void BM_WholeInstall(benchmark::State& st) {
    (void)env_set("HOME", path_to_utf8(g_root / "user"));
    int run = 0;
    for (auto _ : st) {
        auto shared = std::make_shared<InstallerShared>();
        shared->state.folders.program_file = fs::read_symlink("/proc/self/exe");
        InstallChoice choice;
        choice.folder = g_root / ("install-" + std::to_string(run++));
        installer_install(shared, choice);
        if (shared->state.error) st.SkipWithError(shared->state.error->c_str());
    }
}
BENCHMARK(BM_WholeInstall)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    const int code = bench_main(argc, argv, check_same);
    fs::remove_all(g_root);
    return code;
}
