/*
 * Turns the mixer's voices into 16-bit samples. `audio_mix_into` holds the lock while `mixer_mix`
 * adds the voices up in a float buffer, and converts that buffer afterwards. For each voice
 * `mix_one` chooses once how frames are read, so the loop in `mix_voice` need not look into the
 * source's variant for a shared buffer. A stream decodes on demand inside that same loop, and so
 * under the lock. From buffer to buffer a voice carries its cursor and its last gains, where the
 * next mix picks up.
 */
#include "audio/mix.h"

#include <algorithm>
#include <cmath>

#include "audio/vorbis_decode.h"

namespace {

// Frames a streaming source keeps behind the read position before it drops them.
constexpr uint64_t kStreamKeepBehind = 8192;

// Reads of a shared buffer, specialised for mono and for two or more channels: the
// mixing's inner loop runs per output frame and voice, so the reads stay inline.
struct MonoFetch {
    const float* samples;
    uint64_t frames;
    bool operator()(uint64_t k, StereoFrame& out) const {
        if (k >= frames) return false;
        out.left = out.right = samples[k];
        return true;
    }
};

struct MultiFetch {
    const float* samples;
    uint64_t frames;
    uint64_t channels;
    bool operator()(uint64_t k, StereoFrame& out) const {
        if (k >= frames) return false;
        out.left = samples[k * channels];
        out.right = samples[k * channels + 1];
        return true;
    }
};

struct SourceFetch {
    VoiceSource* source;
    bool operator()(uint64_t k, StereoFrame& out) const { return audio_source_frame(*source, k, out); }
};

// The gain ramp's position at each output frame: (i + 1) / frames, reaching 1 on the
// buffer's last frame.
const std::vector<float>& ramp_for(size_t frames) {
    // Rebuilt only when the buffer length changes. It belongs to the thread, so the returned
    // reference needs no lock and holds until this thread asks for another length.
    thread_local std::vector<float> ramp;
    if (ramp.size() != frames) {
        ramp.resize(frames);
        for (size_t i = 0; i < frames; ++i) ramp[i] = static_cast<float>(i + 1) / static_cast<float>(frames);
    }
    return ramp;
}

// One voice into the buffer, ramping from its last gains to (tl, tr); true when the
// source ran out.
template <class Fetch>
bool mix_voice(Voice& voice, const Fetch& fetch, float tl, float tr, std::span<float> scratch,
               const std::vector<float>& ramp) {
    const size_t frames = scratch.size() / 2;
    const float ll = voice.last_gain_left, lr = voice.last_gain_right;
    // With a last gain of 0.2, a target of 0.6 and four frames, the ramp 0.25, 0.5, 0.75, 1 gives
    // the gains 0.3, 0.4, 0.5 and 0.6.
    const float dl = tl - ll, dr = tr - lr;
    const double step = voice.step;
    double cursor = voice.cursor;
    float* out = scratch.data();
    bool ran_out = false;
    for (size_t i = 0; i < frames; ++i) {
        // Through the signed type, which the processor converts in one instruction: a
        // cursor never comes near 2^63 frames.
        const int64_t whole = cursor > 0 ? static_cast<int64_t>(cursor) : 0;
        const uint64_t k = static_cast<uint64_t>(whole);
        StereoFrame f0, f1;
        if (!fetch(k, f0)) {
            // Without a frame 0 a loop has nothing to go back to: it would reset its cursor for
            // ever and never leave the mixer.
            if (k == 0 || !voice.looping) {
                ran_out = true;
                break;
            }
            // Past the end of a loop: back to the start; this frame gets nothing.
            cursor = 0.0;
            continue;
        }
        // The last frame interpolates against itself.
        if (!fetch(k + 1, f1)) f1 = f0;
        const float t = ramp[i];
        // The cursor's fraction weighs the two frames: at 10.25, frame 10 counts for three
        // quarters and frame 11 for one quarter.
        const float frac = static_cast<float>(cursor - static_cast<double>(whole));
        out[2 * i] += (f0.left + (f1.left - f0.left) * frac) * (ll + dl * t);
        out[2 * i + 1] += (f0.right + (f1.right - f0.right) * frac) * (lr + dr * t);
        cursor += step;
    }
    voice.cursor = cursor;
    return ran_out;
}

bool mix_one(Voice& voice, float tl, float tr, std::span<float> scratch, const std::vector<float>& ramp) {
    if (const auto* shared = std::get_if<SharedPcm>(&voice.source)) {
        const PcmBuffer* pcm = shared->get();
        if (!pcm) return true;
        const uint64_t channels = std::max<uint64_t>(pcm->channels, 1);
        // The division drops an incomplete last frame, so the reads of a frame's first two samples
        // stay inside the buffer.
        const uint64_t frames = pcm->samples.size() / channels;
        if (channels == 1) return mix_voice(voice, MonoFetch{pcm->samples.data(), frames}, tl, tr, scratch, ramp);
        return mix_voice(voice, MultiFetch{pcm->samples.data(), frames, channels}, tl, tr, scratch, ramp);
    }
    return mix_voice(voice, SourceFetch{&voice.source}, tl, tr, scratch, ramp);
}

bool stream_frame(StreamSource& s, uint64_t k, StereoFrame& out) {
    const uint64_t ch = std::max<uint64_t>(s.channels, 1);
    // True while `frames` ends before frame k. With base frame 100, two channels and k = 103, (104
    // - 100) * 2 = 8 samples are needed. A k before the base needs none, so it decodes nothing and
    // is refused after the loop.
    const auto short_of_k = [&] {
        const uint64_t needed = k + 1 < s.base_frame ? 0 : (k + 1 - s.base_frame) * ch;
        return needed > s.frames.size();
    };
    // One decoded packet may bring too few frames or none, so decoding goes on until k is covered
    // or the stream ends.
    while (!s.ended && short_of_k()) {
        std::optional<VorbisPcm> pcm = vorbis_decode_next(s.stream);
        if (!pcm) {
            s.ended = true;
            break;
        }
        const size_t count = pcm->empty() ? 0 : (*pcm)[0].size();
        s.frames.reserve(s.frames.size() + count * ch);
        for (size_t f = 0; f < count; ++f) {
            for (uint64_t c = 0; c < ch; ++c) {
                // The first channel sets the number of frames. A channel that is missing or
                // shorter is filled with silence, as every frame must take exactly `ch` samples
                // for the indexing below to hold.
                const bool present = c < pcm->size() && f < (*pcm)[c].size();
                s.frames.push_back(present ? (*pcm)[c][f] : 0.0f);
            }
        }
    }
    if (k < s.base_frame || short_of_k()) return false;
    const size_t at = (k - s.base_frame) * ch;
    out.left = s.frames[at];
    out.right = ch > 1 ? s.frames[at + 1] : out.left;
    if (k > s.base_frame + kStreamKeepBehind) {
        // With base 0, k = 8193 is the first to drop frames, and the new base is 8189. Waiting for
        // a large backlog spares moving the rest of the vector at each frame. The few frames kept
        // before k matter because `mix_voice` reads k + 1 ahead and, at a small step, comes back
        // for k.
        const uint64_t new_base = k - 4;
        s.frames.erase(s.frames.begin(), s.frames.begin() + static_cast<ptrdiff_t>((new_base - s.base_frame) * ch));
        s.base_frame = new_base;
    }
    return true;
}

}  // namespace

bool audio_source_frame(VoiceSource& source, uint64_t k, StereoFrame& out) {
    if (const auto* shared = std::get_if<SharedPcm>(&source)) {
        const PcmBuffer* pcm = shared->get();
        if (!pcm) return false;
        const uint64_t channels = std::max<uint64_t>(pcm->channels, 1);
        if (k >= pcm->samples.size() / channels) return false;
        out.left = pcm->samples[k * channels];
        out.right = channels > 1 ? pcm->samples[k * channels + 1] : out.left;
        return true;
    }
    auto& stream = std::get<std::unique_ptr<StreamSource>>(source);
    return stream && stream_frame(*stream, k, out);
}

void mixer_mix(Mixer& mixer, std::span<float> scratch) {
    std::fill(scratch.begin(), scratch.end(), 0.0f);
    const std::vector<float>& ramp = ramp_for(scratch.size() / 2);
    // Survivors move forward over the removed voices: `kept` is the place of the next one and
    // never passes `v`.
    size_t kept = 0;
    for (size_t v = 0; v < mixer.voices.size(); ++v) {
        Voice& voice = mixer.voices[v];
        const auto [tl, tr] = voice.stopped ? std::pair(0.0f, 0.0f) : mixer_voice_gains(mixer, voice);
        const bool ran_out = mix_one(voice, tl, tr, scratch, ramp);
        // The ramp's last frame reached these gains, so the next buffer starts from them without a
        // jump.
        voice.last_gain_left = tl;
        voice.last_gain_right = tr;
        const bool faded_out = voice.stopped && tl == 0.0f && tr == 0.0f;
        if (ran_out || faded_out) continue;  // removed; the order of the rest is kept
        if (kept != v) mixer.voices[kept] = std::move(voice);
        ++kept;
    }
    mixer.voices.resize(kept);
}

void audio_convert_to_i16(std::span<const float> scratch, std::span<int16_t> out) {
    for (size_t j = 0; j < scratch.size() && j < out.size(); ++j) {
        float x = scratch[j];
        if (std::isnan(x)) x = 0.0f;
        const float magnitude = std::fabs(x);
        // The curve meets the straight part at 0.9 with the same slope, so there is no audible
        // edge. A sample of 1.0 becomes 0.9 + 0.1 * tanh(1), about 0.976, and louder ones approach
        // 1 without passing it.
        if (magnitude > 0.9f) x = std::copysign(0.9f + 0.1f * std::tanh((magnitude - 0.9f) / 0.1f), x);
        x = std::clamp(std::clamp(x, -1.0f, 1.0f) * 32767.0f, -32768.0f, 32767.0f);
        out[j] = static_cast<int16_t>(x);
    }
}

void audio_mix_into(AudioMixState& state, std::span<int16_t> out) {
    // Buffers of the same length reuse this storage, so only a longer one can allocate, and that
    // happens before the lock is taken.
    state.scratch.resize(out.size());
    {
        MixerLock lock(*state.mixer);
        if (lock.poisoned()) {
            std::fill(state.scratch.begin(), state.scratch.end(), 0.0f);
        } else {
            mixer_mix(lock.mixer(), state.scratch);
        }
    }
    audio_convert_to_i16(state.scratch, out);
}
