// Biomes from the server's biome registry, and the environment of a dimension type
// (its attribute map, clock, sky light, music and ambient sounds). Both read the same
// loosely typed data: anything missing or of the wrong type takes its default, so
// only a structurally broken registry packet fails.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "foundation/json.h"
#include "net/registry.h"

enum class GrassColourModifier : uint8_t { None, Swamp, DarkForest };

struct MusicDefinition {
    std::string sound;  // sound event name without "minecraft:"
    int32_t min_delay = 12000;
    int32_t max_delay = 24000;
    bool replace_current_music = false;

    friend bool operator==(const MusicDefinition&, const MusicDefinition&) = default;
};

struct BackgroundMusic {
    std::optional<MusicDefinition> default_music;
    std::optional<MusicDefinition> creative;
    std::optional<MusicDefinition> underwater;

    friend bool operator==(const BackgroundMusic&, const BackgroundMusic&) = default;
};

struct AmbientAddition {
    std::string sound;  // without "minecraft:"
    double tick_chance = 0.0;

    friend bool operator==(const AmbientAddition&, const AmbientAddition&) = default;
};

struct AmbientMood {
    std::string sound;  // without "minecraft:"
    int32_t tick_delay = 6000;
    int32_t block_search_extent = 8;
    double offset = 2.0;

    friend bool operator==(const AmbientMood&, const AmbientMood&) = default;
};

struct AmbientSounds {
    std::vector<AmbientAddition> additions;
    std::optional<std::string> loop;  // without "minecraft:"
    std::optional<AmbientMood> mood;

    friend bool operator==(const AmbientSounds&, const AmbientSounds&) = default;
};

// One per biome entry in packet order; biome ids in chunk data index this list.
struct BiomeEntry {
    std::string name;  // without "minecraft:"
    float temperature = 0.8f;
    float downfall = 0.4f;
    bool has_precipitation = true;
    std::optional<uint32_t> grass_colour;
    std::optional<uint32_t> foliage_colour;
    std::optional<uint32_t> water_colour;
    std::optional<uint32_t> sky_colour;
    GrassColourModifier grass_colour_modifier = GrassColourModifier::None;
    AttributeMap visual_attributes;  // only names beginning "visual/"
    std::optional<BackgroundMusic> background_music;
    std::optional<AmbientSounds> ambient_sounds;
    friend bool operator==(const BiomeEntry&, const BiomeEntry&) = default;
};

struct DimensionEnvironment {
    std::vector<Timeline> timelines;  // those whose clock is this dimension's clock
    std::string clock = "overworld";
    std::optional<AmbientSounds> ambient_sounds;
    std::optional<BackgroundMusic> background_music;
    AttributeMap attributes;  // every attribute of the dimension that has a value
    bool has_skylight = true;
};

Result<std::optional<std::vector<BiomeEntry>>> registry_read_biomes(std::span<const uint8_t> body);

// The environment of one dimension type, from its data object (any value; a
// non-object gives the defaults) and the timelines in force. Never fails.
DimensionEnvironment environment_parse_attributes(const JsonValue& dimension_data,
                                                  std::span<const Timeline> timelines);

// A colour as a number (its low 24 bits) or a hex string with any number of leading
// '#' (all 32 bits kept).
std::optional<uint32_t> json_color_value(const JsonValue& value);

// The "audio/background_music" and "audio/ambient_sounds" attributes of a biome's or
// dimension type's data object; nothing when the attribute is absent.
std::optional<BackgroundMusic> biome_parse_background_music(const JsonValue& data);
std::optional<AmbientSounds> biome_parse_ambient_sounds(const JsonValue& data);
std::optional<MusicDefinition> biome_parse_music_entry(const JsonValue& value);
std::optional<AmbientAddition> biome_parse_sound_additions(const JsonValue& value);

// Copies of the timelines whose clock equals the name, in list order.
std::vector<Timeline> timelines_with_clock(std::span<const Timeline> timelines, std::string_view clock);
