/*
 * Turns chat components, JSON-like trees of text, styles and translations, into flat strings. The
 * legacy walk carries two styles down the tree: the one a component inherits and the one last
 * written to the output, so codes appear only where the style changes. The plain walk gathers the
 * words without styles, and its caller then strips codes that were embedded in them. Both walks
 * render translation arguments first and hand them to the same lookup, and both stop at the same
 * depth limit. The packet readers at the end feed NBT values into the legacy walk.
 */
#include "net/text_component.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/lang.h"
#include "foundation/nbt.h"

namespace {

// The section sign is two bytes in UTF-8, so scans must step over it by its size and not by one.
constexpr std::string_view kSection = "\xC2\xA7";
constexpr std::string_view kReset = "\xC2\xA7r";
constexpr std::string_view kDoubleReset = "\xC2\xA7r\xC2\xA7r";
// A colour no component can have: an emitted state holding it differs from every
// real style, so the first run after it always writes its codes.
constexpr std::string_view kNoRealColour = "\x01";

struct NamedColour {
    std::string_view name;
    char code;
};

constexpr std::array<NamedColour, 16> kColourNames = {{
    {"black", '0'},     {"dark_blue", '1'},   {"dark_green", '2'}, {"dark_aqua", '3'},
    {"dark_red", '4'},  {"dark_purple", '5'}, {"gold", '6'},       {"gray", '7'},
    {"dark_gray", '8'}, {"blue", '9'},        {"green", 'a'},      {"aqua", 'b'},
    {"red", 'c'},       {"light_purple", 'd'}, {"yellow", 'e'},    {"white", 'f'},
}};

struct BuiltinTranslation {
    std::string_view key;
    std::string_view text;
};

// Enough for the text-only client, which has no language table, to show chat and
// the reasons a server gives for closing the connection.
constexpr std::array<BuiltinTranslation, 19> kBuiltinTranslations = {{
    {"chat.type.text", "<%s> %s"},
    {"chat.type.announcement", "[%s] %s"},
    {"chat.type.emote", "* %s %s"},
    {"commands.message.display.incoming", "%s fluistert: %s"},
    {"commands.message.display.outgoing", "Jij fluistert naar %s: %s"},
    {"multiplayer.player.joined", "%s is de server binnengekomen"},
    {"multiplayer.player.left", "%s heeft de server verlaten"},
    {"multiplayer.disconnect.kicked", "Je bent van de server gezet"},
    {"multiplayer.disconnect.banned", "Je bent verbannen van deze server"},
    {"multiplayer.disconnect.server_shutdown", "De server is gestopt"},
    {"multiplayer.disconnect.server_full", "De server is vol"},
    {"multiplayer.disconnect.not_whitelisted", "Je staat niet op de whitelist van deze server"},
    {"multiplayer.disconnect.duplicate_login", "Je bent ergens anders ingelogd"},
    {"multiplayer.disconnect.idling", "Je was te lang inactief"},
    {"multiplayer.disconnect.unverified_username",
     "Deze server controleert accounts; inloggen met een Microsoft-account kan Tovi nog niet"},
    {"multiplayer.disconnect.outdated_client", "De server gebruikt een nieuwere versie (%s)"},
    {"multiplayer.disconnect.outdated_server", "De server gebruikt een oudere versie (%s)"},
    {"multiplayer.disconnect.incompatible", "De server gebruikt een andere versie (%s)"},
    {"disconnect.timeout", "De verbinding is verlopen"},
}};

// Spelled out by range so that the result does not depend on the locale.
bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char to_lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Bytes in the UTF-8 sequence that starts with this byte, at least 1.
size_t utf8_sequence_length(uint8_t lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Gives "red" as the section sign plus "c", and "#FF8800" as the sign plus "#ff8800". Names must
// match exactly. Anything else gives no value, which lets the caller keep the inherited colour.
std::optional<std::string> colour_code(std::string_view value) {
    for (const NamedColour& colour : kColourNames) {
        if (colour.name == value) {
            std::string code(kSection);
            code.push_back(colour.code);
            return code;
        }
    }
    if (value.size() == 7 && value[0] == '#') {
        std::string code(kSection);
        code.push_back('#');
        for (size_t i = 1; i < 7; i++) {
            if (!is_hex_digit(value[i])) return std::nullopt;
            // Folding to lower case makes equal colours equal as strings, so two spellings of one
            // colour do not count as a style change.
            code.push_back(to_lower_ascii(value[i]));
        }
        return code;
    }
    return std::nullopt;
}

// Style flags arrive as JSON booleans, NBT bytes (Numbers) or, from sloppy
// servers, strings; any other type leaves the parent's flag alone.
std::optional<bool> style_flag(const JsonValue* value) {
    if (value == nullptr) return std::nullopt;
    // A string always decides the flag: anything other than "1" or "true" turns it off instead of
    // inheriting.
    if (const std::string* text = value->as_string()) return *text == "1" || *text == "true";
    if (std::optional<double> number = value->as_number()) return *number != 0.0;
    if (std::optional<bool> flag = value->as_bool()) return *flag;
    return std::nullopt;
}

// Adds codes without a reset, so the caller must write one first if older codes may still be
// active. The colour has to lead, because in the legacy format a colour code clears the formatting
// before it. Bold red becomes the codes c and l, in that order.
void append_style_codes(const TextStyle& style, std::string& out) {
    if (style.colour) out += *style.colour;
    auto flag = [&](bool set, char code) {
        if (!set) return;
        out += kSection;
        out.push_back(code);
    };
    flag(style.obfuscated, 'k');
    flag(style.bold, 'l');
    flag(style.strikethrough, 'm');
    flag(style.underlined, 'n');
    flag(style.italic, 'o');
}

// The shortest decimal that reads back to the same double, never with an exponent.
std::string number_text(double value) {
    // NaN and the infinities get fixed spellings before the conversion. Ordinary values follow the
    // shortest form: 5.0 gives "5" and 0.0000001 keeps all its zeros.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // The longest fixed form, the smallest subnormal, needs 327 characters.
    char buffer[400];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc()) return {};
    return std::string(buffer, end);
}

// Strips repeatedly, so "key.key.jump" becomes "jump"; a "key." further on in the text stays.
std::string_view strip_key_prefixes(std::string_view value) {
    while (value.starts_with("key.")) value.remove_prefix(4);
    return value;
}

// Works in one pass and does not look again at what it wrote: two resets in a row become one, four
// become two.
std::string replace_double_resets(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    while (true) {
        size_t found = text.find(kDoubleReset, start);
        if (found == std::string_view::npos) break;
        out.append(text.substr(start, found - start));
        out += kReset;
        start = found + kDoubleReset.size();
    }
    out.append(text.substr(start));
    return out;
}

// A member of another type counts as missing, so a component whose "text" is not a string falls
// through to "translate" and then "keybind".
const std::string* string_member(const JsonObject& object, std::string_view key) {
    const JsonValue* value = object.find(key);
    return value != nullptr ? value->as_string() : nullptr;
}

// The view points into the component's own string, so it must not outlive the component.
std::optional<std::string_view> fallback_of(const JsonObject& object) {
    if (const std::string* fallback = string_member(object, "fallback")) return *fallback;
    return std::nullopt;
}

const BuiltinTranslation* find_builtin(std::string_view key) {
    for (const BuiltinTranslation& entry : kBuiltinTranslations) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

// Only "%s" is a placeholder here; missing arguments show as '?'.
std::string fill_builtin(std::string_view text, std::span<const std::string> args) {
    std::string out;
    size_t next_arg = 0;
    size_t start = 0;
    while (true) {
        size_t found = text.find("%s", start);
        if (found == std::string_view::npos) break;
        out.append(text.substr(start, found - start));
        if (next_arg < args.size()) {
            out += args[next_arg++];
        } else {
            out.push_back('?');
        }
        start = found + 2;
    }
    out.append(text.substr(start));
    return out;
}

// Digits of an argument position; zero and numbers too large for 64 bits both
// mean the first argument.
size_t argument_index(std::string_view digits) {
    uint64_t number = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size() || number == 0) return 0;
    // Positions count from one: "2" gives index 1. The caller still has to check the index against
    // the number of arguments.
    return static_cast<size_t>(number - 1);
}

// Renders each argument to a string of its own before looking up the pattern, since a pattern may
// use arguments in any order or not at all. The arguments inherit this component's style and count
// as one level deeper.
void translate_into(const JsonObject& object, const std::string& key, const TextStyle& style,
                    std::string& out, TextStyle& emitted, int depth) {
    std::vector<std::string> args;
    const JsonValue* with = object.find("with");
    if (const JsonArray* list = with != nullptr ? with->as_array() : nullptr) {
        args.reserve(list->size());
        for (const JsonValue& element : *list) {
            std::string arg;
            TextStyle fresh;
            // The pattern may put the argument after any text, so its first run must open with
            // full codes instead of relying on what came before.
            fresh.colour = std::string(kNoRealColour);
            text_component_walk(element, style, arg, fresh, depth + 1);
            args.push_back(std::move(arg));
        }
    }
    std::string translated = translate_builtin(key, args, fallback_of(object));
    // The translation always opens with its own full codes: the text after an
    // argument inherits that argument's codes, so nothing can be assumed.
    out += kReset;
    append_style_codes(style, out);
    // Nested translations can stack resets: an unstyled inner one that opens with an argument
    // yields its own reset followed directly by the argument's.
    out += replace_double_resets(translated);
    emitted = style;
}

}  // namespace

// Starts from a copy of the parent and overrides only what the component states in a usable form.
// Under a bold red parent, a "bold" of false gives red without bold, while an unknown colour name
// leaves it red. A value that is not an object gets the parent style unchanged.
TextStyle text_style_codes(const JsonValue& component, const TextStyle& parent) {
    TextStyle style = parent;
    const JsonObject* object = component.as_object();
    if (object == nullptr) return style;
    if (const std::string* colour = string_member(*object, "color")) {
        if (std::optional<std::string> code = colour_code(*colour)) style.colour = std::move(code);
    }
    auto apply = [&](std::string_view key, bool& field) {
        if (std::optional<bool> flag = style_flag(object->find(key))) field = *flag;
    };
    apply("bold", style.bold);
    apply("italic", style.italic);
    apply("underlined", style.underlined);
    apply("strikethrough", style.strikethrough);
    apply("obfuscated", style.obfuscated);
    return style;
}

// Appends one run of text, with codes only if its style differs from the last one written. After
// plain "a", a red "b" adds a reset, the red code and "b"; a second red run adds just its text.
void text_emit_run(std::string_view text, const TextStyle& style, std::string& out,
                   TextStyle& emitted) {
    // Leaving before the comparison keeps empty components, often used as mere containers, from
    // writing codes.
    if (text.empty()) return;
    if (style != emitted) {
        // Codes can only switch formatting on, so dropping a flag or colour takes a reset and a
        // full rewrite.
        out += kReset;
        append_style_codes(style, out);
        emitted = style;
    }
    out.append(text);
}

// Appends the component and its descendants to the output in reading order. The emitted style must
// describe what was last written to that same output, so the two have to be passed along together.
void text_component_walk(const JsonValue& component, const TextStyle& parent, std::string& out,
                         TextStyle& emitted, int depth) {
    // Bounds the recursion, since the nesting comes from the input; anything deeper is left out
    // without an error.
    if (depth > kTextComponentMaxDepth) return;
    switch (component.kind()) {
    case JsonKind::Null:
    case JsonKind::Bool:
        return;
    case JsonKind::String:
        text_emit_run(*component.as_string(), parent, out, emitted);
        return;
    case JsonKind::Number:
        text_emit_run(number_text(*component.as_number()), parent, out, emitted);
        return;
    case JsonKind::Array: {
        const JsonArray& elements = *component.as_array();
        if (elements.empty()) return;
        // The first element's style is the parent style of the ones after it.
        text_component_walk(elements[0], parent, out, emitted, depth + 1);
        // Only an object can pass on a style. A list of a red "A" and a bare "B" therefore gives
        // one red run "AB", with the codes written once.
        TextStyle rest = elements[0].is_object() ? text_style_codes(elements[0], parent) : parent;
        for (size_t i = 1; i < elements.size(); i++) {
            text_component_walk(elements[i], rest, out, emitted, depth + 1);
        }
        return;
    }
    case JsonKind::Object: {
        const JsonObject& object = *component.as_object();
        if (object.empty()) return;
        TextStyle style = text_style_codes(component, parent);
        // The first of these members that holds a string wins, and a component with none of them
        // adds no text of its own.
        if (const std::string* text = string_member(object, "text")) {
            text_emit_run(*text, style, out, emitted);
        } else if (const std::string* key = string_member(object, "translate")) {
            translate_into(object, *key, style, out, emitted, depth);
        } else if (const std::string* keybind = string_member(object, "keybind")) {
            text_emit_run(strip_key_prefixes(*keybind), style, out, emitted);
        }
        // Checked whichever content was found, so a component without text can still style its
        // children; they follow its own content.
        if (const JsonValue* extra = object.find("extra")) {
            // Each child inherits this component's style directly; the first-element
            // rule of a bare list does not apply here.
            if (const JsonArray* children = extra->as_array()) {
                for (const JsonValue& child : *children) {
                    text_component_walk(child, style, out, emitted, depth + 1);
                }
            } else {
                text_component_walk(*extra, style, out, emitted, depth + 1);
            }
        }
        return;
    }
    }
}

// The emitted style starts equal to the root style, so unstyled text comes out without any codes.
std::string text_component_to_legacy(const JsonValue& component) {
    std::string out;
    TextStyle emitted;
    text_component_walk(component, TextStyle{}, out, emitted, 0);
    return out;
}

// Follows the legacy walk's order but adds nothing for numbers or keybinds. Section signs inside
// the strings are kept here and removed by the caller.
std::string text_component_plain_walk(const JsonValue& component, int depth) {
    if (depth > kTextComponentMaxDepth) return {};
    if (const std::string* text = component.as_string()) return *text;
    if (const JsonArray* elements = component.as_array()) {
        std::string out;
        for (const JsonValue& element : *elements) out += text_component_plain_walk(element, depth + 1);
        return out;
    }
    const JsonObject* object = component.as_object();
    if (object == nullptr) return {};
    std::string out;
    if (const std::string* text = string_member(*object, "text")) {
        out += *text;
    } else if (const std::string* key = string_member(*object, "translate")) {
        std::vector<std::string> args;
        const JsonValue* with = object->find("with");
        if (const JsonArray* list = with != nullptr ? with->as_array() : nullptr) {
            args.reserve(list->size());
            for (const JsonValue& element : *list) {
                args.push_back(text_component_plain_walk(element, depth + 1));
            }
        }
        out += translate_builtin(*key, args, fallback_of(*object));
    }
    if (const JsonValue* extra = object->find("extra")) {
        // Children sit one level down whether they come as a list or alone, as in
        // the legacy walk, so both forms keep the same words of a deep tree.
        if (const JsonArray* children = extra->as_array()) {
            for (const JsonValue& child : *children) out += text_component_plain_walk(child, depth + 1);
        } else {
            out += text_component_plain_walk(*extra, depth + 1);
        }
    }
    return out;
}

// Strips codes after the whole tree is joined, so a sign that ends one component still takes along
// the character that opens the next. A sign at the very end is dropped alone.
std::string text_component_to_plain(const JsonValue& component) {
    std::string walked = text_component_plain_walk(component, 0);
    std::string out;
    out.reserve(walked.size());
    size_t i = 0;
    while (i < walked.size()) {
        if (std::string_view(walked).substr(i, kSection.size()) == kSection) {
            i += kSection.size();
            // The code's character goes with the sign, whatever its length in bytes.
            if (i < walked.size()) {
                // The cap keeps a sequence that is cut off at the end from pushing the index past
                // the text.
                i += std::min(utf8_sequence_length(static_cast<uint8_t>(walked[i])), walked.size() - i);
            }
            continue;
        }
        out.push_back(walked[i]);
        i++;
    }
    return out;
}

// Tries the language table, then the built-in list, then the component's fallback. Failing all
// three it shows the key itself, so nothing is lost: "a.b" with x and y gives "a.b (x, y)".
std::string translate_builtin(std::string_view key, std::span<const std::string> args,
                              std::optional<std::string_view> fallback) {
    if (std::optional<std::string> pattern = lang_lookup(key)) return format_translation(*pattern, args);
    if (const BuiltinTranslation* builtin = find_builtin(key)) return fill_builtin(builtin->text, args);
    if (fallback) return std::string(*fallback);
    std::string out(key);
    if (args.empty()) return out;
    out += " (";
    for (size_t i = 0; i < args.size(); i++) {
        if (i > 0) out += ", ";
        out += args[i];
    }
    out += ")";
    return out;
}

// Fills a language pattern. "%s" and "%d" take the next argument, while "%2$s" names its position
// and leaves that counter alone: with a and b, "%2$s %s" gives "b a". A missing argument leaves
// nothing behind, where the built-in patterns show a question mark.
std::string format_translation(std::string_view pattern, std::span<const std::string> args) {
    std::string out;
    out.reserve(pattern.size());
    size_t next_arg = 0;
    size_t i = 0;
    while (i < pattern.size()) {
        char c = pattern[i];
        if (c != '%') {
            out.push_back(c);
            i++;
            continue;
        }
        size_t digits_end = i + 1;
        while (digits_end < pattern.size() && pattern[digits_end] >= '0' && pattern[digits_end] <= '9') {
            digits_end++;
        }
        std::string_view digits = pattern.substr(i + 1, digits_end - i - 1);
        // No conversion follows, so the percent sign is kept as text: "100%" stays "100%".
        if (digits_end == pattern.size()) {
            out.push_back('%');
            break;
        }
        char kind = pattern[digits_end];
        i = digits_end + 1;
        // Digits without a "$" are ignored here: "%5s" is treated as "%s".
        if (kind == 's' || kind == 'd') {
            if (next_arg < args.size()) out += args[next_arg];
            next_arg++;
        } else if (kind == '$' && !digits.empty()) {
            // The conversion letter after "$" is not checked; it is skipped whole.
            if (i < pattern.size()) {
                i += std::min(utf8_sequence_length(static_cast<uint8_t>(pattern[i])), pattern.size() - i);
            }
            size_t index = argument_index(digits);
            if (index < args.size()) out += args[index];
        } else if (kind == '%') {
            out.push_back('%');
        } else {
            // An unknown conversion is copied as it stands. If its byte opens a longer UTF-8
            // character, the remaining bytes follow as ordinary text in the next rounds.
            out.push_back('%');
            out.append(digits);
            out.push_back(kind);
        }
    }
    return out;
}

Result<ScoreNumberFormat> packet_read_number_format(PacketReader& reader) {
    int32_t kind = TRY(packet_read_varint(reader));
    ScoreNumberFormat format;
    // Kind 0 has no value after it; reading one here would eat into the next field.
    if (kind == 0) return format;
    JsonValue value = TRY(packet_read_nbt(reader));
    // The styled kind keeps its component as data, while any other non-zero kind is read as fixed
    // text and flattened to legacy codes at once.
    if (kind == 1) {
        format.kind = ScoreNumberFormatKind::Styled;
        format.style = std::move(value);
    } else {
        format.kind = ScoreNumberFormatKind::Fixed;
        format.fixed_text = text_component_to_legacy(value);
    }
    return format;
}

// Reads one NBT component; a failed read is returned as the error, and no partial text comes back.
Result<std::string> read_legacy_text(PacketReader& reader) {
    const JsonValue component = TRY(packet_read_nbt(reader));
    return text_component_to_legacy(component);
}
