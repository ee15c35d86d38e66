// NBT (Minecraft's named binary tags) read straight into JsonValue: numbers become
// Number, strings String, lists and arrays Array, compounds Object. There is no NBT
// type of its own and no writer. Packets carry a bare root (a type byte, then the
// payload); files carry a type byte, a root name and the payload.
//
// Every count is checked against the bytes that are really left before anything is
// reserved, nesting stops at depth 64, and one read never produces more than
// kNbtMaxListLength values out of nothing (lists of end tags take no bytes).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/error.h"
#include "foundation/json.h"
#include "foundation/packet_reader.h"

inline constexpr int kNbtMaxDepth = 64;
inline constexpr uint32_t kNbtMaxListLength = 0x100000;

// The tag types by their wire byte; a byte above 12 is no tag.
enum class NbtTag : uint8_t {
    End = 0,
    Byte = 1,
    Short = 2,
    Int = 3,
    Long = 4,
    Float = 5,
    Double = 6,
    ByteArray = 7,
    String = 8,
    List = 9,
    Compound = 10,
    IntArray = 11,
    LongArray = 12,
};

// One payload of the given type; the outermost payload has depth 0. Longs become
// the nearest double. In a list of compounds, a compound whose only member has the
// empty name stands for that member's value. Errors are InvalidData: "NBT is te diep
// genest", "onbekend NBT-type", "NBT-lijst heeft een ongeldige lengte" and "pakket is
// korter dan verwacht".
Result<JsonValue> nbt_read_tag(PacketReader& reader, uint8_t type, int depth);

// An unsigned 16-bit length and that many bytes, decoded as UTF-8 with every
// ill-formed sequence replaced by U+FFFD (Java's modified UTF-8 is not special).
Result<std::string> nbt_read_string(PacketReader& reader);

// A 4-byte length from 0 to kNbtMaxListLength.
Result<uint32_t> nbt_read_list_length(PacketReader& reader);

// Each byte taken signed, as a Number.
JsonValue nbt_byte_array_to_json(std::span<const uint8_t> bytes);

// The network form: a type byte and its payload, no name. The end type gives Null,
// which is how a packet says "no value".
Result<JsonValue> packet_read_nbt(PacketReader& reader);

// The file form (after any gzip layer): a type byte, the root's name (read and
// dropped) and the payload. An end type at the root has no name and gives Null.
Result<JsonValue> nbt_read_file(PacketReader& reader);
