// Reading every entry of the largest jar in /usr/share/java: our reader against a
// reference made of zlib (raw inflate and crc32 over the same central directory,
// one pread per entry as ours does), side by side. Python's zipfile doing the same
// job is timed once at start-up and printed for scale. Before any timing, all three
// are checked to give the same bytes for every entry.
//
// Run: build-*/zip_bench [--benchmark_filter=...]
#include "foundation/zip.h"
#include "bench_check.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

std::string largest_jar() {
    std::string best;
    uintmax_t best_size = 0;
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator("/usr/share/java", ec)) {
        if (item.path().extension() != ".jar" || !item.is_regular_file(ec) || item.is_symlink(ec)) continue;
        if (item.file_size(ec) > best_size) {
            best_size = item.file_size(ec);
            best = item.path().string();
        }
    }
    return best;
}

const std::string& jar_path() {
    static const std::string path = largest_jar();
    return path;
}

std::vector<std::string> entry_names() {
    auto archive = zip_open(jar_path());
    if (!archive.ok()) std::abort();
    std::vector<std::string> names;
    for (const auto& [name, entry] : archive->entries) names.push_back(name);
    return names;
}

void BM_ZarnReadAll(benchmark::State& state) {
    const std::vector<std::string> names = entry_names();
    size_t total = 0;
    for (auto _ : state) {
        auto archive = zip_open(jar_path());
        if (!archive.ok()) std::abort();
        total = 0;
        for (const std::string& name : names) {
            auto bytes = zip_read(*archive, name);
            if (!bytes.ok()) std::abort();
            total += bytes->size();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
    state.counters["entries"] = static_cast<double>(names.size());
}

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }

struct RefEntry {
    uint32_t offset, compressed, size, crc;
    uint16_t method;
    uint32_t name_at;  // in the central directory
    uint16_t name_size;
};

// The same work with zlib: end record, central directory, then per entry one read of
// the local header and data, inflate and CRC check. Each entry's name and bytes go to
// `visit`, which the timed loop leaves empty.
template <class Visit>
size_t zlib_read_all(int fd, Visit visit) {
    off_t file_size = lseek(fd, 0, SEEK_END);
    size_t tail_size = std::min<off_t>(file_size, 66000);
    Bytes tail(tail_size);
    if (pread(fd, tail.data(), tail_size, file_size - static_cast<off_t>(tail_size)) != static_cast<ssize_t>(tail_size))
        std::abort();
    size_t end = tail_size - 22;
    while (le32(&tail[end]) != 0x06054b50) --end;
    Bytes dir(le32(&tail[end + 12]));
    if (pread(fd, dir.data(), dir.size(), le32(&tail[end + 16])) != static_cast<ssize_t>(dir.size())) std::abort();
    std::vector<RefEntry> entries;
    for (size_t pos = 0; pos + 46 <= dir.size() && le32(&dir[pos]) == 0x02014b50;) {
        const uint8_t* h = &dir[pos];
        entries.push_back({le32(h + 42), le32(h + 20), le32(h + 24), le32(h + 16), le16(h + 10),
                           static_cast<uint32_t>(pos + 46), le16(h + 28)});
        pos += 46 + le16(h + 28) + le16(h + 30) + le16(h + 32);
    }
    size_t total = 0;
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit2(&z, -15) != Z_OK) std::abort();
    for (const RefEntry& e : entries) {
        uint8_t local[30];
        if (pread(fd, local, 30, e.offset) != 30) std::abort();
        Bytes data(e.compressed);
        off_t at = e.offset + 30 + le16(local + 26) + le16(local + 28);
        if (pread(fd, data.data(), data.size(), at) != static_cast<ssize_t>(data.size())) std::abort();
        Bytes out;
        if (e.method == 8) {
            out.resize(e.size);
            inflateReset(&z);
            z.next_in = data.data();
            z.avail_in = static_cast<uInt>(data.size());
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            if (inflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
        } else {
            out = std::move(data);
        }
        if (crc32(0, out.data(), static_cast<uInt>(out.size())) != e.crc) std::abort();
        visit(std::string_view(reinterpret_cast<const char*>(&dir[e.name_at]), e.name_size), out);
        total += out.size();
    }
    inflateEnd(&z);
    return total;
}

void BM_ZlibReadAll(benchmark::State& state) {
    size_t total = 0;
    for (auto _ : state) {
        int fd = open(jar_path().c_str(), O_RDONLY);
        total = zlib_read_all(fd, [](std::string_view, const Bytes&) {});
        close(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}

void print_python_timing() {
    std::string command =
        "python3 -c \"\nimport sys,time,zipfile\nbest=1e9\nfor _ in range(5):\n  t=time.perf_counter()\n"
        "  z=zipfile.ZipFile(sys.argv[1])\n  n=sum(len(z.read(i)) for i in z.infolist())\n"
        "  best=min(best,time.perf_counter()-t)\nprint('Python zipfile, every entry of %s: %.1f ms (best of 5, "
        "%d bytes)' % (sys.argv[1], best*1000, n))\n\" " +
        jar_path();
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "python3 timing failed\n");
}

// Every entry by name as Python's zipfile reads it: for each, the name's length (two
// bytes), the name, the size (four bytes) and the bytes, little-endian.
std::map<std::string, Bytes> python_entries() {
    std::map<std::string, Bytes> out;
    std::string command =
        "python3 -c \"\nimport sys,struct,zipfile\nz=zipfile.ZipFile(sys.argv[1])\nfor i in z.infolist():\n"
        "  n=i.filename.encode('utf-8')\n  d=z.read(i)\n"
        "  sys.stdout.buffer.write(struct.pack('<H',len(n))+n+struct.pack('<I',len(d))+d)\n\" " +
        jar_path();
    FILE* p = popen(command.c_str(), "r");
    if (!p) bench_fail("python3 cannot be started");
    uint8_t head[4];
    while (std::fread(head, 1, 2, p) == 2) {
        std::string name(le16(head), '\0');
        Bytes data;
        bool whole = std::fread(name.data(), 1, name.size(), p) == name.size() && std::fread(head, 1, 4, p) == 4;
        if (whole) {
            data.resize(le32(head));
            whole = std::fread(data.data(), 1, data.size(), p) == data.size();
        }
        if (!whole) break;
        out.emplace(std::move(name), std::move(data));
    }
    bench_require(pclose(p) == 0, "Python's zipfile did not read " + jar_path() + " to the end");
    return out;
}

// The reference reader's entries first, then ours and Python's zipfile against them,
// name by name; the entry counts must agree too.
void check_same() {
    std::map<std::string, Bytes> reference;
    int fd = open(jar_path().c_str(), O_RDONLY);
    zlib_read_all(fd, [&](std::string_view name, const Bytes& bytes) { reference.emplace(name, bytes); });
    close(fd);
    auto ours = zip_open(jar_path());
    bench_require(ours.ok(), "our reader cannot open " + jar_path());
    bench_require(ours->entries.size() == reference.size(),
                  std::to_string(ours->entries.size()) + " entries in our directory, " +
                      std::to_string(reference.size()) + " in zlib's reader's");
    const std::map<std::string, Bytes> python = python_entries();
    bench_require(python.size() == reference.size(), std::to_string(python.size()) + " entries read by Python's zipfile, " +
                                                         std::to_string(reference.size()) + " by zlib's reader");
    for (const auto& [name, bytes] : reference) {
        auto mine = zip_read(*ours, name);
        bench_require(mine.ok() && *mine == bytes, name + ": our bytes differ from zlib's reader's");
        auto theirs = python.find(name);
        bench_require(theirs != python.end() && theirs->second == bytes, name + ": Python's zipfile's bytes differ");
    }
}

}  // namespace

BENCHMARK(BM_ZarnReadAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibReadAll)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (jar_path().empty()) {
        std::fprintf(stderr, "no jar in /usr/share/java\n");
        return 1;
    }
    print_python_timing();
    return bench_main(argc, argv, check_same);
}
