/*
 * Builds small command trees, parses typed lines against them and checks the coloured spans, the
 * error position and the hints that come back. TreeBuilder calls return node indices, with 0 as
 * the root, and the order in which children are added matters for matching. Positions start at 0
 * on the slash and a span's end is exclusive, so "/give" has the span 1 to 5. The middle tests
 * each pin down one parsing rule on a tree of their own, and later ones run lines against the full
 * command set. The last test also calls command_node_usage directly, to check the size limits on a
 * tree with very many repeated children.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/command_tree.h"
#include "command_tree_fixture.h"

namespace {

using Spans = std::vector<CommandSpan>;
using Hints = std::vector<std::string>;

// Literals carry this value in their span, while an argument's colour is a character code such as
// 'b'.
constexpr uint32_t kLiteral = kCommandSpanNoColour;

// A tree with one command per argument kind, each with an executable argument
// named after its kind, and a few literals around them.
struct KindsTree {
    TreeBuilder b;
    KindsTree() {
        const std::pair<const char*, const char*> kinds[] = {
            {"bool", "brigadier:bool"},      {"int", "brigadier:integer"}, {"long", "brigadier:long"},
            {"float", "brigadier:float"},    {"double", "brigadier:double"}, {"word", "brigadier:string"},
            {"msg", "minecraft:message"},    {"pos", "minecraft:block_pos"}, {"vec", "minecraft:vec3"},
            {"rot", "minecraft:rotation"},   {"col", "minecraft:column_pos"}, {"v2", "minecraft:vec2"},
            {"nbt", "minecraft:nbt_compound_tag"}, {"who", "minecraft:entity"},
        };
        for (const auto& [name, parser] : kinds) {
            // Each kind hangs under its own literal, so a test line picks the argument parser by
            // its first word and no other argument can take the text instead.
            const size_t command = b.literal(0, name);
            const size_t value = b.argument(command, "value", parser, true);
            // The follow-up word shows where an argument stopped: if it took too much or too
            // little, "then" would be swallowed or refused.
            b.literal(value, "then", true);
        }
        const size_t quoted = b.literal(0, "quoted");
        // The last number selects the kind of string: 1 accepts quoted text with spaces, and 2
        // takes the rest of the line, which is why greedy has no "then" after it.
        b.literal(b.argument(quoted, "value", "brigadier:string", true, 1), "then", true);
        const size_t greedy = b.literal(0, "greedy");
        b.argument(greedy, "value", "brigadier:string", true, 2);
    }
};

CommandParseResult parse(const CommandTree& tree, std::string_view line) { return command_tree_parse(tree, line); }

// Which lines each argument kind takes, and how far: the piece after "/<command> "
// either ends at the given code point (and then "then" may follow) or is refused.
TEST(CommandParse, ArgumentKinds) {
    const KindsTree kinds;
    struct Row {
        const char* line;
        std::optional<size_t> error_at;  // absent when valid
        size_t argument_end;             // end of the argument's span, 0 when refused
    };
    // A value still being typed is accepted at the end of the line: "fals" may become false and
    // "-" may become -5, but "falsey" can't become anything. A refused argument is reported at its
    // start, not at the character that spoils it: in "/int 5.0" that is 5. Whole numbers must fit
    // their range, with both 64-bit limits included for long. The "/pos 1 2" row shows that a
    // short run of coordinates is also taken, and an unclosed brace runs to the end of the line.
    const std::vector<Row> rows = {
        {"/bool t", {}, 7},           {"/bool fals", {}, 10},        {"/bool false", {}, 11},
        {"/bool yes", 6, 0},          {"/bool falsey", 6, 0},
        {"/int -", {}, 6},            {"/int +5", {}, 7},            {"/int 0", {}, 6},
        {"/int +", 5, 0},             {"/int 5.0", 5, 0},            {"/int 12345678901234567890", 5, 0},
        {"/long 9223372036854775807", {}, 25},  {"/long -9223372036854775808", {}, 26},
        {"/long 9223372036854775808", 6, 0},    {"/long -9223372036854775809", 6, 0},
        {"/float .", {}, 8},          {"/float -", {}, 8},           {"/float 1.", {}, 9},
        {"/float 1e5", {}, 10},       {"/float NaN", {}, 10},        {"/float -Infinity", {}, 16},
        {"/float .5E-3", {}, 12},     {"/double +inf", {}, 12},
        {"/float 1e", 7, 0},          {"/float 1..2", 7, 0},         {"/float +", 7, 0},
        {"/float -.", 7, 0},          {"/float e5", 7, 0},           {"/float 0x10", 7, 0},
        {"/word anything", {}, 14},
        {"/msg a b c", {}, 10},       {"/greedy a \"b then", {}, 17},
        {"/pos 1 2 3 then", {}, 10},  {"/pos 1 2", {}, 8},          {"/vec ~ ~1 ~-2", {}, 13},
        {"/rot 1 2 then", {}, 8},     {"/col 1", {}, 6},            {"/v2 a b then", {}, 7},
        {"/nbt {a:[1, 2], b:\"x }\"} then", {}, 24},
        {"/nbt {a:1", {}, 9},
        {"/who @e[type=cow, limit=1] then", {}, 26},
        {"/who ] then", {}, 6},
        {"/quoted \"a b\" then", {}, 13},
        {"/quoted \"a \\\" b\" then", {}, 16},
        {"/quoted \"a b", {}, 12},
        {"/quoted \"a b\"c", 13, 13},  // a letter right after the closing quote
        {"/quoted plain then", {}, 13},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const CommandParseResult result = parse(kinds.b.tree, row.line);
        EXPECT_EQ(result.error_at, row.error_at);
        // Here the command word is right each time, so an error has to count as one in an
        // argument.
        EXPECT_FALSE(result.error_in_name);
        // An end of 0 can't occur for a real argument, since the command comes first, so it's free
        // to mark a refused one.
        if (row.argument_end == 0) {
            EXPECT_EQ(result.spans.size(), 1u);  // the command word alone
            continue;
        }
        // An assert, because the lines below index the second span and would read past the end if
        // it were absent.
        ASSERT_GE(result.spans.size(), 2u);
        EXPECT_EQ(result.spans[1].end, row.argument_end);
        // The first argument gets 'b', whatever its kind.
        EXPECT_EQ(result.spans[1].colour, uint32_t{'b'});
    }
}

TEST(CommandParse, CommandName) {
    TreeBuilder b;
    b.literal(0, "gamemode");
    b.literal(0, "give");
    struct Row {
        const char* line;
        std::optional<size_t> error_at;
        bool error_in_name;
        Spans spans;
    };
    // A name that isn't complete is fine only while it's the last thing typed: "/gam" may still
    // become gamemode, but the space in "/gam " ends the word and makes it an error. Even the
    // valid prefix gets no span until the whole name matches. Errors in the name point at 1, just
    // after the slash, while the extra word in "/give x" is an argument error at 6.
    const std::vector<Row> rows = {
        {"/gam", {}, false, {}},  // still typing
        {"/gamx", 1, true, {}},
        {"/gam ", 1, true, {}},
        {"/give", {}, false, {{1, 5, kLiteral}}},
        {"/Give", 1, true, {}},  // case matters
        {"/give x", 6, false, {{1, 5, kLiteral}}},  // give takes nothing more
        {"//give", 1, true, {}},
        {"/ give", 1, true, {}},  // the empty first word
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const CommandParseResult result = parse(b.tree, row.line);
        EXPECT_EQ(result.error_at, row.error_at);
        EXPECT_EQ(result.error_in_name, row.error_in_name);
        EXPECT_EQ(result.spans, row.spans);
        // There are no hints here, not even for "/gam ", which ends in a space but has no matched
        // command to continue from.
        EXPECT_TRUE(result.hints.empty());
        EXPECT_EQ(result.hint_at, 0u);
    }
}

TEST(CommandParse, EmptyResults) {
    TreeBuilder b;
    b.literal(0, "give");
    // A default result means no error, no spans and no hints, so text that isn't a command isn't
    // marked as wrong.
    const CommandParseResult empty;
    // The slash has to be the very first character: a leading space or a word before it makes the
    // line ordinary text.
    for (const char* line : {"", "give", " /give", "hallo /give"}) EXPECT_EQ(parse(b.tree, line), empty) << line;
    EXPECT_EQ(parse(CommandTree{}, "/give "), empty);
}

TEST(CommandParse, HintsAfterASpace) {
    TreeBuilder b;
    const size_t give = b.literal(0, "give");
    const size_t targets = b.argument(give, "targets", "minecraft:entity");
    const size_t item = b.argument(targets, "item", "minecraft:item_stack", true);
    b.argument(item, "count", "brigadier:integer", true);
    b.literal(0, "seed", true);

    // A lone slash already counts as the start of an empty word, so each command is hinted in
    // full, in the order it was added.
    CommandParseResult result = parse(b.tree, "/");
    EXPECT_FALSE(result.error_at);
    // item is executable and targets isn't, so only what follows item stands in square brackets.
    EXPECT_EQ(result.hints, (Hints{"give <targets> <item> [<count>]", "seed"}));
    EXPECT_EQ(result.hint_at, 1u);

    result = parse(b.tree, "/give ");
    // The command itself is left out of the hint once it's typed, and the hint starts where the
    // next word will go: "/give " is six characters, so at 6.
    EXPECT_EQ(result.hints, (Hints{"<targets> <item> [<count>]"}));
    EXPECT_EQ(result.hint_at, 6u);
    EXPECT_EQ(result.spans, (Spans{{1, 5, kLiteral}}));

    // After an executable node the follow-ups are optional.
    result = parse(b.tree, "/give @a diamond ");
    EXPECT_EQ(result.hints, (Hints{"[<count>]"}));
    EXPECT_EQ(result.hint_at, 17u);
    EXPECT_EQ(result.spans, (Spans{{1, 5, kLiteral}, {6, 8, 'b'}, {9, 16, 'e'}}));

    // No hints without the trailing space, nor after the last node.
    EXPECT_TRUE(parse(b.tree, "/give").hints.empty());
    // count has no children, so there's nothing to suggest, yet hint_at still moves to 19, where
    // the next word would begin. A word typed there is an error at that same position.
    EXPECT_TRUE(parse(b.tree, "/give @a diamond 3 ").hints.empty());
    EXPECT_EQ(parse(b.tree, "/give @a diamond 3 ").hint_at, 19u);
    EXPECT_EQ(parse(b.tree, "/give @a diamond 3 x").error_at, std::optional<size_t>(19));
}

// The first argument child that accepts wins, so the order of the children decides
// how a line is split.
TEST(CommandParse, FirstAcceptingArgumentWins) {
    for (bool coordinates_first : {true, false}) {
        TreeBuilder b;
        const size_t tp = b.literal(0, "tp");
        // Both start at 0 because the order of the two calls below depends on the loop, and each
        // index is needed afterwards.
        size_t location = 0, target = 0;
        if (coordinates_first) location = b.argument(tp, "location", "minecraft:vec3", true);
        target = b.argument(tp, "destination", "minecraft:entity", true);
        if (!coordinates_first) location = b.argument(tp, "location", "minecraft:vec3", true);
        b.literal(location, "facing");
        b.argument(target, "location", "minecraft:vec3", true);

        const CommandParseResult result = parse(b.tree, "/tp @s ~ ~1 ");
        EXPECT_FALSE(result.error_at);
        if (coordinates_first) {
            // With the coordinates first, they take "@s ~ ~1" as three pieces, from 4 to 11,
            // without checking that "@s" is a number. The literal that follows is then hinted, in
            // brackets because location is executable.
            EXPECT_EQ(result.spans, (Spans{{1, 3, kLiteral}, {4, 11, 'b'}}));
            EXPECT_EQ(result.hints, (Hints{"[facing]"}));
            EXPECT_EQ(result.hint_at, 12u);
        } else {
            // The coordinates take three pieces, the third being the empty one after
            // the trailing space.
            EXPECT_EQ(result.spans, (Spans{{1, 3, kLiteral}, {4, 6, 'b'}, {7, 12, 'e'}}));
            EXPECT_TRUE(result.hints.empty());
            // The last argument began at 7 and runs to the end of the line, so hint_at stays at
            // its start and no new word has begun.
            EXPECT_EQ(result.hint_at, 7u);
        }
    }
}

TEST(CommandParse, ColoursCycleEveryFiveArguments) {
    TreeBuilder b;
    size_t node = b.literal(0, "many");
    // Each argument becomes the child of the one before, which gives a single chain seven deep.
    for (int i = 0; i < 7; i++) node = b.argument(node, "a" + std::to_string(i), "brigadier:integer", true);
    const CommandParseResult result = parse(b.tree, "/many 1 2 3 4 5 6 7");
    ASSERT_EQ(result.spans.size(), 8u);
    // Literals don't take a turn in the cycle: the first argument after the command starts at 'b',
    // and the sixth is back at 'b' after five colours.
    const uint32_t colours[] = {kLiteral, 'b', 'e', 'a', 'd', '6', 'b', 'e'};
    for (size_t i = 0; i < 8; i++) EXPECT_EQ(result.spans[i].colour, colours[i]) << i;
}

// A childless node that redirects carries on at its target; a redirect to the root
// makes the next word a command name again.
TEST(CommandParse, Redirects) {
    TreeBuilder b;
    const size_t execute = b.literal(0, "execute");
    const size_t run = b.literal(execute, "run");
    // Back to the root, so that any command may follow run.
    b.redirect(run, 0);
    const size_t as = b.literal(execute, "as");
    const size_t targets = b.argument(as, "targets", "minecraft:entity");
    // Back to execute and not to the root, so that subcommands can be chained.
    b.redirect(targets, execute);
    b.literal(0, "seed", true);

    // The path is execute, as, targets, back to execute, run, back to the root, seed. The jumps
    // add no span of their own, which leaves five, one for each word.
    CommandParseResult result = parse(b.tree, "/execute as @a run seed");
    EXPECT_FALSE(result.error_at);
    EXPECT_EQ(result.spans.size(), 5u);

    result = parse(b.tree, "/execute run nope");
    // The unknown word starts at 13. It counts as an error in the name, although it isn't the
    // first word, because run has led back to the root.
    EXPECT_EQ(result.error_at, std::optional<size_t>(13));
    EXPECT_TRUE(result.error_in_name);

    result = parse(b.tree, "/execute as @a ");
    // A redirect to the root is shown as "..." and one to another node as an arrow with that
    // node's name. Without that cut, the text of a tree that loops back on itself would have no
    // end.
    EXPECT_EQ(result.hints, (Hints{"run ...", "as <targets> -> execute"}));
    EXPECT_EQ(result.hint_at, 15u);
}

// Positions count code points, not bytes, and broken UTF-8 counts one replacement
// character per broken piece.
TEST(CommandParse, PositionsCountCodePoints) {
    TreeBuilder b;
    const size_t say = b.literal(0, "zeg");
    const size_t word = b.argument(say, "wat", "brigadier:string");
    b.argument(word, "getal", "brigadier:integer", true);
    b.literal(0, "café");

    CommandParseResult result = parse(b.tree, "/zeg héé😀 x");
    // The word is four code points but nine bytes, so its span is 5 to 9 and the refused x is at
    // 10. Counting bytes would put both further on.
    EXPECT_EQ(result.spans, (Spans{{1, 4, kLiteral}, {5, 9, 'b'}}));
    EXPECT_EQ(result.error_at, std::optional<size_t>(10));

    // The name ends at 5 although é takes two bytes.
    result = parse(b.tree, "/café");
    EXPECT_EQ(result.spans, (Spans{{1, 5, kLiteral}}));
    EXPECT_FALSE(parse(b.tree, "/caf").error_at);  // prefix still being typed

    // \xFF can't start a character and \xC3 misses its second byte, so each counts as one. With
    // the a that makes three, from 5 to 8, and the number follows at 9.
    result = parse(b.tree, std::string("/zeg a\xFF\xC3 1"));
    EXPECT_FALSE(result.error_at);
    EXPECT_EQ(result.spans, (Spans{{1, 4, kLiteral}, {5, 8, 'b'}, {9, 10, 'e'}}));
    // Half of the é isn't a prefix of café: the broken byte is read as a replacement character,
    // which doesn't match, so the name is refused.
    EXPECT_EQ(parse(b.tree, std::string("/caf\xC3")).error_at, std::optional<size_t>(1));
}

// The four lines the text-only client tries on every tree it receives, against the
// real command set.
TEST(CommandParse, VanillaSampleLines) {
    const CommandTree& tree = vanilla_tree();
    struct Row {
        const char* line;
        std::optional<size_t> error_at;
        Hints hints;
        size_t spans;
    };
    // The spans column counts the command word too: "/give @s stone 3" has one literal and three
    // arguments. The second row stops at 7, the first character after "@s", and an error leaves no
    // hints.
    const Row rows[] = {
        {"/gamemode ", {}, {"<gamemode> [<target>]"}, 1},
        // tp leads to teleport, whose first argument child (an entity) takes "@s" and
        // ends the command.
        {"/tp @s ~ ~1 ", 7, {}, 2},
        {"/give @s stone 3", {}, {}, 4},
        {"/foo", 1, {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const CommandParseResult result = parse(tree, row.line);
        EXPECT_EQ(result.error_at, row.error_at);
        EXPECT_EQ(result.hints, row.hints);
        EXPECT_EQ(result.spans.size(), row.spans);
    }
    EXPECT_TRUE(parse(tree, "/foo").error_in_name);
}

TEST(CommandParse, VanillaLines) {
    const CommandTree& tree = vanilla_tree();
    CommandParseResult result = parse(tree, "/");
    // This count and the index below follow the order of the command set in the fixture, so they
    // change when that data does.
    EXPECT_EQ(result.hints.size(), 91u);
    EXPECT_EQ(result.hints[25], "gamemode <gamemode> [<target>]");

    result = parse(tree, "/execute as @a at @s run give @s stone 3");
    EXPECT_FALSE(result.error_at);
    EXPECT_EQ(result.spans.size(), 10u);
    // Ten words give ten spans. The number is the fifth argument, after @a, @s, @s and stone, so
    // it gets the fifth colour: the cycle isn't restarted by the redirect after run.
    EXPECT_EQ(result.spans.back(), (CommandSpan{39, 40, '6'}));

    // The brackets and braces belong to the item, so the command and three arguments make four
    // spans.
    result = parse(tree, "/give @p minecraft:diamond_sword[enchantments={sharpness:5}] 1");
    EXPECT_FALSE(result.error_at);
    EXPECT_EQ(result.spans.size(), 4u);

    const std::string tellraw = "/tellraw @a {\"text\":\"hallo wereld\",\"color\":\"red\"}";
    result = parse(tree, tellraw);
    EXPECT_FALSE(result.error_at);
    // The space inside the quoted text doesn't split the JSON. It starts at 12 and runs to the
    // end, and size() can serve as the position because the line is plain ASCII.
    EXPECT_EQ(result.spans.back(), (CommandSpan{12, tellraw.size(), 'e'}));

    result = parse(tree, "/xp add @s ten");
    ASSERT_TRUE(result.error_at.has_value());
    // xp and add are known, so the error belongs to an argument and not to the command name.
    EXPECT_FALSE(result.error_in_name);

    result = parse(tree, "/time set ");
    EXPECT_FALSE(result.error_at);
    EXPECT_FALSE(result.hints.empty());
}

// Long and hostile lines stay linear and never fail.
TEST(CommandParse, LongLines) {
    const CommandTree& tree = vanilla_tree();
    const std::string spaces = "/say" + std::string(100000, ' ');
    EXPECT_FALSE(parse(tree, spaces).error_at);
    // None of the brackets is closed, and a parser that searched again from each one for its
    // partner would need quadratic time.
    const std::string brackets = "/give @p stone" + std::string(100000, '[') + " 1";
    EXPECT_FALSE(parse(tree, brackets).error_at);
    std::string words = "/execute";
    for (int i = 0; i < 10000; i++) words += " as @a";
    EXPECT_FALSE(parse(tree, words).error_at);
    // Each "as @a" goes round the redirect back to execute and adds two spans, so 10000 rounds
    // plus the command word make 20001.
    EXPECT_EQ(parse(tree, words).spans.size(), 20001u);
}

// Few bytes on the wire can name one long node many times over. The hints of such
// a tree stay within their byte limit and come back at once; each usage text
// within its own.
TEST(CommandParse, HostileTreesStayBounded) {
    TreeBuilder b;
    const std::string long_name(32767, 'n');
    const size_t wide = b.literal(0, "wide");
    const size_t first = b.argument(wide, long_name, "minecraft:entity");
    const size_t second = b.argument(0, long_name, "minecraft:entity");
    // This pushes existing indices again and adds no nodes, so one node appears many times over.
    // first and second are separate nodes with the same usage text.
    for (int i = 0; i < 100000; i++) b.tree.nodes[wide].children.push_back(i % 2 ? first : second);
    const size_t mixed = b.literal(0, "mixed");
    // A literal with the same name as the arguments, whose usage lacks the angle brackets. So
    // mixed gets two different texts, unlike wide.
    const size_t other = b.literal(0, long_name);
    for (int i = 0; i < 100000; i++) b.tree.nodes[mixed].children.push_back(i % 2 ? first : other);
    // The root names both many times.
    for (int i = 0; i < 100000; i++) b.tree.nodes[0].children.push_back(i % 2 ? wide : mixed);

    // Children whose usage reads the same are shown once, so all the repeats shrink to one text
    // without a group in parentheses.
    EXPECT_EQ(command_node_usage(b.tree, wide, CommandUsageOptional::Required, CommandUsageDepth::Full),
              "wide <" + long_name + ">");
    const std::string text =
        command_node_usage(b.tree, mixed, CommandUsageOptional::Required, CommandUsageDepth::Full);
    // Two alternating texts don't shrink to one, so the group is written out until the limit cuts
    // it off with "...". The first alternative is the literal, since the loop pushes other at i =
    // 0.
    EXPECT_LE(text.size(), kCommandUsageMaxBytes);
    EXPECT_TRUE(text.starts_with("mixed (" + long_name + "|<" + long_name + ">|")) << text.substr(0, 20);
    EXPECT_TRUE(text.ends_with("|...")) << text.substr(text.size() - 20);

    const CommandParseResult result = command_tree_parse(b.tree, "/");
    size_t bytes = 0;
    for (const std::string& hint : result.hints) bytes += hint.size();
    // The limit is on all hints together, not on each one. At least eight must still come back, so
    // the list is cut short and not thrown away.
    EXPECT_LE(bytes, kCommandHintsMaxBytes);
    EXPECT_GE(result.hints.size(), 8u);
    EXPECT_EQ(result.hints[0], "wide <" + long_name + ">");
    EXPECT_EQ(result.hints[1], "<" + long_name + ">");
    // The hints follow the root's children in order: wide, the long argument, then mixed. The
    // third is the same shortened text that a direct call gives.
    EXPECT_EQ(result.hints[2], text);
}

}  // namespace
