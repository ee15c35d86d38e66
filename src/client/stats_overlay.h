// The debug overlay's input, gathered from the frame loop and the game whenever the
// interface is rebuilt while the overlay shows.
#pragma once

#include <cstdint>
#include <string>

#include "hud/debug_overlay.h"

// What the overlay shows of the machine, read once at start-up.
struct StatsOverlayFacts {
    std::string cpu;  // debug_cpu_info
    std::string gl_vendor, gl_renderer, gl_version;
    uint32_t refresh_rate = 0;  // Hz, 0 when unknown
};

struct FrameState;
struct PlayerState;
struct SessionHandles;

// What the overlay shows of the game: the connection's brand and dimension, where the
// player stands and looks, and whether a local world's server runs.
struct StatsOverlayGame {
    const SessionHandles* session = nullptr;  // none outside the play phase
    const PlayerState& player;
    float yaw = 0, pitch = 0;
    bool local_server = false;
};

// The overlay's record for this frame: the frame loop's statistics, the options and
// the player, the connection's brand and dimension.
DebugInfo stats_overlay_info(const FrameState& state, const StatsOverlayGame& game);

// Frames per second as a whole number: rounded, NaN and below 0 as 0, held at the
// largest u32.
uint32_t stats_overlay_fps(float fps);
