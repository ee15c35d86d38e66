/*
 * Turns a block state into the list of models it shows. The block's JSON file comes through the
 * cache, then either the first matching "variants" key or every "multipart" case whose condition
 * holds is selected, and each selected value becomes a ModelRef. Variant keys and case conditions
 * both end in blockstate_value_matches, which compares property values as text, so JSON booleans
 * and numbers are first written out as text.
 */
#include "gamedata/blockstate_files.h"

#include <charconv>

namespace {

// Calls visit for every piece between the separators, empty pieces included.
template <class Visit>
bool every_piece(std::string_view text, char separator, Visit visit) {
    while (true) {
        const size_t end = text.find(separator);
        if (!visit(text.substr(0, end))) return false;
        if (end == std::string_view::npos) return true;
        text.remove_prefix(end + 1);
    }
}

// The shortest decimal text that reads back as the number, without exponent.
std::string number_text(double value) {
    // Fixed notation writes out every zero, so a number such as 1e308 needs over 300 characters.
    char buffer[400];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc()) return {};
    return std::string(buffer, end);
}

bool property_test_holds(const std::string& name, const JsonValue& wanted, const StateProperties& state) {
    if (const std::string* s = wanted.as_string()) return blockstate_value_matches(state.properties, name, *s);
    std::string text;
    // State values are text, so true is compared as "true" and 1 as "1"; null, arrays and objects
    // fail the test.
    if (std::optional<bool> b = wanted.as_bool()) text = *b ? "true" : "false";
    else if (std::optional<double> n = wanted.as_number()) text = number_text(*n);
    else return false;
    return blockstate_value_matches(state.properties, name, text);
}

std::optional<ModelRef> model_ref_of(const JsonValue& value) {
    const std::string* model = value["model"].as_string();
    if (!model) return std::nullopt;
    return ModelRef{std::string(strip_minecraft_prefix(*model)), json_quarter_turns(json_get(value, "x")),
                    json_quarter_turns(json_get(value, "y"))};
}

}  // namespace

std::shared_ptr<const JsonValue> assets_load_blockstate_json(AssetCache& cache, std::string_view block) {
    auto found = cache.blockstate_files.find(block);
    if (found != cache.blockstate_files.end()) return found->second;
    std::shared_ptr<const JsonValue> parsed;
    Result<std::string> text = asset_read_text(cache, "assets/minecraft/blockstates/" + std::string(block) + ".json");
    if (text) {
        Result<JsonValue> value = json_parse(*text);
        if (value) parsed = std::make_shared<const JsonValue>(std::move(value).value());
    }
    // A null result is stored too, so a missing or malformed file is not read and parsed again for
    // the block's next state.
    cache.blockstate_files.emplace(std::string(block), parsed);
    return parsed;
}

bool blockstate_value_matches(const PropertyPairs& properties, std::string_view name, std::string_view alternatives) {
    for (const BlockProperty& property : properties) {
        if (property.key != name) continue;
        bool listed = false;
        // The visitor returns false to stop at the first hit, so the result of the walk is ignored
        // and listed holds the answer.
        every_piece(alternatives, '|', [&](std::string_view alternative) {
            listed = alternative == property.value;
            return !listed;
        });
        if (listed) return true;
    }
    return false;
}

// Every piece between commas must hold, while one alternative within a piece is enough:
// "facing=north|east,half=top" selects a state with facing=east and half=top, but not one with
// half=bottom. Empty pieces are passed over, and a piece without '=' rejects the whole key.
bool blockstate_variant_key_matches(std::string_view key, const PropertyPairs& properties) {
    return every_piece(key, ',', [&](std::string_view piece) {
        if (piece.empty()) return true;
        const size_t equals = piece.find('=');
        if (equals == std::string_view::npos) return false;
        return blockstate_value_matches(properties, piece.substr(0, equals), piece.substr(equals + 1));
    });
}

bool blockstate_when_matches(const JsonValue& condition, const StateProperties& state) {
    const JsonObject* object = condition.as_object();
    if (!object) return true;
    // "OR" is tried before "AND", and either one decides alone: members beside it are not looked
    // at. An empty "OR" list fails, an empty "AND" list holds.
    if (const JsonArray* any = condition["OR"].as_array()) {
        for (const JsonValue& element : *any)
            if (blockstate_when_matches(element, state)) return true;
        return false;
    }
    if (const JsonArray* all = condition["AND"].as_array()) {
        for (const JsonValue& element : *all)
            if (!blockstate_when_matches(element, state)) return false;
        return true;
    }
    // Without "OR" or "AND" each member is a property test and all must hold, so an empty object
    // matches.
    for (const JsonMember& member : *object)
        if (!property_test_holds(member.key, member.value, state)) return false;
    return true;
}

std::optional<std::vector<ModelRef>> assets_read_blockstate(AssetCache& cache, const StateProperties& state) {
    // This pointer keeps the document alive; selected holds bare pointers into it until the refs
    // are made.
    std::shared_ptr<const JsonValue> file = assets_load_blockstate_json(cache, state.block);
    if (!file) return std::nullopt;

    std::vector<const JsonValue*> selected;
    if (const JsonObject* variants = (*file)["variants"].as_object()) {
        for (const JsonMember& member : *variants) {
            if (blockstate_variant_key_matches(member.key, state.properties)) {
                selected.push_back(&member.value);
                // Only the first matching key in the object's order counts, unlike multipart,
                // where the cases add up.
                break;
            }
        }
    } else if (const JsonArray* cases = (*file)["multipart"].as_array()) {
        for (const JsonValue& part : *cases) {
            if (!part.is_object()) continue;
            const JsonValue* when = json_get(part, "when");
            if (when && !blockstate_when_matches(*when, state)) continue;
            if (const JsonValue* apply = json_get(part, "apply")) selected.push_back(apply);
        }
    }

    std::vector<ModelRef> refs;
    for (const JsonValue* value : selected) {
        if (const JsonArray* list = value->as_array()) {
            if (list->empty()) return std::nullopt;
            // A list offers alternative models; the first is taken, so a state gives the same
            // model each time.
            value = &list->front();
        }
        // A value without a model name is skipped, and the state fails only when no ref is left.
        if (std::optional<ModelRef> ref = model_ref_of(*value)) refs.push_back(std::move(*ref));
    }
    if (refs.empty()) return std::nullopt;
    return refs;
}
