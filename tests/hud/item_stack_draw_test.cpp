#include <gtest/gtest.h>

#include "hud/hud_test_support.h"
#include "hud/item_stack_draw.h"
#include "ui/bitmap_font.h"

namespace {

ItemStack stack_of(uint32_t item, int32_t count) { return item_stack_of(item, count); }

TEST(ItemStackDraw, IconFromTheAtlasCellAndTheGlintOverIt) {
    HudFixture f;
    ItemStack book = stack_of(4, 1);
    book.glint = true;
    gui_draw_item_stack(f.list, f.items, 2, 10, 20, book);
    const std::vector<NamedQuad> quads = named_quads(f.list);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].kind, float(UiVertexKind::Icon));
    EXPECT_EQ(quads[0].left, 20.0f);
    EXPECT_EQ(quads[0].top, 40.0f);
    EXPECT_EQ(quads[0].right, 52.0f);
    EXPECT_EQ(quads[0].bottom, 72.0f);
    const std::vector<TestQuad> raw = test_quads(f.list);
    EXPECT_FLOAT_EQ(raw[0].u0, 0.0f);  // icon 4: column 0, row 1 of 4
    EXPECT_FLOAT_EQ(raw[0].v0, 0.25f);
    EXPECT_FLOAT_EQ(raw[0].u1, 0.25f);
    EXPECT_FLOAT_EQ(raw[0].v1, 0.5f);
    EXPECT_EQ(quads[1].kind, float(UiVertexKind::Glint));
    // The corners ride in red and green: top-left (0, 0), bottom-right (1, 1).
    const std::vector<TestVertex> v = test_vertices(f.list, 6);
    EXPECT_EQ(v[0].r, 0.0f);
    EXPECT_EQ(v[0].g, 0.0f);
    EXPECT_EQ(v[4].r, 1.0f);
    EXPECT_EQ(v[4].g, 1.0f);
    EXPECT_FLOAT_EQ(raw[1].v0, 0.25f);

    // A nether star glints by itself; without the glint sprite nothing glints.
    ui_clear(f.list);
    gui_draw_item_stack(f.list, f.items, 1, 0, 0, stack_of(3, 1));
    EXPECT_EQ(test_quads(f.list).size(), 2u);
    f.list.sprites.erase("misc/enchanted_glint_item");
    ui_clear(f.list);
    gui_draw_item_stack(f.list, f.items, 1, 0, 0, book);
    EXPECT_EQ(test_quads(f.list).size(), 1u);
}

TEST(ItemStackDraw, DurabilityBarByWhatIsLeft) {
    HudFixture f;
    struct Case {
        int32_t damage;
        std::optional<int32_t> max_damage;
        bool unbreakable;
        float width;  // of the coloured bar; < 0: no bar at all
        UiColor colour;
    };
    const Case cases[] = {
        {780, std::nullopt, false, 7, {0.99936f, 1, 0, 1}},  // the sword's own 1561 from the item table
        {1561, std::nullopt, false, 0, {1, 0, 0, 1}},
        {1, std::nullopt, false, 13, {0.00128f, 1, 0, 1}},
        {5, 10, false, 7, {1, 1, 0, 1}},  // 6.5 rounds away from zero
        {0, std::nullopt, false, -1, {}},
        {780, std::nullopt, true, -1, {}},
        {780, 0, false, -1, {}},  // its own maximum of 0 wins over the table
        {5000, 100, false, 0, {1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        ui_clear(f.list);
        ItemStack sword = stack_of(1, 1);
        sword.damage = c.damage;
        sword.max_damage = c.max_damage;
        sword.unbreakable = c.unbreakable;
        gui_draw_item_stack(f.list, f.items, 1, 10, 20, sword);
        const std::vector<NamedQuad> fills = quads_named(named_quads(f.list), "fill");
        if (c.width < 0) {
            EXPECT_TRUE(fills.empty()) << c.damage;
            continue;
        }
        ASSERT_EQ(fills.size(), 2u) << c.damage;
        EXPECT_EQ(fills[0].left, 12.0f);
        EXPECT_EQ(fills[0].top, 33.0f);
        EXPECT_EQ(fills[0].right, 25.0f);
        EXPECT_EQ(fills[0].color.r, 0.0f);
        EXPECT_FLOAT_EQ(fills[1].right - fills[1].left, c.width) << c.damage;
        EXPECT_EQ(fills[1].bottom - fills[1].top, 1.0f);
        EXPECT_NEAR(fills[1].color.r, c.colour.r, 1e-4) << c.damage;
        EXPECT_NEAR(fills[1].color.g, c.colour.g, 1e-4) << c.damage;
        EXPECT_NEAR(fills[1].color.b, c.colour.b, 1e-4) << c.damage;
    }
}

TEST(ItemStackDraw, CountEndsAtTheSlotsRightEdge) {
    HudFixture f;
    const BitmapFont& font = ui_bitmap_font(f.list);
    for (int32_t count : {64, 0, -3, 1}) {
        ui_clear(f.list);
        gui_draw_item_stack(f.list, f.items, 3, 10, 20, stack_of(2, count));
        const std::vector<NamedQuad> quads = named_quads(f.list);
        if (count == 1) {
            EXPECT_EQ(quads.size(), 1u);  // the icon alone
            continue;
        }
        // The text's left edge: (x + 17) * s minus its width; the glyphs are the test
        // font's question marks, whose width it measures.
        const std::string text = std::to_string(count);
        const float expected_left = 27 * 3 - bitmap_font_text_width(font, text, 3);
        ASSERT_GE(quads.size(), 3u);
        EXPECT_FLOAT_EQ(quads[1].left, expected_left + 3) << count;  // the shadow, one unit right
        EXPECT_FLOAT_EQ(quads[1].top, 29 * 3 + 3) << count;
    }
}

TEST(ItemStackDraw, WithoutIconAGreySquareAndTheNamesStart) {
    HudFixture f;
    gui_draw_item_stack(f.list, f.items, 1, 0, 0, stack_of(5, 1));
    const std::vector<NamedQuad> quads = named_quads(f.list);
    ASSERT_FALSE(quads.empty());
    EXPECT_EQ(quads[0].name, "fill");
    EXPECT_FLOAT_EQ(quads[0].color.b, 0.35f);
    EXPECT_EQ(quads.size(), 1u + 4u);  // two characters with their shadows
    // An id past the list draws nothing; an icon past the atlas only its bar and count.
    ui_clear(f.list);
    gui_draw_item_stack(f.list, f.items, 1, 0, 0, stack_of(99, 5));
    EXPECT_TRUE(f.list.vertices.empty());
    f.list.icons_per_row = 2;
    ItemStack sword = stack_of(4, 1);
    gui_draw_item_stack(f.list, f.items, 1, 0, 0, sword);
    EXPECT_TRUE(f.list.vertices.empty());
}

TEST(ItemTitle, RarityColourAnEnchantedStepAndItalicNames) {
    InstalledTables tables;
    const ItemTable items = hud_test_items();
    struct Case {
        uint32_t item;
        bool glint;
        std::optional<std::string> name;
        std::string title;
    };
    const Case cases[] = {
        {0, true, std::nullopt, SECTION "eStone"},           // common, enchanted: uncommon
        {2, false, "Glim", SECTION "oGlim"},                 // named: italic, no colour
        {4, true, std::nullopt, SECTION "bEnchanted Book"},  // uncommon, enchanted: rare
        {3, true, std::nullopt, SECTION "bNether Star"},     // rare stays rare
        {99, true, std::nullopt, SECTION "e"},               // outside the list: the code alone
        {99, false, "X", SECTION "oX"},
    };
    for (const Case& c : cases) {
        ItemStack stack = stack_of(c.item, 1);
        stack.glint = c.glint;
        stack.display_name = c.name;
        EXPECT_EQ(item_title(items, stack), c.title) << c.item;
    }
}

}  // namespace
