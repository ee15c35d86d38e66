// The biome registry reader and the dimension environment. Music and ambient sounds
// are attributes of both biomes and dimension types and are read the same way.
#include "net/biome.h"

#include <utility>

namespace {

// A Bool as given; otherwise true unless it is a Number equal to 0 (NBT has no
// boolean, so flags usually arrive as bytes).
bool flag_defaulting_true(const JsonValue& value) {
    // A Bool is tried first, then a Number: byte 0 gives false, 1 or any other number true. Null,
    // which a missing key yields, falls through to the default.
    if (std::optional<bool> flag = value.as_bool()) return *flag;
    if (std::optional<double> number = value.as_number()) return *number != 0.0;
    return true;
}

// Differs from flag_defaulting_true only for values that are neither Bool nor Number, such as a
// missing key or a string.
bool flag_defaulting_false(const JsonValue& value) {
    if (std::optional<bool> flag = value.as_bool()) return *flag;
    if (std::optional<double> number = value.as_number()) return *number != 0.0;
    return false;
}

// The fallback covers a missing key and a wrong type alike; a number that is present is used even
// when it is 0.
int32_t whole_i32_or(const JsonValue& value, int32_t fallback) {
    std::optional<double> number = value.as_number();
    return number ? json_whole_number_i32(*number) : fallback;
}

std::string prefix_free(const std::string& name) { return std::string(strip_minecraft_prefix(name)); }

// The first member of data's "attributes", in key byte order, whose name without the
// prefix is `wanted`; so the bare name wins over the prefixed one when both are given.
const JsonValue* find_audio_attribute(const JsonValue& data, std::string_view wanted) {
    // Data that is no object, or that has no "attributes" object, ends in a null pointer here and
    // so counts as having no audio attributes.
    const JsonObject* attributes = json_index(data, "attributes").as_object();
    if (attributes == nullptr) return nullptr;
    for (const JsonMember& member : *attributes) {
        if (strip_minecraft_prefix(member.key) == wanted) return &member.value;
    }
    return nullptr;
}

// Reads one entry in any shape: each lookup falls back on its own, so one bad field does not cost
// the biome its other fields, and the entry still takes its place in the list.
BiomeEntry read_biome(RegistryEntry& entry) {
    BiomeEntry biome;
    biome.name = prefix_free(entry.identifier);
    // json_index gives Null for every key of a non-object, which is what an entry
    // without data must look like.
    const JsonValue& root = entry.data;
    const JsonValue& effects = json_index(root, "effects");
    const JsonValue& attributes = json_index(root, "attributes");

    biome.temperature = static_cast<float>(json_index(root, "temperature").number_or(0.8));
    biome.downfall = static_cast<float>(json_index(root, "downfall").number_or(0.4));
    biome.grass_colour = json_color_value(json_index(effects, "grass_color"));
    biome.foliage_colour = json_color_value(json_index(effects, "foliage_color"));
    biome.water_colour = json_color_value(json_index(effects, "water_color"));
    biome.sky_colour = json_color_value(json_index(attributes, "minecraft:visual/sky_color"));
    // The attribute has precedence; the older place under "effects" is read when the attribute is
    // missing or is not a colour.
    if (!biome.sky_colour) biome.sky_colour = json_color_value(json_index(effects, "sky_color"));

    if (const JsonObject* members = attributes.as_object()) {
        for (const JsonMember& member : *members) {
            std::string_view name = strip_minecraft_prefix(member.key);
            // "visual/" is seven characters long. substr from 0 is valid on shorter names too,
            // which then simply fail the comparison.
            if (name.substr(0, 7) != "visual/") continue;
            // A value that cannot be converted leaves no entry in the map, so it does not block
            // the water fog fallback below.
            if (std::optional<AttributeValue> value = attribute_value_from_json(member.value)) {
                biome.visual_attributes.insert_or_assign(std::string(name), std::move(*value));
            }
        }
    }
    // Accepts a string only; a numeric water_fog_color adds nothing to the map.
    if (const std::string* fog = json_index(effects, "water_fog_color").as_string()) {
        if (std::optional<Rgba> colour = parse_hex_colour(*fog)) {
            // try_emplace leaves a value from the attributes in place.
            biome.visual_attributes.try_emplace("visual/water_fog_color", AttributeValue::colour(*colour));
        }
    }

    // Both parsers take the whole data object and look up "attributes" themselves, so they get
    // `root` and not `attributes`.
    biome.background_music = biome_parse_background_music(root);
    biome.ambient_sounds = biome_parse_ambient_sounds(root);

    // An unknown modifier, like a missing one, keeps the None that BiomeEntry starts with.
    std::string_view modifier = json_index(effects, "grass_color_modifier").string_or("");
    if (modifier == "swamp") {
        biome.grass_colour_modifier = GrassColourModifier::Swamp;
    } else if (modifier == "dark_forest") {
        biome.grass_colour_modifier = GrassColourModifier::DarkForest;
    }
    biome.has_precipitation = flag_defaulting_true(json_index(root, "has_precipitation"));
    return biome;
}

}  // namespace

// Three outcomes: an error when the packet cannot be read, an empty optional when it carries
// another registry, and otherwise the list, which may itself be empty.
Result<std::optional<std::vector<BiomeEntry>>> registry_read_biomes(std::span<const uint8_t> body) {
    PacketReader reader = packet_reader(body);
    std::string identifier = TRY(registry_read_identifier(reader));
    // Decided on the identifier alone, before the entries are read, so a broken entry in another
    // registry is not reported here.
    if (identifier != "minecraft:worldgen/biome") return std::optional<std::vector<BiomeEntry>>();
    std::vector<RegistryEntry> entries = TRY(registry_read_entries(reader));
    std::vector<BiomeEntry> biomes;
    biomes.reserve(entries.size());
    // Each entry gives exactly one biome, in the same order. Skipping one would shift the ids of
    // those after it.
    for (RegistryEntry& entry : entries) biomes.push_back(read_biome(entry));
    return std::optional(std::move(biomes));
}

std::optional<uint32_t> json_color_value(const JsonValue& value) {
    if (std::optional<double> number = value.as_number()) {
        // The mask drops anything above 24 bits, such as an alpha byte: 4278190335 (0xFF0000FF)
        // becomes 0x0000FF.
        return static_cast<uint32_t>(static_cast<uint64_t>(json_whole_number(*number)) & 0xFFFFFFu);
    }
    const std::string* text = value.as_string();
    if (text == nullptr) return std::nullopt;
    std::string_view digits = *text;
    while (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
    // Text that is empty or holds nothing but '#' is no colour. "#80FF00FF" goes on as "80FF00FF"
    // and keeps its top byte, unlike a number.
    if (digits.empty()) return std::nullopt;
    return parse_hex_u32(digits);
}

// The sound is the one required key: without it there is no music at all, while each of the others
// falls back separately. {"sound": "minecraft:music.game", "min_delay": 100} gives "music.game"
// with delays 100 and 24000.
std::optional<MusicDefinition> biome_parse_music_entry(const JsonValue& value) {
    const std::string* sound = json_index(value, "sound").as_string();
    if (sound == nullptr) return std::nullopt;
    MusicDefinition music;
    music.sound = prefix_free(*sound);
    music.min_delay = whole_i32_or(json_index(value, "min_delay"), 12000);
    music.max_delay = whole_i32_or(json_index(value, "max_delay"), 24000);
    music.replace_current_music = flag_defaulting_false(json_index(value, "replace_current_music"));
    return music;
}

// An attribute that is present gives a value even when none of its three slots can be read, so
// callers can tell "given but empty" from "not given".
std::optional<BackgroundMusic> biome_parse_background_music(const JsonValue& data) {
    const JsonValue* found = find_audio_attribute(data, "audio/background_music");
    if (found == nullptr) return std::nullopt;
    BackgroundMusic music;
    music.default_music = biome_parse_music_entry(json_index(*found, "default"));
    music.creative = biome_parse_music_entry(json_index(*found, "creative"));
    music.underwater = biome_parse_music_entry(json_index(*found, "underwater"));
    return music;
}

std::optional<AmbientAddition> biome_parse_sound_additions(const JsonValue& value) {
    const std::string* sound = json_index(value, "sound").as_string();
    if (sound == nullptr) return std::nullopt;
    // Without a tick_chance the addition is kept with chance 0.0 and not dropped.
    return AmbientAddition{prefix_free(*sound), json_index(value, "tick_chance").number_or(0.0)};
}

// The parts are read independently, so a bad mood does not lose the loop or the additions. As with
// music, a present attribute with nothing usable in it gives an empty AmbientSounds, not nothing.
std::optional<AmbientSounds> biome_parse_ambient_sounds(const JsonValue& data) {
    const JsonValue* found = find_audio_attribute(data, "audio/ambient_sounds");
    if (found == nullptr) return std::nullopt;
    AmbientSounds sounds;
    // May be a list or a single object. In a list, elements without a sound are left out and the
    // rest keep their order; a missing key arrives as Null, takes the single-object branch and
    // adds nothing.
    const JsonValue& additions = json_index(*found, "additions");
    if (const JsonArray* list = additions.as_array()) {
        for (const JsonValue& element : *list) {
            if (std::optional<AmbientAddition> addition = biome_parse_sound_additions(element)) {
                sounds.additions.push_back(std::move(*addition));
            }
        }
    } else if (std::optional<AmbientAddition> addition = biome_parse_sound_additions(additions)) {
        sounds.additions.push_back(std::move(*addition));
    }
    if (const std::string* loop = json_index(*found, "loop").as_string()) sounds.loop = prefix_free(*loop);
    const JsonValue& mood = json_index(*found, "mood");
    // A mood without a sound leaves `mood` empty; its numbers alone are not kept.
    if (const std::string* sound = json_index(mood, "sound").as_string()) {
        AmbientMood result;
        result.sound = prefix_free(*sound);
        result.block_search_extent = whole_i32_or(json_index(mood, "block_search_extent"), 8);
        result.offset = json_index(mood, "offset").number_or(2.0);
        result.tick_delay = whole_i32_or(json_index(mood, "tick_delay"), 6000);
        sounds.mood = std::move(result);
    }
    return sounds;
}

std::vector<Timeline> timelines_with_clock(std::span<const Timeline> timelines, std::string_view clock) {
    std::vector<Timeline> result;
    for (const Timeline& timeline : timelines) {
        // An exact comparison, so `clock` must be spelled the way Timeline::clock is. No match
        // gives an empty list.
        if (timeline.clock == clock) result.push_back(timeline);
    }
    return result;
}

DimensionEnvironment environment_parse_attributes(const JsonValue& dimension_data,
                                                  std::span<const Timeline> timelines) {
    DimensionEnvironment environment;
    if (const JsonObject* attributes = json_index(dimension_data, "attributes").as_object()) {
        for (const JsonMember& member : *attributes) {
            // Unlike the biome's map, this one takes names of any group, not just "visual/". Where
            // two keys differ only in the prefix, the one that comes later in the object stands.
            if (std::optional<AttributeValue> value = attribute_value_from_json(member.value)) {
                environment.attributes.insert_or_assign(prefix_free(member.key), std::move(*value));
            }
        }
    }
    // Without a string here the clock stays "overworld", the field's starting value.
    if (const std::string* clock = json_index(dimension_data, "default_clock").as_string()) {
        environment.clock = prefix_free(*clock);
    }
    environment.has_skylight = flag_defaulting_true(json_index(dimension_data, "has_skylight"));
    // Has to follow the clock lookup: "minecraft:the_end" as default_clock is stored as "the_end",
    // and that is the name the timelines are picked by.
    environment.timelines = timelines_with_clock(timelines, environment.clock);
    environment.background_music = biome_parse_background_music(dimension_data);
    environment.ambient_sounds = biome_parse_ambient_sounds(dimension_data);
    return environment;
}
