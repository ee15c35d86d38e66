// JSON values, the reader and the compact writer. JsonValue is the one document tree
// of the program: JSON files, HTTP bodies, status replies, text components and every
// NBT value end up here. Numbers are doubles only; objects keep their members sorted
// by key bytes, so iteration and output never depend on the order of the source text.
//
// The reader is strict about structure but lenient where old peers are sloppy: raw
// control characters inside strings are kept, lone surrogate escapes become U+FFFD,
// and numbers accept a leading '+' exponent sign, "1." and "007". Nesting stops at
// depth 64. Everything here is pure and thread-compatible; the only shared state is
// the immutable null behind json_index.
#pragma once

#include "base/error.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

struct JsonValue;
struct JsonMember;

using JsonArray = std::vector<JsonValue>;

// The block of storage a parsed document's objects share; see JsonObject.
struct JsonArena;

// A map from key to value kept as an array sorted by key bytes (unsigned, a prefix
// first), each key at most once. Lookups are binary searches; building from parsed
// members sorts once. Keys cannot be changed in place, so the order always holds.
//
// The members of the small objects the reader makes live in one arena per document,
// which each such object holds a count on; the arena goes when its last object does.
// An object that grows, or is copied, moves its members to a heap block of its own.
class JsonObject {
public:
    JsonObject() = default;
    ~JsonObject();
    JsonObject(const JsonObject& other);
    JsonObject(JsonObject&& other) noexcept;
    JsonObject& operator=(const JsonObject& other);
    JsonObject& operator=(JsonObject&& other) noexcept;

    // Sorts the members by key; of equal keys the last one wins.
    static JsonObject from_members(std::vector<JsonMember> members);

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::span<const JsonMember> members() const;
    const JsonMember* begin() const;
    const JsonMember* end() const;

    const JsonValue* find(std::string_view key) const;
    JsonValue* find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    // Inserts or replaces; the old value of the key, if any, is destroyed.
    JsonValue& insert_or_assign(std::string key, JsonValue value);
    // The member's value, inserted as Null when absent.
    JsonValue& operator[](std::string_view key);
    // True when the key was present.
    bool erase(std::string_view key);
    void clear();

    friend bool operator==(const JsonObject& a, const JsonObject& b);

private:
    friend struct JsonObjectAccess;  // the reader fills objects in place

    size_t lower_bound(std::string_view key) const;
    // Room for one more member in a heap block of this object's own.
    void make_room_for_one();

    JsonMember* members_ = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
    JsonArena* arena_ = nullptr;  // set when members_ lies in a document's arena
};

// The six variants, in the order of JsonValue::data's alternatives.
enum class JsonKind : uint8_t { Null, Bool, Number, String, Array, Object };

struct JsonValue {
    std::variant<std::monostate, bool, double, std::string, JsonArray, JsonObject> data;

    JsonValue() = default;
    // Copied, moved and freed in json.cpp: the variant's work over all six kinds is
    // compiled there once, not in every file that keeps a JSON value.
    JsonValue(const JsonValue& other);
    JsonValue(JsonValue&& other) noexcept;
    JsonValue& operator=(const JsonValue& other);
    JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue();
    JsonValue(std::nullptr_t) {}
    JsonValue(bool b) : data(b) {}
    // Every arithmetic type but bool is a Number (integers above 2^53 lose precision).
    template <class T>
        requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
    JsonValue(T number) : data(static_cast<double>(number)) {}
    JsonValue(std::string text) : data(std::move(text)) {}
    // Texts are made in their place in `data`: one copy, no temporary to move from.
    JsonValue(std::string_view text) : data(std::in_place_type<std::string>, text) {}
    JsonValue(const char* text) : data(std::in_place_type<std::string>, text) {}
    JsonValue(JsonArray array) : data(std::move(array)) {}
    JsonValue(JsonObject object) : data(std::move(object)) {}

    JsonKind kind() const { return static_cast<JsonKind>(data.index()); }
    bool is_null() const { return data.index() == 0; }
    bool is_bool() const { return data.index() == 1; }
    bool is_number() const { return data.index() == 2; }
    bool is_string() const { return data.index() == 3; }
    bool is_array() const { return data.index() == 4; }
    bool is_object() const { return data.index() == 5; }

    // The payload when the value has that variant, else nothing / null.
    std::optional<bool> as_bool() const;
    std::optional<double> as_number() const;
    const std::string* as_string() const { return std::get_if<std::string>(&data); }
    std::string* as_string() { return std::get_if<std::string>(&data); }
    const JsonArray* as_array() const { return std::get_if<JsonArray>(&data); }
    JsonArray* as_array() { return std::get_if<JsonArray>(&data); }
    const JsonObject* as_object() const { return std::get_if<JsonObject>(&data); }
    JsonObject* as_object() { return std::get_if<JsonObject>(&data); }

    // The payload, or the fallback for any other variant.
    bool bool_or(bool fallback) const;
    double number_or(double fallback) const;
    std::string_view string_or(std::string_view fallback) const;

    // Member lookup as json_index: the shared Null when absent or not an Object.
    const JsonValue& operator[](std::string_view key) const;
    // Element lookup: the shared Null when out of range or not an Array.
    const JsonValue& operator[](size_t index) const;

    // Deep equality; Numbers compare as doubles (so -0 equals 0).
    friend bool operator==(const JsonValue& a, const JsonValue& b);
};

struct JsonMember {
    std::string key;
    JsonValue value;

    friend bool operator==(const JsonMember& a, const JsonMember& b);
};

inline std::span<const JsonMember> JsonObject::members() const { return {members_, size_}; }
inline const JsonMember* JsonObject::begin() const { return members_; }
inline const JsonMember* JsonObject::end() const { return members_ + size_; }

// Nesting limit of the reader: the top-level value has depth 0, and a value deeper
// than this fails with "te diep genest".
inline constexpr int kJsonMaxDepth = 64;

// Reads one JSON text. Errors have kind InvalidData and the whole message
// "JSON-fout op positie <byte offset>: <reason>".
Result<JsonValue> json_parse(std::string_view text);

// Appends the compact text of the value (no whitespace, members in key order).
void json_write(const JsonValue& value, std::string& out);
std::string json_to_string(const JsonValue& value);
// Appends the text quoted and escaped as a JSON string; <, & and > are escaped too,
// so the output can sit inside HTML.
void json_write_string(std::string_view text, std::string& out);

// The member's value; nothing when the value is not an Object or lacks the key.
const JsonValue* json_get(const JsonValue& value, std::string_view key);
JsonValue* json_get(JsonValue& value, std::string_view key);
// The member's value or the shared static Null; never fails.
const JsonValue& json_index(const JsonValue& value, std::string_view key);
// The one shared, immutable Null.
const JsonValue& json_null();

JsonValue json_clone(const JsonValue& value);

// Diagnostic rendering: Null, Bool(true), Number(1.5), String("a\"b"), Array([...]),
// Object({"key": ...}). Multi-line mode puts each nested item on its own line,
// indented by four blanks per level and followed by a comma; `indent` is the level
// of the surrounding rendering the text is embedded in.
enum class JsonDebugMode { SingleLine, MultiLine };
void json_debug_format(const JsonValue& value, std::string& out,
                       JsonDebugMode mode = JsonDebugMode::SingleLine, int indent = 0);
std::string json_debug_format(const JsonValue& value,
                              JsonDebugMode mode = JsonDebugMode::SingleLine);
