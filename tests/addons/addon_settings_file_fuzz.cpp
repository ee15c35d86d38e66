// "zarn-instellingen.txt" from any bytes: never a crash, only defined keys with values
// their definition allows, and the file written back reads as the same map.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "addons/addon_settings.h"

int addon_settings_file_fuzz_one_input(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const AddonSettings settings = addon_settings_parse_text(text);
    for (const auto& [key, value] : settings) {
        const SettingDef* def = setting_def_of_key(key);
        if (!def || !std::isfinite(value) || setting_kind_clamp(def->kind, value) != value) std::abort();
    }
    const AddonSettings again = addon_settings_parse_text(addon_settings_file_text(settings));
    for (const SettingDef& def : kSettingDefs)
        if (addon_setting_get(again, def.key) != addon_setting_get(settings, def.key)) std::abort();
    return 0;
}
