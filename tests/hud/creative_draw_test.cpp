// The creative inventory's frame read back from the draw list: which pictures it
// samples and where, at GUI scale 3 in a 1280 x 720 window (the panel's corner at
// (116, 52) GUI units).
#include <gtest/gtest.h>

#include <string>

#include "hud/container_screen.h"
#include "hud/creative_draw.h"
#include "hud/gui_draw.h"
#include "hud_test_support.h"

namespace {

constexpr float kScale = 3, kLeft = 116, kTop = 52;

struct CreativeDrawFixture : HudFixture {
    CreativeDrawFixture() {
        std::vector<GuiSprite> sprites = hud_test_sprites();
        for (const char* name : {"tab_items", "tab_item_search", "tab_inventory"})
            sprites.push_back(test_sprite(std::string("container/creative_inventory/") + name, 256, 256));
        for (const char* name : {"scroller", "scroller_disabled"})
            sprites.push_back(test_sprite(std::string("container/creative_inventory/") + name, 12, 15));
        for (const char* row : {"top", "bottom"})
            for (const char* state : {"selected", "unselected"})
                for (int column = 1; column <= 7; ++column)
                    sprites.push_back(test_sprite(std::string("container/creative_inventory/tab_") + row + "_" + state +
                                                      "_" + std::to_string(column),
                                                  26, 32));
        for (const char* name : {"slot_highlight_back", "slot_highlight_front"})
            sprites.push_back(test_sprite(std::string("container/") + name, 24, 24));
        list = test_list(sprites);
        ui_set_bitmap_font(list, test_font_data());
        give_icon_atlas(list);
        for (size_t i = 0; i < items.entries.size(); ++i) items.by_name[items.entries[i].name] = static_cast<uint32_t>(i);
    }
    void open(size_t stacks) {
        std::string table = "tab\tbuilding_blocks\tCATEGORY\tTOP\t0\tfalse\ttrue\ttrue\tstone\tx\n";
        for (size_t i = 0; i < stacks; ++i) table += "diamond\t1\t\t0\t\t\n";
        table += "tab\tcombat\tCATEGORY\tBOTTOM\t1\tfalse\ttrue\ttrue\tdiamond_sword\tx\n";
        state.creative = creative_screen_new(table, items);
        screens.creative_open = true;
    }
    std::vector<NamedQuad> draw() {
        gui_draw(state, server, screens, list, items, 1280, 720, state.gui_clock_origin);
        return named_quads(list);
    }
};

size_t index_of(const std::vector<NamedQuad>& quads, std::string_view name) {
    for (size_t i = 0; i < quads.size(); ++i)
        if (quads[i].name == name) return i;
    ADD_FAILURE() << "no " << name;
    return 0;
}

TEST(CreativeDraw, TabsPanelAndTheScrollerByTheRowCount) {
    CreativeDrawFixture f;
    f.open(45);
    std::vector<NamedQuad> quads = f.draw();
    const std::vector<NamedQuad> disabled = quads_named(quads, "container/creative_inventory/scroller_disabled");
    ASSERT_EQ(disabled.size(), 1u);
    EXPECT_FLOAT_EQ(disabled[0].left, (kLeft + 175) * kScale);
    EXPECT_FLOAT_EQ(disabled[0].top, (kTop + 18) * kScale);
    // The other tab under the panel, the selected one over it, 28 units above the panel.
    const size_t panel = index_of(quads, "container/creative_inventory/tab_items");
    EXPECT_LT(index_of(quads, "container/creative_inventory/tab_bottom_unselected_2"), panel);
    const size_t selected = index_of(quads, "container/creative_inventory/tab_top_selected_1");
    EXPECT_GT(selected, panel);
    EXPECT_FLOAT_EQ(quads[selected].top, (kTop - 28) * kScale);
    EXPECT_FLOAT_EQ(quads[selected].bottom, (kTop + 4) * kScale);

    // 100 stacks: 12 rows, 7 to scroll; at the last row the scroller reaches 95 down.
    f.open(100);
    f.state.creative->scroll_row = 7;
    quads = f.draw();
    const std::vector<NamedQuad> scroller = quads_named(quads, "container/creative_inventory/scroller");
    ASSERT_EQ(scroller.size(), 1u);
    EXPECT_FLOAT_EQ(scroller[0].top, (kTop + 18 + 95) * kScale);
    // Closed, nothing of it is drawn.
    f.screens.creative_open = false;
    EXPECT_EQ(count_prefix(f.draw(), "container/creative_inventory/"), 0u);
}

TEST(CreativeDraw, TheHoveredGridCellIsHighlightedAroundItsStack) {
    CreativeDrawFixture f;
    f.open(10);
    // The pointer over grid cell 1, whose item sits at (27, 18) in the panel.
    f.state.mouse_x = (kLeft + 30) * kScale, f.state.mouse_y = (kTop + 20) * kScale;
    const std::vector<NamedQuad> quads = f.draw();
    const std::vector<NamedQuad> back = quads_named(quads, "container/slot_highlight_back");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_FLOAT_EQ(back[0].left, (kLeft + 23) * kScale);
    EXPECT_FLOAT_EQ(back[0].top, (kTop + 14) * kScale);
    EXPECT_LT(index_of(quads, "container/slot_highlight_back"), index_of(quads, "container/slot_highlight_front"));
}

TEST(CreativeDraw, TheInventoryTabAsksForThePlayerPreview) {
    CreativeDrawFixture f;
    f.state.creative = creative_screen_new(
        "tab\tbuilding_blocks\tCATEGORY\tTOP\t0\tfalse\ttrue\ttrue\tstone\tx\n"
        "tab\tinventory\tINVENTORY\tBOTTOM\t6\ttrue\tfalse\tfalse\tstone\tx\n",
        f.items);
    f.screens.creative_open = true;
    // Grid tabs ask for nothing.
    f.draw();
    EXPECT_EQ(f.state.player_preview.enabled, 0u);
    EXPECT_TRUE(f.list.markers.empty());

    f.state.creative->selected_tab = 1;
    // The pointer level with the box's middle and 40 units left of it.
    f.state.mouse_x = (kLeft + 49) * kScale, f.state.mouse_y = (kTop + 27.5f) * kScale;
    const std::vector<NamedQuad> quads = f.draw();
    const PlayerPreview& p = f.state.player_preview;
    EXPECT_EQ(p.enabled, 1u);
    EXPECT_FLOAT_EQ(p.rect[0], (kLeft + 73) * kScale);
    EXPECT_FLOAT_EQ(p.rect[1], (kTop + 6) * kScale);
    EXPECT_FLOAT_EQ(p.rect[2], (kLeft + 105) * kScale);
    EXPECT_FLOAT_EQ(p.rect[3], (kTop + 49) * kScale);
    EXPECT_FLOAT_EQ(p.scale, 20 * kScale);
    EXPECT_NEAR(p.look_x, std::atan(1.0f), 1e-6);
    EXPECT_NEAR(p.look_y, 0, 1e-6);
    // One marker, after the panel so the model stands on it.
    ASSERT_EQ(f.list.markers.size(), 1u);
    EXPECT_EQ(f.list.markers[0].kind, static_cast<uint8_t>(UiMarkerKind::PlayerPreview));
    EXPECT_GT(f.list.markers[0].vertex, 4 * index_of(quads, "container/creative_inventory/tab_inventory"));
}

// A container screen lies over the creative inventory: the inventory's panel comes at
// the same place of the list with the container open as without it, the container's
// quads after.
TEST(CreativeDraw, AContainerScreenIsDrawnOverTheCreativeInventory) {
    CreativeDrawFixture f;
    f.open(9);
    const std::vector<NamedQuad> alone = f.draw();
    const size_t panel = index_of(alone, "container/creative_inventory/tab_items");
    f.screens.container = container_screen_layout(3, 5, "Grote kist");
    const std::vector<NamedQuad> both = f.draw();
    ASSERT_GT(both.size(), alone.size());
    EXPECT_EQ(index_of(both, "container/creative_inventory/tab_items"), panel) << "drawn after the container";
}

}  // namespace
