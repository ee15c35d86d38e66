// The sounds the client decides itself: background music by definition, and the
// sound of each numbered level event the server reports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "audio/soundlib_play.h"
#include "net/biome.h"

// The title menu's music: "music.menu", 20 to 600 sound ticks apart, replacing any other.
MusicDefinition music_menu_definition();

// One sound tick (20 a second) of the music manager: starts the definition's tracks
// with a random pause between them; no definition keeps at least 100 ticks of pause.
void music_tick(SoundLibrary& library, const std::optional<MusicDefinition>& definition);

inline constexpr uint8_t kNoLevelSound = 255;

struct LevelEventSound {
    std::string event;
    float volume = 1.0f;
    uint8_t category = kNoLevelSound;  // 255: the event makes no sound here
    float pitch = 1.0f;
};

// The sound of a level event; draws three values from `rng` for the pitches.
LevelEventSound level_event_sound(int32_t event, int32_t data, uint64_t& rng);
