/*
 * Checks the tab-separated block and item tables from text to lookup. The built-in tables must
 * parse without a skipped row and give known values, after which small handmade rows pin down what
 * the parsers do with missing, unreadable and surplus fields. The later tests cover lookups with
 * and without tables, and the process-wide instance that gamedata_install replaces and
 * gamedata_restore puts back. Since that instance is shared by the whole process, the test that
 * changes it must also put the earlier one back. The last test splits ids into display words.
 */
#include "gamedata/gamedata_tables.h"
#include "gamedata/items.h"
#include "support/put_back.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Events = std::array<std::string, 5>;

TEST(GamedataTables, BuiltInTablesParseWhole) {
    std::vector<std::string> skipped;
    const TextMap<BlockInfo> blocks = gamedata_parse_blocks(gamedata_block_table_text(), &skipped);
    const TextMap<ItemInfo> items = gamedata_parse_items(gamedata_item_table_text(), &skipped);
    // Both parsers append to the same list, so one check covers both tables. The message is
    // evaluated only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(skipped.empty()) << skipped.front();
    // Exact counts, so adding or removing a row in a built-in table means changing these numbers
    // too.
    EXPECT_EQ(blocks.size(), 1286u);
    EXPECT_EQ(items.size(), 1658u);

    const BlockInfo& stone = blocks.at("stone");
    EXPECT_EQ(stone.hardness, 1.5f);
    EXPECT_TRUE(stone.needs_tool);
    // The order is fixed: break, step, place, hit, fall. The checks below rely on it when they
    // take index 0 for break and index 2 for place.
    EXPECT_EQ(stone.sound_events,
              (Events{"block.stone.break", "block.stone.step", "block.stone.place", "block.stone.hit", "block.stone.fall"}));
    EXPECT_EQ(stone.friction, 0.6f);
    // A hardness of -1 is the table's mark for a block that cannot be broken.
    for (const char* unbreakable : {"bedrock", "barrier", "end_portal_frame", "jigsaw", "test_instance_block"})
        EXPECT_EQ(blocks.at(unbreakable).hardness, -1.0f) << unbreakable;
    EXPECT_EQ(blocks.at("obsidian").hardness, 50.0f);
    EXPECT_EQ(blocks.at("blue_ice").friction, 0.989f);
    EXPECT_EQ(blocks.at("honey_block").speed_factor, 0.4f);
    EXPECT_EQ(blocks.at("honey_block").jump_factor, 0.5f);
    EXPECT_EQ(blocks.at("anvil").volume, 0.3f);
    EXPECT_EQ(blocks.at("water").sound_events[0], "intentionally_empty");
    EXPECT_EQ(blocks.at("wheat").sound_events[2], "item.crop.plant");
    // Shapes come in every material: the material, not the name's "_slab", decides.
    const std::pair<const char*, const char*> shaped[] = {
        {"stone_stairs", "stone"},           {"stone_slab", "stone"},
        {"stone_button", "stone"},           {"polished_blackstone_pressure_plate", "stone"},
        {"petrified_oak_slab", "stone"},     {"white_concrete_slab", "stone"},
        {"heavy_weighted_pressure_plate", "iron"}, {"oak_stairs", "wood"},
        {"spruce_slab", "wood"},             {"oak_button", "wood"},
        {"white_wool_stairs", "wool"},       {"nether_brick_fence", "nether_bricks"},
    };
    for (const auto& [name, group] : shaped)
        EXPECT_EQ(blocks.at(name).sound_events[0], std::string("block.") + group + ".break") << name;

    const ItemInfo& pickaxe = items.at("diamond_pickaxe");
    EXPECT_EQ(pickaxe.durability, 1561);
    EXPECT_EQ(pickaxe.max_stack, 1);
    ASSERT_EQ(pickaxe.tool_rules.size(), 2u);
    // Rules keep the order of the table, so index 1 is the second rule written in the row.
    EXPECT_EQ(pickaxe.tool_rules[1].blocks, std::vector<std::string>{"#mineable/pickaxe"});
    EXPECT_EQ(pickaxe.tool_rules[1].speed, 8.0f);
    const ItemInfo& sword = items.at("netherite_sword");
    ASSERT_EQ(sword.tool_rules.size(), 3u);
    EXPECT_EQ(sword.tool_rules[1].speed, std::numeric_limits<float>::max());
    EXPECT_EQ(items.at("ender_pearl").max_stack, 16);
    EXPECT_EQ(items.at("mace").rarity, ItemRarity::Epic);
    EXPECT_EQ(items.at("trident").rarity, ItemRarity::Rare);
    EXPECT_TRUE(items.at("trident").tool_rules.empty());
    EXPECT_EQ(items.at("trident").durability, 250);
}

TEST(GamedataTables, BlockRows) {
    std::vector<std::string> skipped;
    // A row has nine fields: id, hardness, needs_tool, sounds, volume, one not checked here,
    // friction, speed factor and jump factor. A sounds field without a comma is a group name and
    // expands to five events, so glass gives block.glass.fall as its last; with commas it is the
    // list of events itself.
    const TextMap<BlockInfo> blocks = gamedata_parse_blocks(
        "short\t1.0\t1\tstone\t1.0\t1.0\t0.6\t1.0\n"                    // 8 fields: skipped
        "long\t2.0\t1\twood\t0.5\t1.5\t0.6\t1.0\t1.0\textra\tmore\n"    // the first 9 count
        "odd\tabc\ttrue\tglass\tx\t1.0\tnope\t1.0\t1.0\r\n"              // unreadable numbers are 1.0
        "pair\t0.5\t0\tone.break,one.step\t1.0\t1.0\t0.6\t1.0\t1.0\n"
        "\n"
        "many\t0.5\t0\ta,b,c,d,e,f\t1.0\t1.0\t0.6\t1.0\t1.0\n"
        "long\t3.0\t0\twood\t1.0\t1.0\t0.6\t1.0\t1.0",  // a later row replaces, last line without LF
        &skipped);
    // Left are long, odd, pair and many. The blank line is neither a row nor reported as skipped.
    EXPECT_EQ(blocks.size(), 4u);
    EXPECT_FALSE(blocks.contains("short"));
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0], "bloktabel regel 1 overgeslagen: 8 van de 9 velden");

    // The second "long" row wins in full: hardness 3.0 over 2.0, and needs_tool 0 over 1.
    EXPECT_EQ(blocks.at("long").hardness, 3.0f);
    EXPECT_FALSE(blocks.at("long").needs_tool);

    const BlockInfo& odd = blocks.at("odd");
    EXPECT_EQ(odd.hardness, 1.0f);
    // The flag is read as 1 or not: the word "true" does not set it.
    EXPECT_FALSE(odd.needs_tool);
    EXPECT_EQ(odd.volume, 1.0f);
    EXPECT_EQ(odd.friction, 1.0f);
    EXPECT_EQ(odd.jump_factor, 1.0f);  // the CR went with the line end
    EXPECT_EQ(odd.sound_events[4], "block.glass.fall");

    // A short event list is filled up with empty names, and a long one is cut after the fifth.
    EXPECT_EQ(blocks.at("pair").sound_events, (Events{"one.break", "one.step", "", "", ""}));
    EXPECT_EQ(blocks.at("many").sound_events, (Events{"a", "b", "c", "d", "e"}));
}

TEST(GamedataTables, ItemRows) {
    std::vector<std::string> skipped;
    // The fields are id, durability, stack size, rarity and an optional tool field. The tool field
    // holds a default speed and then rules, split by semicolons, each written as
    // blocks=speed/correct, where the part from the slash on may be left out.
    const TextMap<ItemInfo> items = gamedata_parse_items(
        "short\t1\t64\n"
        "empty_stack\tx\t\tcommon\n"
        "blank_rarity\t+5\t-3\tepic \n"
        "no_rules\t0\t1\trare\t2.0;cobweb\n"
        "bad_default\t0\t1\tuncommon\tfast;stone=3.0\n"
        "mixed\t0\t1\tepic\t1.0;stone,#mineable/pickaxe=-/1;dirt=2.5;sand=4.0/maybe;=1.0/0\n"
        "empty_tool\t10\t16\tcommon\t\n",
        &skipped);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0], "itemtabel regel 1 overgeslagen: 3 van de 4 velden");

    // An unreadable number falls back to the default of its own field: 64 for the stack size, 0
    // for the durability.
    EXPECT_EQ(items.at("empty_stack").max_stack, 64);
    EXPECT_EQ(items.at("empty_stack").durability, 0);
    // Rarity must match exactly: "epic " with its trailing space becomes Common. A sign is
    // accepted in numbers, and -3 is kept as it is, because the parser does not limit the stack
    // size.
    EXPECT_EQ(items.at("blank_rarity").rarity, ItemRarity::Common);
    EXPECT_EQ(items.at("blank_rarity").durability, 5);
    EXPECT_EQ(items.at("blank_rarity").max_stack, -3);

    EXPECT_EQ(items.at("no_rules").default_speed, 2.0f);
    // "cobweb" has no equals sign, so it yields no rule, while the default speed before it still
    // counts.
    EXPECT_TRUE(items.at("no_rules").tool_rules.empty());
    EXPECT_EQ(items.at("no_rules").rarity, ItemRarity::Rare);

    const ItemInfo& bad = items.at("bad_default");
    // An unreadable default speed becomes 1.0 and does not stop the rules after it from being
    // read.
    EXPECT_EQ(bad.default_speed, 1.0f);
    ASSERT_EQ(bad.tool_rules.size(), 1u);
    EXPECT_EQ(bad.tool_rules[0].blocks, std::vector<std::string>{"stone"});
    EXPECT_EQ(bad.tool_rules[0].speed, 3.0f);
    EXPECT_EQ(bad.tool_rules[0].correct_for_drops, std::nullopt);

    const std::vector<ToolRule>& rules = items.at("mixed").tool_rules;
    ASSERT_EQ(rules.size(), 4u);
    EXPECT_EQ(rules[0].blocks, (std::vector<std::string>{"stone", "#mineable/pickaxe"}));
    // In "-/1" the dash leaves the speed unset and the 1 sets correct_for_drops. Unset differs
    // from false: "2.5" without a slash and "4.0/maybe" both give nullopt, and only "/0" gives
    // false.
    EXPECT_EQ(rules[0].speed, std::nullopt);
    EXPECT_EQ(rules[0].correct_for_drops, true);
    EXPECT_EQ(rules[1].speed, 2.5f);
    EXPECT_EQ(rules[1].correct_for_drops, std::nullopt);
    EXPECT_EQ(rules[2].correct_for_drops, std::nullopt);
    EXPECT_EQ(rules[3].blocks, std::vector<std::string>{""});
    EXPECT_EQ(rules[3].correct_for_drops, false);

    EXPECT_EQ(items.at("empty_tool").default_speed, 1.0f);
    EXPECT_TRUE(items.at("empty_tool").tool_rules.empty());
}

TEST(GamedataTables, LookupsWithoutAndWithTables) {
    EXPECT_EQ(item_max_stack_size(nullptr, "stone"), 64);
    EXPECT_EQ(gamedata_block(nullptr, "stone"), nullptr);
    GamedataTables tables;
    tables.items = gamedata_parse_items("bucket\t0\t16\tcommon\nodd\t0\t0\tcommon\n");
    EXPECT_EQ(item_max_stack_size(&tables, "bucket"), 16);
    // The lookup raises a stored 0 to 1, so a caller gets a stack of at least one here; an unknown
    // item or a null table gives 64.
    EXPECT_EQ(item_max_stack_size(&tables, "odd"), 1);
    EXPECT_EQ(item_max_stack_size(&tables, "missing"), 64);
}

// A replaced instance stays whole for whoever still holds it, and a restore brings
// back the earlier one, so the test leaves the process as it found it.
TEST(GamedataTables, EachInstallReplacesAndARestoreBringsTheEarlierBack) {
    const GamedataTables* before = gamedata_tables();
    // Taken before the first change, because the ASSERT_NE checks below leave the test early when
    // they fail.
    const PutBack put_back{[before] { gamedata_restore(before); }};
    gamedata_restore(nullptr);
    EXPECT_EQ(gamedata_tables(), nullptr);
    EXPECT_EQ(gamedata_tables(), nullptr);  // asking does not build one

    GamedataTables tagged = gamedata_init();
    // The tag marks this instance, so that it can be told from the second one, which has none.
    tagged.tags["mineable/pickaxe"] = {"stone"};
    // Install hands back the instance it replaced, which is null here because the restore above
    // cleared it.
    EXPECT_EQ(gamedata_install(std::move(tagged)), nullptr);
    const GamedataTables* first = gamedata_tables();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(gamedata_install(gamedata_init()), first);
    const GamedataTables* second = gamedata_tables();
    ASSERT_NE(second, first);
    EXPECT_TRUE(second->tags.empty());
    EXPECT_TRUE(first->tags.contains("mineable/pickaxe"));

    gamedata_restore(first);
    EXPECT_EQ(gamedata_tables(), first);
    // Installs racing each other: each replaces the one before it, none is lost.
    std::vector<const GamedataTables*> replaced(4);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot of a vector that is already at full size, so the slots
    // need no lock; the joins come before the first read.
    for (size_t i = 0; i < replaced.size(); ++i)
        threads.emplace_back([&, i] { replaced[i] = gamedata_install(GamedataTables{}); });
    for (std::thread& t : threads) t.join();
    std::set<const GamedataTables*> distinct(replaced.begin(), replaced.end());
    distinct.insert(gamedata_tables());
    // Four installs form a chain from first: the replaced ones are first and three of the new
    // instances, and the fourth new one is still installed, which makes five. Two installs that
    // replaced the same instance would leave fewer.
    EXPECT_EQ(distinct.size(), replaced.size() + 1);
    EXPECT_TRUE(distinct.contains(first));
}

TEST(DisplayNames, WordsOfAnId) {
    const std::map<std::string, std::vector<std::string>> cases = {
        {"diamond_sword", {"Diamond", "Sword"}},
        {"tnt", {"Tnt"}},
        {"_leading__doubled_trailing_", {"Leading", "Doubled", "Trailing"}},
        {"music_disc_5", {"Music", "Disc", "5"}},
        {"", {}},
        {"___", {}},
    };
    // Empty pieces between underscores are dropped, so "___" gives no words at all, and a digit
    // stays as it is.
    for (const auto& [id, words] : cases) EXPECT_EQ(capitalize_split_word(id), words) << id;
}

}  // namespace
