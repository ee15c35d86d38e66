/*
 * Starts the sound output and carries the player's volume options over to the mixer. The mixer is
 * made first because the output is started on it.
 */
#include "client/game_audio.h"

#include "audio/audio_output.h"
#include "platform/env.h"

GameAudio game_audio_start() {
    GameAudio audio;
    audio.mixer = mixer_new();
    audio.device_opened = audio_output_start(audio.mixer, audio_sink_choice(env_get("ZARN_AUDIO")));
    return audio;
}

std::array<float, kSoundCategoryCount> option_volumes(const GameOptions& options) {
    std::array<float, kSoundCategoryCount> volumes{};
    volumes[0] = static_cast<float>(options.volume) / 100.0f;
    volumes[1] = static_cast<float>(options.music) / 100.0f;
    // The first two places are taken by volume and music, so sound[0] lands in volumes[2]; the
    // array must have room for two more than options.sound holds. An option of 50 becomes 0.5.
    for (size_t i = 0; i < options.sound.size(); ++i) volumes[i + 2] = static_cast<float>(options.sound[i]) / 100.0f;
    return volumes;
}

void game_audio_apply_volumes(SharedMixer& mixer, const GameOptions& options) {
    mixer_set_category_volumes(mixer, option_volumes(options));
}

void game_audio_play_jingle(SharedMixer& mixer, SharedPcm jingle) {
    (void)mixer_submit(mixer, std::move(jingle), VoiceParams{});
}
