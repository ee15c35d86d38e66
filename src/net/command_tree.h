// The server's command tree (the Declare-Commands packet), its answer to a
// suggestion request, and the checks the chat line runs against the tree while the
// player types: which pieces are recognised, how each is coloured and what may
// follow. Nothing here runs a command; the client only checks what the tree and the
// argument kinds can tell, and leaves wrong values inside an argument to the server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"
#include "foundation/packet_reader.h"

// What a node stands for. Alternatives in the order of the wire's node types.
struct CommandNodeKind {
    struct Root {
        friend bool operator==(const Root&, const Root&) = default;
    };
    // A fixed word.
    struct Literal {
        std::string name;
        friend bool operator==(const Literal&, const Literal&) = default;
    };
    // A typed value. The parser's ranges, flags and registry are read and dropped;
    // only the string mode is kept, because it decides how much text the piece takes.
    struct Argument {
        std::string name;         // display name, shown as "<name>"
        std::string parser;       // "brigadier:integer", "minecraft:vec3", ...
        uint32_t string_kind = 0; // brigadier:string: 0 word, 1 quotable, 2 greedy; else 0
        friend bool operator==(const Argument&, const Argument&) = default;
    };

    std::variant<Root, Literal, Argument> value;

    friend bool operator==(const CommandNodeKind&, const CommandNodeKind&) = default;
};

struct CommandNode {
    std::vector<size_t> children;   // node indices, in packet order
    std::optional<size_t> redirect;
    bool executable = false;        // the command may end here
    CommandNodeKind kind;

    friend bool operator==(const CommandNode&, const CommandNode&) = default;
};

// After decoding, root and every child and redirect index lie inside `nodes`. The
// graph may still hold cycles; whatever walks it must bound itself.
struct CommandTree {
    std::vector<CommandNode> nodes;  // in packet order
    size_t root = 0;

    friend bool operator==(const CommandTree&, const CommandTree&) = default;
};

struct CommandSuggestions {
    int32_t transaction_id = 0;
    size_t start = 0;   // code-point index in the typed text where the replacement starts
    size_t length = 0;  // code points it replaces
    std::vector<std::string> matches;  // tooltips are read and dropped

    friend bool operator==(const CommandSuggestions&, const CommandSuggestions&) = default;
};

// The colour of a literal word: none of its own.
inline constexpr uint32_t kCommandSpanNoColour = 0xFFFFFFFF;

// One recognised piece of the line. Indices are code points of the whole line, the
// leading '/' included; end is exclusive.
struct CommandSpan {
    size_t start = 0;
    size_t end = 0;
    // kCommandSpanNoColour for a literal; for an argument the character of a
    // section-sign colour code, 'b', 'e', 'a', 'd', '6' in turn.
    uint32_t colour = kCommandSpanNoColour;

    friend bool operator==(const CommandSpan&, const CommandSpan&) = default;
};

struct CommandParseResult {
    std::optional<size_t> error_at;  // code point where the line goes wrong
    std::vector<CommandSpan> spans;
    std::vector<std::string> hints;  // usage of what may follow; only after a space or "/"
    size_t hint_at = 0;              // where the piece the hints describe begins
    bool error_in_name = false;      // the command name itself is unknown

    friend bool operator==(const CommandParseResult&, const CommandParseResult&) = default;
};

// Reads a whole Declare-Commands body. Errors of the tree itself read
// "commandoboom: ..."; a short body or a broken VarInt or string keeps the reader's
// own message.
Result<CommandTree> decode_commands_tree(PacketReader& reader);

// Reads the answer to a suggestion request. Keeps at most 10000 matches and leaves
// the rest of the body unread.
Result<CommandSuggestions> decode_command_suggestions(PacketReader& reader);

// Walks a typed line ("/..." as UTF-8; broken bytes count as one replacement
// character each) through the tree. Never fails; a line without the leading '/'
// gives the empty result.
CommandParseResult command_tree_parse(const CommandTree& tree, std::string_view text);

enum class CommandUsageOptional : uint8_t {
    Required,  // the label as it is
    Optional,  // the label in square brackets
};

enum class CommandUsageDepth : uint8_t {
    Full,    // the label followed by what may come after it
    Nested,  // the label alone, as it appears inside a list of alternatives
};

// The usage text of a node: "<name>" for arguments, optional parts in square
// brackets, alternatives joined by '|'. Follows a chain of single children at most
// kCommandUsageMaxDepth nodes deep and writes "..." where the chain would loop back
// onto itself or go deeper, and where the text would pass kCommandUsageMaxBytes.
// An index outside the tree gives the empty text.
inline constexpr size_t kCommandUsageMaxDepth = 64;
inline constexpr size_t kCommandUsageMaxBytes = 0x20000;
std::string command_node_usage(const CommandTree& tree, size_t node, CommandUsageOptional optional,
                               CommandUsageDepth depth);

// The hints of one parse hold at most this many bytes of text; the hints past it
// are left out. Real trees stay far below it.
inline constexpr size_t kCommandHintsMaxBytes = 0x100000;

// The names of the root's literal children in child order: the command words the
// server offers.
std::vector<std::string> command_tree_root_literals(const CommandTree& tree);

// The name of a parser id of this protocol version ("brigadier:bool" for 0), or
// nothing for an id outside the table.
std::optional<std::string_view> command_parser_name(uint32_t id);
inline constexpr uint32_t kCommandParserCount = 62;
