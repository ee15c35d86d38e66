/*
 * Turns an event name into a voice of the mixer. A play call first takes the bank if it has
 * arrived, resolves the event to a file with its volume, pitch and distance, then submits decoded
 * samples from the cache or hands over an open stream. A missing file is not waited for: the
 * loader is asked, the call returns nothing, and a later call finds the file. The bank's
 * generator, cache and name sets change here without a lock, so the calls must stay on one thread.
 */
#include "audio/soundlib_play.h"

#include <algorithm>
#include <utility>

#include "audio/vorbis_decode.h"
#include "platform/files.h"

namespace {

constexpr std::string_view kNamespacePrefix = "minecraft:";
// Bounds a chain of references, so events that refer to each other in a circle end in nothing
// instead of looping forever.
constexpr int kMaxLookups = 8;

// Makes "minecraft:ui.button.click" and "ui.button.click" the same table key. The result points
// into the argument's characters and must not outlive them.
std::string_view without_namespace(std::string_view name) {
    if (name.size() >= kNamespacePrefix.size() && name.starts_with(kNamespacePrefix)) name.remove_prefix(kNamespacePrefix.size());
    return name;
}

// The object's bytes, or nothing after asking the loader for it.
std::optional<std::vector<uint8_t>> read_object_or_request(SoundBank& bank, const std::string& asset_name) {
    const std::optional<std::filesystem::path> path = asset_object_path(bank, asset_name);
    if (path) {
        // Straight into one buffer: a track of several megabytes is read on the game thread.
        Result<std::vector<uint8_t>> bytes = file_read_all_bytes(*path);
        // A file that is there but cannot be read falls through to the request, like a missing
        // one.
        if (bytes.ok()) return std::move(*bytes);
    }
    soundlib_request_load(bank, asset_name);
    return std::nullopt;
}

// Nothing is kept between plays: each one opens the stream anew from its own bytes, and a failed
// open is not remembered in the bank.
std::optional<uint64_t> play_stream(SoundLibrary& library, std::vector<uint8_t> bytes, const VoiceParams& params) {
    // The headers and setup are read before the lock is taken, so the mixing never
    // waits for them.
    Result<VorbisStream> stream = vorbis_open_stream(std::move(bytes));
    if (!stream.ok()) return std::nullopt;
    // The books' decoding tables are otherwise built on first use, which for a stream
    // would be on the output thread: they are built here instead.
    vorbis_build_books(stream->setup);
    VoiceSource source = voice_source_stream(std::move(*stream));
    MixerLock lock(*library.mixer);
    if (lock.poisoned()) return std::nullopt;
    return mixer_add_voice(lock.mixer(), std::move(source), params);
}

}  // namespace

SoundLibrary::SoundLibrary() noexcept = default;
SoundLibrary::SoundLibrary(SoundLibrary&&) noexcept = default;
SoundLibrary& SoundLibrary::operator=(SoundLibrary&&) noexcept = default;
SoundLibrary::~SoundLibrary() = default;

SoundLibrary soundlib_new(MixerHandle mixer, SharedPcm fallback_click,
                          std::optional<ChannelReceiver<SoundBank>> bank_receiver) {
    SoundLibrary library;
    library.bank_receiver = std::move(bank_receiver);
    library.mixer = std::move(mixer);
    library.fallback_click = std::move(fallback_click);
    library.music_rng = sound_clock_seed();
    // At 20 sound ticks a second this is 5 seconds.
    library.music_countdown = 100;
    return library;
}

// Volume and pitch multiply along the chain of references, while distance and streaming come from
// the last entry alone. Every lookup that reaches the draw advances the bank's generator once, so
// repeated calls may give different files.
std::optional<ResolvedSound> soundlib_resolve_event(SoundBank& bank, std::string_view event) {
    std::string_view name = without_namespace(event);
    float volume = 1.0f, pitch = 1.0f;
    for (int lookup = 0; lookup < kMaxLookups; ++lookup) {
        const auto found = bank.events.find(std::string(name));
        if (found == bank.events.end()) return std::nullopt;
        const std::vector<SoundEntry>& entries = found->second;
        uint64_t total = 0;
        for (const SoundEntry& entry : entries) total += entry.weight;
        // Covers an event with no entries as well as one whose weights are all 0; the remainder
        // below would divide by zero.
        if (total == 0) return std::nullopt;
        uint64_t r = xorshift64_next(bank.rng) % total;
        const SoundEntry* chosen = nullptr;
        for (const SoundEntry& entry : entries) {
            // With weights 3 and 1, r is 0 to 3: 0, 1 and 2 take the first entry, while 3 drops to
            // 0 and takes the second. As r starts below the total, the walk always stops at an
            // entry and `chosen` is set afterwards.
            if (r < entry.weight) {
                chosen = &entry;
                break;
            }
            r -= entry.weight;
        }
        volume *= chosen->volume;
        pitch *= chosen->pitch;
        if (!chosen->is_event) {
            return ResolvedSound{chosen->name, volume, pitch, chosen->attenuation_distance, chosen->stream};
        }
        // The view now points into the bank's own table, which this loop must leave unchanged
        // while it runs.
        name = without_namespace(chosen->name);
    }
    return std::nullopt;
}

std::optional<SharedPcm> soundlib_load_sound(SoundBank& bank, const std::string& sound_name) {
    if (const auto cached = bank.cache.find(sound_name); cached != bank.cache.end()) return cached->second;
    if (bank.failed.contains(sound_name)) return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes = read_object_or_request(bank, sound_asset_name(sound_name));
    if (!bytes) return std::nullopt;
    Result<VorbisStream> stream = vorbis_open_stream_borrowed(*bytes);
    if (!stream.ok()) {
        // Just a stream that fails to open marks the name. Later packets that do not decode are
        // skipped by vorbis_decode_next, so damage there shortens the sound instead of rejecting
        // it.
        bank.failed.insert(sound_name);
        return std::nullopt;
    }
    auto pcm = std::make_shared<PcmBuffer>();
    pcm->channels = stream->channels;
    pcm->rate = stream->rate;
    while (std::optional<VorbisPcm> packet = vorbis_decode_next(*stream)) {
        if (packet->empty()) continue;
        const size_t frames = (*packet)[0].size();
        const size_t start = pcm->samples.size();
        // Frames are stored interleaved: left 1, 2 and right 3, 4 become 1, 3, 2, 4. The write
        // pointer is taken after the resize, which may move the storage.
        pcm->samples.resize(start + frames * packet->size());
        float* out = pcm->samples.data() + start;
        for (size_t frame = 0; frame < frames; ++frame) {
            for (const std::vector<float>& channel : *packet) *out++ = channel[frame];
        }
    }
    SharedPcm shared = std::move(pcm);
    bank.cache.insert_or_assign(sound_name, shared);
    return shared;
}

void soundlib_receive_bank(SoundLibrary& library) {
    if (!library.bank_receiver) return;
    if (std::optional<SoundBank> bank = library.bank_receiver->poll()) {
        library.bank = std::move(*bank);
        // Without a receiver later calls return at once, so the bank is set a single time. A poll
        // that yields nothing keeps the receiver for the next call.
        library.bank_receiver.reset();
    }
}

void soundlib_request_load(SoundBank& bank, const std::string& asset_name) {
    // The name is marked before the checks below, so one that has no object is also looked up just
    // once.
    if (!bank.pending.insert(asset_name).second) return;
    const auto found = bank.objects.find(asset_name);
    if (found == bank.objects.end() || !bank.requests || bank.object_dirs.empty()) return;
    (void)bank.requests->send(ObjectRequest{found->second.hash, object_file_path(bank.object_dirs.front(), found->second.hash)});
}

std::optional<uint64_t> sound_play_event(SoundLibrary& library, std::string_view event,
                                         std::optional<SoundPlace> position, float volume, float pitch,
                                         uint8_t category) {
    soundlib_receive_bank(library);
    if (!library.bank) return std::nullopt;
    SoundBank& bank = *library.bank;
    const std::optional<ResolvedSound> resolved = soundlib_resolve_event(bank, event);
    if (!resolved) return std::nullopt;
    VoiceParams params;
    params.volume = resolved->volume * volume;
    params.pitch = resolved->pitch * pitch;
    // With volume 4 a distance of 16 becomes 64; with volume 0.5 it stays 16, so a quiet sound
    // keeps its full range.
    if (position) {
        // A louder sound carries farther; the mixer clamps the volume itself.
        params.position = SoundPosition{{position->x, position->y, position->z},
                                        std::max(params.volume, 1.0f) * resolved->attenuation_distance};
    }
    params.category = sound_category_from_source(category);
    if (!resolved->stream) {
        std::optional<SharedPcm> pcm = soundlib_load_sound(bank, resolved->file);
        if (!pcm) return std::nullopt;
        return mixer_submit(*library.mixer, std::move(*pcm), params);
    }
    std::optional<std::vector<uint8_t>> bytes = read_object_or_request(bank, sound_asset_name(resolved->file));
    if (!bytes) return std::nullopt;
    return play_stream(library, std::move(*bytes), params);
}

// The table's pitch is kept but its volume is not used. The sound is decoded whole even when its
// entry is marked for streaming.
std::optional<uint64_t> sound_play_looping(SoundLibrary& library, std::string_view event) {
    soundlib_receive_bank(library);
    if (!library.bank) return std::nullopt;
    const std::optional<ResolvedSound> resolved = soundlib_resolve_event(*library.bank, event);
    if (!resolved) return std::nullopt;
    std::optional<SharedPcm> pcm = soundlib_load_sound(*library.bank, resolved->file);
    if (!pcm) return std::nullopt;
    VoiceParams params;
    params.volume = 0.0f;
    params.pitch = resolved->pitch;
    params.looping = true;
    params.category = SoundCategory::Ambient;
    return mixer_submit(*library.mixer, std::move(*pcm), params);
}

std::optional<uint64_t> sound_play_click(SoundLibrary& library) {
    // While the file is missing this call also requests it, so early clicks use the built-in sound
    // and later ones the real one. A returned id of 0 still counts as a value and does not lead to
    // the fallback.
    if (std::optional<uint64_t> voice = sound_play_event(library, "ui.button.click", std::nullopt, 0.25f, 1.0f,
                                                         static_cast<uint8_t>(SoundCategory::Ui))) {
        return voice;
    }
    if (!library.fallback_click) return std::nullopt;
    VoiceParams params;
    params.category = SoundCategory::Ui;
    return mixer_submit(*library.mixer, library.fallback_click, params);
}
