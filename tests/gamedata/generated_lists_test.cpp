/*
 * Feeds small JSON reports to the writers of the block list and the registry lists and compares
 * the text they return, line by line and in order. Entries of the wrong type are left out one by
 * one, and an error comes back when the report has the wrong shape or no block state is left. The
 * last test sends the written text through the block list reader and the line formatter, so that
 * writer, reader and formatter keep to one format.
 */
#include "gamedata/generated_lists.h"

#include "gamedata/block_list.h"

#include <gtest/gtest.h>

namespace {

// Turns a failure into text starting with "error: ", so a test can compare either outcome with one
// string.
std::string block_list(std::string_view report_json) {
    auto report = json_parse(report_json);
    EXPECT_TRUE(report.ok());
    auto text = setup_write_block_list(*report);
    return text ? *text : "error: " + text.error().message;
}

TEST(BlockListWriter, LinesAreSortedByIdWithPropertiesInNameOrder) {
    const std::string text = block_list(R"({
        "minecraft:oak_stairs": {"states": [
            {"id": 12, "properties": {"waterlogged": "false", "facing": "north", "half": "top"}},
            {"id": 11, "properties": {"facing": "north", "half": "top", "waterlogged": "true", "odd": 3}}]},
        "minecraft:air": {"states": [{"id": 0, "default": true}]},
        "stone": {"states": [{"id": 1, "properties": []}]},
        "minecraft:minecraft:x": {"states": [{"id": 5.7}, {"id": "6"}, 7, {"properties": {}}]},
        "minecraft:notablock": 3,
        "minecraft:nostates": {"states": {}}
    })");
    // 5.7 is cut to 5, while the text id "6", the bare 7 and the state without an id yield no
    // line. Only one "minecraft:" is removed from a name, and the property with the number 3 is
    // dropped. A state without properties still ends in a tab.
    EXPECT_EQ(text,
              "tovi-blocks 1 26.3\n"
              "0\tair\t\n"
              "1\tstone\t\n"
              "5\tminecraft:x\t\n"
              "11\toak_stairs\tfacing=north,half=top,waterlogged=true\n"
              "12\toak_stairs\tfacing=north,half=top,waterlogged=false\n");
}

// The low 32 bits of 9223372036854775807 are all ones, the same key as -1, and "-" sorts before
// "9" as text.
TEST(BlockListWriter, IdsOrderAsUnsigned32BitNumbersAndTiesByLineText) {
    // -1 keeps its text but sorts as 4294967295, and so does 1e30 (the largest i64);
    // equal keys go by their text.
    EXPECT_EQ(block_list(R"({"b": {"states": [{"id": 1e30}, {"id": 3}]}, "a": {"states": [{"id": 3}, {"id": -1}]}})"),
              "tovi-blocks 1 26.3\n3\ta\t\n3\tb\t\n-1\ta\t\n9223372036854775807\tb\t\n");
}

TEST(BlockListWriter, ReportsWithoutBlocksAreErrors) {
    EXPECT_EQ(block_list("[]"), "error: blocks.json heeft een onverwachte vorm");
    EXPECT_EQ(block_list("{}"), "error: blocks.json bevat geen blokken");
    // A text id is not accepted, so no line remains and the error is the same as for an empty
    // report.
    EXPECT_EQ(block_list(R"({"a": {"states": [{"id": "1"}]}})"), "error: blocks.json bevat geen blokken");
}

TEST(RegistryLists, EntriesByIdThenNameWithoutNamespace) {
    auto registries = json_parse(R"({
        "minecraft:item": {"entries": {
            "minecraft:stone": {"protocol_id": 1}, "minecraft:air": {"protocol_id": 0},
            "minecraft:b": {"protocol_id": 1}, "minecraft:neg": {"protocol_id": -2},
            "minecraft:noid": {}, "plain": {"protocol_id": 2.9}}},
        "minecraft:entity_type": {"entries": {}},
        "minecraft:block": {"entries": []}
    })");
    ASSERT_TRUE(registries.ok());
    auto items = registries_read_ids(*registries, "minecraft:item");
    ASSERT_TRUE(items.ok());
    // Here ids sort as signed numbers, so -2 comes first, unlike in the block list. 2.9 is cut to
    // 2 and an entry without an id is left out.
    EXPECT_EQ(*items, "-2\tneg\n0\tair\n1\tb\n1\tstone\n2\tplain\n");
    auto entities = registries_read_ids(*registries, "minecraft:entity_type");
    ASSERT_TRUE(entities.ok());
    // An empty entries object is a valid, empty list; entries given as an array count as missing,
    // as the loop below shows.
    EXPECT_EQ(*entities, "");
    for (const char* missing : {"minecraft:block", "minecraft:sound_event"}) {
        auto error = registries_read_ids(*registries, missing);
        ASSERT_FALSE(error.ok());
        EXPECT_EQ(error.error().message, std::string("registries.json bevat geen ") + missing);
    }
}

}  // namespace

namespace {

// What setup writes, the block-list reader reads back: ids, names and properties.
TEST(BlockListWriter, TheReaderGetsBackEveryState) {
    auto report = json_parse(R"({
        "minecraft:water": {"states": [{"id": 86, "properties": {"level": "0"}}, {"id": 87, "properties": {"level": "1"}}]},
        "minecraft:air": {"states": [{"id": 0}]},
        "minecraft:oak_stairs": {"states": [
            {"id": 65534, "properties": {"waterlogged": "true", "facing": "north", "shape": "inner_left", "odd": "a=b"}}]},
        "minecraft:far": {"states": [{"id": 70000}]}
    })");
    ASSERT_TRUE(report.ok());
    auto text = setup_write_block_list(*report);
    ASSERT_TRUE(text.ok());
    // The value "a=b" holds an equals sign itself, so the reader must split a property at the
    // first one.
    const std::vector<BlockListLine> expected = {
        {0, "air", {}},
        {86, "water", {{"level", "0"}}},
        {87, "water", {{"level", "1"}}},
        {65534, "oak_stairs", {{"facing", "north"}, {"odd", "a=b"}, {"shape", "inner_left"}, {"waterlogged", "true"}}},
        {70000, "far", {}},
    };
    EXPECT_EQ(block_list_parse(*text), expected);
    std::string rewritten = block_list_header("26.3") + "\n";
    for (const BlockListLine& line : expected) rewritten += block_list_format_line(line) + "\n";
    // Must match byte for byte, so a change to the line format has to be made in the writer and
    // the formatter together.
    EXPECT_EQ(*text, rewritten);
}

}  // namespace
