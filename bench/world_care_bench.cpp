// Singleplayer world care: the level.dat edit of a 100 KB level.dat (read, inflate,
// walk, add the tag, write stored blocks through a flushed temporary file), a backup
// of a 200 MB world of 5,000 files beside `cp -a` of the same tree (after a check that
// both copies hold the same files), and a stale shutdown settled by the first stage:
// from the call to the moment the stand-in server (tests/tools/FakeServer.java, which
// needs a JDK) reads "stop" over RCON.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "bench_check.h"
#include "foundation/md5.h"
#include "platform/files.h"
#include "platform/socket.h"
#include "singleplayer/level_dat_tag.h"
#include "singleplayer/local_server.h"
#include "singleplayer/stale_server.h"
#include "singleplayer/world_backup.h"
#include "support/fake_server.h"

namespace {

namespace fs = std::filesystem;

// The static makes every call return the same path, so all benchmarks share one folder and main
// can remove it at the end. The random suffix keeps two runs at once apart.
fs::path scratch_root() {
    static const fs::path root = fs::temp_directory_path() / ("zarn-world-care-bench-" + std::to_string(std::random_device{}()));
    return root;
}

// An existing file is replaced. The temporary stream closes at the end of the statement, so the
// bytes have left its buffer before the caller goes on.
void write_bytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A file that can't be opened gives an empty string, not an error.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A level.dat of about 100 KB compressed as the game writes it (zlib's gzip stream).
std::string level_dat_100k() {
    // An unnamed compound (type 10, name length 0) holding a compound named "Data"; lengths are
    // big-endian.
    std::string nbt = {10, 0, 0, 10, 0, 4, 'D', 'a', 't', 'a'};
    std::mt19937 random(7);
    for (int i = 0; i < 400; ++i) {
        const std::string name = "veld" + std::to_string(i);
        // Each entry is a byte array (type 7): a two-byte name length, the name, a four-byte count
        // and the bytes. Count 256 is written as 0, 0, 1, 0. The 400 entries bring the whole to
        // 107,902 bytes, and as random bytes hardly compress, the gzip stream stays near that
        // size.
        nbt += char(7);
        nbt += char(0);
        nbt += char(name.size());
        nbt += name;
        const uint32_t count = 256;
        for (int shift = 24; shift >= 0; shift -= 8) nbt += char(count >> shift);
        for (uint32_t b = 0; b < count; ++b) nbt += char(random() & 0xFF);
    }
    // Two end tags: one closes "Data", the other the unnamed root.
    nbt += '\0';
    nbt += '\0';
    z_stream z{};
    // Window bits 31 are 15 for the largest window plus 16 for a gzip header and trailer. The
    // deflateBound buffer lets a single Z_FINISH call write the whole stream.
    deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, nbt.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(nbt.data());
    z.avail_in = static_cast<uInt>(nbt.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

void BM_LevelDatEdit(benchmark::State& state) {
    const fs::path world = scratch_root() / "level";
    fs::create_directories(world);
    const std::string original = level_dat_100k();
    const PlayerUuid steve = player_uuid_words(offline_player_uuid("Steve"));
    for (auto _ : state) {
        state.PauseTiming();
        // The edit changes the file, so each round starts again from the original; otherwise later
        // rounds would meet a file that already has the tag.
        write_bytes(world / "level.dat", original);
        state.ResumeTiming();
        const Result<bool> done = level_dat_add_singleplayer_uuid(world, steve);
        if (!done || !*done) state.SkipWithError("de bewerking mislukte");
    }
    state.counters["KB"] = static_cast<double>(original.size()) / 1024;
}
// Measured by the wall clock, since waiting for the disk to take the flushed file uses no CPU
// time.
BENCHMARK(BM_LevelDatEdit)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// 5,000 files of 40 KB in 50 folders of a region-like tree: 200 MB.
const WorldEntry& big_world() {
    // Built at the first call and then shared: both copy benchmarks and check_same read the same
    // tree, so none of them may change it.
    static const WorldEntry world = [] {
        WorldEntry entry;
        entry.saves_folder = scratch_root() / "saves";
        entry.folder = "Groot";
        const fs::path folder = world_folder_path(entry);
        std::string block(40 * 1024, '\0');
        std::mt19937 random(3);
        for (int dir = 0; dir < 50; ++dir) {
            const fs::path sub = folder / ("region" + std::to_string(dir));
            fs::create_directories(sub);
            for (int file = 0; file < 100; ++file) {
                for (char& c : block) c = static_cast<char>(random());
                write_bytes(sub / ("r." + std::to_string(file) + ".mca"), block);
            }
        }
        write_bytes(folder / "session.lock", "x");
        return entry;
    }();
    return world;
}

void BM_Backup(benchmark::State& state) {
    uint64_t second = 1;
    for (auto _ : state) {
        // The rising number gives each backup its own time. The copy is removed outside the
        // timing, so at most one is on disk.
        Result<WorldBackup> made = world_backup_at(big_world(), scratch_root() / "backups", second++);
        if (!made) state.SkipWithError(made.error().message.c_str());
        state.PauseTiming();
        fs::remove_all(made->folder);
        state.ResumeTiming();
    }
    state.counters["MB"] = 200;
}
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_BackupCpA(benchmark::State& state) {
    const std::string command = "cp -a '" + world_folder_path(big_world()).string() + "' '" +
                                (scratch_root() / "cp-copy").string() + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("cp -a mislukte");
        state.PauseTiming();
        // The target must be gone before the next round: cp -a into an existing folder would put
        // the copy inside it.
        fs::remove_all(scratch_root() / "cp-copy");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BackupCpA)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The system clock, not a steady one, because the result is compared with a time that another
// process wrote in its log.
uint64_t wall_millis() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// From the call to the stand-in's "stop" over RCON; the 200 ms lock polls after it
// are the wait, not our work.
void BM_StaleShutdownToStop(benchmark::State& state) {
    const std::optional<fs::path>& root = FakeServerRoot::get();
    if (!root) {
        state.SkipWithError("geen JDK");
        return;
    }
    FakeServerEnv env(*root);
    const fs::path run = *root / "bench-run";
    fs::create_directories(run);
    WorldEntry world;
    world.saves_folder = *root / "bench-saves";
    world.folder = "Oud";
    const fs::path jar = *root / "data" / "server-26.3.jar";
    const fs::path singleplayer = *root / "data" / "singleplayer";
    for (auto _ : state) {
        const auto [game_port, rcon_port] = *free_local_port_pair();
        write_bytes(run / "server.properties",
                    write_server_properties(game_port, world, std::nullopt, 8, RconSettings{rcon_port, "pw"}));
        // A log left by the previous round would hold an older "stop", which the search below
        // would find first.
        path_remove_quietly(run / "fake-server-rcon.txt");
        ProcessOptions options;
        options.program = (*root / "bin" / "java").string();
        options.args = local_server_arguments(jar, world, game_port, false);
        options.stdin_mode = options.stdout_mode = options.stderr_mode = StdioMode::Null;
        options.working_dir = run.string();
        ChildProcess earlier = std::move(process_start(options)).value();
        // The timing may begin only when the server holds the world's lock and its RCON port
        // accepts connections; otherwise its start-up would be measured too.
        while (!session_lock_held(world_folder_path(world)) ||
               !socket_connect_host("127.0.0.1", rcon_port, std::chrono::seconds(1)).ok())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // One value per line: process id, RCON port, password, world folder. Port and password
        // match those in server.properties above.
        write_bytes(singleplayer / "server.pid", std::to_string(earlier.id) + "\n" + std::to_string(rcon_port) +
                                                     "\npw\n" + world_folder_path(world).string() + "\n");
        const uint64_t begin = wall_millis();
        const StaleShutdown done = stale_server_shutdown(world_folder_path(world), singleplayer, jar);
        (void)process_wait(earlier);
        const std::string log = read_bytes(run / "fake-server-rcon.txt");
        const size_t stop = log.find(" command stop");
        if (!done.rcon_stop_sent || stop == std::string::npos) {
            state.SkipWithError("geen stop over RCON");
            return;
        }
        // The time stands at the start of the line with the stop. With "1000 auth\n1250 command
        // stop" the newline is at 9, so parsing starts at 10 and ends at the space: 1250. If the
        // stop is on the first line, rfind gives npos and adding 1 wraps to 0, the start of the
        // log. A begin of 1200 then gives 0.05 seconds.
        const uint64_t stopped_at = std::stoull(log.substr(log.rfind('\n', stop) + 1));
        state.SetIterationTime(static_cast<double>(stopped_at - begin) / 1000.0);
    }
}
BENCHMARK(BM_StaleShutdownToStop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void check_same() {
    // The backup holds every file of the world but the lock, as cp -a copies them.
    Result<WorldBackup> made = world_backup_at(big_world(), scratch_root() / "check", 0);
    bench_require(made.ok(), "backup");
    // The pipeline's status is that of the last grep: 0 when a difference other than the lock
    // remains, so a nonzero status means the trees match.
    const std::string diff = "diff -r '" + world_folder_path(big_world()).string() + "' '" + made->folder.string() +
                             "' | grep -v 'session.lock' | grep -q .";
    bench_require(std::system(diff.c_str()) != 0, "the backup differs from the world");
    fs::remove_all(scratch_root() / "check");
}

}  // namespace

int main(int argc, char** argv) {
    const int code = bench_main(argc, argv, check_same);
    // With an error code, a failed removal neither throws nor changes the exit code of the
    // benchmarks.
    std::error_code ignored;
    fs::remove_all(scratch_root(), ignored);
    return code;
}
