/*
 * Works out the colours, angles and light levels of the sky for one moment. Sampling asks for each
 * attribute by key: a base value is chosen, then each timeline track for that key is evaluated at
 * the given time and combined into it. A track finds the pair of keyframes around the time, eases
 * the progress between them and interpolates. The weather tint is a separate step on the sampled
 * result, so it must run after sampling and on a fresh sample, or the darkening adds up.
 */
#include "world/environment.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "world/float_cast.h"

namespace {

// Text that does not parse as a colour becomes transparent black instead of an error.
Rgba hex(std::string_view text) { return parse_hex_colour(text).value_or(Rgba{0, 0, 0, 0}); }

// Tick arithmetic on values that may be anything a server sends: held at the limits
// instead of overflowing.
int64_t add_ticks(int64_t a, int64_t b) {
    int64_t out = 0;
    // A sum overflows only when both operands have the same sign, so the sign of b alone tells
    // which limit was passed.
    if (__builtin_add_overflow(a, b, &out)) return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return out;
}
int64_t sub_ticks(int64_t a, int64_t b) {
    int64_t out = 0;
    // Here the sign test is reversed: taking away a negative b can only overflow upwards.
    if (__builtin_sub_overflow(a, b, &out)) return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return out;
}

// A stretch between two neighbouring keyframes. The pointers refer into the track's keyframe list,
// so a segment must not outlive it. With a period, start may be negative and end may lie past the
// period.
struct Segment {
    const AttributeValue* from;
    const AttributeValue* to;
    int64_t start;
    int64_t end;
};

float ease(const EaseKind& kind, float p) {
    switch (kind.shape) {
        case EaseShape::Linear: return p;
        // Zero progress holds the earlier keyframe's value until the segment's end tick.
        case EaseShape::Constant: return 0.0f;
        case EaseShape::CubicBezier: return environment_cubic_ease(p, kind.control);
    }
    return p;
}

AttributeValue interpolate(const AttributeValue& from, const AttributeValue& to, float t) {
    const float* fa = from.as_number();
    const float* fb = to.as_number();
    if (fa && fb) return AttributeValue::number(*fa + (*fb - *fa) * t);
    const Rgba* ca = from.as_colour();
    const Rgba* cb = to.as_colour();
    if (ca && cb) {
        Rgba out{};
        for (size_t i = 0; i < 4; ++i) out[i] = (*ca)[i] + ((*cb)[i] - (*ca)[i]) * t;
        return AttributeValue::colour(out);
    }
    // Text, or two values of different kinds, cannot be blended, so the value switches in one step
    // once t reaches 1.
    return t >= 1.0f ? to : from;
}

// Needs at least one keyframe, in rising tick order, because the search takes the first segment
// that ends after the time. With period 24000 and keys at 1000 and 13000, the segments are
// -11000..1000, 1000..13000 and 13000..25000. Time -500 becomes position 23500, falls in the third
// and gives progress 10500 / 12000 = 0.875.
AttributeValue track_value(const TimelineTrack& track, const std::optional<int64_t>& period, int64_t time) {
    const std::vector<Keyframe>& keys = track.keyframes;
    if (keys.size() == 1) return keys.front().value;

    std::vector<Segment> segments;
    segments.reserve(keys.size() + 1);
    const Keyframe& first = keys.front();
    const Keyframe& last = keys.back();
    // Leads from the last key of the previous cycle to the first key of this one, for positions
    // before the first key.
    if (period) segments.push_back({&last.value, &first.value, sub_ticks(last.ticks, *period), first.ticks});
    for (size_t i = 0; i + 1 < keys.size(); ++i)
        segments.push_back({&keys[i].value, &keys[i + 1].value, keys[i].ticks, keys[i + 1].ticks});
    if (period) segments.push_back({&last.value, &first.value, last.ticks, add_ticks(first.ticks, *period)});

    int64_t position = time;
    // A period below 1 is kept out of the remainder, where zero would be undefined; the raw time
    // is used then.
    if (period && *period >= 1) {
        position = time % *period;
        // The remainder takes the sign of the time, so a negative time needs one period added to
        // land in the cycle.
        if (position < 0) position += *period;
    }

    // Stays the choice when the time is past every segment, so a track without a period holds its
    // last value.
    const Segment* segment = &segments.back();
    for (const Segment& s : segments) {
        if (s.end > position) {
            segment = &s;
            break;
        }
    }
    // These two returns hold the end values outside the segment. They also catch a segment of zero
    // length, so the division below never has a zero span.
    if (position <= segment->start) return *segment->from;
    if (position >= segment->end) return *segment->to;
    // Differences of i64 ticks can exceed i64; long double keeps the ratio sound.
    long double span = static_cast<long double>(segment->end) - static_cast<long double>(segment->start);
    long double done = static_cast<long double>(position) - static_cast<long double>(segment->start);
    float p = static_cast<float>(done / span);
    return interpolate(*segment->from, *segment->to, ease(track.ease, p));
}

// Applies one track's value to the value so far. When the modifier has no rule for the two kinds,
// such as Maximum on colours or Add on a number and a colour, the track's value simply replaces
// the earlier one.
AttributeValue combine(const AttributeValue& so_far, const AttributeValue& track, TrackModifier modifier) {
    if (modifier == TrackModifier::Override) return track;
    const float* na = so_far.as_number();
    const float* nb = track.as_number();
    const Rgba* ca = so_far.as_colour();
    const Rgba* cb = track.as_colour();
    switch (modifier) {
        case TrackModifier::Multiply:
            if (na && nb) return AttributeValue::number(*na * *nb);
            if (ca && cb) {
                Rgba out{};
                for (size_t i = 0; i < 4; ++i) out[i] = (*ca)[i] * (*cb)[i];
                return AttributeValue::colour(out);
            }
            break;
        case TrackModifier::Add:
            if (na && nb) return AttributeValue::number(*na + *nb);
            if (ca && cb) {
                Rgba out{};
                // Colour sums are capped at 1 per channel, alpha included, so 0.7 + 0.5 gives 1;
                // number sums above have no cap.
                for (size_t i = 0; i < 4; ++i) out[i] = std::min((*ca)[i] + (*cb)[i], 1.0f);
                return AttributeValue::colour(out);
            }
            break;
        case TrackModifier::Maximum:
        case TrackModifier::Minimum:
            if (na && nb) {
                if (std::isnan(*nb)) return so_far;
                bool larger = modifier == TrackModifier::Maximum;
                return AttributeValue::number(larger ? std::max(*na, *nb) : std::min(*na, *nb));
            }
            break;
        case TrackModifier::Override: break;
    }
    return track;
}

// Clamped to 0..1, NaN as 0 so that no later step sees it.

Rgb rgb_of(const AttributeValue& value) {
    if (const Rgba* c = value.as_colour()) return {(*c)[0], (*c)[1], (*c)[2]};
    return {0, 0, 0};
}
Rgba rgba_of(const AttributeValue& value) {
    if (const Rgba* c = value.as_colour()) return *c;
    return {0, 0, 0, 0};
}
float number_of(const AttributeValue& value, float otherwise) {
    if (const float* n = value.as_number()) return *n;
    return otherwise;
}

// The weights add up to 1, so a grey keeps its own level.
float luma(const Rgb& c) { return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2]; }

Rgb rgb3(const Rgba& c) { return {c[0], c[1], c[2]}; }
// Leaves alpha as it was, so weather changes the colour of clouds and sunrise but not their
// opacity.
void set_rgb(Rgba& c, const Rgb& v) {
    c[0] = v[0];
    c[1] = v[1];
    c[2] = v[2];
}

// Strengths of one kind of weather at full level. q0 scales the sky's luma into a grey and q1 is
// how far the sky moves to it; q2 and q3 do the same for clouds. q567 multiplies fog and sunrise
// per channel, and q8 is the pull on sky light.
struct WeatherPass {
    float q0, q1, q2, q3;
    Rgb q567;
    float q8;
};

void weather_pass(EnvironmentAttributes& a, const WeatherPass& q, float t) {
    float sky_grey = luma(a.sky_color) * q.q0;
    // The inner blend is the full-strength target and the outer one goes towards it by t. White
    // sky in full rain: the grey is 0.6, the target 1 - 0.4 * 0.75 = 0.7, and half rain gives
    // 0.85.
    a.sky_color = lerp_rgb(a.sky_color, lerp_rgb(a.sky_color, {sky_grey, sky_grey, sky_grey}, q.q1), t);
    a.fog_color = lerp_rgb(a.fog_color, {a.fog_color[0] * q.q567[0], a.fog_color[1] * q.q567[1], a.fog_color[2] * q.q567[2]}, t);
    Rgb cloud = rgb3(a.cloud_color);
    float cloud_grey = luma(cloud) * q.q2;
    set_rgb(a.cloud_color, lerp_rgb(cloud, lerp_rgb(cloud, {cloud_grey, cloud_grey, cloud_grey}, q.q3), t));
    a.sky_light_color = lerp_rgb(a.sky_light_color, lerp_rgb(a.sky_light_color, {0.48f, 0.48f, 1.0f}, q.q8), t);
    // Moves towards 0.24 without reaching it: in full rain a factor of 1 becomes 1 - 0.76 * 0.3125
    // = 0.7625.
    a.sky_light_factor = a.sky_light_factor + (0.24f - a.sky_light_factor) * q.q8 * t;
    a.star_brightness *= 1.0f - t;
    Rgb sunrise = rgb3(a.sunrise_sunset_color);
    set_rgb(a.sunrise_sunset_color, lerp_rgb(sunrise, {sunrise[0] * q.q567[0], sunrise[1] * q.q567[1], sunrise[2] * q.q567[2]}, t));
}

}  // namespace

// Does not clamp t, so a value outside 0..1 carries on past the end colours.
Rgb lerp_rgb(const Rgb& from, const Rgb& to, float t) {
    return {from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t, from[2] + (to[2] - from[2]) * t};
}

DimensionEnvironment environment_default_attributes(std::span<const Timeline> timelines) {
    DimensionEnvironment env;
    env.timelines.assign(timelines.begin(), timelines.end());
    env.clock = "overworld";
    AmbientSounds ambient;
    ambient.mood = AmbientMood{"ambient.cave", 6000, 8, 2.0};
    env.ambient_sounds = std::move(ambient);
    BackgroundMusic music;
    music.default_music = MusicDefinition{"music.game", 12000, 24000, false};
    music.creative = MusicDefinition{"music.creative", 12000, 24000, false};
    env.background_music = std::move(music);
    // Only these keys get a dimension value; the others that sampling asks for start from its own
    // fallbacks, which the timelines then change.
    env.attributes["visual/sky_color"] = AttributeValue::colour(hex("#78a7ff"));
    env.attributes["visual/fog_color"] = AttributeValue::colour(hex("#c0d8ff"));
    env.attributes["visual/cloud_color"] = AttributeValue::colour(hex("#ccffffff"));
    env.attributes["visual/ambient_light_color"] = AttributeValue::colour(hex("#0a0a0a"));
    env.attributes["visual/cloud_height"] = AttributeValue::number(192.33f);
    env.has_skylight = true;
    return env;
}

AttributeValue environment_eval_attribute(const DimensionEnvironment& environment, std::string_view key,
                                          const AttributeMap& biome_attributes, int64_t time_ticks,
                                          const AttributeValue& fallback) {
    AttributeValue value = fallback;
    if (auto it = biome_attributes.find(key); it != biome_attributes.end()) {
        value = it->second;
    } else if (auto dim = environment.attributes.find(key); dim != environment.attributes.end()) {
        value = dim->second;
    }
    for (const Timeline& timeline : environment.timelines) {
        auto track = timeline.tracks.find(key);
        if (track == timeline.tracks.end() || track->second.keyframes.empty()) continue;
        // Each track works on the result of the timelines before it, so order matters: 0.5 with
        // Add 0.2 and then Multiply 0.5 gives 0.35, the other way round 0.45.
        value = combine(value, track_value(track->second, timeline.period_ticks, time_ticks), track->second.modifier);
    }
    return value;
}

EnvironmentAttributes environment_sample_attributes(const DimensionEnvironment& environment, int64_t time_ticks,
                                                    const AttributeMap& biome_attributes) {
    auto eval = [&](std::string_view key, AttributeValue fallback) {
        return environment_eval_attribute(environment, key, biome_attributes, time_ticks, fallback);
    };
    // The fallback text counts only when neither biome nor dimension has the key. A value that is
    // not a colour turns black in rgb_of or rgba_of instead.
    auto colour = [&](std::string_view key, std::string_view fallback) {
        return eval(key, AttributeValue::colour(hex(fallback)));
    };
    // Every number field reads its own default when the value has another kind.
    auto number = [&](std::string_view key, float fallback) {
        return number_of(eval(key, AttributeValue::number(fallback)), fallback);
    };

    EnvironmentAttributes a;
    a.sky_color = rgb_of(colour("visual/sky_color", "#000000"));
    a.fog_color = rgb_of(colour("visual/fog_color", "#000000"));
    a.sunrise_sunset_color = rgba_of(colour("visual/sunrise_sunset_color", "#00000000"));
    a.sun_angle = number("visual/sun_angle", 0);
    a.moon_angle = number("visual/moon_angle", 0);
    a.star_angle = number("visual/star_angle", 0);
    // Timeline modifiers can push a number out of range, such as 0.8 with Add 0.5, so the
    // fractions are clamped after evaluation.
    a.star_brightness = unit_clamped(number("visual/star_brightness", 0));
    AttributeValue phase = eval("visual/moon_phase", AttributeValue::text("full_moon"));
    a.moon_phase = phase.as_text() ? environment_moon_phase(*phase.as_text()) : 0;
    a.cloud_color = rgba_of(colour("visual/cloud_color", "#00000000"));
    a.cloud_height = number("visual/cloud_height", 192.33f);
    a.sky_light_factor = unit_clamped(number("visual/sky_light_factor", 1));
    a.sky_light_color = rgb_of(colour("visual/sky_light_color", "#ffffff"));
    a.ambient_light_color = rgb_of(colour("visual/ambient_light_color", "#000000"));
    a.water_fog_color = rgb_of(colour("visual/water_fog_color", "#050533"));
    a.has_skylight = environment.has_skylight;
    return a;
}

EnvironmentAttributes environment_apply_weather_tint(EnvironmentAttributes attributes, float rain_level,
                                                     float thunder_level) {
    static constexpr WeatherPass kRain{0.6f, 0.75f, 0.24f, 0.5f, {0.5f, 0.5f, 0.6f}, 0.3125f};
    static constexpr WeatherPass kThunder{0.24f, 0.94f, 0.095f, 0.94f, {0.25f, 0.25f, 0.3f}, 0.52734375f};
    // Thunder takes the place of its share of the rain: rain 1 with thunder 0.4 gives a rain pass
    // of 0.6 and then a thunder pass of 0.4 on the tinted result.
    float rain = std::max(rain_level - thunder_level, 0.0f);
    if (rain > 0) weather_pass(attributes, kRain, rain);
    if (thunder_level > 0) weather_pass(attributes, kThunder, thunder_level);
    return attributes;
}

const AttributeMap& environment_biome_attributes(std::span<const BiomeEntry> biomes, std::optional<size_t> biome_id) {
    // Static, so the returned reference stays valid after the call. Otherwise the result refers
    // into biomes and lasts only as long as that list.
    static const AttributeMap kNone;
    if (!biome_id || *biome_id >= biomes.size()) return kNone;
    return biomes[*biome_id].visual_attributes;
}

int64_t environment_time_ticks(double time_of_day) { return float_to_i64_saturating(time_of_day); }

uint32_t environment_moon_phase(std::string_view name) {
    // The position in this list is the phase number, so the order must stay.
    static constexpr std::string_view kPhases[] = {"full_moon",     "waning_gibbous",  "third_quarter",
                                                   "waning_crescent", "new_moon",      "waxing_crescent",
                                                   "first_quarter", "waxing_gibbous"};
    name = strip_minecraft_prefix(name);
    for (uint32_t i = 0; i < 8; ++i)
        if (kPhases[i] == name) return i;
    return 0;
}

// Finds the curve parameter s whose x equals p, then returns y at that s. Controls (0.5, 0, 0.5,
// 1) with p = 0.296875 give s = 0.25 and a result of 0.15625. The result can leave 0..1 when y1 or
// y2 does.
float environment_cubic_ease(float p, const std::array<float, 4>& control) {
    const float x1 = control[0], y1 = control[1], x2 = control[2], y2 = control[3];
    const float a = 3 * x1 - 3 * x2 + 1, b = 3 * x2 - 6 * x1, c = 3 * x1;
    auto x_at = [&](float s) { return ((a * s + b) * s + c) * s; };
    auto slope_at = [&](float s) { return (3 * a * s + 2 * b) * s + c; };
    constexpr float kClose = 0.00001f;

    float s = p;
    bool found = std::fabs(x_at(s) - p) < kClose;
    for (int step = 0; !found && step < 4; ++step) {
        float slope = slope_at(s);
        // On a flat or falling stretch a Newton step would be huge or go the wrong way, so the
        // search passes to bisection.
        if (slope < kClose) break;
        s -= std::clamp((x_at(s) - p) / slope, -0.25f, 0.25f);
        found = std::fabs(x_at(s) - p) < kClose;
    }
    if (!found) {
        // Halving relies on x rising with s, which holds for x1 and x2 within 0..1. It starts from
        // the s Newton left, and the step limit ends it even if the tolerance is never met.
        float low = 0, high = 1;
        for (int step = 0; step < 40; ++step) {
            float error = x_at(s) - p;
            if (std::fabs(error) < kClose) break;
            if (error < 0) low = s;
            else high = s;
            s = (low + high) * 0.5f;
        }
    }
    const float ay = 3 * y1 - 3 * y2 + 1, by = 3 * y2 - 6 * y1, cy = 3 * y1;
    return ((ay * s + by) * s + cy) * s;
}
