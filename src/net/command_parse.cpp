// The chat line's command check: walks a typed "/..." line through the server's
// command tree, piece by piece, the way the server would split it, and reports the
// recognised pieces with their colours, where the line goes wrong and what may come
// next. It runs on every keystroke, so it works on the line's code points once and
// never builds usage texts unless the hints are wanted.
//
// Only booleans and numbers can be refused here. Every other argument kind (entity
// selectors, coordinates, item stacks, NBT, ...) only decides how much of the line
// it takes; whether the value makes sense is for the server to say.
#include <cmath>
#include <string>
#include <unordered_map>

#include "net/command_tree.h"
#include "base/utf8.h"

namespace {

constexpr char32_t kSpace = U' ';
constexpr char32_t kQuote = U'"';
constexpr char32_t kBackslash = U'\\';

constexpr uint32_t kArgumentColours[] = {'b', 'e', 'a', 'd', '6'};

// How an argument kind takes its piece of the line.
enum class ArgumentShape : uint8_t {
    Bool,
    Integer,
    Float,
    Greedy,         // the rest of the line
    QuotablePhrase, // a quoted phrase, or one word
    Word,           // up to the next space
    ThreePieces,
    TwoPieces,
    Nested,         // brackets, braces and quotes kept together
};

ArgumentShape argument_shape(const CommandNodeKind::Argument& argument) {
    const std::string_view parser = argument.parser;
    if (parser.starts_with("brigadier:")) {
        const std::string_view type = parser.substr(10);
        if (type == "bool") return ArgumentShape::Bool;
        if (type == "integer" || type == "long") return ArgumentShape::Integer;
        if (type == "float" || type == "double") return ArgumentShape::Float;
        if (type == "string") {
            if (argument.string_kind == 2) return ArgumentShape::Greedy;
            if (argument.string_kind == 1) return ArgumentShape::QuotablePhrase;
            return ArgumentShape::Word;
        }
        return ArgumentShape::Nested;
    }
    if (parser == "minecraft:message") return ArgumentShape::Greedy;
    if (parser == "minecraft:vec3" || parser == "minecraft:block_pos") return ArgumentShape::ThreePieces;
    if (parser == "minecraft:vec2" || parser == "minecraft:rotation" || parser == "minecraft:column_pos") {
        return ArgumentShape::TwoPieces;
    }
    return ArgumentShape::Nested;
}

// The line as code points, plus the byte offset of each in the (repaired) UTF-8
// text so a token can be compared with a literal's name without re-encoding it.
struct Line {
    std::string text;               // well-formed UTF-8
    std::u32string points;
    std::vector<size_t> offsets;    // points.size() + 1 entries

    std::string_view bytes(size_t start, size_t end) const {
        return std::string_view(text).substr(offsets[start], offsets[end] - offsets[start]);
    }
};

Line split_line(std::string_view typed) {
    Line line;
    line.text = text_is_utf8(typed) ? std::string(typed) : utf8_lossy(typed);
    line.points.reserve(line.text.size());
    line.offsets.reserve(line.text.size() + 1);
    size_t pos = 0;
    while (pos < line.text.size()) {
        const Utf8Char c = utf8_decode(line.text, pos);
        line.points.push_back(c.code_point);
        line.offsets.push_back(pos);
        pos += c.length;
    }
    line.offsets.push_back(pos);
    return line;
}

size_t next_space(const std::u32string& points, size_t pos) {
    while (pos < points.size() && points[pos] != kSpace) pos++;
    return pos;
}

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Whether the token is a prefix of the ASCII word.
bool is_prefix_of(std::u32string_view token, std::string_view word) {
    if (token.size() > word.size()) return false;
    for (size_t i = 0; i < token.size(); i++) {
        if (token[i] != static_cast<unsigned char>(word[i])) return false;
    }
    return true;
}

bool equals_ignoring_case(std::u32string_view token, std::string_view word) {
    if (token.size() != word.size()) return false;
    for (size_t i = 0; i < token.size(); i++) {
        char32_t c = token[i];
        if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
        if (c != static_cast<unsigned char>(word[i])) return false;
    }
    return true;
}

bool accepts_bool(std::u32string_view token) { return is_prefix_of(token, "true") || is_prefix_of(token, "false"); }

// Signed 64-bit decimal: optional sign and at least one digit, in range. A lone "-"
// is someone starting a negative number.
bool accepts_integer(std::u32string_view token) {
    if (token == U"-") return true;
    size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == U'+' || token[i] == U'-')) negative = token[i++] == U'-';
    if (i == token.size()) return false;
    // Accumulated as the magnitude, so that -9223372036854775808 still fits.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t value = 0;
    for (; i < token.size(); i++) {
        if (!is_digit(token[i])) return false;
        const uint64_t digit = token[i] - U'0';
        if (value > (limit - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

// A decimal floating-point number as a number parser reads one: digits with an
// optional fraction, or a fraction alone, then an optional exponent; or inf,
// infinity and nan in any case. Lone "-" and "." are numbers still being typed.
bool accepts_float(std::u32string_view token) {
    if (token == U"-" || token == U".") return true;
    size_t i = 0;
    if (i < token.size() && (token[i] == U'+' || token[i] == U'-')) i++;
    const std::u32string_view body = token.substr(i);
    if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity") ||
        equals_ignoring_case(body, "nan")) {
        return true;
    }
    size_t digits = 0;
    while (i < token.size() && is_digit(token[i])) i++, digits++;
    if (i < token.size() && token[i] == U'.') {
        i++;
        while (i < token.size() && is_digit(token[i])) i++, digits++;
    }
    if (digits == 0) return false;
    if (i < token.size() && (token[i] == U'e' || token[i] == U'E')) {
        i++;
        if (i < token.size() && (token[i] == U'+' || token[i] == U'-')) i++;
        size_t exponent_digits = 0;
        while (i < token.size() && is_digit(token[i])) i++, exponent_digits++;
        if (exponent_digits == 0) return false;
    }
    return i == token.size();
}

// The end of a quoted phrase that opens at pos: just past the closing quote, or the
// end of the line when none follows.
size_t quoted_end(const std::u32string& points, size_t pos) {
    for (size_t i = pos + 1; i < points.size(); i++) {
        if (points[i] == kBackslash) {
            i++;
        } else if (points[i] == kQuote) {
            return i + 1;
        }
    }
    return points.size();
}

// The end of the last of `count` space-separated pieces, or the end of the line
// when there are fewer.
size_t pieces_end(const std::u32string& points, size_t pos, int count) {
    size_t end = next_space(points, pos);
    for (int piece = 1; piece < count; piece++) {
        if (end >= points.size()) return points.size();
        end = next_space(points, end + 1);
    }
    return end;
}

// Selectors, NBT, JSON texts and the like: a space only ends the piece outside
// brackets, braces and quotes.
size_t nested_end(const std::u32string& points, size_t pos) {
    long depth = 0;
    bool quoted = false;
    for (size_t i = pos; i < points.size(); i++) {
        const char32_t c = points[i];
        if (quoted) {
            if (c == kBackslash) {
                i++;
            } else if (c == kQuote) {
                quoted = false;
            }
            continue;
        }
        switch (c) {
        case U'[':
        case U'{': depth++; break;
        case U']':
        case U'}': depth--; break;
        case kQuote: quoted = true; break;
        case kSpace:
            if (depth <= 0) return i;
            break;
        default: break;
        }
    }
    return points.size();
}

// Where the argument's piece starting at pos ends, or nothing when the argument
// refuses it.
std::optional<size_t> argument_end(const CommandNodeKind::Argument& argument, const std::u32string& points,
                                   size_t pos) {
    const size_t token_end = next_space(points, pos);
    const std::u32string_view token = std::u32string_view(points).substr(pos, token_end - pos);
    switch (argument_shape(argument)) {
    case ArgumentShape::Bool: return accepts_bool(token) ? std::optional(token_end) : std::nullopt;
    case ArgumentShape::Integer: return accepts_integer(token) ? std::optional(token_end) : std::nullopt;
    case ArgumentShape::Float: return accepts_float(token) ? std::optional(token_end) : std::nullopt;
    case ArgumentShape::Greedy: return points.size();
    case ArgumentShape::QuotablePhrase:
        if (pos < points.size() && points[pos] == kQuote) return quoted_end(points, pos);
        return token_end;
    case ArgumentShape::Word: return token_end;
    case ArgumentShape::ThreePieces: return pieces_end(points, pos, 3);
    case ArgumentShape::TwoPieces: return pieces_end(points, pos, 2);
    case ArgumentShape::Nested: return nested_end(points, pos);
    }
    return std::nullopt;
}

const CommandNode* node_at(const CommandTree& tree, size_t index) {
    return index < tree.nodes.size() ? &tree.nodes[index] : nullptr;
}

// A childless node that redirects (such as "execute ... run") carries on at its
// target.
size_t follow_redirect(const CommandTree& tree, size_t index) {
    const CommandNode& node = tree.nodes[index];
    if (node.redirect && node.children.empty() && *node.redirect < tree.nodes.size()) return *node.redirect;
    return index;
}

}  // namespace

CommandParseResult command_tree_parse(const CommandTree& tree, std::string_view text) {
    CommandParseResult result;
    if (tree.nodes.empty() || text.empty() || text.front() != '/' || tree.root >= tree.nodes.size()) return result;
    const Line line = split_line(text);
    const std::u32string& points = line.points;
    const size_t length = points.size();

    size_t pos = 1;
    size_t current = tree.root;
    size_t next_start = 1;
    size_t argument_count = 0;
    while (pos < length) {
        current = follow_redirect(tree, current);
        const CommandNode& node = tree.nodes[current];
        if (node.children.empty()) {
            result.error_at = pos;  // more pieces than the command takes
            return result;
        }
        const size_t token_end = next_space(points, pos);
        const std::string_view token = line.bytes(pos, token_end);

        std::optional<size_t> taken;
        size_t end = token_end;
        for (size_t child : node.children) {
            const CommandNode* candidate = node_at(tree, child);
            if (!candidate) continue;
            const auto* literal = std::get_if<CommandNodeKind::Literal>(&candidate->kind.value);
            if (literal && literal->name == token) {
                taken = child;
                result.spans.push_back({pos, token_end, kCommandSpanNoColour});
                break;
            }
        }
        if (!taken) {
            for (size_t child : node.children) {
                const CommandNode* candidate = node_at(tree, child);
                if (!candidate) continue;
                const auto* argument = std::get_if<CommandNodeKind::Argument>(&candidate->kind.value);
                if (!argument) continue;
                if (const std::optional<size_t> argument_stop = argument_end(*argument, points, pos)) {
                    taken = child;
                    end = *argument_stop;
                    result.spans.push_back({pos, end, kArgumentColours[argument_count % 5]});
                    argument_count++;
                    break;
                }
            }
        }
        if (!taken) {
            if (token_end == length) {
                for (size_t child : node.children) {
                    const CommandNode* candidate = node_at(tree, child);
                    if (!candidate) continue;
                    const auto* literal = std::get_if<CommandNodeKind::Literal>(&candidate->kind.value);
                    // Still typing this word: not an error yet.
                    if (literal && literal->name.starts_with(token)) return result;
                }
            }
            result.error_at = pos;
            result.error_in_name = current == tree.root;
            return result;
        }

        current = *taken;
        if (end >= length) {
            pos = length;
        } else if (points[end] == kSpace) {
            pos = end + 1;
            next_start = pos;
        } else {
            // A piece that ended before a non-space, such as a closing quote with a
            // letter right after it.
            result.error_at = end;
            return result;
        }
    }

    if (points.back() != kSpace && length != 1) return result;
    current = follow_redirect(tree, current);
    const CommandNode& node = tree.nodes[current];
    const CommandUsageOptional optional =
        node.executable ? CommandUsageOptional::Optional : CommandUsageOptional::Required;
    // A server may list one node many times over; each is described once, and the
    // texts together stay within kCommandHintsMaxBytes.
    std::unordered_map<size_t, std::string> described;
    size_t hint_bytes = 0;
    for (size_t child : node.children) {
        auto [entry, added] = described.try_emplace(child);
        if (added) entry->second = command_node_usage(tree, child, optional, CommandUsageDepth::Full);
        const std::string& usage = entry->second;
        if (usage.empty()) continue;
        hint_bytes += usage.size();
        if (hint_bytes > kCommandHintsMaxBytes) break;
        result.hints.push_back(usage);
    }
    result.hint_at = next_start;
    return result;
}
