// The game's sound handle and the playing of sounds by event name: an event resolves
// through the bank's table to one file, decoded whole into the cache or streamed, and
// becomes one voice of the mixer. A file not present locally is asked of the loader
// thread once and plays on a later attempt. Game thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "audio/mixer.h"
#include "audio/soundlib_bank.h"

struct SoundLibrary {
    // Made, moved and freed in this library, once, not inline in every file of the game.
    SoundLibrary() noexcept;
    SoundLibrary(SoundLibrary&&) noexcept;
    SoundLibrary& operator=(SoundLibrary&&) noexcept;
    ~SoundLibrary();

    std::optional<ChannelReceiver<SoundBank>> bank_receiver;  // gone once the bank arrived
    std::optional<SoundBank> bank;                            // absent: every event plays nothing
    uint64_t music_voice = 0;                                 // meaningful while music_event is set
    std::optional<std::string> music_event;                   // the running track's event
    MixerHandle mixer;
    SharedPcm fallback_click;  // the built-in click
    uint64_t music_rng = 1;
    int32_t music_countdown = 100;  // sound ticks before the next track may start
};

// Not loaded yet: the bank comes through `bank_receiver` (none: never).
SoundLibrary soundlib_new(MixerHandle mixer, SharedPcm fallback_click,
                          std::optional<ChannelReceiver<SoundBank>> bank_receiver);

struct ResolvedSound {
    std::string file;  // the sound name as written in the table
    float volume = 1.0f;
    float pitch = 1.0f;
    float attenuation_distance = 16.0f;
    bool stream = false;
};

// Follows event references (at most 8 lookups) and chooses entries by weight with the
// bank's generator.
std::optional<ResolvedSound> soundlib_resolve_event(SoundBank& bank, std::string_view event);

// The whole decoded sound, from the cache or decoded now; nothing while its file is
// missing (asked for once) or when it does not decode (never tried again).
std::optional<SharedPcm> soundlib_load_sound(SoundBank& bank, const std::string& sound_name);

// Takes the bank once the loader has sent it; never blocks.
void soundlib_receive_bank(SoundLibrary& library);
// Asks the loader thread for an asset's object, at most once per asset name per run.
void soundlib_request_load(SoundBank& bank, const std::string& asset_name);

struct SoundPlace {
    double x = 0, y = 0, z = 0;
};

// The started voice's id (0 when the mixer refused it), or nothing when no voice
// started.
std::optional<uint64_t> sound_play_event(SoundLibrary& library, std::string_view event,
                                         std::optional<SoundPlace> position, float volume, float pitch,
                                         uint8_t category);
// A looping ambient voice at volume 0, for the caller to fade in.
std::optional<uint64_t> sound_play_looping(SoundLibrary& library, std::string_view event);
// "ui.button.click", or the built-in click while that cannot play.
std::optional<uint64_t> sound_play_click(SoundLibrary& library);
