// "zarn-addons.txt" from any bytes: never a crash, only indices of the catalogue in the
// set, and the file written back reads as the same set.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "addons/addon_catalogue.h"

int addons_file_fuzz_one_input(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const AddonSet set = addons_parse_text(text);
    for (uint8_t index : set.enabled)
        if (index >= kAddonCount) std::abort();
    if (addons_parse_text(addons_file_text(set)).enabled != set.enabled) std::abort();
    return 0;
}
