// The title menu's disk and thread costs. The world list over 500 worlds beside the
// same files only read, and read and inflated by zlib (the reference inflater; the
// check first makes sure zlib and ours inflate a level.dat to the same bytes); and
// the ping threads left running after 20 refreshes of a list of 100 servers that
// accept the connection but never answer.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_check.h"
#include "foundation/inflate.h"
#include "menu/title_menu.h"
#include "menu/world_folders.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/socket.h"

namespace {

// The benchmark names and a check message spell out 500 as well, so a change here has to be
// carried over to them.
constexpr int kWorlds = 500;

// Appends NBT tags to a byte string. It keeps no track of nesting: the caller closes each compound
// with u8(0) and writes exactly as many list elements as announced.
struct NbtOut {
    std::string bytes;
    void u8(uint8_t v) { bytes.push_back(static_cast<char>(v)); }
    // Writes the low n bytes of v, highest first, as NBT wants its numbers: be(5023, 4) gives 00
    // 00 13 9f.
    void be(uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) u8(static_cast<uint8_t>(v >> (8 * i)));
    }
    // Type, two-byte length, then the name; the value must follow directly. The length field
    // limits names to 65,535 bytes.
    void name(uint8_t type, const std::string& text) {
        u8(type);
        be(text.size(), 2);
        bytes += text;
    }
    void text(const std::string& key, const std::string& value) {
        name(8, key);
        be(value.size(), 2);
        bytes += value;
    }
};

// A level.dat as a game writes it, with a player carrying a full inventory: about
// 5 KB of tags.
std::string level_document(int index) {
    NbtOut w;
    w.name(10, "");
    w.name(10, "Data");
    w.text("LevelName", "Wereld " + std::to_string(index));
    w.name(4, "LastPlayed");
    // Each index gets its own time, 997 ms apart, so no two worlds tie on it: world 7 has
    // 1,700,000,006,979.
    w.be(1'700'000'000'000ull + static_cast<uint64_t>(index) * 997, 8);
    w.name(3, "GameType");
    w.be(0, 4);
    w.name(3, "DataVersion");
    w.be(5023, 4);
    w.name(10, "Version");
    w.text("Name", "26.3");
    w.u8(0);
    w.name(10, "difficulty_settings");
    w.text("difficulty", "normal");
    w.name(1, "hardcore");
    // This zero is the value of hardcore; the next one closes difficulty_settings.
    w.u8(0);
    w.u8(0);
    w.name(10, "Player");
    w.name(11, "UUID");
    // An int array starts with its element count, here four ints; world 7 gets 28 to 31.
    w.be(4, 4);
    for (int i = 0; i < 4; ++i) w.be(static_cast<uint64_t>(index * 4 + i), 4);
    w.name(9, "Inventory");
    // A list gives its element type (10, compound) and count once, so the 36 items below carry no
    // type or name of their own and each ends with its own zero byte.
    w.u8(10);
    w.be(36, 4);
    for (int slot = 0; slot < 36; ++slot) {
        w.name(1, "Slot");
        w.u8(static_cast<uint8_t>(slot));
        w.text("id", "minecraft:cobblestone");
        w.name(3, "count");
        w.be(64, 4);
        w.u8(0);
    }
    // The three zeros close Player, Data and the unnamed root, in that order.
    w.u8(0);
    w.u8(0);
    w.u8(0);
    return w.bytes;
}

std::string gzip_of(const std::string& raw) {
    z_stream stream{};
    // 15 is the largest window and the added 16 makes zlib write a gzip header and trailer in
    // place of its own; gunzip() passes the same sum.
    deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case, so that the single deflate call with Z_FINISH can complete; the
    // string is cut to the bytes written afterwards.
    std::string out(deflateBound(&stream, raw.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string gunzip(const std::string& file) {
    z_stream stream{};
    inflateInit2(&stream, 15 + 16);
    // A fixed size in place of a growing buffer: a document has to inflate to at most 64 KiB to
    // come out whole.
    std::string out(64 * 1024, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data()));
    stream.avail_in = static_cast<uInt>(file.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    inflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

// The static is filled on the first call, which writes all the worlds; later calls just return the
// path. The random number in the name keeps separate runs out of each other's folders.
const std::filesystem::path& worlds_folder() {
    static const std::filesystem::path folder = [] {
        const auto path = std::filesystem::temp_directory_path() / ("zarn-menu-bench-" + std::to_string(std::random_device{}()));
        for (int i = 0; i < kWorlds; ++i) {
            const auto world = path / ("wereld-" + std::to_string(i));
            std::filesystem::create_directories(world / "region");
            // The temporary stream closes at the end of the statement, so each file is complete
            // before the next is begun.
            std::ofstream(world / "level.dat", std::ios::binary) << gzip_of(level_document(i));
        }
        return path;
    }();
    return folder;
}

void check_same() {
    const std::string file = gzip_of(level_document(7));
    Result<std::vector<uint8_t>> ours =
        gzip_decompress(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    bench_require(ours.ok(), "our gzip reading");
    const std::string reference = gunzip(file);
    // Compares with the source document as well as with zlib, so the two inflaters can't pass by
    // agreeing on the same wrong bytes.
    bench_require(std::string(ours->begin(), ours->end()) == reference && reference == level_document(7),
                  "inflated level.dat");
    std::vector<WorldEntry> worlds;
    list_worlds(worlds, worlds_folder(), false);
    bench_require(worlds.size() == kWorlds, "500 worlds listed");
}

void BM_ListWorlds500(benchmark::State& state) {
    for (auto _ : state) {
        // A fresh vector each time, so its growth is part of the measured cost.
        std::vector<WorldEntry> worlds;
        list_worlds(worlds, worlds_folder(), false);
        benchmark::DoNotOptimize(worlds.data());
    }
}
BENCHMARK(BM_ListWorlds500)->Unit(benchmark::kMillisecond);

// The lower bound for the world list: it lists the folders and reads each level.dat, with no
// inflating or parsing. The byte sum gives the reads a visible result.
void BM_ReadFilesAlone500(benchmark::State& state) {
    for (auto _ : state) {
        size_t bytes = 0;
        const std::vector<std::filesystem::path> folders = fs_list_subdirs(worlds_folder()).value_or(std::vector<std::filesystem::path>{});
        for (const auto& folder : folders) bytes += file_read_all(folder / "level.dat")->size();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ReadFilesAlone500)->Unit(benchmark::kMillisecond);

void BM_ReadAndZlibInflate500(benchmark::State& state) {
    for (auto _ : state) {
        size_t bytes = 0;
        const std::vector<std::filesystem::path> folders = fs_list_subdirs(worlds_folder()).value_or(std::vector<std::filesystem::path>{});
        for (const auto& folder : folders) bytes += gunzip(*file_read_all(folder / "level.dat")).size();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ReadAndZlibInflate500)->Unit(benchmark::kMillisecond);

// On Linux /proc/self/task holds one entry per thread of the process. An error ends the walk, so
// where the folder can't be opened the count is 0.
size_t process_threads() {
    size_t count = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        ++count;
    }
    return count;
}

// The listeners never accept: the system completes each connection and the ping
// waits for an answer that never comes.
void BM_PingThreadsAfter20Refreshes(benchmark::State& state) {
    std::vector<Socket> listeners;
    for (int i = 0; i < 100; ++i) {
        // Port 0 lets the system pick a free port; socket_local_port reads it back below to build
        // the address.
        Result<Socket> listener = socket_listen_loopback(0);
        if (!listener) {
            state.SkipWithError("no loopback listener");
            return;
        }
        listeners.push_back(std::move(*listener));
    }
    const size_t threads_before = process_threads();
    // Declared outside the loop because the counters are set after it, when the menu is already
    // destroyed; the loop must take both counts while the menu lives.
    size_t threads_after = 0, workers = 0;
    for (auto _ : state) {
        TitleMenu menu = title_menu_new({}, worlds_folder() / "servers.json");
        for (const Socket& listener : listeners) {
            const std::string address = "127.0.0.1:" + std::to_string(*socket_local_port(listener));
            menu.servers.push_back({address, address});
        }
        for (int refresh = 0; refresh < 20; ++refresh) server_list_refresh_pings(menu);
        // Gives the threads time to start or finish before they are counted. The pause is part of
        // the reported time, so the counters are the figures to read here.
        clock_sleep_millis(200);
        threads_after = process_threads();
        workers = menu.ping_workers.running();
    }
    state.counters["threads_started"] = static_cast<double>(threads_after - threads_before);
    state.counters["ping_workers"] = static_cast<double>(workers);
}
// One iteration, since threads_before is taken once and the counters keep just the last pass.
BENCHMARK(BM_PingThreadsAfter20Refreshes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const int status = bench_main(argc, argv, check_same);
    // The folder goes after the benchmarks that read it, and a failed removal leaves the exit
    // status as it was.
    std::error_code ignored;
    std::filesystem::remove_all(worlds_folder(), ignored);
    return status;
}
