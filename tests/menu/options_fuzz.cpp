// options_parse never fails and always yields a record inside the documented ranges,
// which then survives a write and a read unchanged.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "menu/options.h"

int options_fuzz_one_input(const uint8_t* data, size_t size) {
    const GameOptions o = options_parse(std::string_view(reinterpret_cast<const char*>(data), size));
    bool in_range = o.fov >= 30 && o.fov <= 110 && o.render_distance >= 2 && o.render_distance <= 32 &&
                    o.sensitivity >= 1 && o.sensitivity <= 200 && o.gui_scale <= 6 && o.brightness <= 100 &&
                    o.volume <= 100 && o.music <= 100 && (o.language == "en_us" || o.language == "nl_nl") &&
                    std::find(kFpsLimitSteps.begin(), kFpsLimitSteps.end(), o.fps_limit) != kFpsLimitSteps.end();
    for (uint32_t v : o.sound) in_range = in_range && v <= 100;
    if (!in_range || !(options_parse(options_to_text(o)) == o)) std::abort();
    return 0;
}
