// "zarn-minimap.txt" from any bytes: never a crash, a range always on the slider's
// steps, and the written file reads back as the same settings.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "addons/minimap_settings.h"

int minimap_settings_fuzz_one_input(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const MinimapSettings s = minimap_settings_parse_text(text);
    if (s.range < 16 || s.range > 128 || s.range % 8 != 0) std::abort();
    if (!(minimap_settings_parse_text(minimap_settings_file_text(s)) == s)) std::abort();
    return 0;
}
