// Registry-data readers for dimension types, damage types, variants and timelines,
// and the attribute value conversions shared with biomes. Every reader owns its own
// cursor over the body, so the configuration phase can offer one body to each in turn.
#include "net/registry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "foundation/nbt.h"

namespace {

// The body's entries when its registry name passes `claims`, else nothing. Only the
// registry name is read for a body that is not claimed.
template <class Claims>
Result<std::optional<std::pair<std::string, std::vector<RegistryEntry>>>> read_claimed(
    std::span<const uint8_t> body, Claims claims) {
    // Two outcomes must stay apart: an empty optional means the body is some other registry, while
    // an error means the name or, once claimed, the entries could not be read. A body whose name
    // is unreadable is therefore an error in every reader built on this.
    PacketReader reader = packet_reader(body);
    std::string identifier = TRY(registry_read_identifier(reader));
    if (!claims(std::string_view(identifier))) return std::optional<std::pair<std::string, std::vector<RegistryEntry>>>();
    std::vector<RegistryEntry> entries = TRY(registry_read_entries(reader));
    return std::optional(std::pair(std::move(identifier), std::move(entries)));
}

// The size test comes first because the subtraction is unsigned and would wrap for a text shorter
// than the suffix. A text equal to the suffix counts as a match.
bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

// Takes bare digits in either case, with no sign or prefix, and builds the value left to right:
// "fF" gives 15, then 15 * 16 + 15 = 255. No digits at all give 0, so a caller that needs a
// certain length checks it first.
std::optional<uint32_t> parse_hex_u32(std::string_view digits) {
    uint64_t value = 0;
    for (char c : digits) {
        uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
        // Tested after each digit, so the value entering the next step fits 32 bits and the 64-bit
        // product cannot overflow, however long the text is. Leading zeros do no harm.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

namespace {

// The sum is reached only after both numbers passed their own limits, so extreme saturated values
// never get added. The remainder test also works below zero: -64 % 16 is 0, while -60 % 16 is -12
// and is refused.
bool height_range_is_valid(int64_t min_y, int64_t height) {
    return height >= kDimensionMinHeight && height <= kDimensionMaxHeight && height % 16 == 0 &&
           min_y >= kDimensionLowestMinY && min_y <= kDimensionHighestMinY && min_y % 16 == 0 &&
           min_y + height <= kDimensionTopLimit;
}

// Never fails: any text but "constant", and any curve that is not an array of exactly four
// elements, leaves the default ease.
EaseKind read_ease(const JsonValue& ease) {
    EaseKind result;
    if (const std::string* text = ease.as_string()) {
        if (*text == "constant") result.shape = EaseShape::Constant;
        return result;
    }
    const JsonArray* curve = json_index(ease, "cubic_bezier").as_array();
    if (curve == nullptr || curve->size() != 4) return result;
    result.shape = EaseShape::CubicBezier;
    for (size_t i = 0; i < 4; ++i) {
        result.control[i] = static_cast<float>((*curve)[i].number_or(0.0));
    }
    return result;
}

// A missing, non-text or unknown modifier means Override, so an unfamiliar name does not cost the
// track its keyframes.
TrackModifier read_modifier(const JsonValue& modifier) {
    const std::string* text = modifier.as_string();
    if (text == nullptr) return TrackModifier::Override;
    std::string_view name = strip_minecraft_prefix(*text);
    if (name == "add") return TrackModifier::Add;
    if (name == "multiply") return TrackModifier::Multiply;
    if (name == "maximum") return TrackModifier::Maximum;
    if (name == "minimum") return TrackModifier::Minimum;
    return TrackModifier::Override;
}

}  // namespace

Result<std::string> registry_read_identifier(PacketReader& reader) {
    return packet_read_string(reader, kRegistryMaxNameLength);
}

Result<std::vector<RegistryEntry>> registry_read_entries(PacketReader& reader) {
    size_t count = TRY(packet_read_count(reader, kRegistryMaxEntries));
    std::vector<RegistryEntry> entries;
    // Each entry takes at least two bytes (an empty name and the has-data byte).
    entries.reserve(std::min(count, reader.remaining / 2));
    for (size_t i = 0; i < count; ++i) {
        RegistryEntry entry;
        entry.identifier = TRY(packet_read_string(reader, kRegistryMaxNameLength));
        entry.has_data = TRY(packet_read_u8(reader)) != 0;
        // An entry without data has nothing after its flag byte, so reading NBT here regardless
        // would swallow the start of the next entry.
        if (entry.has_data) entry.data = TRY(packet_read_nbt(reader));
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Drops the fraction towards zero, so -1.5 becomes -1. NaN and out-of-range values are handled
// before the cast, because converting them to an integer is undefined behaviour in C++.
int64_t json_whole_number(double value) {
    if (std::isnan(value)) return 0;
    // 2^63 is exactly representable; anything at or beyond it saturates.
    if (value >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// Narrows in two saturating steps: 3e9 fits 64 bits and is then clamped to 2147483647 instead of
// wrapping negative.
int32_t json_whole_number_i32(double value) {
    int64_t whole = json_whole_number(value);
    return static_cast<int32_t>(std::clamp<int64_t>(whole, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The two lists in the result run parallel and get one element per entry in packet order, so an
// entry's position finds both its height range and its raw data.
Result<std::optional<DimensionTypeRegistry>> registry_read_dimension_types(std::span<const uint8_t> body) {
    auto claimed = TRY(read_claimed(body, [](std::string_view name) { return name == "minecraft:dimension_type"; }));
    if (!claimed) return std::optional<DimensionTypeRegistry>();
    DimensionTypeRegistry result;
    result.types.reserve(claimed->second.size());
    result.data.reserve(claimed->second.size());
    for (RegistryEntry& entry : claimed->second) {
        DimensionType type;
        if (entry.has_data) {
            std::optional<double> min_y = json_index(entry.data, "min_y").as_number();
            std::optional<double> height = json_index(entry.data, "height").as_number();
            // An entry with data but without both numbers is no error; it keeps the default type.
            // Only a range that is present and invalid fails, and then the whole registry fails
            // with it.
            if (min_y && height) {
                int64_t whole_min_y = json_whole_number(*min_y);
                int64_t whole_height = json_whole_number(*height);
                // The chunk decoder sizes its sections from this range, so a range the
                // game would never produce is refused here rather than trusted there.
                if (!height_range_is_valid(whole_min_y, whole_height)) {
                    return invalid_data("dimensietype " + entry.identifier + " heeft een ongeldige hoogte: min_y " +
                                        std::to_string(whole_min_y) + ", height " + std::to_string(whole_height));
                }
                type = DimensionType{true, static_cast<int32_t>(whole_min_y), static_cast<int32_t>(whole_height)};
            }
        } else if (entry.identifier == "minecraft:overworld") {
            // Without data the overworld gets the range from -64 up to but not including 320,
            // which is 24 sections of 16. Other entries without data keep the default type.
            type = DimensionType{true, -64, 384};
        }
        result.types.push_back(type);
        // Moved out last, since the heights above are read from this same value.
        result.data.push_back(std::move(entry.data));
    }
    return std::optional(std::move(result));
}

// Gives one string per entry in packet order, with "hurt" standing in where no effects text is
// found, so positions stay aligned with the registry.
Result<std::optional<std::vector<std::string>>> registry_read_damage_types(std::span<const uint8_t> body) {
    auto claimed = TRY(read_claimed(body, [](std::string_view name) { return name == "minecraft:damage_type"; }));
    if (!claimed) return std::optional<std::vector<std::string>>();
    std::vector<std::string> effects;
    effects.reserve(claimed->second.size());
    for (const RegistryEntry& entry : claimed->second) {
        effects.emplace_back(json_index(entry.data, "effects").string_or("hurt"));
    }
    return std::optional(std::move(effects));
}

Result<std::optional<VariantRegistry>> registry_read_variants(std::span<const uint8_t> body) {
    auto claimed = TRY(read_claimed(body, [](std::string_view name) {
        name = strip_minecraft_prefix(name);
        // The second test is needed because a name ending in "sound_variant" can end in "_variant"
        // too: "wolf_variant" is claimed, "wolf_sound_variant" is not.
        return ends_with(name, "_variant") && !ends_with(name, "sound_variant");
    }));
    if (!claimed) return std::optional<VariantRegistry>();
    VariantRegistry result;
    result.name = std::string(strip_minecraft_prefix(claimed->first));
    result.entries.reserve(claimed->second.size());
    for (RegistryEntry& entry : claimed->second) {
        // Entries without data are kept as well, so an index into the list remains the entry's
        // place in the registry.
        result.entries.push_back(VariantEntry{std::move(entry.identifier), std::move(entry.data)});
    }
    return std::optional(std::move(result));
}

// Eight digits carry alpha first, not last: "#80FF0000" is full red with alpha 128 / 255, about
// 0.5. Six digits are opaque.
std::optional<Rgba> parse_hex_colour(std::string_view text) {
    if (text.empty() || text[0] != '#') return std::nullopt;
    std::string_view digits = text.substr(1);
    if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
    std::optional<uint32_t> value = parse_hex_u32(digits);
    if (!value) return std::nullopt;
    auto channel = [&](int shift) { return static_cast<float>((*value >> shift) & 0xFF) / 255.0f; };
    float alpha = digits.size() == 8 ? channel(24) : 1.0f;
    return Rgba{channel(16), channel(8), channel(0), alpha};
}

// A text is tried as a colour first and stays text when it does not parse. Booleans become 1 or 0,
// so flags and numbers share one form; other kinds, such as null, arrays and objects, give
// nothing.
std::optional<AttributeValue> attribute_value_from_json(const JsonValue& value) {
    if (const std::string* text = value.as_string()) {
        if (std::optional<Rgba> colour = parse_hex_colour(*text)) return AttributeValue::colour(*colour);
        return AttributeValue::text(*text);
    }
    if (std::optional<double> number = value.as_number()) return AttributeValue::number(static_cast<float>(*number));
    if (std::optional<bool> flag = value.as_bool()) return AttributeValue::number(*flag ? 1.0f : 0.0f);
    return std::nullopt;
}

// Needs both a numeric tick and a convertible value; a fractional tick loses its fraction.
std::optional<Keyframe> timeline_read_keyframe(const JsonValue& value) {
    std::optional<double> ticks = json_index(value, "ticks").as_number();
    if (!ticks) return std::nullopt;
    std::optional<AttributeValue> converted = attribute_value_from_json(json_index(value, "value"));
    if (!converted) return std::nullopt;
    return Keyframe{json_whole_number(*ticks), std::move(*converted)};
}

// Gives nothing only when "tracks" is not an object. Unusable keyframes are dropped one by one,
// and a timeline left without tracks is still returned.
std::optional<Timeline> timeline_parse(const JsonValue& value) {
    const JsonObject* tracks = json_index(value, "tracks").as_object();
    if (tracks == nullptr) return std::nullopt;
    Timeline timeline;
    // JsonObject keeps its members in key byte order, which decides which of two names
    // that agree after the prefix is dropped wins.
    for (const JsonMember& member : *tracks) {
        TimelineTrack track;
        if (const JsonArray* keyframes = json_index(member.value, "keyframes").as_array()) {
            for (const JsonValue& element : *keyframes) {
                if (std::optional<Keyframe> keyframe = timeline_read_keyframe(element)) {
                    track.keyframes.push_back(std::move(*keyframe));
                }
            }
        }
        // Ensures that each stored track has at least one keyframe.
        if (track.keyframes.empty()) continue;
        // The stable sort keeps keyframes that share a tick in the order they were sent.
        std::stable_sort(track.keyframes.begin(), track.keyframes.end(),
                         [](const Keyframe& a, const Keyframe& b) { return a.ticks < b.ticks; });
        track.ease = read_ease(json_index(member.value, "ease"));
        track.modifier = read_modifier(json_index(member.value, "modifier"));
        // The later key replaces the earlier one. Between "minecraft:sky" and "sky" the bare name
        // sorts last and wins; between "minecraft:a" and "a" the prefixed one does.
        timeline.tracks.insert_or_assign(std::string(strip_minecraft_prefix(member.key)), std::move(track));
    }
    if (const std::string* clock = json_index(value, "clock").as_string()) {
        timeline.clock = std::string(strip_minecraft_prefix(*clock));
    }
    if (std::optional<double> period = json_index(value, "period_ticks").as_number()) {
        timeline.period_ticks = json_whole_number(*period);
    }
    return timeline;
}

// Entries without data or without a tracks object are left out, so unlike the damage types a
// position in this list is not a registry index.
Result<std::optional<std::vector<Timeline>>> registry_read_timelines(std::span<const uint8_t> body) {
    auto claimed = TRY(read_claimed(body, [](std::string_view name) { return name == "minecraft:timeline"; }));
    if (!claimed) return std::optional<std::vector<Timeline>>();
    std::vector<Timeline> timelines;
    for (const RegistryEntry& entry : claimed->second) {
        if (!entry.has_data) continue;
        if (std::optional<Timeline> timeline = timeline_parse(entry.data)) timelines.push_back(std::move(*timeline));
    }
    return std::optional(std::move(timelines));
}
