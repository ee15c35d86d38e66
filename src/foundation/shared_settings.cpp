/*
 * Holds the three shared option values and reads or swaps them one after another, so a snapshot
 * taken during a change can mix old and new.
 */
#include "foundation/shared_settings.h"

std::atomic<uint8_t> view_distance_setting{12};
std::atomic<uint8_t> gui_scale_setting{0};
std::atomic<bool> smooth_light_setting{false};

SharedSettings shared_settings_now() {
    return {view_distance_setting.load(), gui_scale_setting.load(), smooth_light_setting.load()};
}

SharedSettings shared_settings_set(SharedSettings settings) {
    return {view_distance_setting.exchange(settings.view_distance), gui_scale_setting.exchange(settings.gui_scale),
            smooth_light_setting.exchange(settings.smooth_light)};
}
