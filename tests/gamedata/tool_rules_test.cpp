/*
 * Tests how block tags are read out of a jar and how tool rules turn into the break progress of
 * one tick. The tag tests write small jars and resolve names in them through nested entries,
 * cycles and broken files. The progress tests use tables whose tags are filled in by hand, so they
 * need no jar. One test joins both halves with the tables built from a fixture's client.jar, and
 * is skipped without that fixture.
 */
#include "gamedata/tool_rules.h"

#include "support/gamedata_fixture.h"
#include "support/test_jar.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

std::string tag_path(const std::string& name) { return "data/minecraft/tags/block/" + name + ".json"; }

// Packs the given tag files into a jar on disk and opens it. Jars land in the shared test binary
// directory, so each test passes a file name of its own.
ZipArchive jar_of(const std::string& file, const std::vector<std::pair<std::string, std::string>>& tags) {
    TestJar entries;
    for (const auto& [name, json] : tags) entries.add(tag_path(name), json);
    Result<ZipArchive> jar = zip_open(entries.write(test_binary_dir() + "/" + file).string());
    EXPECT_TRUE(jar.ok());
    return std::move(jar).value();
}

// Resolving adds to the set it is given. Starting from an empty one makes the result exactly what
// this tag contributes, and an empty result covers missing and unreadable tags alike.
TextSet resolve(ZipArchive& jar, const std::string& name) {
    TextSet set;
    gamedata_resolve_tag(jar, name, set);
    return set;
}

TEST(TagResolution, EntriesNamespacesAndNesting) {
    ZipArchive jar = jar_of("tags_entries.jar", {
        {"outer", R"({"values": ["minecraft:stone", {"id": "#minecraft:inner", "required": false}, 7, {"id": 3},
                                 "dirt", "#short"]})"},
        {"inner", R"({"values": ["granite", {"id": "minecraft:diorite"}]})"},
        {"short", R"({"values": ["andesite"]})"},
        {"self", R"({"values": ["tuff", "#self", "#minecraft:self"]})"},
        {"ping", R"({"values": ["a", "#pong"]})"},
        {"pong", R"({"values": ["b", "#ping"]})"},
        {"broken", R"({"values": ["a", )"},
        {"not_a_list", R"({"values": "stone"})"},
        {"holds_broken", R"({"values": ["calcite", "#broken", "#missing"]})"},
    });
    // The number 7 and the object whose id is a number are skipped without losing their
    // neighbours. Ids come out without "minecraft:", and "dirt" and "#short" show that an entry
    // may leave the namespace out.
    EXPECT_EQ(resolve(jar, "outer"), (TextSet{"stone", "granite", "diorite", "dirt", "andesite"}));
    // A tag that names itself, with or without the namespace, must end and still give its own
    // block.
    EXPECT_EQ(resolve(jar, "self"), TextSet{"tuff"});
    // The same for a cycle over two tags: both blocks are collected once, whichever tag comes
    // first.
    EXPECT_EQ(resolve(jar, "ping"), (TextSet{"a", "b"}));
    EXPECT_EQ(resolve(jar, "broken"), TextSet{});
    EXPECT_EQ(resolve(jar, "not_a_list"), TextSet{});
    EXPECT_EQ(resolve(jar, "missing"), TextSet{});
    // A nested tag that is broken or missing costs only its own blocks; the entries beside it
    // stay.
    EXPECT_EQ(resolve(jar, "holds_broken"), TextSet{"calcite"});
}

TEST(TagResolution, EightLevelsBelowTheOutermostAreRead) {
    // level0 -> level1 -> ... -> level10, each adding its own block.
    std::vector<std::pair<std::string, std::string>> tags;
    // The chain goes on to level10, deeper than the eight levels in the test's name, so that the
    // cut shows. level10 names a level11 that the jar does not hold.
    for (int i = 0; i <= 10; ++i)
        tags.emplace_back("level" + std::to_string(i), R"({"values": ["block)" + std::to_string(i) + R"(", "#level)" +
                                                           std::to_string(i + 1) + R"("]})");
    ZipArchive jar = jar_of("tags_depth.jar", tags);
    TextSet expected;
    // The bound is inclusive because level0 itself is depth 0: a limit of n gives n + 1 blocks.
    for (int i = 0; i <= kTagMaxDepth; ++i) expected.insert("block" + std::to_string(i));
    EXPECT_EQ(resolve(jar, "level0"), expected);
}

TEST(TagResolution, ToolTagsOfTheItemTable) {
    ZipArchive jar = jar_of("tags_tools.jar", {
        {"mineable/pickaxe", R"({"values": ["#base_stone_overworld", "obsidian"]})"},
        {"base_stone_overworld", R"({"values": ["stone", "granite"]})"},
        {"incorrect_for_wooden_tool", R"({"values": ["obsidian"]})"},
    });
    // The fifth column starts with the default speed, followed by rules of the form
    // entry=speed/correct, where "-" leaves a part unset. So "-/0" sets no speed but says the tool
    // is wrong, and "2.0/1" gives speed 2 and a correct tool. The stick has no fifth column and so
    // no rules.
    const TextMap<ItemInfo> items = gamedata_parse_items(
        "wooden_pickaxe\t59\t1\tcommon\t1.0;#incorrect_for_wooden_tool=-/0;#mineable/pickaxe=2.0/1\n"
        "shears\t238\t1\tcommon\t1.0;cobweb=15.0/1;#leaves_gone=15.0/-\n"
        "stick\t0\t64\tcommon\n");
    const TextMap<TextSet> tags = gamedata_load_tool_tags(jar, items);
    // Only tags named by a rule get a key. The plain id cobweb adds none, and base_stone_overworld
    // is read just as a part of mineable/pickaxe.
    EXPECT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags.at("mineable/pickaxe"), (TextSet{"stone", "granite", "obsidian"}));
    EXPECT_EQ(tags.at("incorrect_for_wooden_tool"), TextSet{"obsidian"});
    EXPECT_EQ(tags.at("leaves_gone"), TextSet{});  // missing file: present and empty
}

TEST(TagResolution, TheBuiltInToolsWithTheFixtureJar) {
    ZARN_SKIP_WITHOUT_GAMEDATA_FIXTURE();
    Result<ZipArchive> jar = zip_open((*gamedata_fixture_dir() / "client.jar").string());
    ASSERT_TRUE(jar.ok()) << jar.error().message;
    std::vector<std::string> log;
    const GamedataTables tables = gamedata_build(&*jar, &log);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(tables.blocks.size(), 1286u);
    // Building without a jar is allowed and leaves the tags empty.
    EXPECT_TRUE(gamedata_build(nullptr).tags.empty());
    for (const char* tag : {"mineable/pickaxe", "mineable/axe", "mineable/shovel", "mineable/hoe",
                            "incorrect_for_wooden_tool", "incorrect_for_iron_tool", "sword_efficient",
                            "shears_major_breaking_speed"})
        EXPECT_TRUE(tables.tags.contains(tag)) << tag;
    EXPECT_TRUE(tables.tags.at("mineable/pickaxe").contains("stone"));

    // Nothing in these attributes changes the speed: no efficiency bonus, break speed factor 1,
    // and the 0.2 counts only under water.
    const MiningAttributes plain{0, 1, 0.2f};
    EXPECT_NEAR(gamedata_break_progress(tables, "diamond_pickaxe", "stone", true, false, plain), 0.1778f, 0.00005f);
    EXPECT_NEAR(gamedata_break_progress(tables, std::nullopt, "obsidian", true, false, plain), 1.0f / 50 / 100, 1e-7f);
    EXPECT_NEAR(gamedata_break_progress(tables, "wooden_pickaxe", "stone", true, false, plain), 2.0f / 1.5f / 30, 1e-7f);
    EXPECT_NEAR(gamedata_break_progress(tables, "diamond_shovel", "dirt", true, false, plain), 8.0f / 0.5f / 30, 1e-7f);
}

// The tool part of the built-in item table and the blocks the cases mine, with the
// tags a 26.3 jar gives them.
GamedataTables mining_tables(bool with_tags = true) {
    GamedataTables tables = gamedata_init();
    // Without tags the "#" rules find no blocks, which leaves the rules that name a plain id.
    if (with_tags) {
        tables.tags["mineable/pickaxe"] = {"stone", "obsidian", "diamond_ore", "cobblestone"};
        tables.tags["mineable/axe"] = {"oak_log"};
        tables.tags["mineable/shovel"] = {"dirt"};
        tables.tags["incorrect_for_wooden_tool"] = {"obsidian", "diamond_ore"};
        // Present but empty: nothing is too hard for diamond, so the diamond pickaxe on obsidian
        // gets past this rule to the mineable one.
        tables.tags["incorrect_for_diamond_tool"] = {};
        tables.tags["incorrect_for_stone_tool"] = {"obsidian", "diamond_ore"};
        tables.tags["shears_major_breaking_speed"] = {"white_wool"};
        tables.tags["shears_extreme_breaking_speed"] = {"oak_leaves"};
        tables.tags["sword_efficient"] = {"bamboo", "pumpkin"};
        tables.tags["sword_instantly_mines"] = {"bamboo_sapling"};
    }
    return tables;
}

// One row of the table below. The expected value is written as speed / hardness / divisor, with
// divisor 30 for a correct tool or a block that needs none, and 100 otherwise. An item of nullopt
// is the empty hand.
struct ProgressCase {
    const char* what;
    std::optional<std::string_view> item;
    std::string_view block;
    bool on_ground;
    bool submerged;
    MiningAttributes attributes;
    float expected;
};

TEST(BreakProgress, ToolsBlocksAndThePlayersState) {
    const GamedataTables tables = mining_tables();
    const MiningAttributes plain{0.0f, 1.0f, 0.2f};
    // Efficiency V adds 5 * 5 + 1 = 26 to the tool's speed, so 8 becomes 34 and 1.5 becomes 27.5,
    // but a speed of 1 gets nothing. Water multiplies by the third attribute, and being off the
    // ground divides by 5; both apply together. The torch stays at 1 even so, while bedrock and
    // unknown blocks stay at 0. Results are not capped: shears on leaves give 15 / 0.2 / 30 = 2.5.
    const std::vector<ProgressCase> cases = {
        {"diamond pickaxe on stone", "diamond_pickaxe", "stone", true, false, plain, 8.0f / 1.5f / 30},
        {"hand on stone", std::nullopt, "stone", true, false, plain, 1.0f / 1.5f / 100},
        {"hand on obsidian", std::nullopt, "obsidian", true, false, plain, 1.0f / 50 / 100},
        {"diamond pickaxe on obsidian", "diamond_pickaxe", "obsidian", true, false, plain, 8.0f / 50 / 30},
        // The incorrect_for rule matches first with flag false: divisor 100 although the
        // mineable rule after it says correct; its speed still counts.
        {"wooden pickaxe on diamond ore", "wooden_pickaxe", "diamond_ore", true, false, plain, 2.0f / 3 / 100},
        {"shears on wool", "shears", "white_wool", true, false, plain, 5.0f / 0.8f / 30},
        {"shears on leaves", "shears", "oak_leaves", true, false, plain, 15.0f / 0.2f / 30},
        {"sword on cobweb by name", "iron_sword", "cobweb", true, false, plain, 15.0f / 4 / 30},
        {"sword on bamboo", "iron_sword", "bamboo", true, false, plain, 1.5f / 1 / 30},
        {"axe on stone: default speed, no correct tool", "diamond_axe", "stone", true, false, plain, 1.0f / 1.5f / 100},
        {"stick: no rules", "stick", "stone", true, false, plain, 1.0f / 1.5f / 100},
        {"item missing from the table", "no_such_item", "dirt", true, false, plain, 1.0f / 0.5f / 30},
        {"haste II through the break speed", "diamond_pickaxe", "stone", true, false, {0, 1.4f, 0.2f}, 8.0f * 1.4f / 1.5f / 30},
        {"mining fatigue I through the break speed", "diamond_pickaxe", "stone", true, false, {0, 0.3f, 0.2f}, 8.0f * 0.3f / 1.5f / 30},
        {"efficiency V on a fast tool", "diamond_pickaxe", "stone", true, false, {26, 1, 0.2f}, 34.0f / 1.5f / 30},
        {"efficiency on speed 1.5", "iron_sword", "bamboo", true, false, {26, 1, 0.2f}, 27.5f / 1 / 30},
        {"efficiency never on speed 1", std::nullopt, "dirt", true, false, {26, 1, 0.2f}, 1.0f / 0.5f / 30},
        {"in water", "diamond_pickaxe", "stone", true, true, plain, 8.0f * 0.2f / 1.5f / 30},
        {"in water with aqua affinity", "diamond_pickaxe", "stone", true, true, {0, 1, 1}, 8.0f / 1.5f / 30},
        {"in the air", "diamond_pickaxe", "stone", false, false, plain, 8.0f / 5 / 1.5f / 30},
        {"in water and in the air", std::nullopt, "dirt", false, true, plain, 0.2f / 5 / 0.5f / 30},
        {"bedrock", "netherite_pickaxe", "bedrock", true, false, plain, 0.0f},
        {"torch in the air", std::nullopt, "torch", false, true, plain, 1.0f},
        {"block missing from the table", "diamond_pickaxe", "no_such_block", true, false, plain, 0.0f},
        {"empty block name", std::nullopt, "", true, false, plain, 0.0f},
    };
    for (const ProgressCase& c : cases) {
        const float got = gamedata_break_progress(tables, c.item, c.block, c.on_ground, c.submerged, c.attributes);
        EXPECT_NEAR(got, c.expected, 1e-6f) << c.what;
    }
}

TEST(BreakProgress, DiamondPickaxeOnStoneBreaksInTheSixthTick) {
    const GamedataTables tables = mining_tables();
    const float progress = gamedata_break_progress(tables, "diamond_pickaxe", "stone", true, false, {0, 1, 0.2f});
    EXPECT_NEAR(progress, 0.1778f, 0.00005f);
    float sum = 0;
    int ticks = 0;
    while (sum < 1.0f) sum += progress, ++ticks;
    // Five ticks reach 5 * 0.1778 = 0.889, the sixth 1.067, which passes 1.
    EXPECT_EQ(ticks, 6);
}

TEST(BreakProgress, WithoutTagsOnlyPlainIdsMatch) {
    const GamedataTables tables = mining_tables(false);
    // The mineable rule cannot match, so the pickaxe drops to speed 1 and divisor 100, the same as
    // a bare hand.
    EXPECT_NEAR(gamedata_break_progress(tables, "diamond_pickaxe", "stone", true, false, {0, 1, 0.2f}),
                1.0f / 1.5f / 100, 1e-7f);
    // The cobweb rule holds the id itself and still works: 15 / 4 / 30 = 0.125.
    EXPECT_NEAR(gamedata_break_progress(tables, "shears", "cobweb", true, false, {0, 1, 0.2f}), 15.0f / 4 / 30, 1e-7f);
}

TEST(ToolRuleMatching, EntriesInOrder) {
    GamedataTables tables;
    const std::vector<std::string> entries = {"#missing", "#empty", "#rock", "dirt"};
    // Three tags that the tables do not know come first; an unknown tag is passed over and must
    // not end the search.
    EXPECT_TRUE(gamedata_tool_rule_matches(tables, entries, "dirt"));
    EXPECT_FALSE(gamedata_tool_rule_matches(tables, entries, "stone"));
    // A "#" entry is looked up as a tag and never compared as text, so a block with that very name
    // does not match.
    EXPECT_FALSE(gamedata_tool_rule_matches(tables, entries, "#rock"));
    tables.tags["empty"] = {};
    tables.tags["rock"] = {"stone"};
    // An empty tag ahead of the right one is passed over just like a missing one.
    EXPECT_TRUE(gamedata_tool_rule_matches(tables, entries, "stone"));
    EXPECT_TRUE(gamedata_tool_rule_matches(tables, entries, "dirt"));
    EXPECT_FALSE(gamedata_tool_rule_matches(tables, entries, "granite"));
    EXPECT_FALSE(gamedata_tool_rule_matches(tables, std::vector<std::string>{}, "stone"));
}

}  // namespace
