/*
 * Tests the tab-separated block list, from parsing a single line to filling a BlockStateTable. A
 * line holds an id, a name and comma-separated properties, and lines that do not parse are left
 * out of the result. The later tests cover what is derived from names and properties: labels,
 * fluid bytes, see-through blocks and the table itself.
 */
#include <gtest/gtest.h>

#include "gamedata/block_list.h"

namespace {

TEST(BlockList, IdColumnAcceptsOnlyPlainOrPlusSignedDigits) {
    struct Case {
        const char* line;
        std::optional<uint32_t> id;
    };
    // The id must fit 32 bits: 4294967295 is the largest accepted and one more is refused. "7
    // stone" fails because a space does not end the id column.
    const Case cases[] = {
        {"+7\tstone\t", 7},  {"7\tstone\t", 7},       {"-7\tstone\t", std::nullopt},
        {"7a\tstone\t", std::nullopt}, {"\tstone\t", std::nullopt}, {"+\tstone\t", std::nullopt},
        {"7 stone", std::nullopt},     {"4294967295\tx", 4294967295u}, {"4294967296\tx", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = block_list_parse_line(c.line);
        ASSERT_EQ(parsed.has_value(), c.id.has_value()) << c.line;
        if (parsed) {
            EXPECT_EQ(parsed->id, *c.id) << c.line;
        }
    }
}

TEST(BlockList, NameAndPropertyColumns) {
    // "bad" has no equals sign and is dropped, "k=v=w" splits at the first one, and the fourth
    // column is ignored.
    auto line = block_list_parse_line("12\toak_stairs\tfacing=north,half=top,bad,k=v=w\textra");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->name, "oak_stairs");
    const std::vector<BlockProperty> expected = {{"facing", "north"}, {"half", "top"}, {"k", "v=w"}};
    EXPECT_EQ(line->properties, expected);

    line = block_list_parse_line("3\tstone");  // no second tab: the name runs to the end
    ASSERT_TRUE(line);
    EXPECT_EQ(line->name, "stone");
    EXPECT_TRUE(line->properties.empty());

    line = block_list_parse_line("3\tstone\t");
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->properties.empty());
}

TEST(BlockList, WholeFileSkipsHeaderToleratesCrAndRoundTrips) {
    const std::vector<BlockListLine> lines = {
        {0, "air", {}},
        {1, "oak_log", {{"axis", "x"}}},
        {2, "oak_log", {{"axis", "y"}}},
    };
    // The carriage returns must be gone after parsing, or the values would not equal those in
    // lines.
    std::string text = block_list_header("26.3") + "\r\n";
    for (const BlockListLine& line : lines) text += block_list_format_line(line) + "\r\n";
    text += "garbage line\n";
    EXPECT_TRUE(text.starts_with("tovi-blocks 1 26.3\r\n"));
    EXPECT_EQ(block_list_parse(text), lines);
    // The header is skipped unread even when it looks like data.
    EXPECT_EQ(block_list_parse("0\tair\t\n1\tstone\t").size(), 1u);
    EXPECT_TRUE(block_list_parse("").empty());
}

TEST(BlockList, ClientJarPathIsTrimmed) {
    // Only the ends are trimmed; the space inside the path stays.
    EXPECT_EQ(client_jar_path_parse("  /home/a b/26.3.jar \r\n"), "/home/a b/26.3.jar");
    EXPECT_EQ(client_jar_path_parse("\n\t "), "");
}

TEST(BlockList, UnsignedByteProperty) {
    // The range is 0 to 255, and a leading plus is allowed while a minus is not.
    EXPECT_EQ(block_property_u8("3"), 3);
    EXPECT_EQ(block_property_u8("+7"), 7);
    EXPECT_EQ(block_property_u8("255"), 255);
    for (const char* bad : {"256", "-1", "-", "+", "", "x", "1x", "300"})
        EXPECT_FALSE(block_property_u8(bad)) << bad;
}

TEST(BlockList, LabelsLeaveOutWaterlogged) {
    const std::vector<BlockProperty> props = {{"axis", "y"}, {"waterlogged", "true"}, {"half", "top"}};
    // Underscores in the name become spaces, and the properties follow as key:value in their given
    // order.
    EXPECT_EQ(block_state_label("oak_log", std::span(props).first(1)), "oak log axis:y");
    EXPECT_EQ(block_state_label("dark_oak_stairs", props), "dark oak stairs axis:y half:top");
    EXPECT_EQ(block_state_label("stone", {}), "stone");
}

TEST(BlockList, FluidBytes) {
    struct Case {
        const char* name;
        std::vector<BlockProperty> props;
        uint8_t fluid;
    };
    // The low four bits hold 8 minus the level: water at level 3 gives 0x20 + 5 = 0x25. From level
    // 8 on they are 8 again and 0x10 is added, giving 0x38. Lava uses 0x40 in place of 0x20. A
    // missing or unreadable level counts as 0, waterlogged must be exactly "true", and kelp and
    // bubble columns contain water without that property.
    const Case cases[] = {
        {"oak_stairs", {{"waterlogged", "true"}}, 0x28},
        {"oak_stairs", {{"waterlogged", "TRUE"}}, 0},
        {"oak_stairs", {{"waterlogged", "false"}}, 0},
        {"water", {{"level", "0"}}, 0x28},
        {"water", {{"level", "3"}}, 0x25},
        {"water", {{"level", "7"}}, 0x21},
        {"water", {{"level", "8"}}, 0x38},
        {"water", {{"level", "9"}}, 0x38},
        {"water", {{"level", "x"}}, 0x28},
        {"water", {}, 0x28},
        {"lava", {{"level", "8"}}, 0x58},
        {"lava", {{"level", "2"}}, 0x46},
        {"lava", {}, 0x48},
        {"kelp", {{"age", "3"}}, 0x28},
        {"bubble_column", {{"drag", "true"}}, 0x28},
        {"stone", {}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(block_fluid_byte(c.name, c.props), c.fluid) << c.name;
}

TEST(BlockList, SeeThroughBlocks) {
    for (const char* name : {"glass", "black_stained_glass", "oak_leaves", "ice", "frosted_ice", "slime_block",
                             "honey_block", "tinted_glass"})
        EXPECT_TRUE(block_is_see_through(name)) << name;
    // "glass_pane" and "blue_ice" show that containing or ending in a see-through name is not
    // enough.
    for (const char* name : {"glass_pane", "blue_ice", "stone", "honeycomb_block"})
        EXPECT_FALSE(block_is_see_through(name)) << name;
}

TEST(BlockList, TableFromLinesSizesCapsAndReplaces) {
    // Id 70000 lies beyond the cap and is ignored, yet it still raises the state count to that cap
    // of 65535, so the last usable id is 65534.
    const std::vector<BlockListLine> lines = {
        {0, "air", {}},
        {5, "oak_log", {{"axis", "y"}}},
        {70000, "beyond", {}},
        {6, "water", {{"level", "3"}}},
        {5, "stone", {{"waterlogged", "true"}}},  // a later line for id 5 replaces it
        {7, "oak_log", {{"axis", "z"}}},
    };
    BlockStateTable table;
    block_table_apply_lines(table, lines);
    EXPECT_EQ(block_list_state_count(lines), 65535u);
    ASSERT_EQ(table.states.size(), 65535u);
    EXPECT_EQ(table.state_labels.size(), 65535u);
    // Id 1234 has no line of its own, so this is the value that gaps receive.
    EXPECT_EQ(table.state_outline_shape[1234], 1);
    for (uint16_t id = 1; id <= 4; ++id) EXPECT_EQ(table.states[id].render_kind, RenderKind::Hidden);
    // Names keep the place of their first line; "beyond" was never taken.
    const std::vector<std::string> names = {"air", "oak_log", "water", "stone"};
    // "oak_log" keeps second place although the line that introduced it, id 5, was later replaced
    // by "stone".
    EXPECT_EQ(table.block_names, names);
    EXPECT_EQ(block_state_name(table, 5), "stone");
    EXPECT_EQ(block_state_name(table, 7), "oak_log");
    // The property text keeps waterlogged, while the label below leaves it out.
    EXPECT_EQ(table.state_properties[5], "waterlogged=true");
    EXPECT_EQ(table.state_labels[5], "stone");
    EXPECT_EQ(table.state_fluid[5], 0x28);
    EXPECT_EQ(table.state_fluid[6], 0x25);
    EXPECT_EQ(block_state_property(table, 7, "axis"), "z");
    EXPECT_EQ(table.texture_layers.size(), 1u);
    EXPECT_EQ(table.shapes.size(), 2u);

    // With no lines the state count is zero, so not even the state for id 0 is made.
    BlockStateTable empty;
    block_table_apply_lines(empty, {});
    EXPECT_TRUE(empty.states.empty());
}

}  // namespace
