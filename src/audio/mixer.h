// The one software mixer every sound of the game goes through. The game thread adds,
// stops and adjusts voices and sets the listener and the volumes; the output thread
// ("geluid") mixes all voices into the device's buffers (audio/mix.h). Both hold the
// mixer's one mutex for each of their operations.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "audio/pcm_buffer.h"
#include "audio/vorbis_stream.h"

// Numbered as the network protocol's sound sources.
enum class SoundCategory : uint8_t {
    Master = 0,
    Music,
    Record,
    Weather,
    Block,
    Hostile,
    Neutral,
    Player,
    Ambient,
    Voice,
    Ui,
};
inline constexpr size_t kSoundCategoryCount = 11;
// In a stop request: every category.
inline constexpr uint8_t kEveryCategory = 255;

// A received source number; numbers outside 0..10 become Master.
inline SoundCategory sound_category_from_source(uint32_t source) {
    return source < kSoundCategoryCount ? static_cast<SoundCategory>(source) : SoundCategory::Master;
}

inline constexpr uint32_t kOutputRate = 48000;
inline constexpr size_t kMaxVoices = 255;

struct MixerVec3 {
    double x = 0, y = 0, z = 0;
};

struct SoundPosition {
    MixerVec3 at;
    float attenuation = 16.0f;  // blocks to silence
};

// The arguments of one submission.
struct VoiceParams {
    std::optional<SoundPosition> position;  // none: not placed in the world
    float volume = 1.0f;                    // clamped to 0..1
    float pitch = 1.0f;                     // clamped to 0.5..2
    bool looping = false;
    SoundCategory category = SoundCategory::Master;
};

// An Ogg Vorbis file decoded while it plays: `frames` holds the decoded frames from
// `base_frame` on, interleaved with `channels` samples a frame. The mixing fetches and
// drops frames (audio/mix.h).
struct StreamSource {
    std::vector<float> frames;
    VorbisStream stream;
    uint64_t base_frame = 0;
    uint64_t channels = 1;
    uint32_t rate = 0;
    bool ended = false;
};

using VoiceSource = std::variant<SharedPcm, std::unique_ptr<StreamSource>>;

// A streaming source standing before the stream's first audio packet.
VoiceSource voice_source_stream(VorbisStream stream);
// Channels (at least 1) and frames per second of what a source plays.
uint64_t voice_source_channels(const VoiceSource& source);
uint32_t voice_source_rate(const VoiceSource& source);

struct Voice {
    std::optional<MixerVec3> position;  // only for a mono source
    float attenuation = 0;
    VoiceSource source;
    uint64_t id = 0;
    double cursor = 0;  // in source frames
    double step = 0;    // source frames per output frame
    float last_gain_left = 0, last_gain_right = 0;  // where the next buffer's ramp starts
    float volume = 1;
    bool looping = false;
    bool stopped = false;  // fades out over one buffer, then goes
    SoundCategory category = SoundCategory::Master;
};

struct Mixer {
    std::vector<Voice> voices;  // in the order added
    uint64_t next_id = 1;       // ids are never reused; 0 means no voice
    MixerVec3 listener;
    MixerVec3 listener_right{1, 0, 0};
    // Master's entry is the master volume; every other already includes it.
    std::array<float, kSoundCategoryCount> gains = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
};

// The mixer behind its mutex. An operation that ends abnormally while holding the lock
// poisons it: from then on the game's operations change nothing, submissions get 0
// and the mixing writes silence, as the record may be half changed.
struct SharedMixer {
    std::mutex mutex;
    Mixer mixer;
    bool poisoned = false;
};
using MixerHandle = std::shared_ptr<SharedMixer>;

MixerHandle mixer_new();

// Holds the mixer's lock; poisons it when left by an exception.
class MixerLock {
public:
    explicit MixerLock(SharedMixer& shared);
    ~MixerLock();
    MixerLock(const MixerLock&) = delete;
    MixerLock& operator=(const MixerLock&) = delete;
    bool poisoned() const { return shared_.poisoned; }
    Mixer& mixer() { return shared_.mixer; }

private:
    SharedMixer& shared_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
};

// The voice's id, or 0 when the mixer is poisoned or refuses it (see mixer_add_voice).
uint64_t mixer_submit(SharedMixer& shared, SharedPcm pcm, const VoiceParams& params);
// The caller holds the lock. At 255 voices the oldest voice that does not loop makes
// room; with none, or with a volume, pitch or position that is not a finite number,
// the source is released and 0 returned without using up an id.
uint64_t mixer_add_voice(Mixer& mixer, VoiceSource source, const VoiceParams& params);

void mixer_stop_voice(SharedMixer& shared, uint64_t id);
// Clamped to 0..1; a value that is not a finite number is ignored.
void mixer_set_voice_volume(SharedMixer& shared, uint64_t id, float volume);
// 255 stops every voice, another number the voices of that category.
void mixer_stop_category(SharedMixer& shared, uint8_t category);
// The listener's position and yaw in degrees; ignored unless all are finite.
void mixer_set_listener(SharedMixer& shared, double x, double y, double z, float yaw_degrees);
// Eleven volumes 0..1 in category order (clamped); the call is ignored when one is not
// a finite number.
void mixer_set_category_volumes(SharedMixer& shared, std::span<const float, kSoundCategoryCount> volumes);

// Left and right gain of a voice: its volume and category gain, for a mono voice in
// the world also its distance (falling linearly to 0 at the attenuation distance) and
// an equal-power pan by its direction.
std::pair<float, float> mixer_voice_gains(const Mixer& mixer, const Voice& voice);
