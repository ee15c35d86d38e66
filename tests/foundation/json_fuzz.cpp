// Reads arbitrary bytes as JSON. Whatever reads must write, read back and write again
// to the same text; whatever fails must name a position inside the input.
#include "foundation/json.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = json_parse(text);
    if (!value.ok()) {
        const std::string& message = value.error().message;
        std::string_view prefix = "JSON-fout op positie ";
        if (message.compare(0, prefix.size(), prefix) != 0) std::abort();
        size_t position = std::strtoull(message.c_str() + prefix.size(), nullptr, 10);
        if (position > size) std::abort();
        return 0;
    }
    std::string written = json_to_string(*value);
    auto again = json_parse(written);
    if (!again.ok()) std::abort();
    if (json_to_string(*again) != written) std::abort();
    if (!(json_clone(*value) == *value)) std::abort();
    std::string debug;
    json_debug_format(*value, debug, JsonDebugMode::MultiLine);
    return 0;
}
