// Text components as JSON text (mode 0), as network NBT (mode 1), score number
// formats (mode 2) and translation templates (mode 3); the first byte picks the
// mode. Flattening must never fail, and the plain form never keeps a section sign.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json.h"
#include "foundation/nbt.h"
#include "net/text_component.h"

namespace {

void flatten(const JsonValue& value) {
    std::string legacy = text_component_to_legacy(value);
    std::string plain = text_component_to_plain(value);
    if (plain.find("\xC2\xA7") != std::string::npos) abort();
}

}  // namespace

int text_component_fuzz_one_input(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    PacketReader reader = packet_reader({data + 1, size - 1});
    switch (data[0] % 4) {
    case 0: {
        Result<JsonValue> value = json_parse(rest);
        if (value.ok()) flatten(*value);
        break;
    }
    case 1: {
        Result<JsonValue> value = packet_read_nbt(reader);
        if (value.ok()) flatten(*value);
        break;
    }
    case 2: {
        Result<ScoreNumberFormat> format = packet_read_number_format(reader);
        (void)format;
        break;
    }
    case 3: {
        const std::vector<std::string> args = {"een", "\xC2\xA7" "ctwee", ""};
        std::string filled = format_translation(rest, args);
        (void)filled;
        break;
    }
    }
    return 0;
}
