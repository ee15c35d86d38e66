// The recipe book's panel: where it sits, the presses on its slots, overlay, pages,
// search, filter and tabs, what it draws, and the ghost recipe in the grid.
#include <gtest/gtest.h>

#include "hud/container_draw.h"
#include "hud/recipe_book_panel.h"
#include "hud/recipe_ghost.h"
#include "hud_test_support.h"

namespace {

SlotDisplay item(int32_t id) { return SlotDisplay{SlotDisplay::Item{id}}; }
IdSet ids(std::vector<int32_t> list) { return IdSet{IdSet::Ids{std::move(list)}}; }

// A one-slot recipe of category 2 (the crafting book's first tab), made of stone (0).
RecipeBookEntry recipe(int32_t id, int32_t result, std::optional<int32_t> group = std::nullopt, int32_t category = 2) {
    RecipeDisplay::Shaped display;
    display.width = 1, display.height = 1;
    display.ingredients = {item(0)};
    display.result = item(result);
    RecipeBookEntry entry;
    entry.display_id = id;
    entry.display.value = std::move(display);
    entry.category = category;
    entry.group = group;
    entry.ingredients = std::vector<IdSet>{ids({0})};
    return entry;
}

constexpr float kW = 400, kH = 300;
// The panel's corner in a 400 x 300 GUI.
constexpr float kX = 40, kY = 67;

struct Panel {
    RecipeBook book;
    RecipeBookUi ui;
    RecipePicks picks;
    ContainerScreen screen = *container_screen_layout(0, kMenuPlayerInventory, "Crafting");
    ItemTable items = hud_test_items();
    ItemTagMap tags;
    float ticks = 0;

    void add(RecipeBookEntry entry) { book.recipes.insert_or_assign(entry.display_id, std::move(entry)); }
    RecipePanelContext at(float x, float y) const { return {book, screen, items, tags, kW, kH, x, y, ticks}; }
    RecipeBookClick press(float x, float y, bool right = false, bool shift = false) {
        return recipe_book_click(book, ui, picks, at(x, y), right, shift);
    }
    // The middle of recipe slot i of the page.
    RecipeBookClick press_slot(size_t i, bool right = false) {
        return press(kX + 11 + 25 * float(i % 5) + 12, kY + 31 + 25 * float(i / 5) + 12, right);
    }
    void hold_stone(int32_t count) { screen.slots[9] = item_stack_of(0, count); }
};

TEST(RecipePanel, PlacementAndOverlaySize) {
    EXPECT_EQ(recipe_panel_origin(378, 300).x, 115);
    EXPECT_EQ(recipe_panel_origin(379, 300).x, 30);
    EXPECT_EQ(recipe_panel_origin(379, 300).y, 67);
    const UiRect seventeen = recipe_overlay_box(0, 0, 17);
    EXPECT_EQ(recipe_overlay_columns(17), 5u);
    EXPECT_EQ(seventeen.width, 133);
    EXPECT_EQ(seventeen.height, 108);
    EXPECT_EQ(recipe_overlay_box(0, 0, 3).width, 83);
    EXPECT_EQ(recipe_overlay_box(0, 0, 16).height, 108);
}

TEST(RecipePanel, OverlayListsCraftableFirstAndNotWhenFiltering) {
    Panel p;
    RecipeBookEntry needs_two = recipe(2, 2, 5);
    needs_two.ingredients = std::vector<IdSet>{ids({0}), ids({0})};
    p.add(recipe(1, 2, 5));
    p.add(needs_two);
    RecipeBookEntry needs_star = recipe(3, 2, 5);
    needs_star.ingredients = std::vector<IdSet>{ids({3})};
    p.add(needs_star);
    p.hold_stone(1);
    // Recipe 1 only is craftable: on the right button the overlay opens with it first.
    EXPECT_EQ(p.press_slot(0, true).kind, RecipeBookClickKind::Handled);
    ASSERT_TRUE(p.picks.overlay);
    EXPECT_EQ(*p.picks.overlay, (std::vector<std::pair<int32_t, bool>>{{1, true}, {2, false}, {3, false}}));
    EXPECT_EQ(p.picks.overlay_x, kX + 11);
    EXPECT_EQ(p.picks.overlay_y, kY + 31);
    // Picking an entry places it and leaves the overlay open; a press beside closes it.
    const RecipeBookClick pick = p.press(p.picks.overlay_x + 4 + 25 + 5, p.picks.overlay_y + 5 + 5);
    EXPECT_EQ(pick.kind, RecipeBookClickKind::PlaceRecipe);
    EXPECT_EQ(pick.display_id, 2);
    EXPECT_TRUE(p.picks.overlay);
    EXPECT_EQ(p.press(1, 1).kind, RecipeBookClickKind::Handled);
    EXPECT_FALSE(p.picks.overlay);

    // Filtering leaves the slot one recipe: a right press opens nothing.
    p.book.settings[0][1] = true;
    EXPECT_EQ(p.press_slot(0, true).kind, RecipeBookClickKind::Handled);
    EXPECT_FALSE(p.picks.overlay);
    // A right press beside the panel is the container's.
    EXPECT_EQ(p.press(kX + 200, kY + 50, true).kind, RecipeBookClickKind::NotHandled);
}

TEST(RecipePanel, OverlayMovesToStayOverThePanel) {
    Panel p;
    for (int32_t i = 0; i < 17; ++i) p.add(recipe(10 + i, 2, 5));
    for (int32_t i = 0; i < 9; ++i) p.add(recipe(40 + i, 2));  // slots 1..9 of the page
    ASSERT_EQ(p.press_slot(9, true).kind, RecipeBookClickKind::Handled);
    ASSERT_FALSE(p.picks.overlay);  // slot 9 holds a single recipe
    // The group's slot is the first; open it from there, then from a low right slot.
    p.book.recipes.clear();
    for (int32_t i = 0; i < 9; ++i) p.add(recipe(10 + i, 2));
    for (int32_t i = 0; i < 17; ++i) p.add(recipe(40 + i, 2, 5));
    ASSERT_EQ(p.press_slot(9, true).kind, RecipeBookClickKind::Handled);
    ASSERT_TRUE(p.picks.overlay);
    // Slot 9 sits at (X + 111, Y + 56): five columns reach X + 236, moved left by
    // floor(113 / 25) = 4 columns; four rows reach Y + 156, moved up by one row.
    EXPECT_EQ(p.picks.overlay_x, kX + 111 - 100);
    EXPECT_EQ(p.picks.overlay_y, kY + 56 - 25);
}

TEST(RecipePanel, AnUncraftableRecipeIsAskedForOnce) {
    Panel p;
    p.add(recipe(1, 2));
    p.add(recipe(2, 3));
    const RecipeBookClick first = p.press_slot(0, false);
    EXPECT_EQ(first.kind, RecipeBookClickKind::PlaceRecipe);
    EXPECT_EQ(first.display_id, 1);
    EXPECT_EQ(p.picks.last_placed, 1);
    EXPECT_EQ(p.press_slot(0).kind, RecipeBookClickKind::Handled);
    EXPECT_EQ(p.press_slot(1).kind, RecipeBookClickKind::PlaceRecipe);
    EXPECT_EQ(p.press_slot(0).kind, RecipeBookClickKind::PlaceRecipe);
    // A craftable one goes every time, with Shift as make-all; a ghost is cleared.
    p.hold_stone(1);
    p.picks.ghost = RecipeDisplay{};
    const RecipeBookClick all = p.press(kX + 11 + 12, kY + 31 + 12, false, true);
    EXPECT_EQ(all.kind, RecipeBookClickKind::PlaceRecipe);
    EXPECT_TRUE(all.make_all);
    EXPECT_FALSE(p.picks.ghost);
    EXPECT_EQ(p.press_slot(0).kind, RecipeBookClickKind::PlaceRecipe);
}

TEST(RecipePanel, PagesSearchFilterAndTabs) {
    Panel p;
    for (int32_t i = 0; i < 21; ++i) p.add(recipe(i, 2));
    const float fx = kX + 93 + 6, bx = kX + 38 + 6, by = kY + 137 + 8;
    EXPECT_EQ(p.press(bx, by).kind, RecipeBookClickKind::Handled);  // no back button on page 1
    EXPECT_EQ(p.ui.page, 0u);
    EXPECT_EQ(p.press(fx, by).kind, RecipeBookClickKind::Handled);
    EXPECT_EQ(p.ui.page, 1u);
    EXPECT_EQ(p.press(fx, by).kind, RecipeBookClickKind::Handled);  // the last page has no forward
    EXPECT_EQ(p.ui.page, 1u);
    EXPECT_EQ(p.press_slot(0).display_id, 20);  // the 21st slot

    // The search field takes the focus; typing returns to page 1 and stops at 50.
    EXPECT_EQ(p.press(kX + 10, kY + 20).kind, RecipeBookClickKind::Handled);
    EXPECT_TRUE(p.ui.search_focused);
    for (int i = 0; i < 51; ++i) recipe_book_type_char(p.ui, U'\u00e9');
    EXPECT_EQ(p.ui.search_text.size(), 100u);  // 50 two-byte characters
    EXPECT_EQ(p.ui.page, 0u);
    p.ui.page = 1;
    recipe_book_type_char(p.ui, U'\x7f');
    recipe_book_type_char(p.ui, U'\n');
    EXPECT_EQ(p.ui.page, 1u);
    recipe_book_backspace(p.ui);
    EXPECT_EQ(p.ui.search_text.size(), 98u);
    EXPECT_EQ(p.ui.page, 0u);
    p.ui.search_text.clear();

    // The filter button flips the flag and asks for a send; the focus goes.
    EXPECT_EQ(p.press(kX + 115, kY + 15).kind, RecipeBookClickKind::FilterToggled);
    EXPECT_TRUE(p.book.settings[0][1]);
    EXPECT_FALSE(p.ui.search_focused);
    p.book.settings[0][1] = false;

    // Tabs: tab 0 and the building tab (category 2 is tab 1) show; the selected tab
    // keeps its page, another tab starts at page 1.
    p.ui.page = 1;
    EXPECT_EQ(p.press(kX - 20, kY + 10).kind, RecipeBookClickKind::Handled);
    EXPECT_EQ(p.ui.page, 1u);
    EXPECT_EQ(p.press(kX - 20, kY + 3 + 27 + 10).kind, RecipeBookClickKind::Handled);
    EXPECT_EQ(p.ui.selected_tab, 1u);
    EXPECT_EQ(p.ui.page, 0u);
    // Below the shown tabs and outside the panel nothing is hit.
    EXPECT_EQ(p.press(kX - 20, kY + 3 + 54 + 10).kind, RecipeBookClickKind::NotHandled);
    EXPECT_EQ(p.press(kX + 60, kY + 160).kind, RecipeBookClickKind::Handled);

    // A screen without a book never takes a press.
    p.screen = *container_screen_layout(3, 2, "Kist");
    EXPECT_EQ(p.press(kX + 20, kY + 40).kind, RecipeBookClickKind::NotHandled);
}

struct PanelDraw : Panel {
    InstalledTables tables;
    UiDrawList list = test_list(sprites());
    PanelDraw() {
        ui_set_bitmap_font(list, test_font_data());
        give_icon_atlas(list);
    }
    static std::vector<GuiSprite> sprites() {
        std::vector<GuiSprite> all = hud_test_sprites();
        for (const char* name : {"recipe_book/slot_craftable", "recipe_book/slot_uncraftable",
                                 "recipe_book/slot_many_craftable", "recipe_book/slot_many_uncraftable"})
            all.push_back(test_sprite(name, 25, 25));
        all.push_back(test_sprite("recipe_book", 256, 256));
        all.push_back(test_sprite("recipe_book/page_forward", 12, 17));
        all.push_back(test_sprite("recipe_book/page_backward", 12, 17));
        all.push_back(test_sprite("recipe_book/tab", 35, 27));
        all.push_back(test_sprite("recipe_book/tab_selected", 35, 27));
        all.push_back(test_sprite("recipe_book/filter_disabled", 26, 16));
        return all;
    }
    std::optional<std::vector<std::string>> draw(float mouse_x, float mouse_y) {
        ui_clear(list);
        return recipe_book_draw(list, 2, at(mouse_x, mouse_y), ui, picks);
    }
};

TEST(RecipePanelDraw, SlotsCycleTheirRecipesAndPagesShowWithTwo) {
    PanelDraw d;
    // A group of five recipes making items 0..4, then a single uncraftable one.
    for (int32_t i = 0; i < 5; ++i) d.add(recipe(i, i, 9));
    d.add(recipe(10, 3));
    d.hold_stone(1);
    const auto tooltip = d.draw(kX + 11 + 12, kY + 31 + 12);
    std::vector<NamedQuad> quads = named_quads(d.list);
    ASSERT_EQ(quads_named(quads, "recipe_book/slot_many_craftable").size(), 1u);
    const NamedQuad many = quads_named(quads, "recipe_book/slot_many_craftable")[0];
    EXPECT_EQ(many.left, (kX + 11) * 2);
    EXPECT_EQ(many.top, (kY + 31) * 2);
    ASSERT_EQ(quads_named(quads, "recipe_book/slot_craftable").size(), 1u);  // stone at hand makes it too
    EXPECT_EQ(count_prefix(quads, "recipe_book/page_"), 0u);
    // The slot shows its first recipe's result (stone) twice; the tooltip says there are more.
    ASSERT_TRUE(tooltip);
    EXPECT_EQ((*tooltip)[0], "Stone");
    EXPECT_EQ(tooltip->back(), "Right Click for More");
    // 30 ticks on, the next recipe of the group: the diamond sword.
    d.ticks = 30;
    EXPECT_EQ((*d.draw(kX + 11 + 12, kY + 31 + 12))[0], "Diamond Sword");
    d.ticks = 150;  // five recipes round: the first again
    EXPECT_EQ((*d.draw(kX + 11 + 12, kY + 31 + 12))[0], "Stone");
    // The overlay hides the tooltip.
    d.picks.overlay = std::vector<std::pair<int32_t, bool>>{{0, true}};
    EXPECT_FALSE(d.draw(kX + 11 + 12, kY + 31 + 12));
    d.picks.overlay.reset();

    // 21 slots: two pages, the forward button only on the first.
    for (int32_t i = 0; i < 19; ++i) d.add(recipe(100 + i, 2));
    d.draw(0, 0);
    quads = named_quads(d.list);
    EXPECT_EQ(quads_named(quads, "recipe_book/page_forward").size(), 1u);
    EXPECT_EQ(quads_named(quads, "recipe_book/page_backward").size(), 0u);
    d.ui.page = 5;  // clamped to the last page when shown
    d.draw(0, 0);
    quads = named_quads(d.list);
    EXPECT_EQ(quads_named(quads, "recipe_book/page_forward").size(), 0u);
    EXPECT_EQ(quads_named(quads, "recipe_book/page_backward").size(), 1u);
}

TEST(RecipeGhost, EntriesGoToTheGridAndResultSlots) {
    const ItemTagMap tags = {{"planks", {2, 3}}};
    RecipeDisplay::Shaped shaped;
    shaped.width = 2, shaped.height = 2;
    shaped.ingredients = {item(1), SlotDisplay{}, SlotDisplay{SlotDisplay::IdSet{IdSet{IdSet::Tag{"planks"}}}}, item(4)};
    shaped.result = SlotDisplay{SlotDisplay::ItemStack{item_stack_of(5, 4)}};
    auto slots_of = [&](const RecipeDisplay& display, const ContainerScreen& screen) {
        std::vector<std::pair<size_t, size_t>> out;  // slot, alternatives
        for (const GhostEntry& e : recipe_ghost_entries(display, screen, tags)) out.emplace_back(e.slot, e.alternatives.size());
        return out;
    };
    using Places = std::vector<std::pair<size_t, size_t>>;
    const RecipeDisplay two{shaped};
    // In the crafting table the 2 x 2 lands on grid slots 1, 4 and 5 (the empty place is skipped).
    EXPECT_EQ(slots_of(two, *container_screen_layout(1, 12, "")), (Places{{0, 1}, {1, 1}, {4, 2}, {5, 1}}));
    EXPECT_EQ(slots_of(two, *container_screen_layout(0, -1, "")), (Places{{0, 1}, {1, 1}, {3, 2}, {4, 1}}));
    // A three-wide recipe in the 2 x 2 grid keeps to the grid.
    shaped.width = 3, shaped.height = 1;
    shaped.ingredients = {item(1), item(2), item(3)};
    EXPECT_EQ(slots_of(RecipeDisplay{shaped}, *container_screen_layout(0, -1, "")), (Places{{0, 1}, {1, 1}, {2, 1}}));
    // A furnace: result in slot 2, the fuel only while slot 1 is empty.
    RecipeDisplay::Cooking cooking;
    cooking.ingredient = item(1);
    cooking.fuel = item(2);
    cooking.result = item(3);
    ContainerScreen furnace = *container_screen_layout(2, 14, "");
    EXPECT_EQ(slots_of(RecipeDisplay{cooking}, furnace), (Places{{2, 1}, {0, 1}, {1, 1}}));
    furnace.slots[1] = item_stack_of(9, 1);
    EXPECT_EQ(slots_of(RecipeDisplay{cooking}, furnace), (Places{{2, 1}, {0, 1}}));
}

TEST(RecipeGhost, DrawnOnlyForItsWindowAndCycling) {
    HudFixture d;
    d.screens.container = *container_screen_layout(4, 12, "Werkbank");
    RecipeDisplay::Shapeless shapeless;
    shapeless.ingredients = {SlotDisplay{SlotDisplay::IdSet{IdSet{IdSet::Ids{{1, 2, 3}}}}}};
    shapeless.result = item(0);
    d.screens.recipe_picks.ghost = RecipeDisplay{shapeless};
    d.screens.recipe_picks.ghost_container = 5;
    auto red_quads = [&](float ticks) {
        container_screen_draw(d.state, d.server, d.screens, d.list, d.items, 2, kW, kH, 800, 600, ticks);
        std::vector<NamedQuad> out;
        for (const NamedQuad& q : quads_named(named_quads(d.list), "fill"))
            if (q.color.r == 1 && q.color.g == 0 && std::abs(q.color.a - 0.188f) < 1e-4f) out.push_back(q);
        return out;
    };
    EXPECT_TRUE(red_quads(0).empty());
    d.screens.recipe_picks.ghost_container = 4;
    const std::vector<NamedQuad> red = red_quads(0);
    ASSERT_EQ(red.size(), 2u);
    // The result's 24 x 24 square, then the ingredient's 16 x 16 one.
    EXPECT_EQ(red[0].right - red[0].left, 48);
    EXPECT_EQ(red[1].right - red[1].left, 32);
}

}  // namespace
