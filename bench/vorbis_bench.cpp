// Our Ogg Vorbis decoder beside libvorbisfile, both reading the file from memory:
// whole-file decoding in times real time for music-like and noise sounds, the opening
// of a short sound (headers, setup checked, transform tables) beside ov_open, and the
// opening up to the first samples on both sides.
// The sounds are made at start-up by sox and oggenc; before any timing, every one is
// checked to decode to libvorbisfile's frame count and samples.
//
// Run: build-*/vorbis_bench [--benchmark_filter=...]
#include "audio/vorbis_decode.h"
#include "bench_check.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The table below fills the fields in this order up to file, so a new field belongs after them or
// in every row. The file and seconds are set by check_same.
struct Sound {
    const char* name;
    uint32_t rate;
    unsigned channels;
    const char* signal;  // sox synth arguments
    int quality;
    Bytes file;
    double seconds = 0;
};

// The order matters: the whole-file benchmarks pick a sound by its index, and the opening ones
// take the last. A new long sound goes before the short one, with the ranges at the end of the
// file widened.
std::vector<Sound> g_sounds = {
    {"stereo44_q0", 44100, 2, "synth 30 sine 110-3000 pinknoise vol 0.4", 0, {}},
    {"stereo44_q5", 44100, 2, "synth 30 sine 110-3000 pinknoise vol 0.4", 5, {}},
    {"stereo44_q10", 44100, 2, "synth 30 sine 110-3000 pinknoise vol 0.4", 10, {}},
    {"six48_q4", 48000, 6, "synth 30 sine 100 sine 200 pinknoise sine 400 sine 800-900 sine 1600", 4, {}},
    {"mono44_pink_q3", 44100, 1, "synth 30 pinknoise", 3, {}},
    {"mono44_short_q3", 44100, 1, "synth 0.5 sine 660 vol 0.5", 3, {}},
};

Bytes make_sound(const Sound& s, const std::filesystem::path& dir) {
    const auto wav = dir / (std::string(s.name) + ".wav");
    const auto ogg = dir / (std::string(s.name) + ".ogg");
    // -R seeds sox's noise generators, so every run times the same sounds.
    const std::string make = "sox -R -n -r " + std::to_string(s.rate) + " -c " + std::to_string(s.channels) + " -b 16 " + wav.string() +
                             " " + s.signal + " && oggenc -Q -q " + std::to_string(s.quality) + " -o " + ogg.string() + " " + wav.string();
    // The two commands are joined by &&, so a failure of either gives a status other than 0, and
    // oggenc never runs on a WAV that sox did not finish.
    if (std::system(make.c_str()) != 0) bench_fail("sox or oggenc failed for " + std::string(s.name));
    std::ifstream in(ogg, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// libvorbisfile reading from memory.
struct MemoryFile {
    // Points at the caller's bytes, which must outlive the OggVorbis_File reading them.
    const Bytes* bytes;
    // Never passes the size of the bytes, as memory_read moves it by no more than is left; the
    // subtraction there relies on that.
    size_t at = 0;
};

// Keeps to fread's contract: the result counts items, not bytes, and 0 means the end. With 100
// bytes left, a request for 4096 items of one byte copies and returns 100.
size_t memory_read(void* out, size_t size, size_t count, void* source) {
    auto* f = static_cast<MemoryFile*>(source);
    const size_t n = std::min(size * count, f->bytes->size() - f->at);
    std::memcpy(out, f->bytes->data() + f->at, n);
    f->at += n;
    // A size of 0 would otherwise divide by zero.
    return size ? n / size : 0;
}

// In the order read, seek, close, tell. Without a seek function libvorbisfile treats the source as
// a stream and only reads forward; without a close function the bytes stay the caller's.
const ov_callbacks kMemoryCallbacks = {memory_read, nullptr, nullptr, nullptr};

using Channels = std::vector<std::vector<float>>;

Channels decode_reference(const Bytes& file) {
    MemoryFile source{&file};
    OggVorbis_File vf;
    if (ov_open_callbacks(&source, &vf, nullptr, 0, kMemoryCallbacks) != 0) bench_fail("ov_open_callbacks");
    Channels out(static_cast<size_t>(ov_info(&vf, -1)->channels));
    int section = 0;
    float** pcm = nullptr;
    long got = 0;
    // The result is the number of frames per channel, 0 at the end and negative on an error. Both
    // end the loop, so a decode that breaks off shows as a different frame count in check_same.
    while ((got = ov_read_float(&vf, &pcm, 4096, &section)) > 0) {
        // The samples lie in libvorbisfile's own buffers, which the next read may overwrite, so
        // they are copied at once.
        for (size_t c = 0; c < out.size(); ++c) out[c].insert(out[c].end(), pcm[c], pcm[c] + got);
    }
    ov_clear(&vf);
    return out;
}

Channels decode_ours(const Bytes& file) {
    auto stream = vorbis_open_stream_borrowed(file);
    if (!stream) bench_fail(stream.error().message);
    Channels out(stream->channels);
    // A block can have any length, so each is appended to its channels as it comes. A false result
    // ends the loop for whatever reason.
    while (auto pcm = vorbis_decode_next(*stream)) {
        for (size_t c = 0; c < out.size(); ++c) out[c].insert(out[c].end(), (*pcm)[c].begin(), (*pcm)[c].end());
    }
    return out;
}

// Does more than check: it also fills in the file and length of every sound, which the benchmarks
// read, so it has to run before them.
void check_same() {
    const auto dir = std::filesystem::temp_directory_path() / "zarn-vorbis-bench";
    std::filesystem::create_directories(dir);
    for (Sound& s : g_sounds) {
        s.file = make_sound(s, dir);
        const Channels ours = decode_ours(s.file);
        const Channels reference = decode_reference(s.file);
        bench_require(ours.size() == reference.size() && ours[0].size() == reference[0].size(), std::string(s.name) + ": frame count");
        float peak = 0;
        float worst = 0;
        for (size_t c = 0; c < ours.size(); ++c) {
            for (size_t i = 0; i < ours[c].size(); ++i) {
                peak = std::max(peak, std::fabs(reference[c][i]));
                worst = std::max(worst, std::fabs(ours[c][i] - reference[c][i]));
            }
        }
        // The limit scales with the loudest reference sample: at a peak of 0.4, differences up to
        // 0.0000004 pass. Multiplying by the peak instead of dividing keeps a silent sound from
        // dividing by zero in the test.
        if (worst > 1e-6f * peak) bench_fail(std::string(s.name) + ": samples differ by " + std::to_string(worst / peak) + " of the peak");
        // Taken from the decoded frames, not from the sox arguments: 1,323,000 frames at 44,100 Hz
        // are 30 seconds.
        s.seconds = static_cast<double>(ours[0].size()) / s.rate;
    }
    // From here on the benchmarks need only the bytes in memory.
    std::filesystem::remove_all(dir);
}

void set_real_time(benchmark::State& state, const Sound& s) {
    // kIsRate divides by the time the run took: ten passes over a 30 second sound in 1.5 seconds
    // report 200.
    state.counters["x_real_time"] = benchmark::Counter(s.seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Zarn(benchmark::State& state) {
    const Sound& s = g_sounds[static_cast<size_t>(state.range(0))];
    state.SetLabel(s.name);
    for (auto _ : state) {
        // Opening is part of the timed work here and in BM_Libvorbisfile, and so is freeing: the
        // stream's destructor runs within the pass as ov_clear does there.
        auto stream = vorbis_open_stream_borrowed(s.file);
        while (auto pcm = vorbis_decode_next(*stream)) benchmark::DoNotOptimize(pcm->data());
    }
    set_real_time(state, s);
}

void BM_Libvorbisfile(benchmark::State& state) {
    const Sound& s = g_sounds[static_cast<size_t>(state.range(0))];
    state.SetLabel(s.name);
    for (auto _ : state) {
        // A new source for each pass, since the read position has to start at 0 again.
        MemoryFile source{&s.file};
        OggVorbis_File vf;
        ov_open_callbacks(&source, &vf, nullptr, 0, kMemoryCallbacks);
        int section = 0;
        float** pcm = nullptr;
        while (ov_read_float(&vf, &pcm, 4096, &section) > 0) benchmark::DoNotOptimize(pcm);
        ov_clear(&vf);
    }
    set_real_time(state, s);
}

void BM_ZarnOpenShort(benchmark::State& state) {
    const Sound& s = g_sounds.back();
    for (auto _ : state) {
        auto stream = vorbis_open_stream_borrowed(s.file);
        // Using the result keeps the compiler from dropping the open, whose stream is otherwise
        // never read.
        benchmark::DoNotOptimize(stream.ok());
    }
}

void BM_LibvorbisfileOpenShort(benchmark::State& state) {
    const Sound& s = g_sounds.back();
    for (auto _ : state) {
        MemoryFile source{&s.file};
        OggVorbis_File vf;
        benchmark::DoNotOptimize(ov_open_callbacks(&source, &vf, nullptr, 0, kMemoryCallbacks));
        ov_clear(&vf);
    }
}

// What a short sound costs before its first samples. Both opens only read and check
// the headers, and both build a book's decoding tables on the first read that needs
// it (libvorbisfile on a source without seeking); this pair times the whole way.
void BM_ZarnOpenFirstSamples(benchmark::State& state) {
    const Sound& s = g_sounds.back();
    for (auto _ : state) {
        auto stream = vorbis_open_stream_borrowed(s.file);
        auto pcm = vorbis_decode_next(*stream);
        benchmark::DoNotOptimize(pcm);
    }
}

void BM_LibvorbisfileOpenFirstSamples(benchmark::State& state) {
    const Sound& s = g_sounds.back();
    for (auto _ : state) {
        MemoryFile source{&s.file};
        OggVorbis_File vf;
        ov_open_callbacks(&source, &vf, nullptr, 0, kMemoryCallbacks);
        int section = 0;
        float** pcm = nullptr;
        // One read on each side, however many frames it gives: here at most 4096, in ours whatever
        // the first block holds. The pair compares the wait for sound, not the time per sample.
        benchmark::DoNotOptimize(ov_read_float(&vf, &pcm, 4096, &section));
        ov_clear(&vf);
    }
}

}  // namespace

// Both ends of the range count, so this runs the sounds 0 to 4 and leaves out the short one at
// index 5.
BENCHMARK(BM_Zarn)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libvorbisfile)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZarnOpenShort)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibvorbisfileOpenShort)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZarnOpenFirstSamples)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibvorbisfileOpenFirstSamples)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return bench_main(argc, argv, check_same); }
