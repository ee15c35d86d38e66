/*
 * Reduces a tree of JSON nodes to one model name with its tints and special kind.
 * icons_read_item_model enters reduce at depth 0; reduce picks a branch by the node's type and
 * recurses through reduce_member and fallback_or_first until a "model" or "special" node gives a
 * choice. An empty result means the branch draws nothing, and several callers then try their next
 * branch. Nothing is kept between calls.
 */
#include "gamedata/item_model_definition.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "net/namespaced_name.h"

namespace {

// Parsed files cannot nest deeper than the reader allows; trees built in memory are held
// to the same bound so that the recursion stays shallow whatever its caller hands in.
constexpr int kMaxNodeDepth = kJsonMaxDepth;

bool is_string_equal(const JsonValue& value, std::string_view text) {
    const std::string* s = value.as_string();
    return s && *s == text;
}

bool is_name(const JsonValue& value, std::string_view name) {
    const std::string* s = value.as_string();
    return s && strip_minecraft_prefix(*s) == name;
}

// Converting a double beyond the int64 range is undefined in C++, so both ends are tested before
// the cast. The upper literal rounds to 2^63 as a double, hence >= and not >.
int64_t saturating_int(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775807.0) return INT64_MAX;
    if (value <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(value);
}

// Written as a negated test so that NaN gives 0 along with zero and negatives. The cast drops the
// fraction: 127.5 gives 127.
uint64_t colormap_coordinate(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 18446744073709551615.0f) return UINT64_MAX;
    return static_cast<uint64_t>(value);
}

ItemTint grass_colour(const JsonValue& tint, const PngImage* colormap) {
    const float temperature = static_cast<float>(tint["temperature"].number_or(0.5));
    const float downfall = static_cast<float>(tint["downfall"].number_or(1.0));
    if (!colormap || colormap->width == 0 || colormap->height == 0) return {0.57f, 0.74f, 0.35f};
    const float tc = std::clamp(temperature, 0.0f, 1.0f);
    const float dc = std::clamp(downfall, 0.0f, 1.0f) * tc;
    // Coordinates are worked out for 256 pixels a side; the min keeps them inside a smaller image.
    const uint64_t x = std::min<uint64_t>(colormap_coordinate((1.0f - tc) * 255.0f), colormap->width - 1);
    const uint64_t y = std::min<uint64_t>(colormap_coordinate((1.0f - dc) * 255.0f), colormap->height - 1);
    const uint8_t* pixel = colormap->rgba.data() + (y * colormap->width + x) * 4;
    return {pixel[0] / 255.0f, pixel[1] / 255.0f, pixel[2] / 255.0f};
}

std::optional<ItemModelChoice> reduce(const JsonValue& node, const PngImage* colormap, std::string_view context,
                                      int depth);

std::optional<ItemModelChoice> reduce_member(const JsonValue& node, std::string_view member,
                                             const PngImage* colormap, std::string_view context, int depth) {
    return reduce(node[member], colormap, context, depth + 1);
}

// The fixed branch of a selection or range dispatch: its fallback, else its first case.
std::optional<ItemModelChoice> fallback_or_first(const JsonValue& node, std::string_view list,
                                                 const PngImage* colormap, std::string_view context, int depth) {
    // The first case is also tried when a fallback exists but reduces to nothing.
    if (auto chosen = reduce_member(node, "fallback", colormap, context, depth)) return chosen;
    const JsonArray* entries = node[list].as_array();
    if (entries && !entries->empty()) return reduce_member((*entries)[0], "model", colormap, context, depth + 1);
    return std::nullopt;
}

// "when" holds one context or a list of them; the text must match exactly, with no prefix
// stripped.
bool case_matches(const JsonValue& when, std::string_view context) {
    if (is_string_equal(when, context)) return true;
    if (const JsonArray* list = when.as_array())
        return std::any_of(list->begin(), list->end(), [&](const JsonValue& v) { return is_string_equal(v, context); });
    return false;
}

std::optional<ItemModelChoice> reduce(const JsonValue& node, const PngImage* colormap, std::string_view context,
                                      int depth) {
    if (depth > kMaxNodeDepth) return std::nullopt;
    const std::string* type_text = node["type"].as_string();
    if (!type_text) return std::nullopt;
    const std::string_view type = strip_minecraft_prefix(*type_text);

    if (type == "model") {
        std::vector<ItemTint> tints;
        // Each element gives a tint, white if it has no number, so positions stay in step with the
        // layers they colour.
        if (const JsonArray* list = node["tints"].as_array())
            for (const JsonValue& tint : *list) tints.push_back(item_tint_colour(tint, colormap));
        const std::string* model = node["model"].as_string();
        if (!model) return std::nullopt;
        return ItemModelChoice{std::string(strip_minecraft_prefix(*model)), std::move(tints), std::nullopt};
    }
    // The base is the model whose parents are walked later for textures and transforms. Without a
    // kind, special stays empty and the item is built from the base alone.
    if (type == "special") {
        const std::string* base = node["base"].as_string();
        if (!base) return std::nullopt;
        ItemModelChoice choice{std::string(strip_minecraft_prefix(*base)), {}, std::nullopt};
        if (const std::string* kind = node["model"]["type"].as_string())
            choice.special = std::string(strip_minecraft_prefix(*kind));
        return choice;
    }
    // The first part that draws something stands for the whole; the others are dropped.
    if (type == "composite") {
        if (const JsonArray* parts = node["models"].as_array())
            for (const JsonValue& part : *parts)
                if (auto chosen = reduce(part, colormap, context, depth + 1)) return chosen;
        return std::nullopt;
    }
    if (type == "condition") {
        // Every condition reads as false; "on_true" stands in only where "on_false" draws nothing.
        if (auto chosen = reduce_member(node, "on_false", colormap, context, depth)) return chosen;
        return reduce_member(node, "on_true", colormap, context, depth);
    }
    if (type == "select") {
        const JsonArray* cases = node["cases"].as_array();
        if (is_name(node["property"], "display_context") && cases) {
            // The first matching case is final: if its model reduces to nothing, the fallback is
            // not tried.
            for (const JsonValue& entry : *cases)
                if (case_matches(entry["when"], context)) return reduce_member(entry, "model", colormap, context, depth + 1);
        }
        return fallback_or_first(node, "cases", colormap, context, depth);
    }
    if (type == "range_dispatch") return fallback_or_first(node, "entries", colormap, context, depth);
    return std::nullopt;
}

}  // namespace

// "value" goes before "default", and a tint with neither number is white. The colour is the low 24
// bits, so negatives work by two's complement: -65536 ends in FF0000 and gives pure red.
ItemTint item_tint_colour(const JsonValue& tint, const PngImage* grass_colormap) {
    if (is_name(tint["type"], "grass")) return grass_colour(tint, grass_colormap);
    std::optional<double> number = tint["value"].as_number();
    if (!number) number = tint["default"].as_number();
    if (!number) return {1.0f, 1.0f, 1.0f};
    const uint64_t v = static_cast<uint64_t>(saturating_int(*number));
    return {((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f, (v & 0xFF) / 255.0f};
}

std::optional<ItemModelChoice> icons_read_item_model(const JsonValue& node, const PngImage* grass_colormap,
                                                     std::string_view context) {
    return reduce(node, grass_colormap, context, 0);
}
