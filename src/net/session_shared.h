// Values a session shares with whoever else holds its handles (the game's thread).
// The session's thread writes the dimension and the brand as packets arrive, any
// thread may read them; one set belongs to each session, so sessions running side by
// side never share them. The client's settings come from the session's owner.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// A text one thread replaces while others read it; the lock is held for one read or
// one write.
struct SharedText {
    mutable std::mutex lock;
    std::string value;
};

std::string shared_text_get(const SharedText& text);
void shared_text_set(SharedText& text, std::string value);

// The dimension the player is in: its name, empty until the first join, and whether
// it is a flat world.
struct CurrentDimension {
    SharedText name;
    std::atomic<uint8_t> flat_world{0};  // non-zero while the current world is a flat world
};

// The brand the server last sent on "minecraft:brand"; empty until then.
using ServerBrand = SharedText;

// The client's own settings that its client information announces. The game changes
// them while a session runs; the next login announces the new values, so an owner that
// reconnects keeps one record for all its sessions.
struct ClientSettings {
    std::atomic<uint8_t> view_distance{12};
};
