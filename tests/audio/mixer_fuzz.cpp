// Fuzzes the mixer with random operations: submissions of 1 to 8 channels at any rate
// with any volume, pitch and position (NaN and infinities among them), stops, volume
// changes, listeners, category volumes, and mixes into buffers of any even size, empty
// ones too. Every mixed sample must be a finite number and the mixer never holds more
// than 255 voices.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/fuzz_agree.h"
#include "audio/mix.h"
#include "audio/mixer.h"

namespace {

struct MixerInput {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool done() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    template <class T>
    T raw() {
        T value{};
        uint8_t bytes[sizeof(T)] = {};
        for (uint8_t& b : bytes) b = byte();
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
};

// Mostly ordinary numbers, sometimes the raw bits (NaN, infinities, huge values).
float some_float(MixerInput& in, float ordinary) {
    const uint8_t how = in.byte();
    if (how < 200) return ordinary * static_cast<float>(how) / 100.0f;
    return in.raw<float>();
}

double some_double(MixerInput& in) {
    const uint8_t how = in.byte();
    if (how < 200) return static_cast<double>(static_cast<int>(how) - 100) * 0.37;
    return in.raw<double>();
}

}  // namespace

int mixer_fuzz_one_input(const uint8_t* data, size_t size) {
    MixerInput in{data, size};
    Mixer mixer;
    std::vector<float> scratch;
    std::vector<int16_t> out;
    const uint32_t rates[] = {22050, 44100, 48000, 8000, 1};
    // Mixing is the costly step (up to 255 voices a buffer): a bounded number of mixes
    // keeps long inputs quick.
    int mixes_left = 48;
    while (!in.done() && mixes_left > 0) {
        switch (in.byte() % 7) {
            case 0: {
                auto pcm = std::make_shared<PcmBuffer>();
                pcm->channels = in.byte() % 9;  // 0 is read as 1
                pcm->rate = rates[in.byte() % 5];
                const size_t samples = in.byte() * (in.byte() % 4);
                for (size_t i = 0; i < samples; ++i) pcm->samples.push_back(static_cast<float>(in.raw<int16_t>()) / 32767.0f);
                VoiceParams p;
                p.volume = some_float(in, 1.0f);
                p.pitch = some_float(in, 2.0f);
                p.looping = in.byte() & 1;
                p.category = sound_category_from_source(in.byte());
                if (in.byte() & 1) p.position = SoundPosition{{some_double(in), some_double(in), some_double(in)}, some_float(in, 16.0f)};
                const uint64_t next = mixer.next_id;
                const uint64_t id = mixer_add_voice(mixer, pcm, p);
                agree(id == 0 ? mixer.next_id == next : id == next && mixer.next_id == next + 1);
                break;
            }
            case 1:
                for (Voice& v : mixer.voices)
                    if (v.id == in.byte()) v.stopped = true;
                break;
            case 2: {
                // Through the shared form, as the game calls it.
                SharedMixer shared;
                shared.mixer = std::move(mixer);
                mixer_set_voice_volume(shared, in.byte(), some_float(in, 1.0f));
                mixer_stop_category(shared, in.byte() < 128 ? kEveryCategory : in.byte() % 12);
                mixer = std::move(shared.mixer);
                break;
            }
            case 3: {
                SharedMixer shared;
                shared.mixer = std::move(mixer);
                mixer_set_listener(shared, some_double(in), some_double(in), some_double(in), some_float(in, 360.0f));
                mixer = std::move(shared.mixer);
                break;
            }
            case 4: {
                SharedMixer shared;
                shared.mixer = std::move(mixer);
                std::array<float, kSoundCategoryCount> volumes{};
                for (float& v : volumes) v = some_float(in, 1.0f);
                mixer_set_category_volumes(shared, volumes);
                mixer = std::move(shared.mixer);
                break;
            }
            default: {
                --mixes_left;
                scratch.assign(2 * (in.byte() % 4 == 0 ? 0 : in.byte() * 4u), 0.0f);
                mixer_mix(mixer, scratch);
                for (float s : scratch) agree(std::isfinite(s));
                out.resize(scratch.size());
                audio_convert_to_i16(scratch, out);
                break;
            }
        }
        agree(mixer.voices.size() <= kMaxVoices);
    }
    return 0;
}
