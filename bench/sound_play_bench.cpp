// Playing sounds by name, as the game thread does it: the first play of a 1 s stereo
// sound (read from the object folder and decoded whole into the cache), and what a
// streamed 3-minute track costs the mixing when it starts. For the second, a thread
// stands in for the output thread: it takes the mixer's lock again and again and keeps
// the longest time it had to wait ("longest_wait_us"), while the game thread starts the
// track through `sound_play_event` and stops it again. Beside it, the same start with the
// stream opened while the lock is held shows the wait the open would cost the mixing.
// The sounds are made at start-up by sox and oggenc; the check plays each once first.
//
// Run: build-*/sound_play_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

#include "audio/mixer.h"
#include "audio/soundlib_bank.h"
#include "audio/soundlib_play.h"
#include "bench_check.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kShortHash(40, 'a');
const std::string kTrackHash(40, 'b');

struct Sounds {
    fs::path objects = fs::temp_directory_path() / ("zarn-sound-play-bench-" + std::to_string(getpid()));
    std::vector<uint8_t> track_bytes;
    Sounds() {
        fs::create_directories(objects);
        make(kShortHash, "synth 1 sine 440 pinknoise vol 0.4", 5);
        make(kTrackHash, "synth 180 sine 110-3000 pinknoise vol 0.4", 5);
        std::ifstream in(object_file_path(objects, kTrackHash), std::ios::binary);
        track_bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ~Sounds() { fs::remove_all(objects); }

    void make(const std::string& hash, const std::string& signal, int quality) const {
        const fs::path ogg = object_file_path(objects, hash);
        fs::create_directories(ogg.parent_path());
        const fs::path wav = objects / (hash + ".wav");
        // -R seeds sox's noise generators, so every run times the same sounds.
        const std::string command = "sox -R -n -r 44100 -c 2 -b 16 " + wav.string() + " " + signal + " && oggenc -Q -q " +
                                    std::to_string(quality) + " -o " + ogg.string() + " " + wav.string();
        if (std::system(command.c_str()) != 0) bench_fail("sox or oggenc failed");
        fs::remove(wav);
    }
};

Sounds& sounds() {
    static Sounds s;
    return s;
}

SoundBank make_bank() {
    SoundBank bank;
    bank.object_dirs = {sounds().objects};
    bank.objects["minecraft/sounds/bench/short.ogg"] = AssetObject{kShortHash, 0};
    bank.objects["minecraft/sounds/bench/track.ogg"] = AssetObject{kTrackHash, 0};
    bank.events["bench.short"] = {SoundEntry{.name = "bench/short"}};
    bank.events["bench.track"] = {SoundEntry{.name = "bench/track", .stream = true}};
    return bank;
}

SoundLibrary make_library() {
    SoundLibrary library = soundlib_new(mixer_new(), nullptr, std::nullopt);
    library.bank = make_bank();
    return library;
}

// Takes the mixer's lock as the output thread does, keeping the longest wait.
struct MixingStandIn {
    SharedMixer& shared;
    std::atomic<bool> running{true};
    std::atomic<int64_t> longest_ns{0};
    std::thread thread;
    explicit MixingStandIn(SharedMixer& s) : shared(s) {
        thread = std::thread([this] {
            while (running.load(std::memory_order_relaxed)) {
                const auto asked = Clock::now();
                MixerLock lock(shared);
                const int64_t waited = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - asked).count();
                if (waited > longest_ns.load(std::memory_order_relaxed)) longest_ns.store(waited, std::memory_order_relaxed);
            }
        });
    }
    ~MixingStandIn() {
        running = false;
        thread.join();
    }
};

// Nothing mixes here to drop the stopped voices: take them out under the lock and
// release their files after it, as the output thread's mixing would let them go.
void drop_voices(SharedMixer& shared) {
    std::vector<Voice> stopped;
    {
        MixerLock lock(shared);
        stopped.swap(lock.mixer().voices);
    }
}

void check_same() {
    SoundLibrary library = make_library();
    const std::optional<SharedPcm> pcm = soundlib_load_sound(*library.bank, "bench/short");
    bench_require(pcm && *pcm && (*pcm)->channels == 2, "the short sound decodes in stereo");
    bench_require((*pcm)->samples.size() == 2 * 44100, "the short sound holds one second");
    const std::optional<uint64_t> voice = sound_play_event(library, "bench.track", std::nullopt, 1, 1, 2);
    bench_require(voice && *voice != 0, "the track starts as a stream");
}

void BM_FirstPlayOneSecondStereo(benchmark::State& state) {
    SoundBank bank = make_bank();
    for (auto _ : state) {
        bank.cache.clear();
        benchmark::DoNotOptimize(soundlib_load_sound(bank, "bench/short"));
    }
}
BENCHMARK(BM_FirstPlayOneSecondStereo)->Unit(benchmark::kMillisecond);

// The game thread's own cost of starting the track: reading the file, the headers and
// setup, and adding the voice.
void BM_StreamStartGameThread(benchmark::State& state) {
    SoundLibrary library = make_library();
    for (auto _ : state) {
        const std::optional<uint64_t> voice = sound_play_event(library, "bench.track", std::nullopt, 1, 1, 2);
        if (voice) mixer_stop_voice(*library.mixer, *voice);
        drop_voices(*library.mixer);
    }
}
BENCHMARK(BM_StreamStartGameThread)->Unit(benchmark::kMicrosecond);

void BM_StreamStartMixingWait(benchmark::State& state) {
    SoundLibrary library = make_library();
    MixingStandIn mixing(*library.mixer);
    for (auto _ : state) {
        const std::optional<uint64_t> voice = sound_play_event(library, "bench.track", std::nullopt, 1, 1, 2);
        if (voice) mixer_stop_voice(*library.mixer, *voice);
        drop_voices(*library.mixer);
    }
    state.counters["longest_wait_us"] = static_cast<double>(mixing.longest_ns.load()) / 1000.0;
}
BENCHMARK(BM_StreamStartMixingWait)->Unit(benchmark::kMicrosecond);

// The reference: the same start, with the headers and setup read under the lock.
void BM_StreamStartOpenUnderLock(benchmark::State& state) {
    MixerHandle mixer = mixer_new();
    MixingStandIn mixing(*mixer);
    for (auto _ : state) {
        uint64_t voice = 0;
        {
            MixerLock lock(*mixer);
            Result<VorbisStream> stream = vorbis_open_stream(sounds().track_bytes);
            if (stream.ok()) voice = mixer_add_voice(lock.mixer(), voice_source_stream(std::move(*stream)), VoiceParams{});
        }
        mixer_stop_voice(*mixer, voice);
        drop_voices(*mixer);
    }
    state.counters["longest_wait_us"] = static_cast<double>(mixing.longest_ns.load()) / 1000.0;
}
BENCHMARK(BM_StreamStartOpenUnderLock)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_same); }
