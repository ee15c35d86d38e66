// Option values that other threads read while the game thread owns the options: the
// render distance (the network thread, for the client information it sends), the GUI
// scale (every screen's scale rule) and smooth lighting (the chunk mesher). Written
// only by the game thread.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<uint8_t> view_distance_setting;  // chunks; 12 until the options are read
extern std::atomic<uint8_t> gui_scale_setting;      // 0 = automatic
extern std::atomic<bool> smooth_light_setting;

// All three at one moment, so whoever changes them for a while can put them back.
struct SharedSettings {
    uint8_t view_distance = 12;
    uint8_t gui_scale = 0;
    bool smooth_light = false;
};

SharedSettings shared_settings_now();
// Stores each value atomically (a reader may see some new and some old for a moment,
// as with any change of options) and returns what was there before.
SharedSettings shared_settings_set(SharedSettings settings);
