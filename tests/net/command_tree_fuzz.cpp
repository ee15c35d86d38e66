// Drives the command-tree decoder, the suggestions decoder and the line parser.
// The first byte picks the mode:
// - even: the rest is a command-tree body; when it decodes, every node's usage is
//   built and the bytes the decoder left unread are parsed as a typed line (after a
//   '/'), along with a few fixed lines, so trees with cycles, redirects and odd
//   shapes meet real lines;
// - odd: the rest is a typed line checked against a built-in tree with every
//   argument kind, a redirect to the root and a cycle, and is also decoded as a
//   suggestions reply.
// Checks what callers rely on: no read past the input, spans in order and inside
// the line, hints only on a valid line, usage texts bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/command_tree.h"
#include "base/utf8.h"

namespace {

size_t code_points(std::string_view text) {
    size_t count = 0;
    for (size_t pos = 0; pos < text.size(); pos += utf8_char_length(text, pos)) count++;
    return count;
}

void check_parse(const CommandTree& tree, std::string_view line) {
    const CommandParseResult result = command_tree_parse(tree, line);
    const size_t length = code_points(line);
    size_t previous_end = 0;
    for (const CommandSpan& span : result.spans) {
        if (span.start > span.end || span.end > length || span.start < previous_end) std::abort();
        previous_end = span.end;
    }
    if (result.error_at && (*result.error_at > length || !result.hints.empty())) std::abort();
    if (result.error_in_name && !result.error_at) std::abort();
    if (result.hint_at > length) std::abort();
    if (line.empty() || line.front() != '/') {
        if (result != CommandParseResult{}) std::abort();
    }
}

CommandNode node_of(CommandNodeKind kind, bool executable, std::vector<size_t> children) {
    CommandNode node;
    node.kind = std::move(kind);
    node.executable = executable;
    node.children = std::move(children);
    return node;
}

CommandNode argument(const char* parser, uint32_t string_kind, std::vector<size_t> children) {
    return node_of({CommandNodeKind::Argument{"a", parser, string_kind}}, true, std::move(children));
}

// Root 0 -> "c" (1) -> one argument of each kind (2..) -> "c" again (a cycle), and
// "run" redirecting to the root.
CommandTree built_in_tree() {
    const std::pair<const char*, uint32_t> kinds[] = {
        {"brigadier:bool", 0},   {"brigadier:integer", 0}, {"brigadier:double", 0}, {"brigadier:string", 1},
        {"brigadier:string", 0}, {"minecraft:vec3", 0},    {"minecraft:vec2", 0},   {"minecraft:entity", 0},
        {"minecraft:message", 0},
    };
    CommandTree tree;
    tree.nodes.push_back(node_of({CommandNodeKind::Root{}}, false, {1}));
    tree.nodes.push_back(node_of({CommandNodeKind::Literal{"c"}}, false, {}));
    for (const auto& [parser, string_kind] : kinds) {
        tree.nodes[1].children.push_back(tree.nodes.size());
        tree.nodes.push_back(argument(parser, string_kind, {1}));
    }
    CommandNode run = node_of({CommandNodeKind::Literal{"run"}}, false, {});
    run.redirect = 0;
    tree.nodes[1].children.push_back(tree.nodes.size());
    tree.nodes.push_back(std::move(run));
    return tree;
}

}  // namespace

int command_tree_fuzz_one_input(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    if ((data[0] & 1) == 0) {
        PacketReader reader = packet_reader(rest);
        const Result<CommandTree> tree = decode_commands_tree(reader);
        if (reader.remaining > rest.size()) std::abort();
        if (!tree.ok()) return 0;
        const CommandTree& value = *tree;
        if (value.root >= value.nodes.size()) std::abort();
        size_t budget = 4096;  // usage texts to build for this input
        for (size_t i = 0; i < value.nodes.size() && budget > 0; i++, budget--) {
            for (const CommandUsageOptional optional : {CommandUsageOptional::Required, CommandUsageOptional::Optional}) {
                const std::string usage = command_node_usage(value, i, optional, CommandUsageDepth::Full);
                if (usage.size() > rest.size() * (kCommandUsageMaxDepth + 2) + 16) std::abort();
            }
        }
        std::string line = "/";
        line.append(reinterpret_cast<const char*>(reader.position), reader.remaining);
        check_parse(value, line);
        for (const char* sample : {"/", "/gamemode ", "/tp @s ~ ~1 ", "/give @s stone 3", "/foo"}) check_parse(value, sample);
        return 0;
    }

    static const CommandTree built_in = built_in_tree();
    const std::string_view line(reinterpret_cast<const char*>(rest.data()), rest.size());
    check_parse(built_in, line);
    check_parse(built_in, "/" + std::string(line));

    PacketReader reader = packet_reader(rest);
    const Result<CommandSuggestions> suggestions = decode_command_suggestions(reader);
    if (reader.remaining > rest.size()) std::abort();
    if (suggestions.ok() && suggestions->matches.size() > 10000) std::abort();
    return 0;
}
