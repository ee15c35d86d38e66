// Builds registry-data packet bodies for the registry and biome tests: entries are
// given as JSON text and written as network NBT (integral numbers as Int, other
// numbers as Double, booleans as Byte, arrays as lists, objects as compounds).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/json.h"

namespace registry_body_detail {

// High byte first, as NBT is big-endian: 0x0102 becomes 01 02. The cast keeps only the low eight
// bits.
inline void put_u16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

inline void put_u32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// Chooses the tag id that put_payload switches on and that goes on the wire. Null maps to 0, which
// has no payload.
inline uint8_t nbt_type_of(const JsonValue& value) {
    switch (value.kind()) {
        case JsonKind::Null: return 0;
        case JsonKind::Bool: return 1;
        case JsonKind::Number: {
            double number = *value.as_number();
            // 5.0 gives Int and 0.5 gives Double. The strict bound on the magnitude keeps the
            // int32 cast in put_payload in range; 2147483648 and -2147483648 both become Double,
            // as do infinities and NaN.
            return number == std::trunc(number) && std::fabs(number) < 2147483648.0 ? 3 : 6;
        }
        case JsonKind::String: return 8;
        case JsonKind::Array: return 9;
        case JsonKind::Object: return 10;
    }
    return 0;
}

// The type is passed in, not derived here, because a list may write an integral number as Double.
// It must fit the value's kind: the accessors are dereferenced unchecked.
inline void put_payload(std::vector<uint8_t>& out, const JsonValue& value, uint8_t type) {
    switch (type) {
        case 1: out.push_back(*value.as_bool() ? 1 : 0); break;
        // Going through int32_t keeps negative numbers defined: -1 is written as FF FF FF FF.
        case 3: put_u32(out, static_cast<uint32_t>(static_cast<int32_t>(*value.as_number()))); break;
        case 6: {
            double number = *value.as_number();
            uint64_t bits;
            static_assert(sizeof bits == sizeof number);
            // Copies the bit pattern, not the numeric value, so 1.0 goes out as 3F F0 and six zero
            // bytes.
            std::memcpy(&bits, &number, sizeof bits);
            put_u32(out, static_cast<uint32_t>(bits >> 32));
            put_u32(out, static_cast<uint32_t>(bits));
            break;
        }
        case 8: {
            const std::string& text = *value.as_string();
            // The length counts bytes, not characters, in a fixed two-byte prefix, unlike the
            // varint used by append_string.
            put_u16(out, static_cast<uint16_t>(text.size()));
            out.insert(out.end(), text.begin(), text.end());
            break;
        }
        case 9: {
            const JsonArray& array = *value.as_array();
            // Mixed integral and fractional numbers share the Double type.
            uint8_t element = array.empty() ? 0 : nbt_type_of(array[0]);
            // A list has one type for all its items. [1, 0.5] starts as Int and widens to Double;
            // [0.5, 1] is Double from the start. Only numbers are reconciled, so other arrays must
            // hold a single kind.
            for (const JsonValue& item : array) {
                if (element == 3 && nbt_type_of(item) == 6) element = 6;
            }
            out.push_back(element);
            put_u32(out, static_cast<uint32_t>(array.size()));
            for (const JsonValue& item : array) put_payload(out, item, element);
            break;
        }
        case 10: {
            for (const JsonMember& member : *value.as_object()) {
                uint8_t member_type = nbt_type_of(member.value);
                out.push_back(member_type);
                put_u16(out, static_cast<uint16_t>(member.key.size()));
                out.insert(out.end(), member.key.begin(), member.key.end());
                put_payload(out, member.value, member_type);
            }
            // The zero byte ends the compound; an empty object consists of it alone.
            out.push_back(0);
            break;
        }
        default: break;
    }
}

}  // namespace registry_body_detail

inline void append_varint(std::vector<uint8_t>& out, int32_t value) {
    // Unsigned, so the shift brings in zeros and the loop ends for negative values too: -1 takes
    // five bytes.
    uint32_t bits = static_cast<uint32_t>(value);
    do {
        uint8_t byte = bits & 0x7F;
        bits >>= 7;
        // The high bit says more bytes follow: 300 becomes AC 02. Zero still writes one byte.
        out.push_back(bits != 0 ? (byte | 0x80) : byte);
    } while (bits != 0);
}

inline void append_string(std::vector<uint8_t>& out, std::string_view text) {
    append_varint(out, static_cast<int32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// Network NBT: the type byte and the payload, no name.
inline void append_nbt(std::vector<uint8_t>& out, const JsonValue& value) {
    uint8_t type = registry_body_detail::nbt_type_of(value);
    out.push_back(type);
    registry_body_detail::put_payload(out, value, type);
}

// JSON text of a fixture as a value.
inline JsonValue json_of(std::string_view text) {
    Result<JsonValue> value = json_parse(text);
    if (!value.ok()) {
        // Non-fatal: the test is marked failed, but building the body goes on with a default
        // value.
        ADD_FAILURE() << "bad fixture JSON: " << value.error().message << " in " << text;
        return JsonValue();
    }
    return std::move(value).value();
}

struct BodyEntry {
    std::string identifier;
    std::optional<std::string> json;  // nothing: the entry has no data
};

// Layout: registry name, entry count, then for each entry its identifier, a presence byte and,
// when that is 1, the NBT.
inline std::vector<uint8_t> registry_body(std::string_view registry, const std::vector<BodyEntry>& entries) {
    std::vector<uint8_t> out;
    append_string(out, registry);
    append_varint(out, static_cast<int32_t>(entries.size()));
    for (const BodyEntry& entry : entries) {
        append_string(out, entry.identifier);
        out.push_back(entry.json ? 1 : 0);
        if (entry.json) {
            append_nbt(out, json_of(*entry.json));
        }
    }
    return out;
}
