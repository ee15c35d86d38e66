// The mixer's cost per voice and 512-frame buffer, at 1, 32 and 255 voices of mono
// 44100 Hz and stereo 48000 Hz buffers, and of one streaming voice that decodes its
// Ogg Vorbis file as it plays; beside a straight transcription of the mixing loop as
// first written (two generic frame fetches per output frame, the ramp position divided
// out per frame), which must give the same samples. Also the time the game thread
// waits at start-up for the output thread's report, with a WAV file and with ALSA.
//
// Run: build-*/mixer_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "audio/audio_output.h"
#include "audio/mix.h"
#include "audio/mixer.h"
#include "bench_check.h"
#include "platform/env.h"

namespace {

constexpr size_t kFrames = 512;

SharedPcm tone(uint64_t channels, uint32_t rate, size_t frames) {
    auto pcm = std::make_shared<PcmBuffer>();
    pcm->channels = channels;
    pcm->rate = rate;
    for (size_t f = 0; f < frames; ++f)
        for (uint64_t c = 0; c < channels; ++c) pcm->samples.push_back(0.2f * std::sin(0.03f * f + c));
    return pcm;
}

// A mixer of `voices` looping voices of one buffer, at spread positions and pitches.
void fill(Mixer& mixer, const SharedPcm& pcm, int voices) {
    for (int v = 0; v < voices; ++v) {
        VoiceParams p;
        p.looping = true;
        p.pitch = 0.8f + 0.002f * v;
        p.volume = 0.01f;
        if (pcm->channels == 1) p.position = SoundPosition{{v * 0.3, 64, -v * 0.2}, 40};
        mixer_add_voice(mixer, pcm, p);
    }
}

// The mixing loop as first written, per output frame and voice.
void mix_transcribed(Mixer& mixer, std::span<float> scratch) {
    std::fill(scratch.begin(), scratch.end(), 0.0f);
    const size_t half = scratch.size() / 2;
    std::vector<std::pair<float, float>> targets;
    for (const Voice& v : mixer.voices) targets.push_back(v.stopped ? std::pair(0.0f, 0.0f) : mixer_voice_gains(mixer, v));
    std::vector<bool> finished(mixer.voices.size());
    for (size_t n = 0; n < mixer.voices.size(); ++n) {
        Voice& v = mixer.voices[n];
        const auto [tl, tr] = targets[n];
        const float ll = v.last_gain_left, lr = v.last_gain_right;
        for (size_t i = 0; i < half; ++i) {
            const uint64_t k = v.cursor > 0 ? static_cast<uint64_t>(v.cursor) : 0;
            StereoFrame f0, f1;
            if (!audio_source_frame(v.source, k, f0)) {
                if (k == 0 || !v.looping) {
                    finished[n] = true;
                    break;
                }
                v.cursor = 0.0;
                continue;
            }
            if (!audio_source_frame(v.source, k + 1, f1)) f1 = f0;
            const float t = static_cast<float>(i + 1) / static_cast<float>(half);
            const float frac = static_cast<float>(v.cursor - static_cast<double>(k));
            scratch[2 * i] += (f0.left + (f1.left - f0.left) * frac) * (ll + (tl - ll) * t);
            scratch[2 * i + 1] += (f0.right + (f1.right - f0.right) * frac) * (lr + (tr - lr) * t);
            v.cursor += v.step;
        }
        v.last_gain_left = tl;
        v.last_gain_right = tr;
        if (v.stopped && tl == 0.0f && tr == 0.0f) finished[n] = true;
    }
    size_t kept = 0;
    for (size_t n = 0; n < mixer.voices.size(); ++n)
        if (!finished[n]) mixer.voices[kept++] = std::move(mixer.voices[n]);
    mixer.voices.resize(kept);
}

SharedPcm mono44() {
    static SharedPcm pcm = tone(1, 44100, 44100);
    return pcm;
}
SharedPcm stereo48() {
    static SharedPcm pcm = tone(2, 48000, 48000);
    return pcm;
}

template <bool kOurs>
void BM_Mix(benchmark::State& state, SharedPcm (*pcm)()) {
    Mixer mixer;
    const int voices = static_cast<int>(state.range(0));
    fill(mixer, pcm(), voices);
    std::vector<float> scratch(2 * kFrames);
    for (auto _ : state) {
        if constexpr (kOurs) mixer_mix(mixer, scratch);
        else mix_transcribed(mixer, scratch);
        benchmark::DoNotOptimize(scratch.data());
    }
    state.counters["ns_per_voice_buffer"] = benchmark::Counter(static_cast<double>(state.iterations()) * voices * 1e-9,
                                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MixOurs(benchmark::State& state, SharedPcm (*pcm)()) { BM_Mix<true>(state, pcm); }
void BM_MixTranscribed(benchmark::State& state, SharedPcm (*pcm)()) { BM_Mix<false>(state, pcm); }
BENCHMARK_CAPTURE(BM_MixOurs, mono44, mono44)->Arg(1)->Arg(32)->Arg(255);
BENCHMARK_CAPTURE(BM_MixTranscribed, mono44, mono44)->Arg(1)->Arg(32)->Arg(255);
BENCHMARK_CAPTURE(BM_MixOurs, stereo48, stereo48)->Arg(1)->Arg(32)->Arg(255);
BENCHMARK_CAPTURE(BM_MixTranscribed, stereo48, stereo48)->Arg(1)->Arg(32)->Arg(255);

std::vector<uint8_t> g_ogg;

// 20 s of music-like stereo at 44100 Hz.
void make_ogg() {
    const auto dir = std::filesystem::temp_directory_path() / "zarn-mixer-bench";
    std::filesystem::create_directories(dir);
    const std::string make = "sox -n -r 44100 -c 2 -b 16 " + (dir / "m.wav").string() +
                             " synth 20 sine 110-3000 pinknoise vol 0.4 && oggenc -Q -q 4 -o " + (dir / "m.ogg").string() +
                             " " + (dir / "m.wav").string();
    if (std::system(make.c_str()) != 0) bench_fail("sox or oggenc failed");
    std::ifstream in(dir / "m.ogg", std::ios::binary);
    g_ogg.assign(std::istreambuf_iterator<char>(in), {});
    std::filesystem::remove_all(dir);
}

template <bool kOurs>
void BM_Stream(benchmark::State& state) {
    std::vector<float> scratch(2 * kFrames);
    Mixer mixer;
    for (auto _ : state) {
        if (mixer.voices.empty()) {
            state.PauseTiming();
            mixer_add_voice(mixer, voice_source_stream(std::move(vorbis_open_stream(g_ogg).value())), VoiceParams{});
            state.ResumeTiming();
        }
        if constexpr (kOurs) mixer_mix(mixer, scratch);
        else mix_transcribed(mixer, scratch);
        benchmark::DoNotOptimize(scratch.data());
    }
    state.counters["ns_per_voice_buffer"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_StreamOurs(benchmark::State& state) { BM_Stream<true>(state); }
void BM_StreamTranscribed(benchmark::State& state) { BM_Stream<false>(state); }
BENCHMARK(BM_StreamOurs);
BENCHMARK(BM_StreamTranscribed);

// The game thread's wait for the report. Each start leaves its thread running (the
// device is never given back), so only a few are timed.
void BM_StartupReportWav(benchmark::State& state) {
    const auto wav = std::filesystem::temp_directory_path() / "zarn-mixer-bench-report.wav";
    for (auto _ : state) {
        const bool opened = audio_output_start(mixer_new(), {AudioSinkChoice::Kind::Wav, wav.string()});
        if (!opened) state.SkipWithError("the WAV file did not open");
    }
}
BENCHMARK(BM_StartupReportWav)->Iterations(5)->Unit(benchmark::kMillisecond);

// ALSA: the capture device of the tests (the file plugin over null) is opened and
// configured as the thread does; the thread itself would write as fast as null takes.
void BM_StartupOpenAlsa(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "zarn-mixer-bench-alsa";
    std::filesystem::create_directories(dir);
    const std::string device = "{ type file slave.pcm \"null\" file \"" + (dir / "c.raw").string() + "\" format \"raw\" }\n";
    std::ofstream(dir / "a.conf") << "pcm.zarn_capture " << device;
    (void)env_set("ALSA_CONFIG_PATH", "/usr/share/alsa/alsa.conf:" + (dir / "a.conf").string());
    for (auto _ : state) {
        Result<AudioSink> sink = audio_sink_open({AudioSinkChoice::Kind::Alsa, "zarn_capture"});
        if (!sink) {
            state.SkipWithError(sink.error().message.c_str());
            break;
        }
        sink->close();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StartupOpenAlsa)->Iterations(20)->Unit(benchmark::kMillisecond);

// A machine without a card (CI): the default device fails and the thread answers false.
void BM_StartupReportNoCard(benchmark::State& state) {
    (void)env_unset("ALSA_CONFIG_PATH");
    for (auto _ : state) benchmark::DoNotOptimize(audio_output_start(mixer_new(), {}));
}
BENCHMARK(BM_StartupReportNoCard)->Iterations(20)->Unit(benchmark::kMillisecond);

// Ours and the transcription give the same samples over 300 buffers of each voice set,
// including a streamed voice to its end.
void check_same() {
    make_ogg();
    for (SharedPcm pcm : {mono44(), stereo48()}) {
        Mixer a, b;
        fill(a, pcm, 255);
        fill(b, pcm, 255);
        std::vector<float> sa(2 * kFrames), sb(2 * kFrames);
        for (int i = 0; i < 300; ++i) {
            mixer_mix(a, sa);
            mix_transcribed(b, sb);
            bench_require(sa == sb, "buffer " + std::to_string(i) + " of " + std::to_string(pcm->channels) + " channels");
        }
    }
    Mixer a, b;
    mixer_add_voice(a, voice_source_stream(std::move(vorbis_open_stream(g_ogg).value())), VoiceParams{});
    mixer_add_voice(b, voice_source_stream(std::move(vorbis_open_stream(g_ogg).value())), VoiceParams{});
    std::vector<float> sa(2 * kFrames), sb(2 * kFrames);
    while (!a.voices.empty() || !b.voices.empty()) {
        mixer_mix(a, sa);
        mix_transcribed(b, sb);
        bench_require(sa == sb && a.voices.size() == b.voices.size(), "the streamed voice");
    }
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_same); }
