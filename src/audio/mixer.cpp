/*
 * Keeps the list of playing voices and works out how loud each is on either side. Operations on a
 * `SharedMixer` take the lock themselves, and the setters refuse numbers that are not finite
 * before doing so; `mixer_add_voice` and `mixer_voice_gains` work on a bare `Mixer` under the
 * caller's lock. Stopping only marks a voice, which the mixing then fades and removes. A new
 * volume or listener is heard when the mixing next asks for a voice's gains.
 */
#include "audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

bool finite_position(const std::optional<SoundPosition>& position) {
    if (!position) return true;
    return std::isfinite(position->at.x) && std::isfinite(position->at.y) && std::isfinite(position->at.z) &&
           std::isfinite(position->attenuation);
}

template <class Change>
void change_unless_poisoned(SharedMixer& shared, Change&& change) {
    MixerLock lock(shared);
    if (!lock.poisoned()) change(lock.mixer());
}

}  // namespace

VoiceSource voice_source_stream(VorbisStream stream) {
    auto source = std::make_unique<StreamSource>();
    source->channels = std::max<uint64_t>(stream.channels, 1);
    source->rate = stream.rate;
    // Moved last, because the channels and the rate are read from `stream` first.
    source->stream = std::move(stream);
    return source;
}

uint64_t voice_source_channels(const VoiceSource& source) {
    if (const auto* pcm = std::get_if<SharedPcm>(&source)) return *pcm ? std::max<uint64_t>((*pcm)->channels, 1) : 1;
    const auto& stream = std::get<std::unique_ptr<StreamSource>>(source);
    return stream ? std::max<uint64_t>(stream->channels, 1) : 1;
}

uint32_t voice_source_rate(const VoiceSource& source) {
    if (const auto* pcm = std::get_if<SharedPcm>(&source)) return *pcm ? (*pcm)->rate : 0;
    const auto& stream = std::get<std::unique_ptr<StreamSource>>(source);
    return stream ? stream->rate : 0;
}

MixerHandle mixer_new() { return std::make_shared<SharedMixer>(); }

MixerLock::MixerLock(SharedMixer& shared)
    : shared_(shared), lock_(shared.mutex), exceptions_(std::uncaught_exceptions()) {}

MixerLock::~MixerLock() {
    // Compares with the count at entry, so a lock taken during another exception's unwinding does
    // not poison the mixer: entering and leaving at 1 is normal, leaving at 2 means an exception
    // came from inside. The mutex is still held here, as `lock_` is released after this body.
    if (std::uncaught_exceptions() > exceptions_) shared_.poisoned = true;
}

uint64_t mixer_submit(SharedMixer& shared, SharedPcm pcm, const VoiceParams& params) {
    MixerLock lock(shared);
    if (lock.poisoned()) return 0;
    return mixer_add_voice(lock.mixer(), std::move(pcm), params);
}

uint64_t mixer_add_voice(Mixer& mixer, VoiceSource source, const VoiceParams& params) {
    // A NaN survives clamping: as a gain it would turn the whole mix into NaN, as a
    // cursor it would meet a float-to-integer conversion with no defined result.
    if (!std::isfinite(params.volume) || !std::isfinite(params.pitch) || !finite_position(params.position)) return 0;
    if (mixer.voices.size() >= kMaxVoices) {
        // Voices stand in the order added, so the first match is the oldest. It is cut off at
        // once, without the fade of a stopped voice.
        auto oldest = std::find_if(mixer.voices.begin(), mixer.voices.end(), [](const Voice& v) { return !v.looping; });
        if (oldest == mixer.voices.end()) return 0;
        mixer.voices.erase(oldest);
    }
    Voice voice;
    voice.id = mixer.next_id++;
    const float pitch = std::clamp(params.pitch, 0.5f, 2.0f);
    // A 44100 Hz source at pitch 2 advances 44100 * 2 / 48000 = 1.8375 source frames per output
    // frame. The rate and the channels have to be read before `source` is moved away.
    voice.step = static_cast<double>(voice_source_rate(source)) * static_cast<double>(pitch) / 48000.0;
    if (params.position && voice_source_channels(source) <= 1) {
        voice.position = params.position->at;
        voice.attenuation = params.position->attenuation;
    }
    // The starting gains are worked out from the voice itself, so its source, volume, position and
    // category must be in place by then.
    voice.source = std::move(source);
    voice.volume = std::clamp(params.volume, 0.0f, 1.0f);
    voice.looping = params.looping;
    voice.category = params.category;
    // The first buffer starts at full gain, with no fade-in.
    std::tie(voice.last_gain_left, voice.last_gain_right) = mixer_voice_gains(mixer, voice);
    mixer.voices.push_back(std::move(voice));
    return mixer.voices.back().id;
}

// An id whose voice has gone matches nothing, and since ids are not reused a late stop cannot hit
// a newer voice.
void mixer_stop_voice(SharedMixer& shared, uint64_t id) {
    change_unless_poisoned(shared, [id](Mixer& mixer) {
        for (Voice& voice : mixer.voices)
            if (voice.id == id) voice.stopped = true;
    });
}

void mixer_set_voice_volume(SharedMixer& shared, uint64_t id, float volume) {
    if (!std::isfinite(volume)) return;
    change_unless_poisoned(shared, [id, volume](Mixer& mixer) {
        for (Voice& voice : mixer.voices)
            if (voice.id == id) voice.volume = std::clamp(volume, 0.0f, 1.0f);
    });
}

void mixer_stop_category(SharedMixer& shared, uint8_t category) {
    change_unless_poisoned(shared, [category](Mixer& mixer) {
        for (Voice& voice : mixer.voices)
            if (category == kEveryCategory || static_cast<uint8_t>(voice.category) == category) voice.stopped = true;
    });
}

void mixer_set_listener(SharedMixer& shared, double x, double y, double z, float yaw_degrees) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(yaw_degrees)) return;
    const double a = static_cast<double>(yaw_degrees) * 0.017453292519943295;
    change_unless_poisoned(shared, [&](Mixer& mixer) {
        mixer.listener = {x, y, z};
        // The level direction to the listener's right: yaw 0 gives (-1, 0, 0) and yaw 90 gives (0,
        // 0, -1).
        mixer.listener_right = {-std::cos(a), 0.0, -std::sin(a)};
    });
}

void mixer_set_category_volumes(SharedMixer& shared, std::span<const float, kSoundCategoryCount> volumes) {
    for (float v : volumes)
        if (!std::isfinite(v)) return;
    change_unless_poisoned(shared, [volumes](Mixer& mixer) {
        const float master = std::clamp(volumes[0], 0.0f, 1.0f);
        mixer.gains[0] = master;
        // With master 0.5 and a category at 0.8 the entry is 0.4, so `mixer_voice_gains` needs
        // only one lookup and must not apply the master again.
        for (size_t c = 1; c < kSoundCategoryCount; ++c) mixer.gains[c] = std::clamp(volumes[c], 0.0f, 1.0f) * master;
    });
}

std::pair<float, float> mixer_voice_gains(const Mixer& mixer, const Voice& voice) {
    float g = voice.volume * mixer.gains[static_cast<size_t>(voice.category) % kSoundCategoryCount];
    if (voice_source_channels(voice.source) > 1) return {g, g};
    float pan = 0;
    if (voice.position) {
        const double dx = voice.position->x - mixer.listener.x;
        const double dy = voice.position->y - mixer.listener.y;
        const double dz = voice.position->z - mixer.listener.z;
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // At an attenuation of 16, a voice 4 blocks away keeps 0.75 of its gain and one at 16 or
        // more is silent. Zero or less is silent too, which also avoids dividing by zero.
        if (voice.attenuation > 0) {
            const double attenuation = voice.attenuation;
            g = static_cast<float>(static_cast<double>(g) * (1.0 - std::min(d, attenuation) / attenuation));
        } else {
            g = 0;
        }
        // A distance beyond the doubles (positions far apart at the ends of their
        // range) is silent already; its direction would be inf / inf.
        if (d > 0.001 && std::isfinite(d)) {
            const MixerVec3& right = mixer.listener_right;
            // The cosine of the angle between the voice's direction and the listener's right: 1 is
            // fully right, -1 fully left, and 0 straight ahead or behind.
            const double along = (dx * right.x + dy * right.y + dz * right.z) / d;
            pan = static_cast<float>(std::clamp(along, -1.0, 1.0));
        }
    }
    // The squares of the two sides add up to g squared wherever the voice is. In the centre each
    // side gets about 0.707 g, also for a mono voice without a position.
    return {std::sqrt((1.0f - pan) * 0.5f) * g, std::sqrt((1.0f + pan) * 0.5f) * g};
}
