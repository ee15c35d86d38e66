// Biome registry entries and dimension environments: defaults for missing or
// mistyped data, colour forms, which attributes land in which map, music and ambient
// sounds, and timeline selection by clock. Real biome data is checked in
// registry_test.cpp together with the other real registries.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/biome.h"
#include "registry_body.h"

namespace {

// Builds a biome registry packet from the entries and parses it. The result has two layers: an
// error when the packet can't be read, and an empty optional when the parser doesn't claim the
// registry. Both are recorded with ADD_FAILURE, which doesn't stop the test, so an empty list
// comes back and a caller has to check the size before it indexes.
std::vector<BiomeEntry> read_biomes(const std::vector<BodyEntry>& entries) {
    Result<std::optional<std::vector<BiomeEntry>>> result =
        registry_read_biomes(registry_body("minecraft:worldgen/biome", entries));
    if (!result.ok()) {
        ADD_FAILURE() << result.error().message;
        return {};
    }
    if (!result->has_value()) {
        ADD_FAILURE() << "biome registry not claimed";
        return {};
    }
    // The first star opens the Result and the second the optional. The vector is moved out because
    // the result ends here anyway.
    return std::move(**result);
}

// Sends one entry, named minecraft:test, through the whole packet path rather than calling a JSON
// parser directly. If reading failed, the failure is already recorded, and a default BiomeEntry
// stands in so that indexing an empty list can't crash the run.
BiomeEntry read_biome(const std::string& json) {
    std::vector<BiomeEntry> biomes = read_biomes({{"minecraft:test", json}});
    return biomes.empty() ? BiomeEntry{} : std::move(biomes[0]);
}

TEST(BiomeRegistry, EntriesWithoutDataTakeDefaultsAndKeepTheirIndex) {
    // The last three entries lack usable data in three ways: no data at all, data that isn't an
    // object, and an object in which each field has the wrong type. None of them may drop out,
    // because a biome's position in the list is its index, and a skipped entry would shift those
    // after it.
    std::vector<BiomeEntry> biomes = read_biomes({
        {"minecraft:plains", R"({"temperature":0.5,"downfall":0.1,"has_precipitation":0,
            "effects":{"grass_color":9551193,"foliage_color":"#a0b0c0","water_color":"#3f76e4"}})"},
        {"minecraft:the_void", std::nullopt},
        {"other:odd", R"("not an object")"},
        {"minecraft:", R"({"temperature":"hot","downfall":[1],"effects":5,"attributes":"x"})"},
    });
    ASSERT_EQ(biomes.size(), 4u);
    EXPECT_EQ(biomes[0].name, "plains");
    EXPECT_FLOAT_EQ(biomes[0].temperature, 0.5f);
    EXPECT_FLOAT_EQ(biomes[0].downfall, 0.1f);
    EXPECT_FALSE(biomes[0].has_precipitation);
    // The colour may come as a number or as hex text: 9551193 is 0x91BD59, the same value a
    // "#91bd59" string would give.
    EXPECT_EQ(biomes[0].grass_colour, std::optional<uint32_t>(0x91BD59));
    EXPECT_EQ(biomes[0].foliage_colour, std::optional<uint32_t>(0xA0B0C0));
    EXPECT_EQ(biomes[0].water_colour, std::optional<uint32_t>(0x3F76E4));
    EXPECT_EQ(biomes[1].name, "the_void");
    // Only the minecraft: prefix is dropped. Another namespace stays part of the name, and a bare
    // "minecraft:" leaves an empty name.
    EXPECT_EQ(biomes[2].name, "other:odd");
    EXPECT_EQ(biomes[3].name, "");
    // Entries 1 to 3 must end up with the same defaults, however their data was missing or wrong.
    // The index is streamed so that a failure tells which one broke.
    for (size_t i = 1; i < 4; ++i) {
        const BiomeEntry& biome = biomes[i];
        EXPECT_FLOAT_EQ(biome.temperature, 0.8f) << i;
        EXPECT_FLOAT_EQ(biome.downfall, 0.4f) << i;
        EXPECT_TRUE(biome.has_precipitation) << i;
        EXPECT_FALSE(biome.grass_colour || biome.foliage_colour || biome.water_colour || biome.sky_colour) << i;
        EXPECT_EQ(biome.grass_colour_modifier, GrassColourModifier::None) << i;
        EXPECT_TRUE(biome.visual_attributes.empty()) << i;
        EXPECT_FALSE(biome.background_music.has_value()) << i;
        EXPECT_FALSE(biome.ambient_sounds.has_value()) << i;
    }
}

TEST(BiomeRegistry, BrokenPacketFailsWhole) {
    std::vector<uint8_t> body = registry_body("minecraft:worldgen/biome", {{"minecraft:plains", "{}"}});
    body.pop_back();  // the compound is never closed
    Result<std::optional<std::vector<BiomeEntry>>> result = registry_read_biomes(body);
    ASSERT_FALSE(result.ok());
    // The message is compared in full, so changing the parser's error text means changing it here
    // too.
    EXPECT_EQ(result.error().message, "pakket is korter dan verwacht");
    std::vector<uint8_t> too_many;
    // This body stops after the registry name and the count. A different message from the one
    // above shows that the count of 4097 is refused before the reader runs out of bytes looking
    // for entries.
    append_string(too_many, "minecraft:worldgen/biome");
    append_varint(too_many, 4097);
    result = registry_read_biomes(too_many);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "ongeldig aantal in pakket");
}

TEST(JsonColorValue, NumbersKeep24BitsStringsKeep32) {
    struct Case {
        const char* json;
        std::optional<uint32_t> colour;
    };
    // Numbers lose their fraction and keep the low 24 bits: 16777216.9 becomes 0x1000000, of which
    // 0 is left, and -1 gives 0xFFFFFF. Strings may have no # or several, and take up to eight hex
    // digits, so "#ccffffff" keeps its top byte while nine digits are refused. Short forms aren't
    // widened: "#fff" is 0xFFF, not 0xFFFFFF. A space or a non-hex letter makes the whole string
    // invalid.
    const Case cases[] = {
        {"9551193", 0x91BD59},
        {R"("#91bd59")", 0x91BD59},
        {R"("##91bd59")", 0x91BD59},
        {R"("91BD59")", 0x91BD59},
        {R"("#ccffffff")", 0xCCFFFFFF},
        {"-1", 0xFFFFFF},
        {"4294967295", 0xFFFFFF},
        {"16777216.9", 0},
        {"1e300", 0xFFFFFF},
        {R"("#fff")", 0xFFF},
        {R"("#")", std::nullopt},
        {R"("")", std::nullopt},
        {R"("#1ffffffff")", std::nullopt},
        {R"("#91bd5g")", std::nullopt},
        {R"("# 91bd59")", std::nullopt},
        {"true", std::nullopt},
        {"[9551193]", std::nullopt},
        {"null", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(json_color_value(json_of(c.json)), c.colour) << c.json;
}

TEST(BiomeRegistry, SkyColourAndVisualAttributes) {
    // With the prefixed attribute present, sky_colour comes from it and not from effects, which
    // says 1 here.
    BiomeEntry prefixed = read_biome(R"({"attributes":{"minecraft:visual/sky_color":9551193},
        "effects":{"sky_color":1}})");
    EXPECT_EQ(prefixed.sky_colour, std::optional<uint32_t>(0x91BD59));
    // The same value lands in two places in two forms: sky_colour holds the packed colour, while
    // the map keeps it as a plain number because it was written as one. 9551193 is below 2^24, so
    // the float holds it exactly.
    EXPECT_EQ(prefixed.visual_attributes.at("visual/sky_color"), AttributeValue::number(9551193.0f));

    // Without the prefix the attribute still reaches the map, but it doesn't count for sky_colour,
    // which falls back to effects.
    BiomeEntry bare = read_biome(R"({"attributes":{"visual/sky_color":"#78a7ff"},"effects":{"sky_color":"#102030"}})");
    EXPECT_EQ(bare.sky_colour, std::optional<uint32_t>(0x102030));
    EXPECT_EQ(bare.visual_attributes.at("visual/sky_color"), AttributeValue::colour(*parse_hex_colour("#78a7ff")));
    BiomeEntry bare_only = read_biome(R"({"attributes":{"visual/sky_color":"#78a7ff"}})");
    // With neither the prefixed attribute nor an effects colour, sky_colour stays empty even
    // though the map has an entry.
    EXPECT_FALSE(bare_only.sky_colour.has_value());

    // Only names under visual/ belong in this map, so the gameplay and audio entries drop out, as
    // does "visualize", which lacks the slash. Within visual/, the list and the object that holds
    // only a modifier are left out too.
    BiomeEntry mixed = read_biome(R"({"attributes":{
        "minecraft:visual/fog_color":"#c0d8ff",
        "minecraft:gameplay/can_start_raid":0,
        "audio/music_volume":1,
        "minecraft:audio/background_music":{"default":{"sound":"music.game"}},
        "visual/cloud_height":192.5,
        "minecraft:visual/moon_phase":"full_moon",
        "minecraft:visual/ambient_particles":[{"particle":"ash"}],
        "minecraft:visual/water_fog_end_distance":{"modifier":"multiply"},
        "minecraft:visual/fog_start":1,
        "visual/fog_start":2,
        "visualize":3}})");
    AttributeMap expected;
    expected.emplace("visual/fog_color", AttributeValue::colour(*parse_hex_colour("#c0d8ff")));
    expected.emplace("visual/cloud_height", AttributeValue::number(192.5f));
    expected.emplace("visual/moon_phase", AttributeValue::text("full_moon"));
    // The bare name sorts after the prefixed one and replaces it.
    expected.emplace("visual/fog_start", AttributeValue::number(2.0f));
    // Comparing whole maps also catches an attribute that should have been left out.
    EXPECT_EQ(mixed.visual_attributes, expected);
}

TEST(BiomeRegistry, WaterFogColourFromEffects) {
    const AttributeValue fog = AttributeValue::colour(*parse_hex_colour("#050533"));
    EXPECT_EQ(read_biome(R"({"effects":{"water_fog_color":"#050533"}})").visual_attributes.at("visual/water_fog_color"), fog);
    // An explicit attribute beats the colour from effects, which only fills the gap when the
    // attribute is absent.
    BiomeEntry given = read_biome(R"({"effects":{"water_fog_color":"#050533"},
        "attributes":{"minecraft:visual/water_fog_color":"#232317"}})");
    EXPECT_EQ(given.visual_attributes.at("visual/water_fog_color"), AttributeValue::colour(*parse_hex_colour("#232317")));
    // Stricter than the other effects colours: 329011 is the number form of 0x050533, and "050533"
    // is the same colour without its #, yet both are ignored here.
    EXPECT_TRUE(read_biome(R"({"effects":{"water_fog_color":329011}})").visual_attributes.empty());
    EXPECT_TRUE(read_biome(R"({"effects":{"water_fog_color":"050533"}})").visual_attributes.empty());
}

TEST(BiomeRegistry, GrassModifierAndPrecipitation) {
    // The names must match exactly. The minecraft: prefix isn't stripped for this field, so
    // "minecraft:swamp" gives None, just like a value that isn't text.
    const std::pair<const char*, GrassColourModifier> modifiers[] = {
        {R"("swamp")", GrassColourModifier::Swamp},
        {R"("dark_forest")", GrassColourModifier::DarkForest},
        {R"("minecraft:swamp")", GrassColourModifier::None},
        {R"("none")", GrassColourModifier::None},
        {"1", GrassColourModifier::None},
    };
    for (auto [json, modifier] : modifiers) {
        std::string data = std::string(R"({"effects":{"grass_color_modifier":)") + json + "}}";
        EXPECT_EQ(read_biome(data).grass_colour_modifier, modifier) << json;
    }
    // Only a number equal to zero switches precipitation off. Text and lists have the wrong type
    // and leave the default of true, even when they read "false" or hold a 0.
    const std::pair<const char*, bool> precipitation[] = {
        {"0", false}, {"1", true}, {"0.0", false}, {"2", true}, {R"("false")", true}, {"[0]", true},
    };
    for (auto [json, expected] : precipitation) {
        std::string data = std::string(R"({"has_precipitation":)") + json + "}";
        EXPECT_EQ(read_biome(data).has_precipitation, expected) << json;
    }
    // Straight from JSON, where a real Bool can occur.
    EXPECT_FALSE(environment_parse_attributes(json_of(R"({"has_skylight":false})"), {}).has_skylight);
}

TEST(BiomeMusic, BackgroundMusicSlots) {
    std::optional<BackgroundMusic> music = biome_parse_background_music(json_of(R"({"attributes":{
        "minecraft:audio/background_music":{"default":{"sound":"minecraft:music.overworld.swamp","min_delay":100},
                                            "creative":{"min_delay":5},
                                            "underwater":{"sound":"music.under_water","max_delay":3e9,
                                                          "min_delay":-1.5,"replace_current_music":1}}}})"));
    ASSERT_TRUE(music.has_value());
    // Only max_delay was missing, so it takes its default of 24000. The minecraft: prefix is
    // dropped from the sound name as well.
    EXPECT_EQ(music->default_music, (MusicDefinition{"music.overworld.swamp", 100, 24000, false}));
    // A slot without a sound is dropped as a whole, whatever delays it carries.
    EXPECT_FALSE(music->creative.has_value());
    // Delays are brought into 32-bit range: 3e9 is clamped to 2147483647, and -1.5 is cut toward
    // zero to -1. The number 1 counts as true.
    EXPECT_EQ(music->underwater, (MusicDefinition{"music.under_water", -1, 2147483647, true}));

    // An attribute of the wrong type still counts as present, so the result is an empty
    // BackgroundMusic and not an absent one. Only a missing attribute gives nullopt, also when the
    // key stands outside "attributes".
    std::optional<BackgroundMusic> empty = biome_parse_background_music(
        json_of(R"({"attributes":{"audio/background_music":"music.game"}})"));
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(*empty, BackgroundMusic{});
    EXPECT_FALSE(biome_parse_background_music(json_of(R"({"attributes":{"audio/ambient_sounds":{}}})")).has_value());
    EXPECT_FALSE(biome_parse_background_music(json_of(R"({"audio/background_music":{}})")).has_value());

    // Both spellings present: the bare name comes first in byte order and is used.
    std::optional<BackgroundMusic> both = biome_parse_background_music(json_of(R"({"attributes":{
        "minecraft:audio/background_music":{"default":{"sound":"prefixed"}},
        "audio/background_music":{"default":{"sound":"bare"}}}})"));
    // This is the reverse of the visual map above, where the later, prefixed-or-bare duplicate
    // replaces the earlier one: here the first match is kept.
    ASSERT_TRUE(both && both->default_music);
    EXPECT_EQ(both->default_music->sound, "bare");

    EXPECT_FALSE(biome_parse_music_entry(json_of(R"({"sound":5})")).has_value());
    // An empty name after stripping the prefix is still a sound, so the entry exists and takes
    // both default delays, 12000 and 24000.
    EXPECT_EQ(biome_parse_music_entry(json_of(R"({"sound":"minecraft:","replace_current_music":true})")),
              (MusicDefinition{"", 12000, 24000, true}));
}

TEST(BiomeMusic, AmbientSounds) {
    std::optional<AmbientSounds> single = biome_parse_ambient_sounds(json_of(R"({"attributes":{
        "minecraft:audio/ambient_sounds":{
            "additions":{"sound":"minecraft:ambient.basalt_deltas.additions","tick_chance":0.0111},
            "loop":"minecraft:ambient.basalt_deltas.loop",
            "mood":{"sound":"minecraft:ambient.basalt_deltas.mood","tick_delay":6000,"offset":2,"block_search_extent":8}}}})"));
    ASSERT_TRUE(single.has_value());
    // A single additions object is accepted in place of a list and becomes a list of one.
    EXPECT_EQ(single->additions, (std::vector<AmbientAddition>{{"ambient.basalt_deltas.additions", 0.0111}}));
    EXPECT_EQ(single->loop, std::optional<std::string>("ambient.basalt_deltas.loop"));
    // The fields of AmbientMood run sound, tick delay, search extent, offset, which isn't the
    // order of the JSON: 8 is block_search_extent and 2.0 is offset.
    EXPECT_EQ(single->mood, (AmbientMood{"ambient.basalt_deltas.mood", 6000, 8, 2.0}));

    std::optional<AmbientSounds> listed = biome_parse_ambient_sounds(json_of(R"({"attributes":{
        "audio/ambient_sounds":{
            "additions":[{"tick_chance":0.5},{"sound":"a"},{"sound":"minecraft:b","tick_chance":"x"},7],
            "loop":3,
            "mood":{"tick_delay":1,"offset":9,"block_search_extent":2}}}})"));
    ASSERT_TRUE(listed.has_value());
    // List items without a sound and items that aren't objects are skipped one by one, and the
    // rest keep their order. A missing or mistyped tick_chance becomes 0.0.
    EXPECT_EQ(listed->additions, (std::vector<AmbientAddition>{{"a", 0.0}, {"b", 0.0}}));
    EXPECT_FALSE(listed->loop.has_value());
    // The mood has all its numbers but no sound, and that alone makes it drop out.
    EXPECT_FALSE(listed->mood.has_value());

    std::optional<AmbientSounds> defaults = biome_parse_ambient_sounds(json_of(R"({"attributes":{
        "audio/ambient_sounds":{"additions":[{"nope":1}],"mood":{"sound":"m"}}}})"));
    ASSERT_TRUE(defaults.has_value());
    EXPECT_TRUE(defaults->additions.empty());
    EXPECT_EQ(defaults->mood, (AmbientMood{"m", 6000, 8, 2.0}));

    std::optional<AmbientSounds> not_object = biome_parse_ambient_sounds(json_of(R"({"attributes":{"audio/ambient_sounds":[1]}})"));
    ASSERT_TRUE(not_object.has_value());
    // As with music, a value of the wrong type gives a present but empty result, and only a
    // missing attribute gives none.
    EXPECT_EQ(*not_object, AmbientSounds{});
    EXPECT_FALSE(biome_parse_ambient_sounds(json_of("{}")).has_value());
}

// Sets just the clock, which is what timelines are selected on. The name is stored as given,
// without stripping a prefix.
Timeline timeline_on(const char* clock) {
    Timeline timeline;
    timeline.clock = clock;
    return timeline;
}

TEST(EnvironmentAttributes, AttributesClockSkylightAndTimelines) {
    std::vector<Timeline> timelines = {timeline_on("overworld"), timeline_on("the_end"), timeline_on("minecraft:the_end"),
                                       timeline_on("the_end")};
    // The periods serve as marks: they show below which of the timelines on the_end were picked
    // and in which order.
    timelines[1].period_ticks = 1;
    timelines[3].period_ticks = 2;
    DimensionEnvironment end = environment_parse_attributes(json_of(R"({"default_clock":"minecraft:the_end",
        "has_skylight":0,
        "attributes":{"minecraft:visual/sky_color":"#000000","gameplay/respawn_anchor_works":1,
                      "minecraft:audio/music_volume":0.5,"visual/ambient_particles":[1],"visual/fog":{"a":1},
                      "minecraft:gameplay/bed_rule":"explodes","minecraft:audio/background_music":{"default":{"sound":"music.end"}}}})"),
                                                             timelines);
    EXPECT_EQ(end.clock, "the_end");
    EXPECT_FALSE(end.has_skylight);
    // The prefix is stripped from default_clock but not from a timeline's own clock, so the one on
    // "minecraft:the_end" doesn't match. The two others are kept in their original order.
    ASSERT_EQ(end.timelines.size(), 2u);
    EXPECT_EQ(end.timelines[0].period_ticks, std::optional<int64_t>(1));
    EXPECT_EQ(end.timelines[1].period_ticks, std::optional<int64_t>(2));
    // Unlike a biome's visual map, this one also takes gameplay and audio names. Lists and objects
    // are still left out, and the background music goes to its own field.
    AttributeMap expected;
    expected.emplace("visual/sky_color", AttributeValue::colour({0, 0, 0, 1}));
    expected.emplace("gameplay/respawn_anchor_works", AttributeValue::number(1));
    expected.emplace("audio/music_volume", AttributeValue::number(0.5f));
    expected.emplace("gameplay/bed_rule", AttributeValue::text("explodes"));
    EXPECT_EQ(end.attributes, expected);
    ASSERT_TRUE(end.background_music && end.background_music->default_music);
    EXPECT_EQ(end.background_music->default_music->sound, "music.end");
    EXPECT_FALSE(end.ambient_sounds.has_value());

    DimensionEnvironment plain = environment_parse_attributes(json_of(R"({"attributes":{}})"), timelines);
    // Without default_clock the dimension runs on the overworld clock, which selects the first
    // timeline.
    EXPECT_EQ(plain.clock, "overworld");
    EXPECT_TRUE(plain.has_skylight);
    ASSERT_EQ(plain.timelines.size(), 1u);
    EXPECT_TRUE(plain.attributes.empty());

    DimensionEnvironment nether = environment_parse_attributes(json_of(R"({"default_clock":"nether"})"), timelines);
    // A clock that no timeline uses gives an empty list and doesn't fall back to the overworld.
    EXPECT_TRUE(nether.timelines.empty());
    // A value that isn't an object at all is handled like an empty one, with the same defaults and
    // the same timeline.
    DimensionEnvironment nothing = environment_parse_attributes(JsonValue(), timelines);
    EXPECT_EQ(nothing.clock, "overworld");
    EXPECT_TRUE(nothing.has_skylight);
    EXPECT_EQ(nothing.timelines.size(), 1u);
}

}  // namespace
