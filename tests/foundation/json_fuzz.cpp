// Reads arbitrary bytes as JSON. Whatever reads must write, read back to an equal value
// (a number too large for a double is written as null, so it reads back as Null), and
// write again to the same text; whatever fails must name a position inside the input.
#include "foundation/json.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool same_after_writing(const JsonValue& original, const JsonValue& reread) {
    if (auto x = original.as_number(); x && !std::isfinite(*x)) return reread.is_null();
    if (original.kind() != reread.kind()) return false;
    if (const JsonArray* a = original.as_array()) {
        const JsonArray& b = *reread.as_array();
        if (a->size() != b.size()) return false;
        for (size_t i = 0; i < a->size(); ++i)
            if (!same_after_writing((*a)[i], b[i])) return false;
        return true;
    }
    if (const JsonObject* a = original.as_object()) {
        const JsonObject& b = *reread.as_object();
        if (a->size() != b.size()) return false;
        auto member = b.begin();
        for (const JsonMember& m : *a) {
            if (m.key != member->key || !same_after_writing(m.value, member->value)) return false;
            ++member;
        }
        return true;
    }
    return original == reread;
}

// Walks down the first member or element of each level and changes the deepest
// object reached: a long text, an array and a removal, chosen by the input's size.
void change_deep_inside(JsonValue& value, size_t size) {
    JsonValue* at = &value;
    JsonObject* deepest = nullptr;
    for (;;) {
        if (JsonObject* object = at->as_object(); object && !object->empty()) {
            deepest = object;
            const std::string first_key = object->begin()->key;
            at = object->find(first_key);
        } else if (JsonArray* array = at->as_array(); array && !array->empty()) {
            at = &array->front();
        } else {
            break;
        }
    }
    if (!deepest) return;
    const std::string first_key = deepest->begin()->key;
    switch (size % 3) {
        case 0: (*deepest)[first_key] = JsonValue(std::string(40, 'x')); break;
        case 1: (*deepest)["zz"] = JsonValue(JsonArray{JsonValue("a text longer than sixteen bytes")}); break;
        default: deepest->erase(first_key); break;
    }
}

}  // namespace

int json_fuzz_one_input(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = json_parse(text);
    if (!value.ok()) {
        const std::string& message = value.error().message;
        std::string_view prefix = "JSON-fout op positie ";
        if (message.compare(0, prefix.size(), prefix) != 0) std::abort();
        size_t position = std::strtoull(message.c_str() + prefix.size(), nullptr, 10);
        if (position > size) std::abort();
        return 0;
    }
    std::string written = json_to_string(*value);
    auto again = json_parse(written);
    if (!again.ok()) std::abort();
    if (json_to_string(*again) != written) std::abort();
    // The copy and the written-and-read value come by separate roads and must meet.
    if (!same_after_writing(json_clone(*value), *again)) std::abort();
    std::string debug;
    json_debug_format(*value, debug, JsonDebugMode::MultiLine);
    // Changed in place deep down, then dropped: the sanitizers see what is not freed
    // or freed twice.
    change_deep_inside(*value, size);
    return 0;
}
