// The game's sound library at start-up: the loader thread "geluiden laden", the
// library handle with the built-in click as its fallback, and the game's sound
// requests played through it.
#pragma once

#include <memory>

#include "audio/mixer.h"
#include "audio/soundlib_play.h"
#include "client/game_sound.h"

struct SoundSystem {
    SoundLibrary library;
};

// Starts the loader; the bank arrives while the game runs.
std::shared_ptr<SoundSystem> sound_system_start(MixerHandle mixer);

// The game's requests played through the library; leaving a world silences every voice.
GameSounds game_sounds_for(std::shared_ptr<SoundSystem> sound);
