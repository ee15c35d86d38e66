/*
 * Passes one shared stop callback from world record to world record, calling it when a record is
 * replaced.
 */
#include "client/game_sound.h"

#include <utility>

WorldSounds::WorldSounds(std::function<void()> stop_world)
    : stop_(std::make_shared<const std::function<void()>>(std::move(stop_world))) {}

WorldSounds& WorldSounds::operator=(WorldSounds&& other) noexcept {
    if (this == &other) return *this;
    stop();
    // The move leaves other null, so its destructor stops nothing.
    stop_ = std::move(other.stop_);
    return *this;
}

WorldSounds WorldSounds::next() const {
    WorldSounds next;
    next.stop_ = stop_;
    return next;
}
