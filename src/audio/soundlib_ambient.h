// The sounds of the place the player is in, one sound tick (20 a second) at a time:
// the biome's loop fading between biomes, its random additions, the mood that grows
// in the dark, and the sounds of going under water and staying there.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/soundlib_play.h"
#include "net/biome.h"

struct AmbientLoop {
    std::string event;
    uint64_t voice = 0;
    int32_t level = 0;      // volume = level / 40, clamped to 0..1
    int32_t direction = 1;  // +1 fading in, -1 fading out
};

struct AmbientState {
    std::optional<uint64_t> underwater_loop;
    int32_t underwater_level = 0;  // 0..40
    std::vector<AmbientLoop> loops;
    std::optional<std::string> current_loop;
    uint64_t rng = 1;
    float mood = 0.0f;
    int32_t additions_delay = 0;
    bool was_underwater = false;
};

AmbientState ambient_state_new();

// The packed light at a block: sky light in the high four bits, block light in the low.
using LightAt = std::function<uint8_t(int32_t x, int32_t y, int32_t z)>;

struct AmbientPlace {
    double x = 0, y = 0, z = 0;  // the player
    double camera_y = 0;
    bool underwater = false;     // the camera
};

void sound_ambient_tick(AmbientState& state, SoundLibrary& library, const std::optional<AmbientSounds>& sounds,
                        const AmbientPlace& place, const LightAt& light);

// Stops the loops and forgets the place, as on leaving a world.
void sound_stop_ambient_loops(AmbientState& state, SharedMixer& mixer);
