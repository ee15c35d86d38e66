// The sounds the game thread asks for. The running game plays them through its sound
// library (client/sound_system.h); a game without one drops them, and tests record them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/entity_packet.h"

namespace sound_category {
inline constexpr uint8_t kMaster = 0, kWeather = 3, kBlocks = 4, kHostile = 5, kPlayer = 7, kInterface = 10;
inline constexpr uint8_t kEvery = 255;  // in a stop: every voice
}

struct SoundRequest {
    std::string event;               // sound event name, without namespace
    std::optional<Vec3d> position;   // none: not placed in the world
    float volume = 1.0f;
    float pitch = 1.0f;
    uint8_t category = sound_category::kMaster;
    friend bool operator==(const SoundRequest&, const SoundRequest&) = default;
};

struct GameSounds {
    std::function<void(const SoundRequest&)> play_event;  // empty: dropped
    std::function<void()> play_click;                     // "ui.button.click" or the built-in click
    std::function<void()> stop_all;                       // every voice and the ambient loops, on leaving a world
    std::function<void()> stop_world;                     // the world's voices and the ambient loops, on a change of world
    std::function<void(uint8_t)> stop_category;           // the server's stop: a category, 255 every voice
};

inline void sound_play_event(const GameSounds& sounds, SoundRequest request) {
    if (sounds.play_event) sounds.play_event(request);
}

inline void sound_play_click(const GameSounds& sounds) {
    if (sounds.play_click) sounds.play_click();
}

inline void sound_stop_all(const GameSounds& sounds) {
    if (sounds.stop_all) sounds.stop_all();
}

inline void sound_stop_category(const GameSounds& sounds, uint8_t category) {
    if (sounds.stop_category) sounds.stop_category(category);
}

// The voices one world set going, owned by that world's record: when the record is
// replaced (a respawn, a change of dimension, a new connection) or dropped, the world's
// voices and the ambient loops stop with it. The voices live in the mixer; the record
// keeps the sound system's way to stop them, shared by the worlds of one run, and two
// records are equal when they hold the same one.
class WorldSounds {
public:
    WorldSounds() = default;
    explicit WorldSounds(std::function<void()> stop_world);
    WorldSounds(WorldSounds&& other) noexcept : stop_(std::move(other.stop_)) {}
    WorldSounds& operator=(WorldSounds&& other) noexcept;
    ~WorldSounds() { stop(); }

    // The next world's, stopping the same way; this one's voices still play.
    WorldSounds next() const;
    friend bool operator==(const WorldSounds&, const WorldSounds&) = default;

private:
    void stop() const {
        if (stop_ && *stop_) (*stop_)();
    }
    std::shared_ptr<const std::function<void()>> stop_;
};
