// Evaluating environment attributes: where a value comes from (biome, dimension,
// default), how timelines move it over the day, the easing curves, how track
// modifiers combine kinds, and the rain and thunder tint.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "world/environment.h"

namespace {

// By default a track replaces the value beneath it; a test passes a modifier when it wants the two
// combined.
TimelineTrack track(std::vector<Keyframe> keys, EaseKind ease = {}, TrackModifier modifier = TrackModifier::Override) {
    return TimelineTrack{std::move(keys), ease, modifier};
}

// Builds a timeline with a single track. Without a period, time does not wrap and the first and
// last keyframes hold beyond their ends.
Timeline timeline(std::string key, TimelineTrack t, std::optional<int64_t> period) {
    Timeline out;
    out.period_ticks = period;
    out.tracks.emplace(std::move(key), std::move(t));
    return out;
}

float number_at(const DimensionEnvironment& env, std::string_view key, int64_t time) {
    // The fallback of -99 lies outside the values the callers expect, so a lookup that misses the
    // timeline shows up as a failure and does not pass for a real result.
    AttributeValue v = environment_eval_attribute(env, key, {}, time, AttributeValue::number(-99));
    EXPECT_NE(v.as_number(), nullptr);
    // EXPECT_NE records a failure but carries on, so the null pointer still has to be handled. NAN
    // then makes the caller's comparison fail as well.
    return v.as_number() ? *v.as_number() : NAN;
}

Keyframe num(int64_t ticks, float value) { return {ticks, AttributeValue::number(value)}; }

TEST(Environment, EmptyEnvironmentGivesEveryDefault) {
    DimensionEnvironment env;
    // With no attributes, timelines or biome values to find, the fields below come from the
    // built-in fallbacks, which differ per field: black for the sky, white for the sky light
    // colour.
    env.attributes.clear();
    env.has_skylight = false;
    EnvironmentAttributes a = environment_sample_attributes(env, 1234, {});
    EXPECT_EQ(a.sky_color, (Rgb{0, 0, 0}));
    EXPECT_EQ(a.sunrise_sunset_color, (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(a.moon_phase, 0u);
    EXPECT_FLOAT_EQ(a.cloud_height, 192.33f);
    EXPECT_FLOAT_EQ(a.sky_light_factor, 1.0f);
    EXPECT_EQ(a.sky_light_color, (Rgb{1, 1, 1}));
    // Colour channels are bytes scaled to 0..1, so 5 becomes 5/255, about 0.0196.
    EXPECT_NEAR(a.water_fog_color[0], 5.0f / 255, 1e-6);
    EXPECT_NEAR(a.water_fog_color[2], 0x33 / 255.0f, 1e-6);
    EXPECT_FALSE(a.has_skylight);
}

TEST(Environment, DefaultEnvironmentAndPrecedence) {
    DimensionEnvironment env = environment_default_attributes({});
    EXPECT_EQ(env.clock, "overworld");
    ASSERT_TRUE(env.ambient_sounds && env.ambient_sounds->mood);
    EXPECT_EQ(env.ambient_sounds->mood->sound, "ambient.cave");
    ASSERT_TRUE(env.background_music && env.background_music->creative);
    EXPECT_EQ(env.background_music->creative->sound, "music.creative");
    EXPECT_FALSE(env.background_music->underwater);

    EnvironmentAttributes a = environment_sample_attributes(env, 0, {});
    EXPECT_NEAR(a.sky_color[0], 0x78 / 255.0f, 1e-6);
    EXPECT_NEAR(a.cloud_color[3], 0xcc / 255.0f, 1e-6);
    EXPECT_NEAR(a.ambient_light_color[1], 10 / 255.0f, 1e-6);

    // The dimension already has a sky colour (red channel 0x78), so reading pure red proves that
    // the biome's entry goes before the dimension's.
    AttributeMap biome{{"visual/sky_color", AttributeValue::colour({1, 0, 0, 1})}};
    EXPECT_EQ(environment_sample_attributes(env, 0, biome).sky_color, (Rgb{1, 0, 0}));
    // The biome's value is still changed by a timeline over it.
    env.timelines.push_back(timeline("visual/sky_color", track({{0, AttributeValue::colour({0, 0, 1, 1})}}), {}));
    // A lone keyframe holds at every time, and the default Override modifier replaces the biome's
    // red with blue.
    EXPECT_EQ(environment_sample_attributes(env, 0, biome).sky_color, (Rgb{0, 0, 1}));
}

TEST(Environment, TimelinePositions) {
    struct Case {
        std::optional<int64_t> period;
        int64_t time;
        float expected;
    };
    // The keyframes are 0 at tick 0 and 1 at tick 12000. With a period of 24000 the track runs
    // back to the first keyframe at 24000: tick 21000 is 9000/12000 of the way down, so 0.25.
    // Times outside the period wrap, -6000 to 18000 and 30000 to 6000. Without a period, -500 and
    // 99999 take the nearest end.
    const Case cases[] = {
        {24000, 0, 0.0f},      {24000, 6000, 0.5f},    {24000, 12000, 1.0f},
        {24000, 18000, 0.5f},  {24000, 30000, 0.5f},   {24000, -6000, 0.5f},
        {24000, 21000, 0.25f}, {std::nullopt, -500, 0.0f}, {std::nullopt, 6000, 0.5f},
        {std::nullopt, 99999, 1.0f},
    };
    for (const Case& c : cases) {
        DimensionEnvironment env;
        env.timelines.push_back(timeline("visual/star_brightness", track({num(0, 0), num(12000, 1)}), c.period));
        EXPECT_NEAR(number_at(env, "visual/star_brightness", c.time), c.expected, 1e-6)
            << "time " << c.time << (c.period ? " with period" : " without period");
    }
}

TEST(Environment, SingleKeyframeAndConstantEase) {
    DimensionEnvironment env;
    env.timelines.push_back(timeline("visual/sun_angle", track({num(5000, 42)}), 24000));
    // One keyframe has no neighbour to blend with, so its value holds before, at and after its
    // tick, whatever the wrapped position is.
    for (int64_t t : {int64_t{0}, int64_t{5000}, int64_t{-77}, std::numeric_limits<int64_t>::max()})
        EXPECT_EQ(number_at(env, "visual/sun_angle", t), 42.0f);

    DimensionEnvironment held;
    // Constant easing keeps the earlier keyframe's value through tick 999 and switches at tick
    // 1000 exactly. No period is set, so the 9 stays from there on.
    held.timelines.push_back(timeline("visual/sun_angle", track({num(0, 3), num(1000, 9)}, {EaseShape::Constant, {}}), {}));
    EXPECT_EQ(number_at(held, "visual/sun_angle", 999), 3.0f);
    EXPECT_EQ(number_at(held, "visual/sun_angle", 1000), 9.0f);

    // Text values jump to the next keyframe only at its tick.
    DimensionEnvironment phases;
    phases.timelines.push_back(timeline("visual/moon_phase",
                                        track({{0, AttributeValue::text("full_moon")}, {100, AttributeValue::text("new_moon")}}),
                                        {}));
    // The phase names turn into indices: full_moon is 0 and new_moon is 4.
    EXPECT_EQ(environment_sample_attributes(phases, 99, {}).moon_phase, 0u);
    EXPECT_EQ(environment_sample_attributes(phases, 100, {}).moon_phase, 4u);
}

TEST(Environment, CubicEase) {
    for (int i = 0; i <= 100; ++i) {
        float p = static_cast<float>(i) / 100.0f;
        // The control points (0,0) and (1,1) lie on the diagonal, so the curve must return its
        // input.
        EXPECT_NEAR(environment_cubic_ease(p, {0, 0, 1, 1}), p, 1e-5) << p;
    }
    // An ease-in-out curve is symmetric around the middle and slow at both ends.
    const std::array<float, 4> in_out{0.42f, 0, 0.58f, 1};
    // The control points mirror each other, since 1 - 0.42 = 0.58 and 1 - 0 = 1. That makes f(p) +
    // f(1 - p) = 1, and so f(0.5) = 0.5.
    EXPECT_NEAR(environment_cubic_ease(0.5f, in_out), 0.5f, 1e-4);
    EXPECT_LT(environment_cubic_ease(0.1f, in_out), 0.05f);
    // The tolerance is wider here because the errors of two separate evaluations add up.
    EXPECT_NEAR(environment_cubic_ease(0.1f, in_out) + environment_cubic_ease(0.9f, in_out), 1.0f, 1e-3);
    // A curve whose slope vanishes at the start still settles (Newton gives way to bisection).
    float flat = environment_cubic_ease(0.3f, {1, 0, 1, 1});
    // These checks ask for a finite result between 0 and 1, not for a particular value.
    EXPECT_TRUE(std::isfinite(flat));
    EXPECT_GE(flat, 0.0f);
    EXPECT_LE(flat, 1.0f);
}

TEST(Environment, ModifiersCombineByKind) {
    // Alpha is 1 in both colours, so multiplying leaves it at 1 while adding would give 2 and has
    // to be cut back to 1.
    const Rgba half{0.5f, 0.5f, 0.5f, 1};
    const Rgba grey{0.6f, 0.8f, 1.0f, 1};
    struct Case {
        const char* what;
        AttributeValue base;
        AttributeValue track_value;
        TrackModifier modifier;
        AttributeValue expected;
    };
    // Where the two kinds do not fit the modifier, the track's value replaces the base.
    // Multiplying colours works per channel: 0.6 x 0.5 = 0.3. Adding cuts off per channel: 0.6 +
    // 0.5 = 1.1 becomes 1.
    const Case cases[] = {
        {"multiply numbers", AttributeValue::number(3), AttributeValue::number(0.5f), TrackModifier::Multiply,
         AttributeValue::number(1.5f)},
        {"multiply colours", AttributeValue::colour(grey), AttributeValue::colour(half), TrackModifier::Multiply,
         AttributeValue::colour({0.3f, 0.4f, 0.5f, 1.0f})},
        {"a number replaces a colour", AttributeValue::colour(grey), AttributeValue::number(2), TrackModifier::Multiply,
         AttributeValue::number(2)},
        {"add numbers", AttributeValue::number(1), AttributeValue::number(2), TrackModifier::Add, AttributeValue::number(3)},
        {"add colours stays within 1", AttributeValue::colour(grey), AttributeValue::colour(half), TrackModifier::Add,
         AttributeValue::colour({1.0f, 1.0f, 1.0f, 1.0f})},
        {"maximum", AttributeValue::number(1), AttributeValue::number(2), TrackModifier::Maximum, AttributeValue::number(2)},
        {"minimum", AttributeValue::number(1), AttributeValue::number(2), TrackModifier::Minimum, AttributeValue::number(1)},
        {"maximum with NaN keeps", AttributeValue::number(1), AttributeValue::number(NAN), TrackModifier::Maximum,
         AttributeValue::number(1)},
        {"maximum of colours replaces", AttributeValue::colour(grey), AttributeValue::colour(half), TrackModifier::Maximum,
         AttributeValue::colour(half)},
        {"override", AttributeValue::number(1), AttributeValue::text("x"), TrackModifier::Override, AttributeValue::text("x")},
    };
    for (const Case& c : cases) {
        DimensionEnvironment env;
        env.attributes["k"] = c.base;
        env.timelines.push_back(timeline("k", track({{0, c.track_value}}, {}, c.modifier), {}));
        // No case expects the fallback of 0, so a key that is not found cannot pass unnoticed.
        AttributeValue got = environment_eval_attribute(env, "k", {}, 0, AttributeValue::number(0));
        // Colours need a tolerance, as products such as 0.6 x 0.5 are not exact in floats. If one
        // side is a colour and the other is not, the exact comparison below reports the difference
        // in kind.
        if (got.as_colour() && c.expected.as_colour()) {
            for (size_t i = 0; i < 4; ++i) EXPECT_NEAR((*got.as_colour())[i], (*c.expected.as_colour())[i], 1e-6) << c.what;
        } else {
            EXPECT_EQ(got, c.expected) << c.what;
        }
    }
    // A colour field that ends as a number reads black.
    DimensionEnvironment env = environment_default_attributes({});
    // Multiplying the sky colour by a number yields the number 2, as in the table above. The
    // sampler then finds no colour in that field.
    env.timelines.push_back(timeline("visual/sky_color", track({num(0, 2)}, {}, TrackModifier::Multiply), {}));
    EXPECT_EQ(environment_sample_attributes(env, 0, {}).sky_color, (Rgb{0, 0, 0}));
}

TEST(Environment, MoonPhasesAndClamps) {
    // Phase names work with or without the minecraft: prefix, and an unknown name such as
    // half_moon falls back to 0.
    EXPECT_EQ(environment_moon_phase("minecraft:new_moon"), 4u);
    EXPECT_EQ(environment_moon_phase("waxing_gibbous"), 7u);
    EXPECT_EQ(environment_moon_phase("half_moon"), 0u);
    DimensionEnvironment env;
    // The phase has to be text: the number 5 is not taken as an index and gives 0.
    env.attributes["visual/moon_phase"] = AttributeValue::number(5);
    // Numbers outside 0..1 are clamped for these two fields, 7 to 1 and -2 to 0. Text in a numeric
    // field such as the cloud height gives the field's default instead.
    env.attributes["visual/star_brightness"] = AttributeValue::number(7);
    env.attributes["visual/sky_light_factor"] = AttributeValue::number(-2);
    env.attributes["visual/cloud_height"] = AttributeValue::text("high");
    EnvironmentAttributes a = environment_sample_attributes(env, 0, {});
    EXPECT_EQ(a.moon_phase, 0u);
    EXPECT_EQ(a.star_brightness, 1.0f);
    EXPECT_EQ(a.sky_light_factor, 0.0f);
    EXPECT_FLOAT_EQ(a.cloud_height, 192.33f);
}

TEST(Environment, WeatherTint) {
    EnvironmentAttributes clear;
    clear.sky_color = {0.5f, 0.6f, 1.0f};
    clear.star_brightness = 0.8f;
    clear.cloud_color = {1, 1, 1, 0.8f};

    // Without rain or thunder the tint must leave the colours and the light factor as they were.
    EnvironmentAttributes same = environment_apply_weather_tint(clear, 0, 0);
    EXPECT_EQ(same.sky_color, clear.sky_color);
    EXPECT_EQ(same.sky_light_factor, 1.0f);

    EnvironmentAttributes rain = environment_apply_weather_tint(clear, 1, 0);
    // Full rain moves the factor from 1 towards 0.24 by 0.3125: 1 - 0.76 x 0.3125 = 0.7625.
    EXPECT_FLOAT_EQ(rain.sky_light_factor, 0.7625f);
    EXPECT_EQ(rain.star_brightness, 0.0f);
    EXPECT_EQ(rain.cloud_color[3], 0.8f);  // alpha untouched
    // The brightness of the clear sky: 0.15 + 0.354 + 0.11 = 0.614, the blue channel being 1. Rain
    // then moves each channel 75% of the way to 0.6 of that grey, so red goes from 0.5 to about
    // 0.401.
    float luma = 0.3f * 0.5f + 0.59f * 0.6f + 0.11f;
    EXPECT_NEAR(rain.sky_color[0], 0.5f + (luma * 0.6f - 0.5f) * 0.75f, 1e-6);
    EXPECT_NEAR(rain.sky_light_color[2], 1.0f, 1e-6);
    // Blue stays at 1 while red drops to 0.8375, so rain turns the sky light bluish.
    EXPECT_NEAR(rain.sky_light_color[0], 1.0f + (0.48f - 1.0f) * 0.3125f, 1e-6);

    // Rain 1 with thunder 1 runs only the thunder pass.
    EnvironmentAttributes storm = environment_apply_weather_tint(clear, 1, 1);
    // The same target of 0.24 with a larger share gives about 0.599; adding the rain step on top
    // would end lower and fail.
    EXPECT_FLOAT_EQ(storm.sky_light_factor, 1.0f + (0.24f - 1.0f) * 0.52734375f);
    // Half rain, no thunder: half the way.
    EXPECT_FLOAT_EQ(environment_apply_weather_tint(clear, 0.5f, 0).sky_light_factor, 1.0f - 0.76f * 0.3125f * 0.5f);
}

TEST(Environment, HostileTimesAndBiomeIds) {
    // Converting an out-of-range double or NaN to an integer is undefined in C++, so these inputs
    // need explicit results: NaN gives 0 and huge values give the nearest limit. Fractions are cut
    // towards zero, so -2.9 gives -2 and not -3.
    EXPECT_EQ(environment_time_ticks(NAN), 0);
    EXPECT_EQ(environment_time_ticks(1e300), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(environment_time_ticks(-1e300), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(environment_time_ticks(-2.9), -2);

    // Extreme periods and times: no overflow, a value from the keyframes.
    for (int64_t period : {int64_t{1}, int64_t{0}, int64_t{-5}, std::numeric_limits<int64_t>::max()}) {
        DimensionEnvironment env;
        env.timelines.push_back(timeline("visual/sun_angle", track({num(-100, 0), num(100, 1)}), period));
        for (int64_t t : {std::numeric_limits<int64_t>::min(), int64_t{0}, std::numeric_limits<int64_t>::max()}) {
            // The exact value is left open for these periods, zero and negative ones included. It
            // must lie between the two keyframe values, which also rules out the -99 fallback.
            float v = number_at(env, "visual/sun_angle", t);
            EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << period << " " << t << " " << v;
        }
    }

    std::vector<BiomeEntry> biomes(2);
    biomes[1].visual_attributes["visual/fog_color"] = AttributeValue::colour({1, 1, 1, 1});
    EXPECT_EQ(environment_biome_attributes(biomes, 1).size(), 1u);
    // The id is an index into the list: 2 is one past the end of two biomes. Such an id, like a
    // missing one, gives an empty map, so evaluation goes on with the dimension's values.
    EXPECT_TRUE(environment_biome_attributes(biomes, 2).empty());
    EXPECT_TRUE(environment_biome_attributes(biomes, std::nullopt).empty());
}

}  // namespace
