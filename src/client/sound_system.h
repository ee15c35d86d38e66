// The game's sound library at start-up: the loader thread "geluiden laden", the
// library handle with the built-in click as its fallback, and the game's sound
// requests played through it; the 20 Hz sound clock with the music and the ambience
// of the place the camera is in, and the sounds of level events.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "audio/mixer.h"
#include "audio/soundlib_ambient.h"
#include "audio/soundlib_music.h"
#include "audio/soundlib_play.h"
#include "client/game_sound.h"

struct BiomeEntry;
struct DimensionEnvironment;
struct PlayerState;
struct World;

struct SoundSystem {
    SoundLibrary library;
    AmbientState ambient = ambient_state_new();
    float tick_accumulator = 0;  // seconds toward the next sound tick
};

// Starts the loader; the bank arrives while the game runs.
std::shared_ptr<SoundSystem> sound_system_start(MixerHandle mixer);

// The game's requests played through the library; leaving a world silences every
// voice and the ambient loops.
GameSounds game_sounds_for(std::shared_ptr<SoundSystem> sound);

// What the music and the ambience read of the world shown: its blocks, light and
// biomes, the dimension's sounds, the player and the camera's fluid, the game mode.
struct SoundWorld {
    const World& world;
    const std::vector<BiomeEntry>& biomes;
    const DimensionEnvironment& environment;
    const PlayerState& player;
    bool spawned = false;
    bool camera_in_fluid = false;
    uint8_t game_mode = 0;
};

// The music wanted now: the menu's outside a world (none given), the biome's at the
// camera's block once the player has spawned (under water, creative or default), else
// none.
struct SoundView {
    double x = 0, y = 0, z = 0;  // the camera
};
std::optional<MusicDefinition> sound_music_definition(const std::optional<SoundWorld>& world,
                                                      const SoundView& camera);

// Adds the frame's seconds to the sound clock and runs a sound tick for every 0.05 s:
// the music always, the ambience while the player is in a world.
void sound_system_frame(SoundSystem& sound, float frame_seconds, const std::optional<SoundWorld>& world,
                        const SoundView& camera);

// A level event's sound at the centre of its block; 2001 (a block broken, played from
// the block table), 2019 and 2020 play nothing here.
void play_level_event_sound(const GameSounds& sounds, int32_t event, const BlockPosition& position, int32_t data);
