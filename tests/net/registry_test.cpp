// Registry-data readers: which reader claims which registry, the packet structure and
// its errors, dimension height ranges, damage types, variants and timelines, and a
// check against the real registry contents that the npm minecraft-protocol server
// sends (serialized by that library through tests/tools/registry_packets.js).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "net/biome.h"
#include "net/registry.h"
#include "registry_body.h"
#include "platform/random.h"
#include "support/platform_skip.h"
#include "support/test_paths.h"

namespace {

// None stands for "no reader" in the expectation tables. claimers_of does not put it in its
// result, so an unclaimed registry shows up there as an empty list. The enum also serves as a
// std::map key further down.
enum class Claimer { None, DimensionTypes, Timelines, Biomes, DamageTypes, Variants };

// Runs the five readers in the configuration phase's order; returns which ones
// answered with a value, and fails the test on any error.
std::vector<Claimer> claimers_of(std::span<const uint8_t> body) {
    // A reader's answer has three forms: an error, success with an empty optional (the registry is
    // not its own), and success with a value. Only the last is collected, so a caller can see from
    // the size whether two readers took the same body.
    std::vector<Claimer> found;
    // Generic because each reader wraps a different type in its Result; the lambda uses nothing
    // but ok(), error() and has_value(). ADD_FAILURE rather than ASSERT, since a fatal assertion
    // cannot be used in a function that returns a value.
    auto note = [&](const auto& result, Claimer who) {
        if (!result.ok()) {
            ADD_FAILURE() << "error: " << result.error().message;
        } else if (result->has_value()) {
            found.push_back(who);
        }
    };
    note(registry_read_dimension_types(body), Claimer::DimensionTypes);
    note(registry_read_timelines(body), Claimer::Timelines);
    note(registry_read_biomes(body), Claimer::Biomes);
    note(registry_read_damage_types(body), Claimer::DamageTypes);
    note(registry_read_variants(body), Claimer::Variants);
    return found;
}

TEST(RegistryClaims, EachRegistryHasAtMostOneReader) {
    struct Case {
        const char* registry;
        Claimer claimer;
    };
    // The variant rows expect a match on the ending, with or without "minecraft:", but not for
    // names ending in "sound_variant". The other four registries are expected under their full
    // name alone, so "dimension_type" without its namespace belongs to nobody.
    const Case cases[] = {
        {"minecraft:dimension_type", Claimer::DimensionTypes},
        {"minecraft:timeline", Claimer::Timelines},
        {"minecraft:worldgen/biome", Claimer::Biomes},
        {"minecraft:damage_type", Claimer::DamageTypes},
        {"minecraft:cat_variant", Claimer::Variants},
        {"cat_variant", Claimer::Variants},
        {"minecraft:painting_variant", Claimer::Variants},
        {"minecraft:wolf_sound_variant", Claimer::None},
        {"minecraft:sound_variant", Claimer::None},
        {"minecraft:chat_type", Claimer::None},
        {"minecraft:world_clock", Claimer::None},
        // The exact-name registries keep their namespace.
        {"dimension_type", Claimer::None},
        {"damage_type", Claimer::None},
        {"other:timeline", Claimer::None},
        {"", Claimer::None},
    };
    for (const Case& c : cases) {
        // The body has a name and no entries, so a claim can rest on the name alone. It also fixes
        // that an empty registry still yields a value, which is different from a registry that is
        // not the reader's own.
        std::vector<uint8_t> body = registry_body(c.registry, {});
        std::vector<Claimer> found = claimers_of(body);
        std::vector<Claimer> expected;
        // None becomes an empty list. Comparing whole lists then catches a missing reader, a wrong
        // reader and an extra one in a single check.
        if (c.claimer != Claimer::None) expected.push_back(c.claimer);
        EXPECT_EQ(found, expected) << c.registry;
    }
    // Both spellings must come out as "cat_variant", so code that looks up a variant registry by
    // name needs just the bare form. The body is a temporary that is gone after this statement, so
    // the check on the name relies on the result not pointing into it.
    Result<std::optional<VariantRegistry>> bare = registry_read_variants(registry_body("cat_variant", {}));
    ASSERT_TRUE(bare.ok() && bare->has_value());
    EXPECT_EQ((*bare)->name, "cat_variant");
    Result<std::optional<VariantRegistry>> prefixed = registry_read_variants(registry_body("minecraft:cat_variant", {}));
    ASSERT_TRUE(prefixed.ok() && prefixed->has_value());
    EXPECT_EQ((*prefixed)->name, "cat_variant");
}

// A body that only its own reader may fail on: other readers stop after the name.
TEST(RegistryStructure, BrokenBodiesFailTheClaimingReaderOnly) {
    // Both the kind and the full text are compared, because several of these bodies fail with the
    // same kind and only the message shows which check stopped them.
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
        ErrorKind kind;
        const char* message;
    };
    std::vector<Case> cases;
    {
        // Nothing follows the count. The refusal therefore has to come from the count itself; a
        // reader that went on to the first entry would run out of bytes and report a different
        // message.
        std::vector<uint8_t> body;
        append_string(body, "minecraft:damage_type");
        append_varint(body, 4097);
        cases.push_back({"count over the limit", body, ErrorKind::InvalidData, "ongeldig aantal in pakket"});
    }
    {
        // A negative count gets the same answer as one that is too large. Converted to an unsigned
        // size without this check, -1 would turn into an enormous number of entries.
        std::vector<uint8_t> body;
        append_string(body, "minecraft:damage_type");
        append_varint(body, -1);
        cases.push_back({"negative count", body, ErrorKind::InvalidData, "ongeldig aantal in pakket"});
    }
    {
        // The one counted entry has its name but stops before the byte that says whether data
        // follows. Compare the message with the case below, where a whole entry is missing.
        std::vector<uint8_t> body;
        append_string(body, "minecraft:damage_type");
        append_varint(body, 1);
        append_string(body, "minecraft:arrow");
        cases.push_back({"missing has-data byte", body, ErrorKind::InvalidData, "pakket is korter dan verwacht"});
    }
    {
        // The first entry is complete: a name and a 0 for "no data". The reader then starts on the
        // second and finds no bytes for its name, which gives UnexpectedEof instead of the
        // InvalidData of the case above.
        std::vector<uint8_t> body;
        append_string(body, "minecraft:damage_type");
        append_varint(body, 2);
        append_string(body, "minecraft:arrow");
        body.push_back(0);
        cases.push_back({"fewer entries than counted", body, ErrorKind::UnexpectedEof, "failed to fill whole buffer"});
    }
    {
        // The 1 announces data, and the next byte is the NBT type. NBT defines types 0 to 12, so
        // 13 is the first value outside the format.
        std::vector<uint8_t> body;
        append_string(body, "minecraft:damage_type");
        append_varint(body, 1);
        append_string(body, "minecraft:arrow");
        body.push_back(1);
        body.push_back(13);
        cases.push_back({"unknown NBT tag", body, ErrorKind::InvalidData, "onbekend NBT-type"});
    }
    for (const Case& c : cases) {
        Result<std::optional<std::vector<std::string>>> damage = registry_read_damage_types(c.body);
        ASSERT_FALSE(damage.ok()) << c.what;
        EXPECT_EQ(damage.error().kind, c.kind) << c.what;
        EXPECT_EQ(damage.error().message, c.message) << c.what;
        // The dimension reader gets the same broken bytes and must answer "not mine" without an
        // error. If it parsed entries before comparing the name, one bad registry would be
        // reported by every reader it passed through.
        Result<std::optional<DimensionTypeRegistry>> other = registry_read_dimension_types(c.body);
        ASSERT_TRUE(other.ok()) << c.what;
        EXPECT_FALSE(other->has_value());
    }
}

// A reader has to decode the name before it can tell whether the registry is its own. A name that
// cannot be decoded is therefore an error for all five, not an empty answer.
TEST(RegistryStructure, BadRegistryNameFailsEveryReader) {
    // The length prefix promises five bytes and two follow.
    const std::vector<uint8_t> cut = {0x05, 'm', 'i'};
    // The length is right here but the text is not: 0xC3 opens a two-byte UTF-8 sequence and 0x28
    // is not a continuation byte. The third body in the loop is empty and lacks even the length.
    const std::vector<uint8_t> not_utf8 = {0x02, 0xC3, 0x28};
    for (const std::vector<uint8_t>& body : {cut, not_utf8, std::vector<uint8_t>()}) {
        EXPECT_FALSE(registry_read_dimension_types(body).ok());
        EXPECT_FALSE(registry_read_timelines(body).ok());
        EXPECT_FALSE(registry_read_biomes(body).ok());
        EXPECT_FALSE(registry_read_damage_types(body).ok());
        EXPECT_FALSE(registry_read_variants(body).ok());
    }
}

// Every cut of a well-formed body fails cleanly, and the bytes after the last entry
// are never looked at.
TEST(RegistryStructure, EveryCutFailsAndTrailingBytesAreIgnored) {
    // One entry with data and one without, so the cuts land inside the name, the count, the NBT
    // value and both forms of the has-data byte.
    std::vector<uint8_t> body = registry_body("minecraft:dimension_type",
                                              {{"minecraft:overworld", R"({"min_y":-64,"height":384,"name":"x"})"},
                                               {"minecraft:the_end", std::nullopt}});
    // Runs from the empty body up to one byte short of the whole. The last cut removes just the
    // has-data byte of the_end, which shows that this byte is required even when no data follows
    // it.
    for (size_t length = 0; length < body.size(); ++length) {
        std::span<const uint8_t> cut(body.data(), length);
        EXPECT_FALSE(registry_read_dimension_types(cut).ok()) << length;
    }
    // Read as another entry these bytes would be nonsense, so success shows that the reader stops
    // once it has handled the counted number of entries.
    body.insert(body.end(), {0xFF, 0xFF, 0x00});
    Result<std::optional<DimensionTypeRegistry>> whole = registry_read_dimension_types(body);
    ASSERT_TRUE(whole.ok()) << whole.error().message;
    EXPECT_EQ((*whole)->types.size(), 2u);
}

TEST(RegistryDimensionTypes, KnownRangesAndDataKeepTheirPlace) {
    // Carries keys that have nothing to do with height. They are compared further down to show
    // that the reader hands on the complete value and not just the fields it uses itself.
    const char* overworld_data = R"({"min_y":-64,"height":384,"has_skylight":1,"attributes":{"minecraft:visual/sky_color":"#78a7ff"}})";
    // Each entry tests one way to get a range. The overworld without data falls back to -64 and
    // 384, while the_nether without data stays unknown. A missing or textual height also gives
    // unknown and not an error. Fractions are cut towards zero: -64.9 becomes -64 and 256.5
    // becomes 256.
    std::vector<uint8_t> body = registry_body("minecraft:dimension_type",
                                              {
                                                  {"minecraft:overworld", std::nullopt},
                                                  {"minecraft:the_nether", std::nullopt},
                                                  {"minecraft:no_height", R"({"min_y":0})"},
                                                  {"minecraft:text_height", R"({"min_y":0,"height":"256"})"},
                                                  {"minecraft:full", overworld_data},
                                                  {"minecraft:fraction", R"({"min_y":-64.9,"height":256.5})"},
                                              });
    // The overworld's fallback applies only to an entry without data.
    std::vector<uint8_t> end_tag = registry_body("minecraft:dimension_type", {});
    // With no entries the count is the last byte of the body, so overwriting it with 1 announces
    // the entry that is appended by hand below.
    end_tag.back() = 1;
    append_string(end_tag, "minecraft:overworld");
    end_tag.push_back(1);
    // NBT type 0 is the end tag: the entry says it has data, but there is no value in it. This is
    // not the same as has-data 0, so the overworld fallback must not apply.
    end_tag.push_back(0);

    Result<std::optional<DimensionTypeRegistry>> result = registry_read_dimension_types(body);
    ASSERT_TRUE(result.ok()) << result.error().message;
    ASSERT_TRUE(result->has_value());
    const DimensionTypeRegistry& registry = **result;
    // The two lists run in parallel: types[i] and data[i] describe entry i. Both must keep a place
    // for unusable entries, or every later index would point at the wrong dimension.
    ASSERT_EQ(registry.types.size(), 6u);
    ASSERT_EQ(registry.data.size(), 6u);
    // The zeros that go with known = false are fillers. The loop compares min_y and height just
    // for known entries, so nothing is fixed about their content otherwise.
    struct Expect {
        bool known;
        int32_t min_y;
        int32_t height;
    };
    const Expect expected[] = {{true, -64, 384}, {false, 0, 0}, {false, 0, 0},
                               {false, 0, 0},    {true, -64, 384}, {true, -64, 256}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(registry.types[i].known, expected[i].known) << i;
        if (expected[i].known) {
            EXPECT_EQ(registry.types[i].min_y, expected[i].min_y) << i;
            EXPECT_EQ(registry.types[i].height, expected[i].height) << i;
        }
    }
    // An entry without data holds a null value at its own index. That includes the overworld,
    // whose fallback fills in the range but does not invent data.
    EXPECT_TRUE(registry.data[0].is_null());
    EXPECT_TRUE(registry.data[1].is_null());
    EXPECT_EQ(registry.data[4], json_of(overworld_data));

    Result<std::optional<DimensionTypeRegistry>> ended = registry_read_dimension_types(end_tag);
    ASSERT_TRUE(ended.ok()) << ended.error().message;
    ASSERT_EQ((*ended)->types.size(), 1u);
    EXPECT_FALSE((*ended)->types[0].known);
}

// A height range sizes the chunk decoder later, so ranges the game itself would not
// produce are refused with the whole registry.
TEST(RegistryDimensionTypes, RefusesHeightRangesOutsideTheGamesBounds) {
    // Numbers are kept as text so they land in the JSON exactly as written, including forms such
    // as 1e300 that do not fit the integer fields.
    struct Case {
        const char* min_y;
        const char* height;
        bool accepted;
    };
    // The accepted rows agree with these bounds: both numbers are multiples of 16, height is at
    // least 16, min_y is at least -2032 and min_y + height is at most 2032. So -2032 with 4064
    // ends exactly at 2032 and passes, while 16 with 2032 ends at 2048 and is refused.
    const Case cases[] = {
        {"-64", "384", true},     {"0", "256", true},       {"-2032", "4064", true},
        {"2016", "16", true},     {"0", "2032", true},      {"-2032", "16", true},
        {"0", "0", false},        {"0", "8", false},        {"0", "-16", false},
        {"-64", "383", false},    {"-63", "384", false},    {"0", "4080", false},
        {"-2048", "16", false},   {"2032", "16", false},    {"16", "2032", false},
        {"-2032", "4080", false}, {"0", "1e300", false},    {"-1e300", "256", false},
        {"0", "4294967552", false},  // 2^32 + 256: would pass as 256 if narrowed first
    };
    for (const Case& c : cases) {
        std::string data = std::string(R"({"min_y":)") + c.min_y + R"(,"height":)" + c.height + "}";
        // A valid overworld comes first, so an error for the second entry shows that the whole
        // registry is refused and not just the entry that is out of bounds.
        std::vector<uint8_t> body = registry_body("minecraft:dimension_type",
                                                  {{"minecraft:overworld", std::nullopt}, {"minecraft:odd", data}});
        Result<std::optional<DimensionTypeRegistry>> result = registry_read_dimension_types(body);
        EXPECT_EQ(result.ok(), c.accepted) << data;
        if (result.ok()) {
            ASSERT_TRUE(result->has_value());
            EXPECT_TRUE((*result)->types[1].known);
        } else {
            EXPECT_EQ(result.error().kind, ErrorKind::InvalidData);
            // rfind with position 0 tries a match at the start only, which makes it a prefix test.
            // The text after "min_y " holds the numbers and differs per case; the exact form is
            // checked once below.
            EXPECT_EQ(result.error().message.rfind("dimensietype minecraft:odd heeft een ongeldige hoogte: min_y ", 0), 0u)
                << result.error().message;
        }
    }
    // -63 is not a multiple of 16. Small whole numbers appear in the message just as they were
    // sent, so the full text can be compared here.
    std::vector<uint8_t> body = registry_body("minecraft:dimension_type", {{"minecraft:odd", R"({"min_y":-63,"height":384})"}});
    Result<std::optional<DimensionTypeRegistry>> result = registry_read_dimension_types(body);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "dimensietype minecraft:odd heeft een ongeldige hoogte: min_y -63, height 384");
}

TEST(RegistryDamageTypes, EffectsNameOrHurt) {
    // The last five entries cover what can stand in place of a plain effect name: a number, no
    // data at all, an object without the key, data that is a string instead of an object, and a
    // name with a namespace.
    std::vector<uint8_t> body = registry_body("minecraft:damage_type",
                                              {
                                                  {"minecraft:lava", R"({"effects":"burning","message_id":"lava"})"},
                                                  {"minecraft:odd", R"({"effects":3})"},
                                                  {"minecraft:none", std::nullopt},
                                                  {"minecraft:plain", R"({"message_id":"generic"})"},
                                                  {"minecraft:text", R"("burning")"},
                                                  {"minecraft:prefixed", R"({"effects":"minecraft:poking"})"},
                                              });
    Result<std::optional<std::vector<std::string>>> result = registry_read_damage_types(body);
    ASSERT_TRUE(result.ok()) << result.error().message;
    ASSERT_TRUE(result->has_value());
    // One name per entry, in entry order, with "hurt" wherever no text was found, so the index
    // still matches the registry. "minecraft:poking" keeps its prefix: the reader passes the text
    // on and does not check it against known effects.
    EXPECT_EQ(**result, (std::vector<std::string>{"burning", "hurt", "hurt", "hurt", "hurt", "minecraft:poking"}));
}

TEST(RegistryVariants, EntriesKeepNamesAndData) {
    const char* data = R"({"asset_id":"minecraft:entity/cat/cat_tabby","spawn_conditions":[{"priority":0}]})";
    // The registry's own name loses "minecraft:", but the entry names must keep their namespace;
    // otherwise "other:black" and a "minecraft:black" could no longer be told apart.
    std::vector<uint8_t> body = registry_body("minecraft:cat_variant",
                                              {{"minecraft:tabby", data}, {"other:black", std::nullopt}});
    Result<std::optional<VariantRegistry>> result = registry_read_variants(body);
    ASSERT_TRUE(result.ok()) << result.error().message;
    ASSERT_TRUE(result->has_value());
    const VariantRegistry& registry = **result;
    EXPECT_EQ(registry.name, "cat_variant");
    ASSERT_EQ(registry.entries.size(), 2u);
    EXPECT_EQ(registry.entries[0].name, "minecraft:tabby");
    EXPECT_EQ(registry.entries[0].data, json_of(data));
    EXPECT_EQ(registry.entries[1].name, "other:black");
    EXPECT_TRUE(registry.entries[1].data.is_null());
}

TEST(RegistryTimelines, UnusableEntriesAreLeftOut) {
    // Five entries go in and two come out. Dropped are the one without data, the one without
    // tracks and the one whose tracks are a list. An empty tracks object is still valid, so
    // minecraft:day stays.
    std::vector<uint8_t> body = registry_body(
        "minecraft:timeline",
        {
            {"minecraft:none", std::nullopt},
            {"minecraft:day", R"({"clock":"minecraft:overworld","period_ticks":24000,"tracks":{}})"},
            {"minecraft:no_tracks", R"({"clock":"minecraft:the_end"})"},
            {"minecraft:list_tracks", R"({"tracks":[1,2]})"},
            {"minecraft:end", R"({"clock":"minecraft:the_end","tracks":{"visual/sky_color":{"keyframes":[{"ticks":0,"value":"#000000"}]}}})"},
        });
    Result<std::optional<std::vector<Timeline>>> result = registry_read_timelines(body);
    ASSERT_TRUE(result.ok()) << result.error().message;
    ASSERT_TRUE(result->has_value());
    const std::vector<Timeline>& timelines = **result;
    // Left-out entries leave no gap, unlike in the dimension and damage lists: minecraft:day is
    // entry 1 in the packet but timelines[0] here. An index into this list is therefore not a
    // registry index.
    ASSERT_EQ(timelines.size(), 2u);
    EXPECT_EQ(timelines[0].clock, "overworld");
    EXPECT_EQ(timelines[0].period_ticks, std::optional<int64_t>(24000));
    EXPECT_TRUE(timelines[0].tracks.empty());
    EXPECT_EQ(timelines[1].clock, "the_end");
    EXPECT_FALSE(timelines[1].period_ticks.has_value());
    EXPECT_EQ(timelines[1].tracks.count("visual/sky_color"), 1u);
}

TEST(TimelineParse, KeyframesAreFilteredAndStablySorted) {
    // Of the ten keyframes five survive. Textual ticks, a list or object as value, a missing value
    // and a bare string are each skipped without affecting their neighbours. Ticks are cut towards
    // zero (-5.7 gives -5) and true counts as 1.
    std::optional<Timeline> timeline = timeline_parse(json_of(R"({"tracks":{
        "minecraft:visual/sun_angle":{"keyframes":[
            {"ticks":6000,"value":"#ffffff"},
            {"ticks":0,"value":0.5},
            {"ticks":"1","value":1},
            {"ticks":3,"value":[1]},
            {"ticks":3,"value":{"a":1}},
            {"ticks":3},
            {"ticks":6000,"value":360},
            {"ticks":-5.7,"value":true},
            {"ticks":6000,"value":"#ffffff "},
            "not a keyframe"]},
        "visual/empty":{"keyframes":[{"ticks":"0","value":1}]},
        "visual/missing":{},
        "visual/not_array":{"keyframes":{"ticks":0,"value":1}}
    }})"));
    ASSERT_TRUE(timeline.has_value());
    // A track with no usable keyframe is left out entirely, as are those whose keyframes are
    // absent or not a list. Of the four tracks just sun_angle remains, stored without its
    // "minecraft:" prefix.
    ASSERT_EQ(timeline->tracks.size(), 1u);
    const TimelineTrack& track = timeline->tracks.at("visual/sun_angle");
    // Three keyframes share tick 6000 and must stay in the order in which they were listed, which
    // an unstable sort would not guarantee. The last one has a trailing space, so it is no colour
    // and is kept as text.
    const std::vector<Keyframe> expected = {
        {-5, AttributeValue::number(1.0f)},
        {0, AttributeValue::number(0.5f)},
        {6000, AttributeValue::colour({1.0f, 1.0f, 1.0f, 1.0f})},
        {6000, AttributeValue::number(360.0f)},
        {6000, AttributeValue::text("#ffffff ")},
    };
    EXPECT_EQ(track.keyframes, expected);
    EXPECT_EQ(track.ease.shape, EaseShape::Linear);
    EXPECT_EQ(track.modifier, TrackModifier::Override);
}

TEST(TimelineParse, EaseModifierClockAndPeriod) {
    struct Case {
        const char* json;
        EaseKind ease;
        TrackModifier modifier;
    };
    // A default-constructed EaseKind is expected to be the linear one, which is also what unusable
    // ease values fall back to.
    const EaseKind linear{};
    // Modifier names lose a "minecraft:" prefix before the comparison; ease names do not, so
    // "minecraft:constant" ends up linear. Matching is case-sensitive. A cubic_bezier needs
    // exactly four elements, and one that is not a number counts as 0: the "x" in the first row
    // becomes 0.0.
    const Case cases[] = {
        {R"("ease":"constant")", {EaseShape::Constant, {}}, TrackModifier::Override},
        {R"("ease":"minecraft:constant")", linear, TrackModifier::Override},
        {R"("ease":{"cubic_bezier":[0.25,"x",0.75,1]})", {EaseShape::CubicBezier, {0.25f, 0.0f, 0.75f, 1.0f}}, TrackModifier::Override},
        {R"("ease":{"cubic_bezier":[0.25,0.5,0.75]})", linear, TrackModifier::Override},
        {R"("ease":{"cubic_bezier":[0.1,0.2,0.3,0.4,0.5]})", linear, TrackModifier::Override},
        {R"("ease":"linear")", linear, TrackModifier::Override},
        {R"("modifier":"add")", linear, TrackModifier::Add},
        {R"("modifier":"minecraft:add")", linear, TrackModifier::Add},
        {R"("modifier":"ADD")", linear, TrackModifier::Override},
        {R"("modifier":"multiply")", linear, TrackModifier::Multiply},
        {R"("modifier":"maximum")", linear, TrackModifier::Maximum},
        {R"("modifier":"minecraft:minimum")", linear, TrackModifier::Minimum},
        {R"("modifier":"override")", linear, TrackModifier::Override},
        {R"("modifier":1)", linear, TrackModifier::Override},
    };
    for (const Case& c : cases) {
        // The fragment is placed inside the track, next to a valid keyframe. Without that keyframe
        // the track would be dropped and the at() below would throw. The three closing braces end
        // the track, the tracks object and the timeline.
        std::string text = std::string(R"({"tracks":{"visual/x":{"keyframes":[{"ticks":0,"value":1}],)") + c.json + "}}}";
        std::optional<Timeline> timeline = timeline_parse(json_of(text));
        ASSERT_TRUE(timeline.has_value()) << text;
        const TimelineTrack& track = timeline->tracks.at("visual/x");
        EXPECT_EQ(track.ease, c.ease) << text;
        EXPECT_EQ(track.modifier, c.modifier) << text;
    }

    struct ClockCase {
        const char* json;
        const char* clock;
        std::optional<int64_t> period;
    };
    // A clock that is absent or not text becomes "overworld", whereas a bare "minecraft:" leaves
    // an empty name. Other namespaces are kept. A textual period counts as absent, 1e300 is held
    // at the largest int64, and -24000.9 is cut to -24000: the parser does not refuse negative
    // periods.
    const ClockCase clocks[] = {
        {R"({"tracks":{}})", "overworld", std::nullopt},
        {R"({"tracks":{},"clock":"minecraft:"})", "", std::nullopt},
        {R"({"tracks":{},"clock":"minecraft:the_end","period_ticks":192000})", "the_end", 192000},
        {R"({"tracks":{},"clock":"other:moon","period_ticks":"24000"})", "other:moon", std::nullopt},
        {R"({"tracks":{},"clock":3,"period_ticks":1e300})", "overworld", std::numeric_limits<int64_t>::max()},
        {R"({"tracks":{},"period_ticks":-24000.9})", "overworld", -24000},
    };
    for (const ClockCase& c : clocks) {
        std::optional<Timeline> timeline = timeline_parse(json_of(c.json));
        ASSERT_TRUE(timeline.has_value()) << c.json;
        EXPECT_EQ(timeline->clock, c.clock) << c.json;
        EXPECT_EQ(timeline->period_ticks, c.period) << c.json;
    }
    // Tracks must be present and be an object. Everything else in a timeline has a fallback, but
    // without tracks there is no timeline.
    for (const char* refused : {R"([])", R"("tracks")", R"({"clock":"overworld"})", R"({"tracks":[]})", "null"}) {
        EXPECT_FALSE(timeline_parse(json_of(refused)).has_value()) << refused;
    }
}

// "minecraft:visual/sky_color" sorts before "visual/sky_color", so the bare name wins.
TEST(TimelineParse, LaterNameWinsWhenPrefixesCollide) {
    // The bare name is written first in the text, so a "last one written wins" rule would give 1
    // and not the expected 2.
    std::optional<Timeline> timeline = timeline_parse(json_of(R"({"tracks":{
        "visual/sky_color":{"keyframes":[{"ticks":0,"value":2}]},
        "minecraft:visual/sky_color":{"keyframes":[{"ticks":0,"value":1}],"modifier":"add"}
    }})"));
    ASSERT_TRUE(timeline.has_value());
    ASSERT_EQ(timeline->tracks.size(), 1u);
    const TimelineTrack& track = timeline->tracks.at("visual/sky_color");
    EXPECT_EQ(track.keyframes.at(0).value, AttributeValue::number(2.0f));
    // The losing track asked for "add". Finding Override here shows that the winner replaces it as
    // a whole and that the two are not merged.
    EXPECT_EQ(track.modifier, TrackModifier::Override);
}

TEST(HexColour, AcceptsOnlyHashWithSixOrEightDigits) {
    struct Case {
        const char* text;
        std::optional<Rgba> colour;
    };
    // With eight digits the first pair is alpha, yet it is stored as the last channel: in
    // "#ccffffff" cc is 204, and 204 / 255 = 0.8. "#80ff0000" would show a mix-up, since red and
    // alpha differ. The signed rows matter because common number parsers accept a leading + or -.
    const Case cases[] = {
        {"#78a7ff", Rgba{120 / 255.0f, 167 / 255.0f, 1.0f, 1.0f}},
        {"#ccffffff", Rgba{1.0f, 1.0f, 1.0f, 0.8f}},
        {"#80ff0000", Rgba{1.0f, 0.0f, 0.0f, 128 / 255.0f}},
        {"#00000000", Rgba{0.0f, 0.0f, 0.0f, 0.0f}},
        {"#ABCDEF", Rgba{0xAB / 255.0f, 0xCD / 255.0f, 0xEF / 255.0f, 1.0f}},
        {"#fff", std::nullopt},
        {"78a7ff", std::nullopt},
        {"#78a7fg", std::nullopt},
        {"#ffffff ", std::nullopt},
        {" #ffffff", std::nullopt},
        {"#", std::nullopt},
        {"", std::nullopt},
        {"#1234567", std::nullopt},
        {"#123456789", std::nullopt},
        {"##ffffff", std::nullopt},
        {"#+fffff", std::nullopt},
        {"#-fffff", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<Rgba> colour = parse_hex_colour(c.text);
        ASSERT_EQ(colour.has_value(), c.colour.has_value()) << c.text;
        // The assertion above has already established that both sides agree, so an empty colour
        // here is an expected refusal with no channels to compare.
        if (!colour) continue;
        for (size_t i = 0; i < 4; ++i) EXPECT_NEAR((*colour)[i], (*c.colour)[i], 1e-6) << c.text << " channel " << i;
    }
}

TEST(WholeNumber, TruncatesAndSaturates) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int64_t max = std::numeric_limits<int64_t>::max();
    const int64_t min = std::numeric_limits<int64_t>::min();
    // 9223372036854775808.0 is 2^63, one more than int64 can hold, and converting it directly is
    // undefined in C++. Comparing with max as a double is a trap, because max itself rounds up to
    // 2^63. 9223372036854774784 is the largest double below that and must pass unchanged.
    const std::pair<double, int64_t> cases[] = {
        {1.9, 1}, {-1.9, -1}, {nan, 0}, {1e300, max}, {-1e300, min}, {9223372036854775808.0, max},
        {-9223372036854775808.0, min}, {9223372036854774784.0, 9223372036854774784}, {24000, 24000},
    };
    for (auto [input, expected] : cases) EXPECT_EQ(json_whole_number(input), expected) << input;
    // 3e9 fits in int64 but not in int32. Narrowing by wrapping would give -1294967296; the result
    // must stay at the limit instead.
    EXPECT_EQ(json_whole_number_i32(3e9), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(json_whole_number_i32(-3e9), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(json_whole_number_i32(nan), 0);
}

// ---------------------------------------------------------------------------------
// Real registries, as the npm minecraft-protocol server sends them.

struct RealRegistry {
    // The full name with its namespace, as written in index.txt. find_real and the expectations
    // compare against this form.
    std::string name;
    // The raw packet bytes, given to the readers unchanged. Entry i in here belongs to element i
    // of entries.
    std::vector<uint8_t> body;
    JsonValue entries;  // [[name, data or null], ...] as the library sees them
};

// Opened in binary mode so that no byte of a packet is altered by newline translation. Returns
// false, leaving out untouched, if the file cannot be opened.
bool read_file(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

// Runs the generator once per test binary; empty when the npm peers are missing.
const std::vector<RealRegistry>& real_registries() {
    // A static initialised by a lambda that is called on the spot, so the work is done at the
    // first call and its outcome is kept, including an empty one. The vector is const, so pointers
    // to its elements stay valid for the rest of the run.
    static const std::vector<RealRegistry> registries = [] {
        std::vector<RealRegistry> result;
        // The library's folder is looked for first, so a checkout without the npm packages leads
        // to skipped tests and not to a failing command.
        const std::filesystem::path modules = test_source_path("/tests/peers/node_modules/minecraft-protocol");
        if (!std::filesystem::exists(modules)) return result;
        // A folder of this process's own: ctest runs each test in its own process, side
        // by side, and a shared folder was emptied under a neighbour that was reading it.
        uint8_t tag[6] = {};
        (void)os_random_bytes(tag);
        std::string folder = "registry_packets-";
        // Writes each byte as two hex digits, high half first: 0x3F adds "3f". Six bytes give
        // twelve characters that can be used in a folder name and in the command line.
        for (uint8_t b : tag) folder += "0123456789abcdef"[b >> 4], folder += "0123456789abcdef"[b & 15];
        const std::filesystem::path out = std::filesystem::path(test_binary_dir()) / folder;
        std::string command = "node '" + test_source_path("/tests/tools/registry_packets.js") + "' '" + out.string() + "'";
        // A non-zero status also covers node not being found. The failure is recorded by hand, the
        // half-filled folder is removed, and the empty list is returned; the recorded failure
        // still counts for the test that made this call.
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "registry_packets.js failed";
            std::error_code ignored;
            std::filesystem::remove_all(out, ignored);
            return result;
        }
        std::ifstream index(out / "index.txt");
        std::string name, file;
        size_t count;
        // Each record is three fields separated by whitespace, so neither a registry name nor a
        // file name can contain a space. Reading stops at the end of the file or at the first
        // record that does not fit.
        while (index >> name >> file >> count) {
            RealRegistry registry;
            registry.name = name;
            std::string bytes, json;
            // Each registry has two files with the same stem: the packet bytes and, with the
            // extension .json, the library's own view of the entries. If one cannot be read the
            // others are still loaded.
            if (!read_file(out / file, bytes) ||
                !read_file(out / std::filesystem::path(file).replace_extension(".json"), json)) {
                ADD_FAILURE() << "cannot read " << file;
                continue;
            }
            registry.body.assign(bytes.begin(), bytes.end());
            registry.entries = json_of(json);
            // The count from the index guards against a truncated or misread JSON file. Anything
            // that is not a list counts as 0 entries.
            EXPECT_EQ(registry.entries.as_array() ? registry.entries.as_array()->size() : 0, count) << name;
            result.push_back(std::move(registry));
        }
        std::error_code ignored;
        // Everything is in memory by now, so the folder can go. The overload with an error_code
        // does not throw on a file system error, and a folder left behind does not fail the test.
        std::filesystem::remove_all(out, ignored);
        return result;
    }();
    return registries;
}

// Matches the exact full name and returns null if it is absent. The pointer refers into the static
// list, so the caller does not own it and may keep it.
const RealRegistry* find_real(std::string_view name) {
    for (const RealRegistry& registry : real_registries()) {
        if (registry.name == name) return &registry;
    }
    return nullptr;
}

// Has to be a macro: GTEST_SKIP returns from the function it stands in, which must be the test
// body itself. The platform check comes first so that real_registries, and with it node, is not
// reached on Windows. The do-while makes the whole a single statement.
#define REQUIRE_REAL_REGISTRIES()                                                                   \
    do {                                                                                            \
        ZARN_SKIP_ON_WINDOWS("starts node");                                                        \
        if (real_registries().empty()) {                                                            \
            GTEST_SKIP() << "tests/peers/node_modules is missing; run `npm ci` in tests/peers";     \
        }                                                                                           \
    } while (0)

TEST(RegistryRealData, EveryRegistryDecodesAndIsClaimedAsExpected) {
    REQUIRE_REAL_REGISTRIES();
    std::map<Claimer, int> claimed;
    for (const RealRegistry& registry : real_registries()) {
        std::vector<Claimer> found = claimers_of(registry.body);
        // Fatal, because the lines below look at found[0] alone and would hide a second reader.
        ASSERT_LE(found.size(), 1u) << registry.name;
        std::string_view bare = strip_minecraft_prefix(registry.name);
        // Names such as "wolf_sound_variant" also end in "_variant", so they have to be excluded
        // separately. The rule is written out again here instead of asking the readers, so that
        // the two can disagree.
        bool is_variant = bare.ends_with("_variant") && !bare.ends_with("sound_variant");
        Claimer expected = registry.name == "minecraft:dimension_type" ? Claimer::DimensionTypes
                           : registry.name == "minecraft:timeline"      ? Claimer::Timelines
                           : registry.name == "minecraft:worldgen/biome" ? Claimer::Biomes
                           : registry.name == "minecraft:damage_type"   ? Claimer::DamageTypes
                           : is_variant                                 ? Claimer::Variants
                                                                        : Claimer::None;
        EXPECT_EQ(found.empty() ? Claimer::None : found[0], expected) << registry.name;
        if (!found.empty()) ++claimed[found[0]];
    }
    // Indexing the map with an absent key yields 0, so a registry that was not sent fails the
    // comparison here.
    EXPECT_EQ(claimed[Claimer::DimensionTypes], 1);
    EXPECT_EQ(claimed[Claimer::Timelines], 1);
    EXPECT_EQ(claimed[Claimer::Biomes], 1);
    EXPECT_EQ(claimed[Claimer::DamageTypes], 1);
    // A lower bound, so that a library version with more kinds of variants still passes.
    EXPECT_GE(claimed[Claimer::Variants], 5);
}

// The data values the readers hand on equal what the library itself encoded.
TEST(RegistryRealData, DataMatchesTheLibrarysOwnView) {
    REQUIRE_REAL_REGISTRIES();
    const RealRegistry* dimensions = find_real("minecraft:dimension_type");
    ASSERT_NE(dimensions, nullptr);
    Result<std::optional<DimensionTypeRegistry>> types = registry_read_dimension_types(dimensions->body);
    ASSERT_TRUE(types.ok()) << types.error().message;
    const JsonArray& expected_dimensions = *dimensions->entries.as_array();
    // The sizes must agree before the loop uses one index for both lists.
    ASSERT_EQ((*types)->data.size(), expected_dimensions.size());
    for (size_t i = 0; i < expected_dimensions.size(); ++i) {
        // Element 1 of each pair is the data, or null if the server sent none, which is also how
        // the reader represents a missing value. Both sides can therefore be compared without a
        // special case.
        EXPECT_EQ((*types)->data[i], expected_dimensions[i][1]) << i;
    }
    for (const RealRegistry& registry : real_registries()) {
        Result<std::optional<VariantRegistry>> variants = registry_read_variants(registry.body);
        ASSERT_TRUE(variants.ok()) << variants.error().message;
        // Goes through all registries and lets the reader pick its own. The claims test above
        // makes sure that this selection is not empty.
        if (!variants->has_value()) continue;
        const JsonArray& expected = *registry.entries.as_array();
        ASSERT_EQ((*variants)->entries.size(), expected.size()) << registry.name;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ((*variants)->entries[i].name, *expected[i][0].as_string());
            EXPECT_EQ((*variants)->entries[i].data, expected[i][1]) << registry.name << " " << i;
        }
    }
}

TEST(RegistryRealData, ValuesAreThoseOfTheGame) {
    REQUIRE_REAL_REGISTRIES();
    Result<std::optional<DimensionTypeRegistry>> types = registry_read_dimension_types(find_real("minecraft:dimension_type")->body);
    ASSERT_TRUE(types.ok() && types->has_value());
    const DimensionTypeRegistry& dimensions = **types;
    ASSERT_EQ(dimensions.types.size(), 4u);  // overworld, overworld_caves, the_end, the_nether
    EXPECT_TRUE(dimensions.types[0].known);
    EXPECT_EQ(dimensions.types[0].min_y, -64);
    EXPECT_EQ(dimensions.types[0].height, 384);
    EXPECT_TRUE(dimensions.types[3].known);
    EXPECT_EQ(dimensions.types[3].min_y, 0);
    EXPECT_EQ(dimensions.types[3].height, 256);

    // Called without timelines, because just the values from the dimension data itself are checked
    // here. Attribute names and sounds come out without "minecraft:".
    DimensionEnvironment overworld = environment_parse_attributes(dimensions.data[0], {});
    EXPECT_EQ(overworld.clock, "overworld");
    EXPECT_TRUE(overworld.has_skylight);
    EXPECT_EQ(overworld.attributes.at("visual/sky_color"), AttributeValue::colour(*parse_hex_colour("#78a7ff")));
    EXPECT_EQ(overworld.attributes.at("visual/cloud_height"), AttributeValue::number(192.33f));
    // Both levels are optional, so each is asserted before it is followed with an arrow.
    ASSERT_TRUE(overworld.background_music && overworld.background_music->default_music);
    EXPECT_EQ(overworld.background_music->default_music->sound, "music.game");
    EXPECT_EQ(overworld.background_music->creative->sound, "music.creative");
    ASSERT_TRUE(overworld.ambient_sounds && overworld.ambient_sounds->mood);
    EXPECT_EQ(overworld.ambient_sounds->mood->sound, "ambient.cave");
    EXPECT_EQ(overworld.ambient_sounds->mood->tick_delay, 6000);
    DimensionEnvironment end = environment_parse_attributes(dimensions.data[2], {});
    EXPECT_EQ(end.clock, "the_end");

    Result<std::optional<std::vector<Timeline>>> timelines = registry_read_timelines(find_real("minecraft:timeline")->body);
    ASSERT_TRUE(timelines.ok() && timelines->has_value());
    // early_game and villager_schedule carry no tracks, so only day and moon remain.
    ASSERT_EQ((*timelines)->size(), 2u);
    const Timeline& day = (**timelines)[0];
    EXPECT_EQ(day.clock, "overworld");
    EXPECT_EQ(day.period_ticks, std::optional<int64_t>(24000));
    const TimelineTrack& sun = day.tracks.at("visual/sun_angle");
    EXPECT_EQ(sun.ease.shape, EaseShape::CubicBezier);
    // Sorted by tick, with equal ticks allowed, since several keyframes may share one moment.
    for (size_t i = 1; i < sun.keyframes.size(); ++i) EXPECT_LE(sun.keyframes[i - 1].ticks, sun.keyframes[i].ticks);
    EXPECT_EQ(day.tracks.at("visual/fog_color").modifier, TrackModifier::Multiply);
    const Timeline& moon = (**timelines)[1];
    EXPECT_EQ(moon.period_ticks, std::optional<int64_t>(192000));
    EXPECT_EQ(moon.tracks.at("visual/moon_phase").keyframes.at(1).value, AttributeValue::text("waning_gibbous"));
    // The same two timelines go in both times. The overworld keeps both and the_end keeps none, so
    // the selection depends on the dimension's own data.
    EXPECT_EQ(environment_parse_attributes(dimensions.data[0], **timelines).timelines.size(), 2u);
    EXPECT_EQ(environment_parse_attributes(dimensions.data[2], **timelines).timelines.size(), 0u);

    Result<std::optional<std::vector<std::string>>> damage = registry_read_damage_types(find_real("minecraft:damage_type")->body);
    ASSERT_TRUE(damage.ok() && damage->has_value());
    const JsonArray& damage_entries = *find_real("minecraft:damage_type")->entries.as_array();
    ASSERT_EQ((*damage)->size(), damage_entries.size());
    for (size_t i = 0; i < damage_entries.size(); ++i) {
        const std::string& name = *damage_entries[i][0].as_string();
        // Null means that this test has no expectation for the name, and the loop then skips it.
        // Just a few entries are pinned, at least one for each effect name listed here.
        const char* expected = name == "minecraft:lava" || name == "minecraft:on_fire" ? "burning"
                               : name == "minecraft:drown"                           ? "drowning"
                               : name == "minecraft:freeze"                          ? "freezing"
                               : name == "minecraft:thorns"                          ? "thorns"
                               : name == "minecraft:generic" || name == "minecraft:fall" ? "hurt"
                                                                                      : nullptr;
        if (expected) {
            EXPECT_EQ((**damage)[i], expected) << name;
        }
    }

    Result<std::optional<std::vector<BiomeEntry>>> biomes = registry_read_biomes(find_real("minecraft:worldgen/biome")->body);
    ASSERT_TRUE(biomes.ok() && biomes->has_value());
    // Holds pointers into the vector inside biomes, so that result must stay alive and unchanged
    // while the map is used.
    std::map<std::string, const BiomeEntry*> by_name;
    for (const BiomeEntry& biome : **biomes) by_name[biome.name] = &biome;
    // A repeated name would overwrite the earlier pointer and make the map smaller than the list,
    // so equal sizes show that the names are unique.
    ASSERT_EQ(by_name.size(), (*biomes)->size());
    const BiomeEntry& plains = *by_name.at("plains");
    EXPECT_FLOAT_EQ(plains.temperature, 0.8f);
    EXPECT_FLOAT_EQ(plains.downfall, 0.4f);
    EXPECT_TRUE(plains.has_precipitation);
    // These colours are packed as 0xRRGGBB without alpha: 0x78A7FF is the same colour as
    // "#78a7ff". Attribute colours, like the water fog below, are four floats instead.
    EXPECT_EQ(plains.water_colour, std::optional<uint32_t>(0x3F76E4));
    EXPECT_EQ(plains.sky_colour, std::optional<uint32_t>(0x78A7FF));
    // An absent colour must stay an empty optional. A 0 here could not be told apart from black.
    EXPECT_FALSE(plains.grass_colour.has_value());
    EXPECT_EQ(plains.grass_colour_modifier, GrassColourModifier::None);
    const BiomeEntry& swamp = *by_name.at("swamp");
    EXPECT_EQ(swamp.grass_colour_modifier, GrassColourModifier::Swamp);
    EXPECT_EQ(swamp.foliage_colour, std::optional<uint32_t>(0x6A7039));
    EXPECT_EQ(swamp.visual_attributes.at("visual/water_fog_color"), AttributeValue::colour(*parse_hex_colour("#232317")));
    EXPECT_EQ(swamp.visual_attributes.count("visual/water_fog_end_distance"), 0u);  // an object, no value
    EXPECT_EQ(swamp.background_music->default_music->sound, "music.overworld.swamp");
    const BiomeEntry& deltas = *by_name.at("basalt_deltas");
    EXPECT_FALSE(deltas.has_precipitation);
    EXPECT_FLOAT_EQ(deltas.temperature, 2.0f);
    ASSERT_TRUE(deltas.ambient_sounds.has_value());
    ASSERT_EQ(deltas.ambient_sounds->additions.size(), 1u);
    EXPECT_EQ(deltas.ambient_sounds->additions[0].sound, "ambient.basalt_deltas.additions");
    // Compared as a double to within a few units in the last place, so a value that had passed
    // through a float on the way would fail.
    EXPECT_DOUBLE_EQ(deltas.ambient_sounds->additions[0].tick_chance, 0.0111);
    EXPECT_EQ(deltas.ambient_sounds->loop, std::optional<std::string>("ambient.basalt_deltas.loop"));
    EXPECT_EQ(by_name.at("badlands")->grass_colour, std::optional<uint32_t>(0x90814D));
    for (const BiomeEntry& biome : **biomes) {
        // Shows that the prefix "minecraft:" is gone and that attributes of another kind, such as
        // music and ambient sounds, are not in this map.
        for (const auto& [name, value] : biome.visual_attributes) EXPECT_TRUE(name.starts_with("visual/")) << biome.name;
    }
}

}  // namespace
