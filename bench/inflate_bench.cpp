// Our DEFLATE decoder against zlib's and libdeflate's, side by side on the same inputs: the deflated
// entries of real jar files, one large compressible packet, runs of small zlib streams
// (packets, class files), level-1, -6 and -9 streams of real class-file data, gzip files
// (small ones and the class data) whose trailer states the size, and 4 MiB of each kind of data
// (text, skewed bytes, random bytes, a mix) in both wrappers. Checksums are measured too.
// Before any timing, every input is checked to decode to zlib's bytes, on our side and
// on libdeflate's. libdeflate decodes whole buffers into memory it is handed, made
// here the same way as for the others: a fresh buffer of the known size each time.
//
// Run: build-*/inflate_bench [--benchmark_filter=...]
#include "foundation/checksum.h"
#include "foundation/inflate.h"
#include "bench_check.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One jar entry as the decoders get it. size is the decoded length from the central directory; it
// sizes the output buffers and is what a decode must reach, since raw DEFLATE states no length of
// its own.
struct Entry {
    Bytes deflated;  // raw DEFLATE
    size_t size;
};

// Raw DEFLATE entries of a jar, cut out by Python's zipfile (the central directory
// gives the sizes even where the local headers leave them out).
std::vector<Entry> jar_entries(const std::string& jar) {
    std::vector<Entry> out;
    // The script skips entries whose method is not 8 (DEFLATE), so stored ones never reach the
    // decoders. A local header is 30 bytes with the name and extra lengths at bytes 26 to 29, and
    // the data starts after both. Each entry is written as compressed length, decoded length, then
    // the compressed bytes; the jar path follows the script as its first argument.
    std::string cmd =
        "python3 -c \"\nimport sys,zipfile,struct\nz=zipfile.ZipFile(sys.argv[1])\nf=open(sys.argv[1],'rb')\n"
        "for i in z.infolist():\n  if i.compress_type!=8: continue\n  f.seek(i.header_offset)\n  h=f.read(30)\n"
        "  n,e=struct.unpack('<HH',h[26:30])\n  f.seek(i.header_offset+30+n+e)\n  d=f.read(i.compress_size)\n"
        "  sys.stdout.buffer.write(struct.pack('<II',len(d),i.file_size)+d)\n\" " + jar;
    // A failed start gives an empty list, as does a script that prints nothing. check_same turns
    // either into an error that names the jar.
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    // Compressed length, then decoded length. The script packs them little-endian and they are
    // read straight into host integers, so the two orders have to agree.
    uint32_t head[2];
    // fread counts whole items, so anything but 2 means the output has ended, and that is the
    // normal way out of the loop.
    while (fread(head, 4, 2, p) == 2) {
        Entry e{Bytes(head[0]), head[1]};
        // A body cut short is dropped, while the entries read before it are kept.
        if (fread(e.deflated.data(), 1, head[0], p) != head[0]) break;
        out.push_back(std::move(e));
    }
    pclose(p);
    return out;
}

// The inputs are built once per name, on the first benchmark that asks, outside its timing.
template <class T, class Make>
const T& cached(std::map<std::string, T>& cache, const std::string& name, Make make) {
    // make runs only when the name is missing. Map nodes do not move when others are added, so a
    // reference handed out earlier stays valid while later names are built.
    auto it = cache.find(name);
    if (it == cache.end()) it = cache.emplace(name, make()).first;
    return it->second;
}

// Callers pass bare file names, and the directory is added here. A jar that could not be read is
// cached too, as an empty list, and is not tried again.
const std::vector<Entry>& jar(const std::string& name) {
    static std::map<std::string, std::vector<Entry>> cache;
    return cached(cache, name, [&] { return jar_entries("/usr/share/java/" + name); });
}

// zlib's output for one jar entry: the reference the check compares ours with.
Bytes zlib_inflate_entry(const Entry& e) {
    // The buffer has exactly the size the directory states, so an entry that decodes to more
    // cannot reach the end of its stream and is reported.
    Bytes out(e.size);
    z_stream z{};
    // Negative window bits tell zlib to expect raw DEFLATE, without header or checksum, and 15
    // allows the full 32 KiB window.
    inflateInit2(&z, -15);
    // zlib declares its input pointer non-const by default, though inflate only reads through it.
    z.next_in = const_cast<Bytef*>(e.deflated.data());
    z.avail_in = uInt(e.deflated.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    // All input and all output space are there at once, so a single call with Z_FINISH must end
    // the stream. Any other status is a failure.
    const int status = inflate(&z, Z_FINISH);
    // avail_out is the space left unfilled. With size 1000 and 40 left, out shrinks to the 960
    // bytes written, so a short decode cannot pass as one padded with zeros.
    out.resize(e.size - z.avail_out);
    inflateEnd(&z);
    if (status != Z_STREAM_END) bench_fail("zlib cannot read an entry it is compared on");
    return out;
}

// Real data for the level streams: the decoded class files of guava, up to 8 MiB.
const Bytes& class_data() {
    // Built once, on the first call. Every deflated entry is taken in jar order whatever its name,
    // and the jar's order decides which ones fall within the limit.
    static const Bytes data = [] {
        Bytes out;
        for (const Entry& e : jar("guava.jar")) {
            Bytes buf = zlib_inflate_entry(e);
            out.insert(out.end(), buf.begin(), buf.end());
            if (out.size() >= (8u << 20)) break;
        }
        // Entries are appended whole, so the last one can run past 8 MiB and is cut here. The min
        // leaves a smaller total as it is; a plain resize would pad it with zeros.
        out.resize(std::min<size_t>(out.size(), 8u << 20));
        return out;
    }();
    return data;
}

// Game-packet-like data: small integers, repeated ids, some noise.
Bytes packet_data(size_t n, uint32_t seed) {
    // The standard defines the exact output of mt19937, so a given n and seed produce the same
    // bytes on every run and results stay comparable.
    std::mt19937 rng(seed);
    Bytes out;
    out.reserve(n);
    while (out.size() < n) {
        // Each pass appends one of four pieces: 16 values from 0 to 7, a block id, a run of one
        // value, or 8 random bytes. By length the runs weigh most, with 64 of every 103 bytes on
        // average.
        uint32_t kind = rng() % 4;
        if (kind == 0) {
            for (int i = 0; i < 16; ++i) out.push_back(uint8_t(rng() % 8));
        } else if (kind == 1) {
            const char* id = "minecraft:stone";
            // The id is 15 characters long, so the copy stops before the terminating zero.
            out.insert(out.end(), id, id + 15);
        } else if (kind == 2) {
            out.insert(out.end(), 64, uint8_t(rng() % 3));
        } else {
            for (int i = 0; i < 8; ++i) out.push_back(uint8_t(rng()));
        }
    }
    // The loop ends once n is reached or passed, and a 64-byte run begun at n - 1 overshoots by
    // 63, so the tail is cut to the exact length.
    out.resize(n);
    return out;
}

// uncompress reads length as the capacity of out and writes back the bytes it produced. A stream
// longer than size fails instead of being cut off.
Bytes zlib_uncompress(const Bytes& compressed, size_t size) {
    Bytes out(size);
    uLongf length = uLongf(out.size());
    if (uncompress(out.data(), &length, compressed.data(), uLong(compressed.size())) != Z_OK)
        bench_fail("zlib cannot read a stream it is compared on");
    out.resize(length);
    return out;
}

Bytes zlib_compress(const Bytes& data, int level) {
    // compressBound is the worst case for this length. Random bytes come out slightly larger than
    // they went in, so a buffer of the raw size would not do.
    uLongf size = compressBound(uLong(data.size()));
    Bytes out(size);
    compress2(out.data(), &size, data.data(), uLong(data.size()), level);
    // compress2 has replaced the capacity in size with the real stream length.
    out.resize(size);
    return out;
}

// A gzip file of the data, as zlib writes one (trailer with CRC-32 and size).
Bytes gzip_compress(const Bytes& data) {
    z_stream z{};
    // Adding 16 to the window bits selects the gzip wrapper instead of zlib's, and 15 is again the
    // 32 KiB window. Level 6 matches the default of zlib_case, so the two wrappers are timed on
    // equally compressed data.
    deflateInit2(&z, 6, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY);
    // The bound is asked for after deflateInit2 because it depends on the stream's settings.
    // deflate must finish in one call, so the whole file has to fit.
    Bytes out(deflateBound(&z, uLong(data.size())) + 32);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    // Z_STREAM_END is the only status that means the trailer has been written; Z_OK would mean
    // that the output ran out of room.
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) bench_fail("zlib cannot write a gzip file");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The gzip counterpart of zlib_inflate_entry. With 16 added to the window bits zlib accepts only a
// gzip wrapper and checks the CRC-32 and size in its trailer before it reports the end of the
// stream.
Bytes zlib_gunzip(const Bytes& file, size_t size) {
    Bytes out(size);
    z_stream z{};
    inflateInit2(&z, 16 + 15);
    z.next_in = const_cast<Bytef*>(file.data());
    z.avail_in = uInt(file.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int status = inflate(&z, Z_FINISH);
    out.resize(size - z.avail_out);
    inflateEnd(&z);
    if (status != Z_STREAM_END) bench_fail("zlib cannot read a gzip file it is compared on");
    return out;
}

// Kinds of data that stress different parts of a decoder: text (short matches and
// literals with a narrow alphabet), skewed bytes (nearly all literals, short codes),
// random bytes (stored blocks), a mix of those and packet data in 64 KiB pieces, and
// short repeated patterns (matches of period 2 to 7).
Bytes text_data(size_t n, uint32_t seed) {
    // The order matters: words near the front are drawn most often, so the short common ones stand
    // first.
    static const char* const words[] = {"the", "of", "and", "a", "to", "in", "is", "you", "that", "it",
                                        "block", "chunk", "server", "player", "world", "light", "stone",
                                        "water", "north", "inventory", "creeper", "redstone", "village",
                                        "enchantment", "brewing", "nether", "portal", "beacon", "dragon"};
    constexpr size_t word_count = sizeof words / sizeof words[0];
    std::mt19937 rng(seed);
    std::string out;
    // The longest word has 11 letters and the longest separator 2, so the text passes n by at most
    // 12 characters and the reserve holds it without growing.
    out.reserve(n + 32);
    while (out.size() < n) {
        // Low indexes far more often, roughly as word frequencies go.
        const size_t a = rng() % word_count, b = rng() % word_count;
        // Taking the smaller of two even draws favours low indexes. With 29 words the first comes
        // up about 57 times in 841 and the last once in 841.
        out += words[std::min(a, b)];
        const uint32_t r = rng() % 16;
        // A full stop, a comma and a line break each follow one word in 16, and a plain space
        // follows the other 13.
        out += r == 0 ? ". " : r == 1 ? ", " : r == 2 ? "\n" : " ";
    }
    out.resize(n);
    return Bytes(out.begin(), out.end());
}
Bytes skewed_data(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    // Value k has probability 0.08 * 0.92^k: 0 about 8% of the time, 1 about 7.4%, with a mean of
    // 11.5. Unlike mt19937, the distribution's algorithm is left to the standard library, so
    // another library may give other bytes.
    std::geometric_distribution<int> byte(0.08);
    Bytes out(n);
    // A value above 255 would wrap in the cast, but its chance, 0.92^256, is below one in a
    // billion per byte.
    for (uint8_t& b : out) b = uint8_t(byte(rng));
    return out;
}
// Uses the low byte of each draw. There is nothing to compress here, so the decoders mostly copy.
Bytes random_data(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (uint8_t& b : out) b = uint8_t(rng());
    return out;
}
// Cycles through the four kinds, so 4 MiB holds 64 pieces, 16 of each. A decoder has to keep
// switching between literals, matches and stored data within one stream.
Bytes mixed_data(size_t n, uint32_t seed) {
    Bytes out;
    for (uint32_t piece = 0; out.size() < n; ++piece) {
        constexpr size_t kPiece = 64 << 10;
        // The piece number is added to the seed, so two pieces of the same kind hold different
        // bytes and do not simply repeat each other.
        const Bytes part = piece % 4 == 0   ? text_data(kPiece, seed + piece)
                           : piece % 4 == 1 ? skewed_data(kPiece, seed + piece)
                           : piece % 4 == 2 ? packet_data(kPiece, seed + piece)
                                            : random_data(kPiece, seed + piece);
        out.insert(out.end(), part.begin(), part.end());
    }
    out.resize(n);
    return out;
}
// Runs of a repeated 2- to 7-byte pattern between a few random bytes, as in image rows
// and padded records: nearly every match is one of short period, whose copy reads
// bytes it has just written.
Bytes periodic_data(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out;
    // One pass adds at most 60 pattern bytes and 4 random ones, well within the spare 320.
    out.reserve(n + 320);
    while (out.size() < n) {
        uint8_t pattern[7];
        // 2 to 7 bytes. The run below is 12 to 60 long, so the pattern is repeated in every pass,
        // if only in part.
        const size_t period = 2 + rng() % 6;
        for (size_t i = 0; i < period; ++i) pattern[i] = uint8_t(rng());
        const size_t run = 12 + rng() % 49;
        // With period 3 and run 14 this writes abcabcabcabcab. After the first three bytes, one
        // match of length 11 at distance 3 can cover the rest, so the copy overlaps its own
        // output.
        for (size_t i = 0; i < run; ++i) out.push_back(pattern[i % period]);
        // The 1 to 4 random bytes break the run, so the next pattern starts a new match instead of
        // lengthening this one. The count is drawn once, before the loop.
        for (size_t i = 1 + rng() % 4; i > 0; --i) out.push_back(uint8_t(rng()));
    }
    out.resize(n);
    return out;
}
// Takes the name without its "kind_" prefix. Any name not listed gives the mix, so a new kind
// needs its own line here. Each kind has a set seed, so zlib_case and gzip_case build identical
// bytes independently.
Bytes kind_data(const std::string& kind) {
    constexpr size_t kSize = 4u << 20;
    if (kind == "text") return text_data(kSize, 11);
    if (kind == "skewed") return skewed_data(kSize, 12);
    if (kind == "random") return random_data(kSize, 13);
    if (kind == "periodic") return periodic_data(kSize, 15);
    return mixed_data(kSize, 14);
}

// raw supplies the output size, the byte count for the rate and the bytes libdeflate's result is
// compared with.
struct ZlibCase {
    Bytes raw;
    Bytes compressed;
};

// The name picks both the data and the compression level, and the result is cached, so the check
// and all decoders work on the same stream.
const ZlibCase& zlib_case(const std::string& name) {
    static std::map<std::string, ZlibCase> cache;
    return cached(cache, name, [&] {
        ZlibCase c;
        int level = 6;
        if (name == "packet8M") {
            c.raw = packet_data(8u << 20, 1);
        } else if (name.starts_with("kind_")) {
            // Drops the five characters of "kind_", so "kind_text" asks for "text".
            c.raw = kind_data(name.substr(5));
        } else {
            // Every other name means the class data. "classes_l1" gets level 1, "classes_l6" keeps
            // the 6 set above, and whatever is left, such as "classes_l9", gets 9.
            c.raw = class_data();
            if (name == "classes_l1") level = 1;
            else if (name != "classes_l6") level = 9;
        }
        c.compressed = zlib_compress(c.raw, level);
        return c;
    });
}

// Small zlib streams, each decoded on its own: packets of the sizes a server sends (a
// few hundred bytes to a few KiB), or guava's class files (one stream per file, level
// 6), where the per-call work (header, tables, Adler-32 of a short buffer) weighs most.
struct SmallStreams {
    // raw[i] and compressed[i] belong together by index. total counts raw bytes, so rates are of
    // decoded output.
    std::vector<Bytes> raw;
    std::vector<Bytes> compressed;
    size_t total = 0;
};
const SmallStreams& small_streams(const std::string& name) {
    static std::map<std::string, SmallStreams> cache;
    return cached(cache, name, [&] {
        SmallStreams s;
        if (name == "packets") {
            std::mt19937 rng(3);
            // Sizes run from 256 to 4255 bytes. The index is the seed of each packet, so no two
            // are built from the same random sequence.
            for (int i = 0; i < 2000; ++i) s.raw.push_back(packet_data(256 + rng() % 4000, uint32_t(i)));
        } else {
            // Any name but "packets" lands here. Every deflated entry of the jar is used, without
            // the 8 MiB limit of class_data.
            for (const Entry& e : jar("guava.jar")) s.raw.push_back(zlib_inflate_entry(e));
        }
        for (const Bytes& raw : s.raw) {
            s.compressed.push_back(zlib_compress(raw, 6));
            s.total += raw.size();
        }
        return s;
    });
}

// Times our raw decoder over all entries of one jar. The lookup comes before the loop, so running
// the script and filling the cache stay out of the timing.
void BM_Jar_Zarn(benchmark::State& state, const char* name) {
    const auto& entries = jar(name);
    size_t total = 0;
    for (auto _ : state) {
        // Reset on each pass, so after the loop total is the decoded size of one pass, which is
        // then multiplied by the iterations.
        total = 0;
        for (const Entry& e : entries) {
            // Each entry is a stream of its own and needs a reader that starts at its first bit.
            InflateBitReader reader{e.deflated};
            auto r = inflate_raw(reader, e.size);
            // Raw DEFLATE carries no checksum or length, so the size is compared as well as the
            // status.
            if (!r.ok() || r->size() != e.size) state.SkipWithError("decode failed");
            total += e.size;
            benchmark::DoNotOptimize(r);
        }
    }
    // The rate counts decoded bytes, as in the zlib and libdeflate versions, so the three can be
    // compared directly.
    state.SetBytesProcessed(int64_t(state.iterations() * total));
}

void BM_Jar_Zlib(benchmark::State& state, const char* name) {
    const auto& entries = jar(name);
    size_t total = 0;
    z_stream z{};
    // One stream serves the whole run. inflateReset below keeps its memory and window setting, so
    // zlib is not charged for a setup per entry.
    inflateInit2(&z, -15);
    for (auto _ : state) {
        total = 0;
        for (const Entry& e : entries) {
            Bytes out(e.size);  // zlib gets its output buffer made the same way ours is
            inflateReset(&z);
            z.next_in = const_cast<Bytef*>(e.deflated.data());
            z.avail_in = uInt(e.deflated.size());
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("zlib failed");
            total += e.size;
            benchmark::DoNotOptimize(out);
        }
    }
    inflateEnd(&z);
    state.SetBytesProcessed(int64_t(state.iterations() * total));
}

// Times one large zlib stream per iteration, where the cost of a call hardly counts against the
// decoding. The bytes themselves were compared in check_same, so the status is enough here.
void BM_Zlib_Zarn(benchmark::State& state, const char* name) {
    const ZlibCase& c = zlib_case(name);
    for (auto _ : state) {
        auto r = zlib_decompress(c.compressed, c.raw.size());
        if (!r.ok()) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * c.raw.size()));
}

void BM_Zlib_Zlib(benchmark::State& state, const char* name) {
    const ZlibCase& c = zlib_case(name);
    for (auto _ : state) {
        // Made inside the loop, so allocating and zeroing the buffer is part of the time, as it is
        // in libdeflate_decode.
        Bytes out(c.raw.size());
        uLongf size = uLongf(out.size());
        // uncompress sets up and ends its own stream on each call, unlike the reused one in
        // BM_Jar_Zlib.
        if (uncompress(out.data(), &size, c.compressed.data(), uLong(c.compressed.size())) != Z_OK)
            state.SkipWithError("zlib failed");
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * c.raw.size()));
}

// One decompressor for the program, as a caller of libdeflate keeps one.
libdeflate_decompressor* deflate_decompressor() {
    // Allocated on the first call and kept until the program exits. It holds working tables that
    // each decode overwrites, so two threads must not use it at once.
    static libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    return d;
}

// libdeflate's whole-buffer call of each wrapper, into a fresh buffer of the known size.
enum class Wrapper { Raw, Zlib, Gzip };
// A failed decode returns an empty vector. Callers therefore detect failure by comparing the size
// with the one they expect, not by a status.
Bytes libdeflate_decode(Wrapper wrapper, const Bytes& in, size_t size) {
    Bytes out(size);
    // With a place to report the real length, libdeflate accepts output shorter than the buffer.
    // Without one it would demand an exact fit.
    size_t actual = 0;
    libdeflate_result r = LIBDEFLATE_BAD_DATA;
    switch (wrapper) {
        case Wrapper::Raw: r = libdeflate_deflate_decompress(deflate_decompressor(), in.data(), in.size(), out.data(), size, &actual); break;
        case Wrapper::Zlib: r = libdeflate_zlib_decompress(deflate_decompressor(), in.data(), in.size(), out.data(), size, &actual); break;
        case Wrapper::Gzip: r = libdeflate_gzip_decompress(deflate_decompressor(), in.data(), in.size(), out.data(), size, &actual); break;
    }
    out.resize(r == LIBDEFLATE_SUCCESS ? actual : 0);
    return out;
}

// The same loop as BM_Jar_Zarn with libdeflate's raw call. A size that differs from the entry's
// covers both a failure and a short result.
void BM_Jar_Libdeflate(benchmark::State& state, const char* name) {
    const auto& entries = jar(name);
    size_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (const Entry& e : entries) {
            Bytes out = libdeflate_decode(Wrapper::Raw, e.deflated, e.size);
            if (out.size() != e.size) state.SkipWithError("libdeflate failed");
            total += e.size;
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * total));
}

void BM_Zlib_Libdeflate(benchmark::State& state, const char* name) {
    const ZlibCase& c = zlib_case(name);
    for (auto _ : state) {
        Bytes out = libdeflate_decode(Wrapper::Zlib, c.compressed, c.raw.size());
        if (out.size() != c.raw.size()) state.SkipWithError("libdeflate failed");
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * c.raw.size()));
}

// Gzip files: the 2,000 small packets each as one file, or the class data as one.
struct GzipCase {
    // files[i] is the gzip form of raw[i], and total counts the raw bytes of all files.
    std::vector<Bytes> raw;
    std::vector<Bytes> files;
    size_t total = 0;
};
// "small" reuses the packets of small_streams, so its rates can be set beside those of the small
// zlib streams. Every other case is a single large file.
const GzipCase& gzip_case(const std::string& name) {
    static std::map<std::string, GzipCase> cache;
    return cached(cache, name, [&] {
        GzipCase c;
        if (name == "small") {
            c.raw = small_streams("packets").raw;
        } else if (name.starts_with("kind_")) {
            c.raw.push_back(kind_data(name.substr(5)));
        } else {
            c.raw.push_back(class_data());
        }
        for (const Bytes& raw : c.raw) {
            c.files.push_back(gzip_compress(raw));
            c.total += raw.size();
        }
        return c;
    });
}

void BM_Gzip_Zarn(benchmark::State& state, const char* name) {
    const GzipCase& c = gzip_case(name);
    for (auto _ : state) {
        for (const Bytes& file : c.files) {
            // No size is passed in, unlike in zlib_decompress, because a gzip file carries its
            // own.
            auto r = gzip_decompress(file);
            if (!r.ok()) state.SkipWithError("decode failed");
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * c.total));
}

void BM_Gzip_Zlib(benchmark::State& state, const char* name) {
    const GzipCase& c = gzip_case(name);
    z_stream z{};
    // Set up once for the gzip wrapper and reset per file, so with 2,000 small files the timing
    // leaves out 2,000 allocations of zlib's state.
    inflateInit2(&z, 16 + 15);
    for (auto _ : state) {
        for (size_t i = 0; i < c.files.size(); ++i) {
            // Sized from the trailer, as ours is.
            Bytes out(c.raw[i].size());
            inflateReset(&z);
            z.next_in = const_cast<Bytef*>(c.files[i].data());
            z.avail_in = uInt(c.files[i].size());
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("zlib failed");
            benchmark::DoNotOptimize(out);
        }
    }
    inflateEnd(&z);
    state.SetBytesProcessed(int64_t(state.iterations() * c.total));
}

void BM_Gzip_Libdeflate(benchmark::State& state, const char* name) {
    const GzipCase& c = gzip_case(name);
    for (auto _ : state) {
        for (size_t i = 0; i < c.files.size(); ++i) {
            // libdeflate needs the output size from its caller, so it is given the known raw size.
            Bytes out = libdeflate_decode(Wrapper::Gzip, c.files[i], c.raw[i].size());
            if (out.size() != c.raw[i].size()) state.SkipWithError("libdeflate failed");
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * c.total));
}

// Walks all streams in each iteration. The payloads are short, so the fixed cost of a call shows
// here far more than in BM_Zlib_Zarn.
void BM_SmallZlib_Zarn(benchmark::State& state, const char* name) {
    const SmallStreams& p = small_streams(name);
    for (auto _ : state) {
        for (size_t i = 0; i < p.raw.size(); ++i) {
            auto r = zlib_decompress(p.compressed[i], p.raw[i].size());
            if (!r.ok()) state.SkipWithError("decode failed");
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * p.total));
}

void BM_SmallZlib_Zlib(benchmark::State& state, const char* name) {
    const SmallStreams& p = small_streams(name);
    for (auto _ : state) {
        for (size_t i = 0; i < p.raw.size(); ++i) {
            Bytes out(p.raw[i].size());
            uLongf size = uLongf(out.size());
            // The stream setup inside uncompress is paid once per small stream here, and so weighs
            // much more than on one 8 MiB stream.
            if (uncompress(out.data(), &size, p.compressed[i].data(), uLong(p.compressed[i].size())) != Z_OK)
                state.SkipWithError("zlib failed");
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * p.total));
}

// All streams share the one decompressor, so only the output buffer is allocated per stream.
void BM_SmallZlib_Libdeflate(benchmark::State& state, const char* name) {
    const SmallStreams& p = small_streams(name);
    for (auto _ : state) {
        for (size_t i = 0; i < p.raw.size(); ++i) {
            Bytes out = libdeflate_decode(Wrapper::Zlib, p.compressed[i], p.raw[i].size());
            if (out.size() != p.raw[i].size()) state.SkipWithError("libdeflate failed");
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * p.total));
}

// The checksum benchmarks all run over the same 8 MiB of raw packet data, which check_same has
// also compared between the libraries.
void BM_Crc32_Zarn(benchmark::State& state) {
    const Bytes& d = zlib_case("packet8M").raw;
    for (auto _ : state) benchmark::DoNotOptimize(crc32(kCrc32Initial, d));
    state.SetBytesProcessed(int64_t(state.iterations() * d.size()));
}
void BM_Crc32_Zlib(benchmark::State& state) {
    const Bytes& d = zlib_case("packet8M").raw;
    // A CRC-32 in zlib's interface starts from 0, and the length must fit zlib's 32-bit uInt,
    // which 8 MiB does.
    for (auto _ : state) benchmark::DoNotOptimize(::crc32(0, d.data(), uInt(d.size())));
    state.SetBytesProcessed(int64_t(state.iterations() * d.size()));
}
void BM_Adler32_Zarn(benchmark::State& state) {
    const Bytes& d = zlib_case("packet8M").raw;
    for (auto _ : state) benchmark::DoNotOptimize(adler32(kAdler32Initial, d));
    state.SetBytesProcessed(int64_t(state.iterations() * d.size()));
}
void BM_Adler32_Zlib(benchmark::State& state) {
    const Bytes& d = zlib_case("packet8M").raw;
    // Adler-32 starts from 1, not 0: its first sum begins at 1, so that leading zero bytes still
    // change the result through the second sum.
    for (auto _ : state) benchmark::DoNotOptimize(::adler32(1, d.data(), uInt(d.size())));
    state.SetBytesProcessed(int64_t(state.iterations() * d.size()));
}
void BM_Crc32_Libdeflate(benchmark::State& state) {
    const Bytes& d = zlib_case("packet8M").raw;
    for (auto _ : state) benchmark::DoNotOptimize(libdeflate_crc32(0, d.data(), d.size()));
    state.SetBytesProcessed(int64_t(state.iterations() * d.size()));
}
void BM_Adler32_Libdeflate(benchmark::State& state) {
    const Bytes& d = zlib_case("packet8M").raw;
    for (auto _ : state) benchmark::DoNotOptimize(libdeflate_adler32(1, d.data(), d.size()));
    state.SetBytesProcessed(int64_t(state.iterations() * d.size()));
}

// Both lists drive check_same only. The registrations at the end repeat the names as literals, so
// a new case has to be added in both places to be checked as well as timed.
constexpr const char* kJars[] = {"commons-io.jar", "commons-lang3.jar", "guava.jar"};
constexpr const char* kZlibCases[] = {"packet8M",  "classes_l1",  "classes_l6", "classes_l9", "kind_text",
                                      "kind_skewed", "kind_random", "kind_mixed", "kind_periodic"};

// Every input above decodes to zlib's bytes, and both checksums agree with zlib's on
// the timed buffer and on short, unaligned pieces of it, where the wide paths hand
// over to their tails.
void check_same() {
    // Besides comparing, this pass fills every cache the benchmarks read from, whichever of them
    // are then selected.
    for (const char* name : kJars) {
        const std::vector<Entry>& entries = jar(name);
        // Without this an unreadable jar would pass, since the loop below would have nothing to
        // compare, and its benchmarks would time empty passes.
        bench_require(!entries.empty(), std::string("no deflated entries read from ") + name);
        for (size_t i = 0; i < entries.size(); ++i) {
            InflateBitReader reader{entries[i].deflated};
            auto ours = inflate_raw(reader, entries[i].size);
            const Bytes reference = zlib_inflate_entry(entries[i]);
            // ok() is tested first, so the result is only dereferenced when there is one.
            bench_require(ours.ok() && *ours == reference,
                          std::string(name) + ", deflated entry " + std::to_string(i) + ": inflated bytes differ from zlib's");
            bench_require(libdeflate_decode(Wrapper::Raw, entries[i].deflated, entries[i].size) == reference,
                          std::string(name) + ", deflated entry " + std::to_string(i) + ": libdeflate's bytes differ from zlib's");
        }
    }
    for (const char* name : kZlibCases) {
        const ZlibCase& c = zlib_case(name);
        auto ours = zlib_decompress(c.compressed, c.raw.size());
        // Our output is held against zlib's decode of the same stream, while libdeflate's below is
        // held against the data the stream was made from.
        bench_require(ours.ok() && *ours == zlib_uncompress(c.compressed, c.raw.size()),
                      std::string(name) + ": inflated bytes differ from zlib's");
        bench_require(libdeflate_decode(Wrapper::Zlib, c.compressed, c.raw.size()) == c.raw,
                      std::string(name) + ": libdeflate's bytes differ from the data");
    }
    for (const char* name : {"packets", "classes"}) {
        const SmallStreams& p = small_streams(name);
        for (size_t i = 0; i < p.raw.size(); ++i) {
            // The index goes into the message so that one failing stream out of thousands can be
            // found again.
            const std::string which = std::string("small zlib stream (") + name + ") " + std::to_string(i);
            auto ours = zlib_decompress(p.compressed[i], p.raw[i].size());
            bench_require(ours.ok() && *ours == zlib_uncompress(p.compressed[i], p.raw[i].size()),
                          which + ": inflated bytes differ from zlib's");
            bench_require(libdeflate_decode(Wrapper::Zlib, p.compressed[i], p.raw[i].size()) == p.raw[i],
                          which + ": libdeflate's bytes differ from the data");
        }
    }
    // These are the names registered for the gzip benchmarks. The periodic data is timed in the
    // zlib wrapper only and so is missing here.
    for (const char* name : {"small", "classes", "kind_text", "kind_skewed", "kind_random", "kind_mixed"}) {
        const GzipCase& c = gzip_case(name);
        for (size_t i = 0; i < c.files.size(); ++i) {
            auto ours = gzip_decompress(c.files[i]);
            bench_require(ours.ok() && *ours == zlib_gunzip(c.files[i], c.raw[i].size()),
                          std::string("gzip ") + name + " " + std::to_string(i) + ": bytes differ from zlib's");
            bench_require(libdeflate_decode(Wrapper::Gzip, c.files[i], c.raw[i].size()) == c.raw[i],
                          std::string("gzip ") + name + " " + std::to_string(i) + ": libdeflate's bytes differ from the data");
        }
    }
    const Bytes& d = zlib_case("packet8M").raw;
    bench_require(crc32(kCrc32Initial, d) == ::crc32(0, d.data(), uInt(d.size())), "CRC-32 of packet8M differs from zlib's");
    bench_require(adler32(kAdler32Initial, d) == ::adler32(1, d.data(), uInt(d.size())), "Adler-32 of packet8M differs from zlib's");
    // libdeflate's functions take the same start values as zlib's, 0 for CRC-32 and 1 for
    // Adler-32, so the results can be compared as they are.
    bench_require(libdeflate_crc32(0, d.data(), d.size()) == ::crc32(0, d.data(), uInt(d.size())), "libdeflate's CRC-32 differs from zlib's");
    bench_require(libdeflate_adler32(1, d.data(), d.size()) == ::adler32(1, d.data(), uInt(d.size())), "libdeflate's Adler-32 differs from zlib's");
    // Four offsets and 13 lengths give 52 pieces. The largest ends at byte 70,007, far inside the
    // 8 MiB buffer.
    for (size_t offset : {0, 1, 3, 7}) {
        // Lengths just below, at and above 16 and 64 test the step from wide blocks to the tail,
        // and 0 must leave the start value unchanged. Adler-32's sums fit 32 bits for at most 5552
        // bytes before they must be reduced, so 5553 is the first length to need a reduction
        // midway.
        for (size_t length : {0, 1, 15, 16, 17, 63, 64, 65, 255, 1000, 5552, 5553, 70000}) {
            std::span<const uint8_t> piece(d.data() + offset, length);
            const std::string where =
                " of " + std::to_string(length) + " bytes at offset " + std::to_string(offset) + " differs from zlib's";
            bench_require(crc32(kCrc32Initial, piece) == ::crc32(0, piece.data(), uInt(length)), "CRC-32" + where);
            bench_require(adler32(kAdler32Initial, piece) == ::adler32(1, piece.data(), uInt(length)), "Adler-32" + where);
        }
    }
}

}  // namespace

// The second argument becomes the suffix to filter on, as in BM_Jar_Zarn/commons_io, and the third
// is passed to the function as name. The decoders of one jar are registered together so that their
// rows stand side by side.
BENCHMARK_CAPTURE(BM_Jar_Zarn, commons_io, "commons-io.jar");
BENCHMARK_CAPTURE(BM_Jar_Zlib, commons_io, "commons-io.jar");
BENCHMARK_CAPTURE(BM_Jar_Libdeflate, commons_io, "commons-io.jar");
BENCHMARK_CAPTURE(BM_Jar_Zarn, commons_lang3, "commons-lang3.jar");
BENCHMARK_CAPTURE(BM_Jar_Zlib, commons_lang3, "commons-lang3.jar");
BENCHMARK_CAPTURE(BM_Jar_Libdeflate, commons_lang3, "commons-lang3.jar");
BENCHMARK_CAPTURE(BM_Jar_Zarn, guava, "guava.jar");
BENCHMARK_CAPTURE(BM_Jar_Zlib, guava, "guava.jar");
BENCHMARK_CAPTURE(BM_Jar_Libdeflate, guava, "guava.jar");
BENCHMARK_CAPTURE(BM_Zlib_Zarn, packet8M, "packet8M");
BENCHMARK_CAPTURE(BM_Zlib_Zlib, packet8M, "packet8M");
BENCHMARK_CAPTURE(BM_Zlib_Libdeflate, packet8M, "packet8M");
// The label says classes_level1, but the string is the key zlib_case looks up, and a misspelt key
// would silently select level 9.
BENCHMARK_CAPTURE(BM_Zlib_Zarn, classes_level1, "classes_l1");
BENCHMARK_CAPTURE(BM_Zlib_Zlib, classes_level1, "classes_l1");
BENCHMARK_CAPTURE(BM_Zlib_Libdeflate, classes_level1, "classes_l1");
BENCHMARK_CAPTURE(BM_Zlib_Zarn, classes_level6, "classes_l6");
BENCHMARK_CAPTURE(BM_Zlib_Zlib, classes_level6, "classes_l6");
BENCHMARK_CAPTURE(BM_Zlib_Libdeflate, classes_level6, "classes_l6");
BENCHMARK_CAPTURE(BM_Zlib_Zarn, classes_level9, "classes_l9");
BENCHMARK_CAPTURE(BM_Zlib_Zlib, classes_level9, "classes_l9");
BENCHMARK_CAPTURE(BM_Zlib_Libdeflate, classes_level9, "classes_l9");
BENCHMARK_CAPTURE(BM_Gzip_Zarn, small, "small");
BENCHMARK_CAPTURE(BM_Gzip_Zlib, small, "small");
BENCHMARK_CAPTURE(BM_Gzip_Libdeflate, small, "small");
// For gzip_case this means the class data as one file, not one file per class.
BENCHMARK_CAPTURE(BM_Gzip_Zarn, classes, "classes");
BENCHMARK_CAPTURE(BM_Gzip_Zlib, classes, "classes");
BENCHMARK_CAPTURE(BM_Gzip_Libdeflate, classes, "classes");
// From here on each kind of data is timed for our decoder and libdeflate only, without a zlib row.
BENCHMARK_CAPTURE(BM_Zlib_Zarn, text, "kind_text");
BENCHMARK_CAPTURE(BM_Zlib_Libdeflate, text, "kind_text");
BENCHMARK_CAPTURE(BM_Gzip_Zarn, text, "kind_text");
BENCHMARK_CAPTURE(BM_Gzip_Libdeflate, text, "kind_text");
BENCHMARK_CAPTURE(BM_Zlib_Zarn, skewed, "kind_skewed");
BENCHMARK_CAPTURE(BM_Zlib_Libdeflate, skewed, "kind_skewed");
BENCHMARK_CAPTURE(BM_Gzip_Zarn, skewed, "kind_skewed");
BENCHMARK_CAPTURE(BM_Gzip_Libdeflate, skewed, "kind_skewed");
BENCHMARK_CAPTURE(BM_Zlib_Zarn, random, "kind_random");
BENCHMARK_CAPTURE(BM_Zlib_Libdeflate, random, "kind_random");
BENCHMARK_CAPTURE(BM_Gzip_Zarn, random, "kind_random");
BENCHMARK_CAPTURE(BM_Gzip_Libdeflate, random, "kind_random");
BENCHMARK_CAPTURE(BM_Zlib_Zarn, mixed, "kind_mixed");
BENCHMARK_CAPTURE(BM_Zlib_Libdeflate, mixed, "kind_mixed");
BENCHMARK_CAPTURE(BM_Gzip_Zarn, mixed, "kind_mixed");
BENCHMARK_CAPTURE(BM_Gzip_Libdeflate, mixed, "kind_mixed");
BENCHMARK_CAPTURE(BM_Zlib_Zarn, periodic, "kind_periodic");
BENCHMARK_CAPTURE(BM_Zlib_Libdeflate, periodic, "kind_periodic");
BENCHMARK_CAPTURE(BM_SmallZlib_Zarn, packets, "packets");
// For small_streams the same name means one stream per jar entry, unlike the single gzip file
// above.
BENCHMARK_CAPTURE(BM_SmallZlib_Zarn, classes, "classes");
BENCHMARK_CAPTURE(BM_SmallZlib_Zlib, packets, "packets");
BENCHMARK_CAPTURE(BM_SmallZlib_Zlib, classes, "classes");
BENCHMARK_CAPTURE(BM_SmallZlib_Libdeflate, packets, "packets");
BENCHMARK_CAPTURE(BM_SmallZlib_Libdeflate, classes, "classes");
BENCHMARK(BM_Crc32_Zarn);
BENCHMARK(BM_Crc32_Zlib);
BENCHMARK(BM_Crc32_Libdeflate);
BENCHMARK(BM_Adler32_Zarn);
BENCHMARK(BM_Adler32_Zlib);
BENCHMARK(BM_Adler32_Libdeflate);

int main(int argc, char** argv) { return bench_main(argc, argv, check_same); }
