// Decoding of the command tree and of suggestion replies, and the usage texts of
// nodes. The line parser that walks the tree lives in command_parse.cpp.
//
// A tree that passed decoding has only valid indices, but the server is free to make
// it cyclic (a node among its own descendants) or to hang a chain of a hundred
// thousand single children under one word. The usage text follows such chains, so it
// walks them in a loop with a fixed depth and a check for nodes already on the path,
// instead of recursing once per node.
#include "net/command_tree.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "foundation/nbt.h"

namespace {

constexpr uint32_t kMaxNodes = 100000;
constexpr uint32_t kMaxChildren = 100000;
constexpr size_t kMaxIdentifier = 32767;
constexpr size_t kMaxSuggestions = 10000;

// The wire's parser ids of this protocol version, in id order.
constexpr std::array<std::string_view, kCommandParserCount> kParserNames = {
    "brigadier:bool",
    "brigadier:float",
    "brigadier:double",
    "brigadier:integer",
    "brigadier:long",
    "brigadier:string",
    "minecraft:entity",
    "minecraft:game_profile",
    "minecraft:block_pos",
    "minecraft:column_pos",
    "minecraft:vec3",
    "minecraft:vec2",
    "minecraft:block_state",
    "minecraft:block_predicate",
    "minecraft:item_stack",
    "minecraft:item_predicate",
    "minecraft:team_color",
    "minecraft:hex_color",
    "minecraft:component",
    "minecraft:style",
    "minecraft:message",
    "minecraft:nbt_compound_tag",
    "minecraft:nbt_tag",
    "minecraft:nbt_path",
    "minecraft:objective",
    "minecraft:objective_criteria",
    "minecraft:operation",
    "minecraft:particle",
    "minecraft:angle",
    "minecraft:rotation",
    "minecraft:scoreboard_slot",
    "minecraft:score_holder",
    "minecraft:swizzle",
    "minecraft:team",
    "minecraft:item_slot",
    "minecraft:item_slots",
    "minecraft:resource_location",
    "minecraft:function",
    "minecraft:entity_anchor",
    "minecraft:int_range",
    "minecraft:float_range",
    "minecraft:dimension",
    "minecraft:gamemode",
    "minecraft:time",
    "minecraft:resource_or_tag",
    "minecraft:resource_or_tag_key",
    "minecraft:resource",
    "minecraft:resource_key",
    "minecraft:resource_selector",
    "minecraft:template_mirror",
    "minecraft:template_rotation",
    "minecraft:heightmap",
    "minecraft:loot_table",
    "minecraft:loot_predicate",
    "minecraft:loot_modifier",
    "minecraft:context_float_provider",
    "minecraft:context_int_provider",
    "minecraft:slot_source",
    "minecraft:dialog",
    "minecraft:feature",
    "minecraft:swing_animation",
    "minecraft:uuid",
};

// Ids whose properties follow on the wire; every other parser has none.
enum ParserId : uint32_t {
    kFloat = 1,
    kDouble = 2,
    kInteger = 3,
    kLong = 4,
    kString = 5,
    kEntity = 6,
    kScoreHolder = 31,
    kTime = 43,
    kResourceOrTag = 44,
    kResourceSelector = 48,
};

Error tree_error(std::string_view text) { return invalid_data("commandoboom: " + std::string(text)); }

// A range parser's flags byte and the bounds it announces, each `width` bytes.
Result<void> skip_range(PacketReader& reader, size_t width) {
    const uint8_t flags = TRY(packet_read_u8(reader));
    if (flags & 0x01) TRY(packet_read_bytes(reader, width));
    if (flags & 0x02) TRY(packet_read_bytes(reader, width));
    return {};
}

// Reads the properties that follow a parser id; returns the string mode, 0 for
// every parser but brigadier:string.
Result<uint32_t> read_parser_properties(PacketReader& reader, uint32_t id) {
    switch (id) {
    case kFloat:
    case kInteger: TRY(skip_range(reader, 4)); break;
    case kDouble:
    case kLong: TRY(skip_range(reader, 8)); break;
    case kString: return static_cast<uint32_t>(TRY(packet_read_varint(reader)));
    case kEntity:
    case kScoreHolder: TRY(packet_read_u8(reader)); break;
    case kTime: TRY(packet_read_i32(reader)); break;
    default:
        if (id >= kResourceOrTag && id <= kResourceSelector) TRY(packet_read_string(reader, kMaxIdentifier));
        break;
    }
    return 0u;
}

// An index as the wire gives it, sign-extended; a negative one becomes a huge
// unsigned value, so the one bounds check later rejects it too.
Result<size_t> read_index(PacketReader& reader) {
    const int32_t raw = TRY(packet_read_varint(reader));
    return static_cast<size_t>(static_cast<int64_t>(raw));
}

// Fills a node in place: moving each node into the tree cost more than reading it.
Result<void> read_node(PacketReader& reader, CommandNode& node) {
    const uint8_t flags = TRY(packet_read_u8(reader));
    node.executable = (flags & 0x04) != 0;

    const uint32_t child_count = static_cast<uint32_t>(TRY(packet_read_varint(reader)));
    if (child_count > kMaxChildren) return tree_error("te veel kinderen");
    // Every child takes at least one byte, so the bytes left bound the reservation.
    node.children.reserve(std::min<size_t>(child_count, reader.remaining));
    for (uint32_t i = 0; i < child_count; i++) node.children.push_back(TRY(read_index(reader)));
    if (flags & 0x08) node.redirect = TRY(read_index(reader));

    switch (flags & 0x03) {
    case 0: break;  // a new node's kind is already the root
    case 1: node.kind.value.emplace<CommandNodeKind::Literal>().name = TRY(packet_read_string(reader, kMaxIdentifier)); break;
    case 2: {
        CommandNodeKind::Argument& argument = node.kind.value.emplace<CommandNodeKind::Argument>();
        argument.name = TRY(packet_read_string(reader, kMaxIdentifier));
        const uint32_t id = static_cast<uint32_t>(TRY(packet_read_varint(reader)));
        if (id >= kCommandParserCount) {
            return tree_error("onbekende argumentsoort " + std::to_string(static_cast<int32_t>(id)));
        }
        argument.parser = std::string(kParserNames[id]);
        argument.string_kind = TRY(read_parser_properties(reader, id));
        break;
    }
    default: return tree_error("onbekende knoopsoort");
    }
    if (flags & 0x10) TRY(packet_read_string(reader, kMaxIdentifier));
    return {};
}

bool index_outside(size_t index, size_t count) { return index >= count; }

// A node's label: "" for the root, the word of a literal, "<name>" of an argument.
// `marks` tells whether the name goes between angle brackets.
struct Label {
    std::string_view name;
    bool marks = false;

    size_t size() const { return name.size() + (marks ? 2 : 0); }
    friend bool operator==(const Label&, const Label&) = default;
};

Label label_of(const CommandNode& node) {
    if (const auto* literal = std::get_if<CommandNodeKind::Literal>(&node.kind.value)) return {literal->name, false};
    if (const auto* argument = std::get_if<CommandNodeKind::Argument>(&node.kind.value)) return {argument->name, true};
    return {};
}

// Appends to a usage text that stops growing at kCommandUsageMaxBytes: a label
// that would pass the limit becomes "..." and ends the text. Only a hostile tree
// gets there (every real command's usage is a few hundred bytes), but a few bytes
// on the wire can name one long node thousands of times.
struct UsageText {
    std::string out;
    bool full = false;

    bool room_for(size_t size) {
        if (full) return false;
        if (out.size() + size + 3 <= kCommandUsageMaxBytes) return true;
        out += "...";
        full = true;
        return false;
    }
    void add(char c) {
        if (room_for(1)) out += c;
    }
    void add(Label label, CommandUsageOptional optional = CommandUsageOptional::Required) {
        const bool brackets = optional == CommandUsageOptional::Optional;
        if (!room_for(label.size() + (brackets ? 2 : 0))) return;
        if (brackets) out += '[';
        if (label.marks) out += '<';
        out += label.name;
        if (label.marks) out += '>';
        if (brackets) out += ']';
    }
};

// Whether all children read the same (their nested usages are their labels). A
// child seen before, or found equal once, is not compared again, so many references
// to a few nodes with long names stay cheap.
bool children_read_alike(const CommandTree& tree, const CommandNode& node) {
    const size_t first = node.children.front();
    const Label first_label = label_of(tree.nodes[first]);
    std::unordered_set<size_t> alike;
    for (size_t child : node.children) {
        if (child == first || alike.contains(child)) continue;
        if (!(label_of(tree.nodes[child]) == first_label)) return false;
        alike.insert(child);
    }
    return true;
}

// The part after the label of a node with several children: their one common label,
// or all their labels as alternatives.
void append_alternatives(UsageText& text, const CommandTree& tree, const CommandNode& node) {
    const CommandUsageOptional child_optional =
        node.executable ? CommandUsageOptional::Optional : CommandUsageOptional::Required;
    const bool optional = child_optional == CommandUsageOptional::Optional;
    text.add(' ');
    if (children_read_alike(tree, node)) {
        // The nested usage already has its brackets when optional, and gets a second
        // pair here: "[[<x>]]".
        if (optional) text.add('[');
        text.add(label_of(tree.nodes[node.children.front()]), child_optional);
        if (optional) text.add(']');
        return;
    }
    text.add(optional ? '[' : '(');
    for (size_t i = 0; i < node.children.size() && !text.full; i++) {
        if (i > 0) text.add('|');
        text.add(label_of(tree.nodes[node.children[i]]));
    }
    text.add(optional ? ']' : ')');
}

}  // namespace

std::optional<std::string_view> command_parser_name(uint32_t id) {
    if (id >= kCommandParserCount) return std::nullopt;
    return kParserNames[id];
}

Result<CommandTree> decode_commands_tree(PacketReader& reader) {
    const uint32_t node_count = static_cast<uint32_t>(TRY(packet_read_varint(reader)));
    if (node_count > kMaxNodes) return tree_error("te veel knopen");

    CommandTree tree;
    // A node takes at least two bytes (flags and child count).
    tree.nodes.reserve(std::min<size_t>(node_count, reader.remaining / 2));
    for (uint32_t i = 0; i < node_count; i++) TRY(read_node(reader, tree.nodes.emplace_back()));
    tree.root = TRY(read_index(reader));

    const size_t count = tree.nodes.size();
    bool outside = index_outside(tree.root, count);
    for (const CommandNode& node : tree.nodes) {
        for (size_t child : node.children) outside = outside || index_outside(child, count);
        if (node.redirect) outside = outside || index_outside(*node.redirect, count);
        if (outside) break;
    }
    if (outside) return tree_error("verwijzing buiten de boom");
    return tree;
}

Result<CommandSuggestions> decode_command_suggestions(PacketReader& reader) {
    CommandSuggestions suggestions;
    suggestions.transaction_id = TRY(packet_read_varint(reader));
    const int32_t start = TRY(packet_read_varint(reader));
    const int32_t length = TRY(packet_read_varint(reader));
    const int32_t count = TRY(packet_read_varint(reader));
    suggestions.start = start < 1 ? 0 : static_cast<size_t>(start);
    suggestions.length = length < 1 ? 0 : static_cast<size_t>(length);
    const size_t wanted = count < 1 ? 0 : std::min<size_t>(static_cast<size_t>(count), kMaxSuggestions);
    // A match takes at least two bytes (length and tooltip flag).
    suggestions.matches.reserve(std::min(wanted, reader.remaining / 2));
    for (size_t i = 0; i < wanted; i++) {
        suggestions.matches.push_back(TRY(packet_read_string(reader, kMaxIdentifier)));
        const bool has_tooltip = TRY(packet_read_bool(reader));
        if (has_tooltip) TRY(packet_read_nbt(reader));
    }
    return suggestions;
}

std::string command_node_usage(const CommandTree& tree, size_t node_index, CommandUsageOptional optional,
                               CommandUsageDepth depth) {
    if (node_index >= tree.nodes.size()) return {};
    UsageText text;
    // The nodes of the chain so far; a chain of single children is followed here in
    // a loop, each step with the optional and depth its parent hands down.
    std::array<size_t, kCommandUsageMaxDepth> path{};
    size_t path_length = 0;
    size_t index = node_index;
    while (!text.full) {
        const CommandNode& node = tree.nodes[index];
        text.add(label_of(node), optional);
        if (depth == CommandUsageDepth::Nested) break;
        if (node.redirect) {
            text.add(' ');
            if (*node.redirect == tree.root) {
                if (text.room_for(3)) text.out += "...";
            } else if (text.room_for(3)) {
                text.out += "-> ";
                if (*node.redirect < tree.nodes.size()) text.add(label_of(tree.nodes[*node.redirect]));
            }
            break;
        }
        if (node.children.empty()) break;
        const bool children_inside = std::all_of(node.children.begin(), node.children.end(),
                                                 [&](size_t child) { return child < tree.nodes.size(); });
        if (!children_inside) break;
        if (node.children.size() > 1) {
            append_alternatives(text, tree, node);
            break;
        }

        const size_t child = node.children.front();
        if (!node.executable) {
            // The child's usage goes on past its label: the chain grows. One that
            // loops back onto itself or runs on without end is cut, as a command that
            // leads back to the start is.
            path[path_length++] = index;
            const bool on_path = std::find(path.begin(), path.begin() + path_length, child) != path.begin() + path_length;
            if (on_path || path_length == kCommandUsageMaxDepth) {
                text.add(' ');
                if (text.room_for(3)) text.out += "...";
                break;
            }
        }
        text.add(' ');
        optional = node.executable ? CommandUsageOptional::Optional : CommandUsageOptional::Required;
        depth = node.executable ? CommandUsageDepth::Nested : CommandUsageDepth::Full;
        index = child;
    }
    return std::move(text.out);
}

std::vector<std::string> command_tree_root_literals(const CommandTree& tree) {
    std::vector<std::string> names;
    if (tree.root >= tree.nodes.size()) return names;
    for (size_t child : tree.nodes[tree.root].children) {
        if (child >= tree.nodes.size()) continue;
        if (const auto* literal = std::get_if<CommandNodeKind::Literal>(&tree.nodes[child].kind.value)) {
            names.push_back(literal->name);
        }
    }
    return names;
}
