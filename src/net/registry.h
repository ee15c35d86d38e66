// The server's data-driven registries, as the configuration phase receives them: one
// registry per registry-data packet. Each reader here looks at the registry name at
// the start of a packet body, answers "not mine" with an empty optional, and
// otherwise reads the whole body into a typed list. Biomes have their own file
// (biome.h); the value types of environment data (AttributeValue, timelines, hex
// colours) live here because biomes, dimensions and the client jar's timeline files
// all share them.
//
// Structural faults (a bad string, a count over kRegistryMaxEntries, a missing byte,
// bad NBT) fail the whole packet. Faults inside an entry's data fall back to defaults,
// with one exception: a dimension type whose height range the game itself would
// refuse fails the packet, because that range sizes every chunk decoded later.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/error.h"
#include "foundation/json.h"
#include "foundation/packet_reader.h"
#include "net/namespaced_name.h"

inline constexpr size_t kRegistryMaxEntries = 4096;
inline constexpr size_t kRegistryMaxNameLength = 32767;

// The vertical extent the game accepts for a dimension type: both ends on a 16-block
// section boundary, at least one section, and the top at most 2032.
inline constexpr int32_t kDimensionMinHeight = 16;
inline constexpr int32_t kDimensionMaxHeight = 4064;
inline constexpr int32_t kDimensionLowestMinY = -2032;
inline constexpr int32_t kDimensionHighestMinY = 2016;
inline constexpr int32_t kDimensionTopLimit = 2032;

// ---------------------------------------------------------------------------------
// The packet body shared by every registry.

struct RegistryEntry {
    std::string identifier;
    bool has_data = false;
    JsonValue data;  // Null when the entry had no data
};

// The registry name at the start of a body.
Result<std::string> registry_read_identifier(PacketReader& reader);
// The entry count and every entry after the registry name.
Result<std::vector<RegistryEntry>> registry_read_entries(PacketReader& reader);


// Hex digits (0-9, a-f, A-F) as an unsigned 32-bit number; nothing on any other
// character or on overflow. An empty text gives 0.
std::optional<uint32_t> parse_hex_u32(std::string_view digits);

// A JSON number as a whole number: truncated towards zero, NaN 0, saturated at the
// i64 limits.
int64_t json_whole_number(double value);
// The same, saturated at the i32 limits.
int32_t json_whole_number_i32(double value);

// ---------------------------------------------------------------------------------
// Dimension types.

struct DimensionType {
    bool known = false;  // false when the entry gave no usable height range
    int32_t min_y = 0;
    int32_t height = 0;
};

// One element per entry in packet order in both lists (the index is the protocol id).
struct DimensionTypeRegistry {
    std::vector<DimensionType> types;
    std::vector<JsonValue> data;  // each entry's whole data object, Null without data
};

Result<std::optional<DimensionTypeRegistry>> registry_read_dimension_types(
    std::span<const uint8_t> body);

// ---------------------------------------------------------------------------------
// Damage types: one effects name per entry ("hurt" by default).

Result<std::optional<std::vector<std::string>>> registry_read_damage_types(
    std::span<const uint8_t> body);

// ---------------------------------------------------------------------------------
// Entity variant registries (cat_variant, wolf_variant, painting_variant, ...).

struct VariantEntry {
    std::string name;  // the entry identifier as sent, namespace included
    JsonValue data;    // Null when the entry had none

    friend bool operator==(const VariantEntry&, const VariantEntry&) = default;
};

struct VariantRegistry {
    std::string name;  // the registry name without "minecraft:", e.g. "cat_variant"
    std::vector<VariantEntry> entries;
};

// The server's variant registries by name without namespace, entries in id order.
using VariantRegistries = std::map<std::string, std::vector<VariantEntry>, std::less<>>;

Result<std::optional<VariantRegistry>> registry_read_variants(std::span<const uint8_t> body);

// ---------------------------------------------------------------------------------
// Environment attribute values and timelines.

using Rgba = std::array<float, 4>;  // red, green, blue, alpha, each 0..1

enum class AttributeKind : uint8_t { Number, Colour, Text };

struct AttributeValue {
    // Alternatives in AttributeKind order.
    using Data = std::variant<float, Rgba, std::string>;
    Data data;

    static AttributeValue number(float value) { return {Data(std::in_place_index<0>, value)}; }
    static AttributeValue colour(Rgba value) { return {Data(std::in_place_index<1>, value)}; }
    static AttributeValue text(std::string value) { return {Data(std::in_place_index<2>, std::move(value))}; }

    AttributeKind kind() const { return static_cast<AttributeKind>(data.index()); }
    const float* as_number() const { return std::get_if<0>(&data); }
    const Rgba* as_colour() const { return std::get_if<1>(&data); }
    const std::string* as_text() const { return std::get_if<2>(&data); }

    friend bool operator==(const AttributeValue&, const AttributeValue&) = default;
};

// Attribute name (without "minecraft:") to value. Ordered, so a hostile server cannot
// degrade lookups with colliding names; lookups take a string_view.
using AttributeMap = std::map<std::string, AttributeValue, std::less<>>;

// "#rrggbb" (alpha 1) or "#aarrggbb"; anything else gives nothing.
std::optional<Rgba> parse_hex_colour(std::string_view text);

// A colour string parse_hex_colour accepts gives Colour, another string Text, a Number
// Number, a Bool 1 or 0; Null, Array and Object give nothing.
std::optional<AttributeValue> attribute_value_from_json(const JsonValue& value);

struct Keyframe {
    int64_t ticks = 0;
    AttributeValue value;

    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

enum class EaseShape : uint8_t { Linear, Constant, CubicBezier };

struct EaseKind {
    EaseShape shape = EaseShape::Linear;
    // x1, y1, x2, y2 of a CubicBezier; zero otherwise.
    std::array<float, 4> control{};

    friend bool operator==(const EaseKind&, const EaseKind&) = default;
};

enum class TrackModifier : uint8_t { Override, Multiply, Add, Maximum, Minimum };

struct TimelineTrack {
    std::vector<Keyframe> keyframes;  // never empty; ascending ticks, ties in given order
    EaseKind ease;
    TrackModifier modifier = TrackModifier::Override;
};

struct Timeline {
    std::optional<int64_t> period_ticks;
    std::string clock = "overworld";  // without "minecraft:"
    std::map<std::string, TimelineTrack, std::less<>> tracks;  // attribute name without "minecraft:"
};

// A timeline document (from the registry or a timeline file of the client jar);
// nothing unless "tracks" is an Object.
std::optional<Timeline> timeline_parse(const JsonValue& value);
std::optional<Keyframe> timeline_read_keyframe(const JsonValue& value);

// The timelines that parsed, in packet order; entries without data or with an
// unusable document are left out, so the list is not indexed by protocol id.
Result<std::optional<std::vector<Timeline>>> registry_read_timelines(std::span<const uint8_t> body);
