#include "foundation/shared_settings.h"

std::atomic<uint8_t> view_distance_setting{12};
std::atomic<uint8_t> gui_scale_setting{0};
std::atomic<bool> smooth_light_setting{false};
