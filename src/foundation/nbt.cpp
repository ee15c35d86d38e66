#include "foundation/nbt.h"

#include <algorithm>
#include <bit>
#include <utility>
#include <vector>

#include "base/utf8.h"

namespace {

// Room reserved up front for a list before any element has been read.
constexpr size_t kListReserveCap = 1024;

struct NbtBudget {
    // Elements that take no bytes (the end tags of a list of end tags); without
    // this, nested lists could turn a few bytes into any number of values.
    size_t free_elements_left = kNbtMaxListLength;
};

Error too_deep() { return invalid_data("NBT is te diep genest"); }
Error unknown_type() { return invalid_data("onbekend NBT-type"); }

// The fewest bytes one payload of a known type can take.
size_t min_payload_size(uint8_t type) {
    switch (static_cast<NbtTag>(type)) {
    case NbtTag::End: return 0;
    case NbtTag::Byte: return 1;
    case NbtTag::Short: return 2;
    case NbtTag::Int: return 4;
    case NbtTag::Long: return 8;
    case NbtTag::Float: return 4;
    case NbtTag::Double: return 8;
    case NbtTag::ByteArray: return 4;
    case NbtTag::String: return 2;
    case NbtTag::List: return 5;
    case NbtTag::Compound: return 1;
    case NbtTag::IntArray: return 4;
    case NbtTag::LongArray: return 4;
    }
    return 1;
}

Result<JsonValue> read_tag(PacketReader& reader, uint8_t type, int depth, NbtBudget& budget);

Result<JsonValue> read_list(PacketReader& reader, int depth, NbtBudget& budget) {
    uint8_t element_type = TRY(packet_read_u8(reader));
    uint32_t length = TRY(nbt_read_list_length(reader));
    JsonArray elements;
    if (length == 0) return JsonValue(std::move(elements));

    size_t min_size = min_payload_size(element_type);
    if (element_type == static_cast<uint8_t>(NbtTag::End)) {
        if (length > budget.free_elements_left) {
            return invalid_data("NBT-lijst heeft een ongeldige lengte");
        }
        budget.free_elements_left -= length;
        // End tags read nothing, so the elements are made in one go; they are still
        // tags one level down and obey the depth limit.
        if (depth + 1 > kNbtMaxDepth) return too_deep();
        elements.resize(length);
        return JsonValue(std::move(elements));
    } else {
        // Never more than the bytes left could hold, so a lying length costs nothing.
        size_t fit = reader.remaining / min_size;
        elements.reserve(std::min({static_cast<size_t>(length), kListReserveCap, fit}));
    }

    for (uint32_t i = 0; i < length; i++) {
        JsonValue element = TRY(read_tag(reader, element_type, depth + 1, budget));
        if (element_type == static_cast<uint8_t>(NbtTag::Compound)) {
            // The game writes lists of mixed types as compounds holding one member
            // with the empty name; such a compound stands for its member.
            JsonObject* object = element.as_object();
            if (object != nullptr && object->size() == 1 && object->begin()->key.empty()) {
                JsonValue inner = std::move(*object->find(""));
                element = std::move(inner);
            }
        }
        elements.push_back(std::move(element));
    }
    return JsonValue(std::move(elements));
}

Result<JsonValue> read_compound(PacketReader& reader, int depth, NbtBudget& budget) {
    // Collected first and sorted once: inserting one by one into the sorted object
    // would cost quadratic time on names that arrive in reverse order.
    std::vector<JsonMember> members;
    while (true) {
        uint8_t type = TRY(packet_read_u8(reader));
        if (type == static_cast<uint8_t>(NbtTag::End)) break;
        std::string name = TRY(nbt_read_string(reader));
        JsonValue value = TRY(read_tag(reader, type, depth + 1, budget));
        members.push_back(JsonMember{std::move(name), std::move(value)});
    }
    // Of equal names the last one wins.
    return JsonValue(JsonObject::from_members(std::move(members)));
}

template <size_t Width>
Result<JsonValue> read_number_array(PacketReader& reader) {
    uint32_t length = TRY(nbt_read_list_length(reader));
    std::span<const uint8_t> bytes = TRY(packet_read_bytes(reader, size_t{length} * Width));
    JsonArray numbers;
    numbers.reserve(length);
    for (size_t i = 0; i < length; i++) {
        uint64_t bits = 0;
        for (size_t k = 0; k < Width; k++) bits = (bits << 8) | bytes[i * Width + k];
        if constexpr (Width == 4) {
            numbers.emplace_back(static_cast<double>(static_cast<int32_t>(bits)));
        } else {
            numbers.emplace_back(static_cast<double>(static_cast<int64_t>(bits)));
        }
    }
    return JsonValue(std::move(numbers));
}

Result<JsonValue> read_tag(PacketReader& reader, uint8_t type, int depth, NbtBudget& budget) {
    if (depth > kNbtMaxDepth) return too_deep();
    if (type > static_cast<uint8_t>(NbtTag::LongArray)) return unknown_type();
    switch (static_cast<NbtTag>(type)) {
    case NbtTag::End:
        return JsonValue();
    case NbtTag::Byte: {
        uint8_t byte = TRY(packet_read_u8(reader));
        return JsonValue(static_cast<double>(static_cast<int8_t>(byte)));
    }
    case NbtTag::Short: {
        int16_t value = TRY(packet_read_i16(reader));
        return JsonValue(static_cast<double>(value));
    }
    case NbtTag::Int: {
        int32_t value = TRY(packet_read_i32(reader));
        return JsonValue(static_cast<double>(value));
    }
    case NbtTag::Long: {
        // The conversion rounds to the nearest double, ties to even.
        uint64_t bits = TRY(packet_read_u64(reader));
        return JsonValue(static_cast<double>(static_cast<int64_t>(bits)));
    }
    case NbtTag::Float: {
        int32_t bits = TRY(packet_read_i32(reader));
        return JsonValue(static_cast<double>(std::bit_cast<float>(bits)));
    }
    case NbtTag::Double: {
        int64_t bits = TRY(packet_read_i64(reader));
        return JsonValue(std::bit_cast<double>(bits));
    }
    case NbtTag::ByteArray: {
        uint32_t length = TRY(nbt_read_list_length(reader));
        std::span<const uint8_t> bytes = TRY(packet_read_bytes(reader, length));
        return nbt_byte_array_to_json(bytes);
    }
    case NbtTag::String: {
        std::string text = TRY(nbt_read_string(reader));
        return JsonValue(std::move(text));
    }
    case NbtTag::List:
        return read_list(reader, depth, budget);
    case NbtTag::Compound:
        return read_compound(reader, depth, budget);
    case NbtTag::IntArray:
        return read_number_array<4>(reader);
    case NbtTag::LongArray:
        return read_number_array<8>(reader);
    }
    return unknown_type();
}

}  // namespace

Result<JsonValue> nbt_read_tag(PacketReader& reader, uint8_t type, int depth) {
    NbtBudget budget;
    return read_tag(reader, type, depth, budget);
}

Result<std::string> nbt_read_string(PacketReader& reader) {
    uint16_t length = static_cast<uint16_t>(TRY(packet_read_i16(reader)));
    std::span<const uint8_t> bytes = TRY(packet_read_bytes(reader, length));
    return utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Result<uint32_t> nbt_read_list_length(PacketReader& reader) {
    uint32_t length = static_cast<uint32_t>(TRY(packet_read_i32(reader)));
    if (length > kNbtMaxListLength) return invalid_data("NBT-lijst heeft een ongeldige lengte");
    return length;
}

JsonValue nbt_byte_array_to_json(std::span<const uint8_t> bytes) {
    JsonArray numbers;
    numbers.reserve(bytes.size());
    for (uint8_t byte : bytes) numbers.emplace_back(static_cast<double>(static_cast<int8_t>(byte)));
    return JsonValue(std::move(numbers));
}

Result<JsonValue> packet_read_nbt(PacketReader& reader) {
    uint8_t type = TRY(packet_read_u8(reader));
    return nbt_read_tag(reader, type, 0);
}

Result<JsonValue> nbt_read_file(PacketReader& reader) {
    uint8_t type = TRY(packet_read_u8(reader));
    if (type == static_cast<uint8_t>(NbtTag::End)) return JsonValue();
    TRY(nbt_read_string(reader));
    return nbt_read_tag(reader, type, 0);
}
