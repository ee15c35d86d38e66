// NBT from packets (first byte even) and from files (first byte odd), followed by
// both flattenings of the value, since every NBT text component takes that road.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/nbt.h"
#include "net/text_component.h"

int nbt_fuzz_one_input(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    PacketReader reader = packet_reader({data + 1, size - 1});
    Result<JsonValue> value = (data[0] & 1) == 0 ? packet_read_nbt(reader) : nbt_read_file(reader);
    if (reader.remaining > size - 1) abort();
    if (value.ok()) {
        std::string legacy = text_component_to_legacy(*value);
        std::string plain = text_component_to_plain(*value);
        if (plain.find("\xC2\xA7") != std::string::npos) abort();
    }
    return 0;
}
