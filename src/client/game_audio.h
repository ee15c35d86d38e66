// The game's side of the sound output at start-up: the shared mixer, the thread
// "geluid" on the sink that ZARN_AUDIO chooses, the option volumes, and the start-up
// jingle.
#pragma once

#include <array>

#include "audio/mixer.h"
#include "menu/options.h"

struct GameAudio {
    MixerHandle mixer;
    bool device_opened = false;  // false: the game runs silent, voices still get ids
};

// The mixer and the output thread; waits for the thread's report.
GameAudio game_audio_start();

// The eleven option volumes in category order, each percent / 100.
std::array<float, kSoundCategoryCount> option_volumes(const GameOptions& options);
void game_audio_apply_volumes(SharedMixer& mixer, const GameOptions& options);

// The jingle at volume 1 and pitch 1, not placed, category master, not looping.
void game_audio_play_jingle(SharedMixer& mixer, SharedPcm jingle);
