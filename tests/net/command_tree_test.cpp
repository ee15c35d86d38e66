#include "net/command_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "command_tree_fixture.h"
#include "foundation/json.h"
#include "foundation/json_file.h"
#include "support/platform_skip.h"
#include "play_test_bytes.h"
#include "support/test_paths.h"

namespace {

// A byte after the body that must stay unread.
constexpr uint8_t kSentinel = 0xAB;

Result<CommandTree> decode_tree(const std::vector<uint8_t>& body) {
    PacketReader reader = packet_reader(body);
    return decode_commands_tree(reader);
}

std::string tree_error(const std::vector<uint8_t>& body) {
    Result<CommandTree> tree = decode_tree(body);
    return tree.ok() ? "(ok)" : tree.error().message;
}

// A root (node 0) whose children are the given nodes, written after it; `nodes`
// holds the bodies of nodes 1.. and the root index is 0.
TestBytes tree_body(const std::vector<TestBytes>& nodes, int32_t root = 0) {
    TestBytes b;
    b.varint(static_cast<int32_t>(nodes.size() + 1));
    b.u8(0).varint(static_cast<int32_t>(nodes.size()));
    for (size_t i = 0; i < nodes.size(); i++) b.varint(static_cast<int32_t>(i + 1));
    for (const TestBytes& node : nodes) b.raw(node.bytes);
    b.varint(root);
    return b;
}

TestBytes literal_node(std::string_view name, uint8_t extra_flags = 0) {
    return TestBytes{}.u8(1 | extra_flags).varint(0).string(name);
}

// An argument node with no children: its name, the parser id and the raw properties.
TestBytes argument_node(std::string_view name, int32_t parser, const TestBytes& properties, uint8_t extra_flags = 0) {
    return TestBytes{}.u8(2 | extra_flags).varint(0).string(name).varint(parser).raw(properties.bytes);
}

const CommandNodeKind::Argument& argument_of(const CommandNode& node) {
    return std::get<CommandNodeKind::Argument>(node.kind.value);
}

// The decoder against the tree that npm minecraft-protocol serialized, node by node
// against the listing the same script wrote beside it.
TEST(CommandTreeDecode, VanillaTreeMatchesTheSerializedListing) {
    const CommandTree& tree = vanilla_tree();
    Result<JsonValue> listing = json_read_file(test_source_dir() + "/tests/net/fixtures/command_tree_vanilla.json");
    ASSERT_TRUE(listing.ok());
    const JsonArray& nodes = std::get<JsonArray>(json_index(*listing, "nodes").data);
    ASSERT_EQ(tree.nodes.size(), nodes.size());
    ASSERT_EQ(tree.nodes.size(), 2092u);
    EXPECT_EQ(tree.root, static_cast<size_t>(std::get<double>(json_index(*listing, "root").data)));

    size_t arguments = 0, literals = 0, redirects = 0;
    for (size_t i = 0; i < nodes.size(); i++) {
        SCOPED_TRACE("node " + std::to_string(i));
        const JsonArray& row = std::get<JsonArray>(nodes[i].data);
        const CommandNode& node = tree.nodes[i];
        const int kind = static_cast<int>(std::get<double>(row[0].data));
        const std::string& name = std::get<std::string>(row[1].data);
        switch (kind) {
        case 0: EXPECT_TRUE(std::holds_alternative<CommandNodeKind::Root>(node.kind.value)); break;
        case 1:
            literals++;
            ASSERT_TRUE(std::holds_alternative<CommandNodeKind::Literal>(node.kind.value));
            EXPECT_EQ(std::get<CommandNodeKind::Literal>(node.kind.value).name, name);
            break;
        default: {
            arguments++;
            ASSERT_TRUE(std::holds_alternative<CommandNodeKind::Argument>(node.kind.value));
            const CommandNodeKind::Argument& argument = argument_of(node);
            EXPECT_EQ(argument.name, name);
            EXPECT_EQ(argument.parser, std::get<std::string>(row[2].data));
            EXPECT_EQ(argument.string_kind, static_cast<uint32_t>(std::get<double>(row[3].data)));
        }
        }
        EXPECT_EQ(node.executable, std::get<double>(row[4].data) != 0);
        const double redirect = std::get<double>(row[5].data);
        if (redirect < 0) {
            EXPECT_FALSE(node.redirect.has_value());
        } else {
            redirects++;
            EXPECT_EQ(node.redirect, std::optional<size_t>(static_cast<size_t>(redirect)));
        }
        const JsonArray& children = std::get<JsonArray>(row[6].data);
        ASSERT_EQ(node.children.size(), children.size());
        for (size_t c = 0; c < children.size(); c++) {
            EXPECT_EQ(node.children[c], static_cast<size_t>(std::get<double>(children[c].data)));
        }
    }
    EXPECT_EQ(literals, 1002u);
    EXPECT_EQ(arguments, 1089u);
    EXPECT_GT(redirects, 100u);  // every "execute" sub-command loops back
}

// The committed fixture is what the generator writes today.
TEST(CommandTreeDecode, FixtureMatchesItsGenerator) {
    ZARN_SKIP_ON_WINDOWS("starts node");
    const std::string out = test_binary_dir() + "/command_tree_fixture";
    const std::string command = "node " + test_source_dir() + "/tests/tools/command_tree_packet.js " + out +
                                " > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "node with tests/peers is not available";
    for (const char* name : {"command_tree_vanilla.bin", "command_tree_vanilla.json"}) {
        std::ifstream file(out + "/" + name, std::ios::binary);
        const std::vector<uint8_t> fresh(std::istreambuf_iterator<char>(file), {});
        EXPECT_EQ(fresh, read_fixture(name)) << name;
    }
}

TEST(CommandTreeDecode, VanillaRootLiteralsInChildOrder) {
    const std::vector<std::string> names = command_tree_root_literals(vanilla_tree());
    ASSERT_EQ(names.size(), 91u);
    EXPECT_EQ(names.front(), "advancement");
    EXPECT_EQ(names[25], "gamemode");
    EXPECT_EQ(names.back(), "xp");
}

TEST(CommandTreeDecode, ParserTableMatchesTheProtocolIds) {
    const std::pair<uint32_t, const char*> rows[] = {
        {0, "brigadier:bool"},   {5, "brigadier:string"},          {10, "minecraft:vec3"},
        {16, "minecraft:team_color"}, {43, "minecraft:time"},      {55, "minecraft:context_float_provider"},
        {58, "minecraft:dialog"}, {61, "minecraft:uuid"},
    };
    for (const auto& [id, name] : rows) EXPECT_EQ(command_parser_name(id), std::optional<std::string_view>(name)) << id;
    EXPECT_FALSE(command_parser_name(62).has_value());
}

// Each parser with properties, with every flag combination: its id, the properties
// as sent and the string mode they give.
struct ParserRow {
    int32_t parser;
    TestBytes properties;
    uint32_t string_kind;
};

std::vector<ParserRow> parser_rows() {
    return {
        {0, {}, 0},
        {1, TestBytes{}.u8(0), 0},
        {1, TestBytes{}.u8(3).f32(-1).f32(1), 0},
        {1, TestBytes{}.u8(2).f32(1), 0},
        {2, TestBytes{}.u8(1).f64(-1), 0},
        {2, TestBytes{}.u8(3).f64(-1).f64(1), 0},
        {3, TestBytes{}.u8(3).i32(-5).i32(5), 0},
        {3, TestBytes{}.u8(0xFC), 0},  // upper flag bits name no bound
        {4, TestBytes{}.u8(3).i64(-5).i64(5), 0},
        {5, TestBytes{}.varint(0), 0},
        {5, TestBytes{}.varint(1), 1},
        {5, TestBytes{}.varint(2), 2},
        {6, TestBytes{}.u8(3), 0},
        {31, TestBytes{}.u8(1), 0},
        {43, TestBytes{}.i32(-2147483647 - 1), 0},
        {44, TestBytes{}.string("minecraft:worldgen/biome"), 0},
        {45, TestBytes{}.string("minecraft:worldgen/structure"), 0},
        {46, TestBytes{}.string("minecraft:mob_effect"), 0},
        {47, TestBytes{}.string("minecraft:recipe"), 0},
        {48, TestBytes{}.string("minecraft:test_instance"), 0},
        {49, {}, 0},
        {61, {}, 0},
    };
}

// They must consume exactly their bytes: the literal after one would otherwise be
// read from the wrong place.
TEST(CommandTreeDecode, ParserPropertiesAreSteppedOver) {
    for (const ParserRow& row : parser_rows()) {
        SCOPED_TRACE("parser " + std::to_string(row.parser));
        TestBytes body = tree_body({argument_node("value", row.parser, row.properties), literal_node("after")});
        body.u8(kSentinel);
        PacketReader reader = packet_reader(body.bytes);
        Result<CommandTree> tree = decode_commands_tree(reader);
        ASSERT_TRUE(tree.ok()) << tree.error().message;
        EXPECT_EQ(reader.remaining, 1u);
        const CommandNodeKind::Argument& argument = argument_of(tree->nodes[1]);
        EXPECT_EQ(argument.parser, *command_parser_name(static_cast<uint32_t>(row.parser)));
        EXPECT_EQ(argument.string_kind, row.string_kind);
        EXPECT_EQ(std::get<CommandNodeKind::Literal>(tree->nodes[2].kind.value).name, "after");
    }
}

// Flag 0x10 carries a suggestions type on any node kind; 0x04 is executable; the
// other high bits mean nothing here.
TEST(CommandTreeDecode, FlagsAndSuggestionTypes) {
    TestBytes body;
    body.varint(3);
    body.u8(0x10 | 0x80).varint(2).varint(1).varint(2).string("minecraft:ask_server");
    body.u8(1 | 0x04 | 0x20 | 0x40 | 0x10).varint(0).string("kill").string("minecraft:ask_server");
    body.u8(2 | 0x08 | 0x10).varint(0).varint(0).string("x").varint(36).string("minecraft:summonable_entities");
    body.varint(0);
    const Result<CommandTree> tree = decode_tree(body.bytes);
    ASSERT_TRUE(tree.ok()) << tree.error().message;
    ASSERT_EQ(tree->nodes.size(), 3u);
    EXPECT_EQ(tree->nodes[0].children, (std::vector<size_t>{1, 2}));
    EXPECT_FALSE(tree->nodes[0].executable);
    EXPECT_TRUE(tree->nodes[1].executable);
    EXPECT_FALSE(tree->nodes[1].redirect.has_value());
    EXPECT_EQ(tree->nodes[2].redirect, std::optional<size_t>(0));
    EXPECT_EQ(argument_of(tree->nodes[2]).parser, "minecraft:resource_location");
}

TEST(CommandTreeDecode, ErrorsOfTheTree) {
    struct Row {
        const char* what;
        TestBytes body;
        const char* message;
    };
    const TestBytes root_only = TestBytes{}.u8(0).varint(0);
    const std::vector<Row> rows = {
        {"100001 nodes", TestBytes{}.varint(100001), "commandoboom: te veel knopen"},
        {"negative node count", TestBytes{}.varint(-1), "commandoboom: te veel knopen"},
        {"100000 nodes announced, none sent", TestBytes{}.varint(100000), "pakket is korter dan verwacht"},
        {"100001 children", TestBytes{}.varint(1).u8(0).varint(100001), "commandoboom: te veel kinderen"},
        {"negative children count", TestBytes{}.varint(1).u8(0).varint(-3), "commandoboom: te veel kinderen"},
        {"100000 children announced, none sent", TestBytes{}.varint(1).u8(0).varint(100000), kUnexpectedEofMessage},
        {"node type 3", TestBytes{}.varint(1).u8(3).varint(0), "commandoboom: onbekende knoopsoort"},
        {"parser id 62", tree_body({argument_node("a", 62, {})}).raw({}), "commandoboom: onbekende argumentsoort 62"},
        {"parser id -1", tree_body({argument_node("a", -1, {})}), "commandoboom: onbekende argumentsoort -1"},
        {"root index -1", TestBytes{}.varint(1).raw(root_only.bytes).varint(-1), "commandoboom: verwijzing buiten de boom"},
        {"root index = count", TestBytes{}.varint(1).raw(root_only.bytes).varint(1),
         "commandoboom: verwijzing buiten de boom"},
        {"child -1", TestBytes{}.varint(5).u8(0).varint(1).varint(-1).raw(literal_node("a").bytes)
                         .raw(literal_node("b").bytes).raw(literal_node("c").bytes).raw(literal_node("d").bytes).varint(0),
         "commandoboom: verwijzing buiten de boom"},
        {"redirect to 5 of 5", TestBytes{}.varint(5).u8(0).varint(1).varint(1).u8(1 | 0x08).varint(0).varint(5).string("a")
                                   .raw(literal_node("b").bytes).raw(literal_node("c").bytes).raw(literal_node("d").bytes).varint(0),
         "commandoboom: verwijzing buiten de boom"},
        {"name longer than 32767", TestBytes{}.varint(1).u8(1).varint(0).varint(32768), "tekst heeft een ongeldige lengte"},
        {"name not UTF-8", TestBytes{}.varint(1).u8(1).varint(0).varint(1).u8(0xFF).varint(0), "tekst is geen geldige UTF-8"},
        {"VarInt too long", TestBytes{}.raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), "VarInt is te lang"},
        {"empty body", TestBytes{}, kUnexpectedEofMessage},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(tree_error(row.body.bytes), row.message) << row.what;
        const Result<CommandTree> tree = decode_tree(row.body.bytes);
        const ErrorKind kind =
            std::string(row.message) == kUnexpectedEofMessage ? ErrorKind::UnexpectedEof : ErrorKind::InvalidData;
        if (!tree.ok()) {
            EXPECT_EQ(tree.error().kind, kind) << row.what;
        }
    }
}

// Every cut fails cleanly, and only the whole body decodes, for a tree that reaches
// each branch of the decoder: every node kind and flag, a child list and a redirect,
// each parser's properties, and a node count, child index and name length that take
// two VarInt bytes (a cut can fall between them). Cut at every byte, it reaches
// every kind of place where a cut of the real tree could fall, and each cut decodes
// a hundred nodes instead of a thousand.
TEST(CommandTreeDecode, EveryTruncationOfATreeOfEveryKindFails) {
    // The node with the most fields comes last, so that a cut through each of them
    // leaves the root index unread as well.
    std::vector<TestBytes> nodes;
    nodes.push_back(TestBytes{}.u8(1 | 0x04 | 0x10).varint(1).varint(140).string("kill").string("minecraft:ask_server"));
    while (nodes.size() < 110) nodes.push_back(literal_node("\xC3\xA9\xE2\x82\xAC", 0x04));
    for (const ParserRow& row : parser_rows()) nodes.push_back(argument_node("waarde", row.parser, row.properties));
    nodes.push_back(literal_node(std::string(200, 'w')));
    while (nodes.size() < 139) nodes.push_back(literal_node("x"));
    nodes.push_back(TestBytes{}.u8(2 | 0x04 | 0x08 | 0x10).varint(1).varint(1).varint(0).string("doel").varint(5)
                        .varint(2).string("minecraft:summonable_entities"));
    const TestBytes tree = tree_body(nodes);
    const std::vector<uint8_t>& body = tree.bytes;
    const Result<CommandTree> whole = decode_tree(body);
    ASSERT_TRUE(whole.ok()) << whole.error().message;
    ASSERT_EQ(whole->nodes.size(), 141u);
    EXPECT_EQ(whole->nodes[140].redirect, std::optional<size_t>(0));
    EXPECT_EQ(argument_of(whole->nodes[140]).string_kind, 2u);
    for (size_t cut = 0; cut < body.size(); cut++) {
        const std::vector<uint8_t> part(body.begin(), body.begin() + static_cast<long>(cut));
        EXPECT_FALSE(decode_tree(part).ok()) << cut;
    }
}

// The largest tree allowed: 100000 nodes in one chain of single children, with a
// cycle closing it. It decodes, and neither the usage nor the parser runs away.
TEST(CommandTreeDecode, LargestChainDecodesAndStaysBounded) {
    constexpr int32_t count = 100000;
    TestBytes body;
    body.varint(count);
    body.u8(0).varint(1).varint(1);
    for (int32_t i = 1; i < count; i++) {
        const int32_t next = i + 1 < count ? i + 1 : 1;  // the last one points back
        body.u8(1).varint(1).varint(next).string("w");
    }
    body.varint(0);
    const Result<CommandTree> tree = decode_tree(body.bytes);
    ASSERT_TRUE(tree.ok()) << tree.error().message;
    ASSERT_EQ(tree->nodes.size(), static_cast<size_t>(count));

    const std::string usage = command_node_usage(*tree, 1, CommandUsageOptional::Required, CommandUsageDepth::Full);
    EXPECT_LE(usage.size(), 2 * kCommandUsageMaxDepth + 4);
    EXPECT_TRUE(usage.ends_with(" ...")) << usage;

    std::string line = "/";
    for (int i = 0; i < 2000; i++) line += "w ";
    const CommandParseResult parsed = command_tree_parse(*tree, line);
    EXPECT_FALSE(parsed.error_at.has_value());
    EXPECT_EQ(parsed.spans.size(), 2000u);
    ASSERT_EQ(parsed.hints.size(), 1u);
    EXPECT_EQ(parsed.hint_at, line.size());
}

TEST(CommandSuggestionsDecode, Matches) {
    TestBytes body;
    body.varint(7).varint(4).varint(2).varint(3);
    body.string("tp").u8(0);
    body.string("teleport").u8(1).nbt_string("Teleporteert");
    body.string("é").u8(0);
    body.u8(kSentinel);
    PacketReader reader = packet_reader(body.bytes);
    const Result<CommandSuggestions> suggestions = decode_command_suggestions(reader);
    ASSERT_TRUE(suggestions.ok()) << suggestions.error().message;
    EXPECT_EQ(*suggestions, (CommandSuggestions{7, 4, 2, {"tp", "teleport", "é"}}));
    EXPECT_EQ(reader.remaining, 1u);
}

TEST(CommandSuggestionsDecode, NegativeValuesBecomeZero) {
    const TestBytes body = TestBytes{}.varint(-1).varint(-5).varint(-2147483647 - 1).varint(-3);
    PacketReader reader = packet_reader(body.bytes);
    const Result<CommandSuggestions> suggestions = decode_command_suggestions(reader);
    ASSERT_TRUE(suggestions.ok());
    EXPECT_EQ(*suggestions, (CommandSuggestions{-1, 0, 0, {}}));
}

// A larger count is no error: the first 10000 are kept and the rest stays unread.
TEST(CommandSuggestionsDecode, AtMostTenThousandMatchesAreRead) {
    TestBytes body;
    body.varint(1).varint(0).varint(0).varint(20000);
    for (int i = 0; i < 20000; i++) body.string(std::to_string(i)).u8(0);
    PacketReader reader = packet_reader(body.bytes);
    const Result<CommandSuggestions> suggestions = decode_command_suggestions(reader);
    ASSERT_TRUE(suggestions.ok());
    ASSERT_EQ(suggestions->matches.size(), 10000u);
    EXPECT_EQ(suggestions->matches.back(), "9999");
    PacketReader rest = reader;
    EXPECT_EQ(*packet_read_string(rest, 100), "10000");
}

TEST(CommandSuggestionsDecode, Errors) {
    const std::pair<TestBytes, const char*> rows[] = {
        {TestBytes{}.varint(1).varint(0).varint(0), kUnexpectedEofMessage},
        {TestBytes{}.varint(1).varint(0).varint(0).varint(1).string("a"), "pakket is korter dan verwacht"},
        {TestBytes{}.varint(1).varint(0).varint(0).varint(1).string("a").u8(1).u8(99), "onbekend NBT-type"},
        {TestBytes{}.varint(1).varint(0).varint(0).varint(1).varint(40000), "tekst heeft een ongeldige lengte"},
        {TestBytes{}.varint(1).varint(0).varint(0).varint(2000000000), kUnexpectedEofMessage},
    };
    for (const auto& [body, message] : rows) {
        PacketReader reader = packet_reader(body.bytes);
        const Result<CommandSuggestions> suggestions = decode_command_suggestions(reader);
        ASSERT_FALSE(suggestions.ok());
        EXPECT_EQ(suggestions.error().message, message);
    }
}

std::string usage(const CommandTree& tree, size_t node) {
    return command_node_usage(tree, node, CommandUsageOptional::Required, CommandUsageDepth::Full);
}

TEST(CommandNodeUsage, ChainOfSingleChildren) {
    TreeBuilder b;
    const size_t give = b.literal(0, "give");
    const size_t targets = b.argument(give, "targets", "minecraft:entity");
    const size_t item = b.argument(targets, "item", "minecraft:item_stack", true);
    b.argument(item, "count", "brigadier:integer", true);
    EXPECT_EQ(usage(b.tree, give), "give <targets> <item> [<count>]");
    EXPECT_EQ(usage(b.tree, item), "<item> [<count>]");
    EXPECT_EQ(command_node_usage(b.tree, give, CommandUsageOptional::Optional, CommandUsageDepth::Full),
              "[give] <targets> <item> [<count>]");
    EXPECT_EQ(command_node_usage(b.tree, give, CommandUsageOptional::Optional, CommandUsageDepth::Nested), "[give]");
    // The root has no label of its own.
    EXPECT_EQ(usage(b.tree, 0), " give <targets> <item> [<count>]");
    EXPECT_EQ(usage(b.tree, 99), "");
}

TEST(CommandNodeUsage, AlternativesAndRedirects) {
    TreeBuilder b;
    // A non-executable node with two different children: bare labels in parentheses.
    const size_t time = b.literal(0, "time");
    b.literal(time, "set");
    b.argument(time, "value", "minecraft:time");
    // An executable one: the alternatives are optional.
    const size_t weather = b.literal(0, "weather", true);
    b.literal(weather, "clear", true);
    b.literal(weather, "rain", true);
    // Two children with the same label read as one.
    const size_t same = b.literal(0, "same");
    b.argument(same, "x", "brigadier:integer");
    b.argument(same, "x", "brigadier:float");
    const size_t same_optional = b.literal(0, "same_optional", true);
    b.argument(same_optional, "x", "brigadier:integer");
    b.argument(same_optional, "x", "brigadier:float");
    // Redirects: to the root, and elsewhere.
    const size_t run = b.literal(0, "run");
    b.redirect(run, 0);
    const size_t tp = b.literal(0, "tp");
    b.redirect(tp, time);
    const size_t to_argument = b.literal(0, "to");
    b.redirect(to_argument, b.tree.nodes[time].children[1]);
    // Only the label when nothing follows.
    const size_t stop = b.literal(0, "stop", true);
    // An executable literal with one follow-up shows it in square brackets.
    const size_t kill = b.literal(0, "kill", true);
    b.argument(kill, "targets", "minecraft:entity", true);

    const std::pair<size_t, const char*> rows[] = {
        {time, "time (set|<value>)"},
        {weather, "weather [clear|rain]"},
        {same, "same <x>"},
        {same_optional, "same_optional [[<x>]]"},
        {run, "run ..."},
        {tp, "tp -> time"},
        {to_argument, "to -> <value>"},
        {stop, "stop"},
        {kill, "kill [<targets>]"},
    };
    for (const auto& [node, text] : rows) EXPECT_EQ(usage(b.tree, node), text);
}

// A chain of single, non-executable children that loops back, or runs on for ever,
// ends in "..." instead of a stack overflow.
TEST(CommandNodeUsage, CyclesAndDeepChainsAreCut) {
    TreeBuilder b;
    const size_t a = b.literal(0, "a");
    const size_t c = b.literal(a, "b");
    b.tree.nodes[c].children.push_back(a);
    EXPECT_EQ(usage(b.tree, a), "a b ...");
    EXPECT_EQ(usage(b.tree, c), "b a ...");

    const size_t self = b.literal(0, "self");
    b.tree.nodes[self].children.push_back(self);
    EXPECT_EQ(usage(b.tree, self), "self ...");

    // A loop through an executable node ends by itself: the child there is a label.
    const size_t e = b.literal(0, "e", true);
    b.tree.nodes[e].children.push_back(e);
    EXPECT_EQ(usage(b.tree, e), "e [e]");

    TreeBuilder deep;
    size_t node = deep.literal(0, "w0");
    for (int i = 1; i < 500; i++) node = deep.literal(node, "w" + std::to_string(i));
    const std::string text = usage(deep.tree, 1);
    std::string expected;
    for (size_t i = 0; i < kCommandUsageMaxDepth; i++) expected += "w" + std::to_string(i) + " ";
    EXPECT_EQ(text, expected + "...");
    // A chain just within the bound is written out whole.
    EXPECT_EQ(usage(deep.tree, 500 - kCommandUsageMaxDepth + 1).find("..."), std::string::npos);
}

TEST(CommandNodeUsage, VanillaCommands) {
    const CommandTree& tree = vanilla_tree();
    const CommandNode& root = tree.nodes[tree.root];
    auto command = [&](std::string_view name) {
        for (size_t child : root.children) {
            if (const auto* literal = std::get_if<CommandNodeKind::Literal>(&tree.nodes[child].kind.value);
                literal && literal->name == name) {
                return usage(tree, child);
            }
        }
        return std::string("(geen)");
    };
    EXPECT_EQ(command("gamemode"), "gamemode <gamemode> [<target>]");
    EXPECT_EQ(command("give"), "give <targets> <item> [<count>]");
    EXPECT_EQ(command("tp"), "tp -> teleport");
    EXPECT_EQ(command("seed"), "seed");
    EXPECT_EQ(command("kill"), "kill [<targets>]");
    EXPECT_EQ(command("time"), "time (add|of|pause|query|rate|resume|set)");
    // No chain of the real tree is long enough to be cut short: the only "..." is
    // that of "run", which leads back to the root.
    for (size_t i = 0; i < tree.nodes.size(); i++) {
        const std::string text = usage(tree, i);
        if (!text.ends_with("run ...")) {
            EXPECT_EQ(text.find("..."), std::string::npos) << text;
        }
    }
}

}  // namespace
