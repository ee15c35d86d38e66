// The container screens: their layouts and hit test, what each press, drag and key
// does to the slots and the carried stack and the click it sends, the server's
// container news, and the panel's drawing.
#include <gtest/gtest.h>

#include <limits>
#include <tuple>

#include "hud/container_click.h"
#include "hud/container_draw.h"
#include "hud/container_events.h"
#include "hud_test_support.h"

namespace {

// Times are in nanoseconds, so 250 * kMs is a quarter of a second.
constexpr uint64_t kMs = 1'000'000;
// The numbers only have to differ from each other, as test_max gives limits by number.
constexpr uint32_t kDirt = 7, kPearl = 9, kSword = 11;

// Pearls stack to 16, swords alone, everything else to 64.
int32_t test_max(uint32_t item) { return item == kPearl ? 16 : item == kSword ? 1 : 64; }
const MaxStackSize kMax = test_max;

// A helper that returns a value cannot use ASSERT, so a missing layout is recorded as a failure
// and an empty screen is returned, instead of reading an optional that holds nothing.
ContainerScreen screen_of(int32_t menu_type, int32_t id = 3) {
    std::optional<ContainerScreen> screen = container_screen_layout(id, menu_type, "Kist");
    EXPECT_TRUE(screen.has_value());
    return screen.value_or(ContainerScreen{});
}

// slot, count (0 for empty) of a click's changes.
std::vector<std::pair<int, int>> changes(const ContainerClick& click) {
    std::vector<std::pair<int, int>> out;
    for (const ChangedSlot& c : click.changed_slots) out.emplace_back(c.slot, c.item.empty ? 0 : c.item.count);
    return out;
}

// Goes by the empty flag, so a count left behind in an empty stack does not matter.
int count_of(const ItemStack& stack) { return stack.empty ? 0 : stack.count; }

// Checks the layouts by known slots, then every menu type by rules that hold for all of them. A
// chest with six rows has 6 * 9 = 54 slots of its own and 36 of the player, 90 together, with the
// hotbar starting at 54 + 27 = 81.
TEST(ContainerLayout, SixRowChestCrafterInventoryAndLectern) {
    const ContainerScreen chest = screen_of(5);
    EXPECT_EQ(chest.first_player_slot, 54u);
    EXPECT_EQ(chest.slot_positions.size(), 90u);
    EXPECT_EQ(std::tie(chest.width, chest.height), std::make_tuple(176, 222));
    EXPECT_EQ(std::tie(chest.inventory_label_x, chest.inventory_label_y), std::make_tuple(8, 128));
    EXPECT_EQ(chest.slot_positions[54].x, 8);
    EXPECT_EQ(chest.slot_positions[54].y, 139);
    EXPECT_EQ(chest.slot_positions[81].y, 197);  // the hotbar's first slot
    // Slot 53 is the last of the chest: column 8 of row 5, each cell 18 units on from the one
    // before.
    EXPECT_EQ(chest.slot_positions[53].x, 8 + 18 * 8);
    EXPECT_EQ(chest.slot_positions[53].y, 18 + 18 * 5);
    EXPECT_EQ(chest.generic_rows, 6u);

    // The crafter's result comes after the player's rows, at 45. Code that takes everything from
    // first_player_slot on for the player's would wrongly count it in.
    const ContainerScreen crafter = screen_of(7);
    ASSERT_EQ(crafter.slot_positions.size(), 46u);
    EXPECT_EQ(std::tie(crafter.slot_positions[45].x, crafter.slot_positions[45].y), std::make_tuple(134, 35));
    EXPECT_TRUE(container_is_result_slot(crafter, 45));
    const ContainerScreen inventory = screen_of(kMenuPlayerInventory, 0);
    ASSERT_EQ(inventory.slot_positions.size(), 46u);
    // Slot 45 of the player's inventory is the off hand, the slot the F key exchanges with.
    EXPECT_EQ(std::tie(inventory.slot_positions[45].x, inventory.slot_positions[45].y), std::make_tuple(77, 62));
    EXPECT_FALSE(inventory.show_inventory_label);
    const ContainerScreen lectern = screen_of(kMenuLectern);
    // The lectern holds its book in a single slot and has no player rows, so there is nothing to
    // copy to the inventory.
    EXPECT_EQ(lectern.slots.size(), 1u);
    EXPECT_TRUE(container_player_slot_snapshot(lectern).empty());
    EXPECT_FALSE(container_slot_at(lectern, 400, 300, 0, 0).has_value());

    // Every menu type: one stack per position, the player rows inside, 16 data values.
    for (int32_t type = -1; type <= 24; ++type) {
        const ContainerScreen s = screen_of(type);
        EXPECT_EQ(s.slots.size(), s.slot_positions.size()) << type;
        EXPECT_EQ(s.data.size(), 16u) << type;
        EXPECT_FALSE(s.background.empty()) << type;
        if (type != kMenuLectern) {
            // Not an equality, because the crafter has one more slot behind its 36 player slots.
            EXPECT_LE(s.first_player_slot + 36, s.slot_positions.size()) << type;
        }
    }
    // The nearest numbers on both sides of -1 to 24, and the largest one, must give no layout
    // rather than a wrong one.
    for (int32_t type : {-3, -2, 25, 26, std::numeric_limits<int32_t>::max()})
        EXPECT_FALSE(container_screen_layout(1, type, "").has_value()) << type;
}

TEST(ContainerLayout, HitTestCellsAndTheRecipeBookShift) {
    ContainerScreen furnace = screen_of(14);
    // GUI 400 x 300: the panel's corner at (112, 67); slot 0 at (56, 17).
    const float left = 112, top = 67;
    // A slot at x 56 reacts from 55 up to but not including 73: 18 units, one more on each side
    // than the 16 of the item. Neighbouring cells therefore meet without a gap or an overlap.
    EXPECT_EQ(container_slot_at(furnace, 400, 300, left + 55, top + 17), 0u);
    EXPECT_FALSE(container_slot_at(furnace, 400, 300, left + 54, top + 17).has_value());
    EXPECT_EQ(container_slot_at(furnace, 400, 300, left + 72.9f, top + 33.9f), 0u);
    EXPECT_FALSE(container_slot_at(furnace, 400, 300, left + 73, top + 17).has_value());
    // The panel's left and top edges belong to it, the right edge at 176 does not, so a press
    // there already counts as outside.
    EXPECT_FALSE(container_click_outside(furnace, 400, 300, left, top));
    EXPECT_TRUE(container_click_outside(furnace, 400, 300, left + 176, top));
    EXPECT_TRUE(container_click_outside(furnace, 400, 300, left, top - 0.5f));

    furnace.recipe_book_open = true;
    // At 378 the panel stays centred despite the open book: (378 - 176) / 2 = 101. From 379 on it
    // moves right to make room for the book.
    EXPECT_EQ(container_panel_origin(furnace, 378, 300).left, 101);
    EXPECT_EQ(container_panel_origin(furnace, 379, 300).left, 178);
    EXPECT_EQ(container_panel_origin(furnace, 378.5f, 300).left, 178);  // the GUI width rounds up
}

// Holds what one press leaves behind: the click to send, if any, and the predicted slot and
// pointer contents.
struct Clicked {
    std::optional<ContainerClick> click;
    ContainerScreen screen;
    ItemStack carried;
};

// Puts one stack in a fresh screen and presses it, outside creative. The new screen has no earlier
// press, so this can't count as a double click. The screen and the carried stack in the result are
// the ones the click changed.
Clicked press(ItemStack slot, ItemStack carried, uint8_t button, size_t at = 0, int32_t menu_type = 2,
              bool shift = false) {
    Clicked c{std::nullopt, screen_of(menu_type), carried};
    c.screen.slots[at] = slot;
    c.click = container_slot_click(c.screen, true, at, false, button, shift, false, c.carried, kMax, 5000 * kMs);
    return c;
}

TEST(ContainerClicks, PressesPredictTheSlotAndTheCarriedStack) {
    // With clicks false nothing is sent and both stacks must keep their counts. The changed list
    // holds pairs of slot and new count, as the click reports them.
    struct Case {
        const char* what;
        ItemStack slot, carried;
        uint8_t button;
        size_t at;
        int32_t menu_type;
        bool clicks;
        int slot_after, carried_after;
        std::vector<std::pair<int, int>> changed;
    };
    const ItemStack none;
    // Slot 4 of menu type 2 is an ordinary chest slot, slot 2 of type 14 the furnace's result.
    // Halving 7 gives the pointer the larger part, 4, and leaves 3. Placing 10 on 60 fills to 64
    // and keeps 6. A result must fit whole: 62 + 4 = 66 is over 64, so it is refused. A press on a
    // full stack still reports its slot though the count stays 64.
    const Case cases[] = {
        {"ten onto empty", none, item_stack_of(kDirt, 10), 0, 4, 2, true, 10, 0, {{4, 10}}},
        {"twenty onto a 16 stack", none, item_stack_of(kPearl, 20), 0, 4, 2, true, 16, 4, {{4, 16}}},
        {"right press halves 7", item_stack_of(kDirt, 7), none, 1, 4, 2, true, 3, 4, {{4, 3}}},
        {"right press takes the last one", item_stack_of(kDirt, 1), none, 1, 4, 2, true, 0, 1, {{4, 0}}},
        {"right press carrying 5 onto a full 64", item_stack_of(kDirt, 64), item_stack_of(kDirt, 5), 1, 4, 2, true,
         64, 5, {{4, 64}}},
        {"left press fills up", item_stack_of(kDirt, 60), item_stack_of(kDirt, 10), 0, 4, 2, true, 64, 6, {{4, 64}}},
        {"other kind swaps", item_stack_of(kPearl, 3), item_stack_of(kDirt, 10), 0, 4, 2, true, 10, 3, {{4, 10}}},
        {"placing into a result slot", none, item_stack_of(kDirt, 10), 0, 2, 14, false, 0, 10, {}},
        {"result onto a different carried kind", item_stack_of(kPearl, 1), item_stack_of(kDirt, 10), 0, 2, 14,
         false, 1, 10, {}},
        {"result taken whole, shown until the server answers", item_stack_of(kDirt, 4), none, 1, 2, 14, true, 4, 4,
         {}},
        {"result onto the same kind that does not fit", item_stack_of(kDirt, 4), item_stack_of(kDirt, 62), 0, 2, 14,
         false, 4, 62, {}},
        {"empty on empty", none, none, 0, 4, 2, true, 0, 0, {}},
    };
    for (const Case& c : cases) {
        const Clicked r = press(c.slot, c.carried, c.button, c.at, c.menu_type);
        // Has to be an ASSERT, because the checks after it read the click.
        ASSERT_EQ(r.click.has_value(), c.clicks) << c.what;
        EXPECT_EQ(count_of(r.screen.slots[c.at]), c.slot_after) << c.what;
        EXPECT_EQ(count_of(r.carried), c.carried_after) << c.what;
        if (!r.click) continue;
        EXPECT_EQ(r.click->mode, ClickMode::Click) << c.what;
        EXPECT_EQ(std::tie(r.click->container_id, r.click->slot, r.click->button),
                  std::make_tuple(3, static_cast<int16_t>(c.at), c.button))
            << c.what;
        EXPECT_EQ(changes(*r.click), c.changed) << c.what;
    }
    // A result taken whole is sent with an empty carried stack: the server decides.
    EXPECT_TRUE(press(item_stack_of(kDirt, 4), ItemStack{}, 1, 2, 14).click->carried.empty);

    // Shift sends a shift click and guesses nothing; the middle button copies only in creative.
    const Clicked shifted = press(item_stack_of(kDirt, 7), ItemStack{}, 0, 4, 2, true);
    // The slot keeps its 7, since the server works out where a shifted stack goes.
    EXPECT_EQ(shifted.click->mode, ClickMode::ShiftClick);
    EXPECT_EQ(count_of(shifted.screen.slots[4]), 7);
    const Clicked middle = press(item_stack_of(kDirt, 7), ItemStack{}, 2, 4);
    EXPECT_EQ(middle.click->mode, ClickMode::Copy);
    EXPECT_TRUE(middle.carried.empty);
    // Calls the click directly, because press passes creative as false. Copying 2 pearls puts a
    // full stack of 16 on the pointer, not 2.
    ContainerScreen creative = screen_of(2);
    creative.slots[4] = item_stack_of(kPearl, 2);
    ItemStack carried;
    (void)container_slot_click(creative, true, 4, false, 2, false, true, carried, kMax, 0);
    EXPECT_EQ(count_of(carried), 16);
}

TEST(ContainerClicks, OutsideThePanelThrowsTheCarriedStack) {
    // Each row is the button pressed, the button sent and what is left of five. Left throws all of
    // them, right throws one, and middle goes out as button 1 and leaves none.
    for (auto [button, sent_button, left] : {std::tuple{0, 0, 0}, {1, 1, 4}, {2, 1, 0}}) {
        ContainerScreen s = screen_of(2);
        ItemStack carried = item_stack_of(kDirt, 5);
        const auto click = container_slot_click(s, false, 0, true, static_cast<uint8_t>(button), false, false,
                                                carried, kMax, 0);
        ASSERT_TRUE(click.has_value());
        EXPECT_EQ(std::tie(click->slot, click->button), std::make_tuple(kClickOutside, static_cast<uint8_t>(sent_button)));
        EXPECT_EQ(count_of(carried), left);
        // The click carries the stack as it is after the throw, not before.
        EXPECT_EQ(count_of(click->carried), left);
    }
    ContainerScreen s = screen_of(2);
    ItemStack empty;
    // An empty pointer has nothing to throw, so no click is sent.
    EXPECT_FALSE(container_slot_click(s, false, 0, true, 0, false, false, empty, kMax, 0).has_value());
    ItemStack carried = item_stack_of(kDirt, 5);
    // Neither on a slot nor outside: a press on the panel's bare parts sends nothing and keeps the
    // stack.
    EXPECT_FALSE(container_slot_click(s, false, 0, false, 0, false, false, carried, kMax, 0).has_value());
}

// Two presses on the same slot with the same button make a double click while less than 250 ms lie
// between them, so 249 collects and 250 is an ordinary press.
TEST(ContainerClicks, DoubleClickCollectsNonFullStacksFirstBefore250Ms) {
    for (auto [gap, collects] : {std::pair{249 * kMs, true}, {250 * kMs, false}}) {
        ContainerScreen s = screen_of(2);
        s.slots[0] = item_stack_of(kDirt, 64);
        s.slots[1] = item_stack_of(kDirt, 30);
        s.slots[2] = item_stack_of(kPearl, 5);
        s.slots[27] = item_stack_of(kDirt, 20);  // a player row takes part too
        ItemStack carried = item_stack_of(kDirt, 10);
        // Sets up the earlier press by hand: time, slot 5, button 0. The two checks after the
        // first show that another button or another slot breaks the pair even with no time
        // between.
        s.last_click = LastClick{1000 * kMs, 5, 0};
        EXPECT_EQ(container_is_double_click(s, 5, 0, 1000 * kMs + gap), collects);
        EXPECT_FALSE(container_is_double_click(s, 5, 1, 1000 * kMs));
        EXPECT_FALSE(container_is_double_click(s, 6, 0, 1000 * kMs));
        const auto click = container_slot_click(s, true, 5, false, 0, false, false, carried, kMax, 1000 * kMs + gap);
        ASSERT_TRUE(click.has_value());
        if (!collects) {
            EXPECT_EQ(click->mode, ClickMode::Click);  // placed the ten in the empty slot 5
            continue;
        }
        EXPECT_EQ(click->mode, ClickMode::Collect);
        // The pointer holds 10 and wants 54 more. The part stacks go first, 30 from slot 1 and 20
        // from slot 27, which makes 60; the full stack in slot 0 gives the last 4 and keeps 60.
        // The changes come in the order of taking, not of slots.
        EXPECT_EQ(changes(*click), (std::vector<std::pair<int, int>>{{1, 0}, {27, 0}, {0, 60}}));
        EXPECT_EQ(count_of(carried), 64);
        EXPECT_EQ(count_of(s.slots[2]), 5);
    }
    // A clock that went back counts as no time.
    ContainerScreen s = screen_of(2);
    s.last_click = LastClick{1000 * kMs, 5, 0};
    // The time now lies before the last press. Unsigned subtraction would wrap to a huge gap, so
    // the code must catch this case first.
    EXPECT_TRUE(container_is_double_click(s, 5, 0, 10 * kMs));
}

// Plays a whole drag: begins on the first slot, passes over the others in order and lets go. The
// list must hold at least one slot, since the first is read without a check.
std::vector<ContainerClick> drag_over(ContainerScreen& s, ItemStack& carried, uint8_t button,
                                      std::initializer_list<size_t> slots, bool creative = false) {
    auto it = slots.begin();
    container_begin_drag(s, button, *it);
    for (++it; it != slots.end(); ++it) container_drag_add_slot(s, *it, carried);
    return container_finish_drag(s, carried, creative, kMax, 0);
}

TEST(ContainerDrags, SpreadOverSlotsWithTheDragPackets) {
    struct Case {
        uint8_t button;
        bool creative;
        std::vector<int> counts;
        int carried_after;
    };
    // Left shares evenly, 10 / 3 = 3 each with 1 kept. Right lays down one each and keeps 7. The
    // middle button in creative fills each slot to 64 and takes nothing from the pointer.
    for (const Case& c : {Case{0, false, {3, 3, 3}, 1}, Case{1, false, {1, 1, 1}, 7}, Case{2, true, {64, 64, 64}, 10}}) {
        ContainerScreen s = screen_of(2);
        ItemStack carried = item_stack_of(kDirt, 10);
        const std::vector<ContainerClick> clicks = drag_over(s, carried, c.button, {3, 4, 5}, c.creative);
        // One packet to start, one for each of the three slots and one to end.
        ASSERT_EQ(clicks.size(), 5u) << int(c.button);
        const uint8_t base = static_cast<uint8_t>(4 * c.button);
        // The sent button is four times the mouse button plus the phase: 0 start, 1 slot, 2 end.
        // For the right button that makes 4, 5, 5, 5, 6. Start and end name no slot and use the
        // outside number.
        const std::vector<std::pair<int16_t, uint8_t>> expected = {
            {kClickOutside, base}, {3, base + 1}, {4, base + 1}, {5, base + 1}, {kClickOutside, base + 2}};
        for (size_t i = 0; i < clicks.size(); ++i) {
            EXPECT_EQ(std::make_pair(clicks[i].slot, clicks[i].button), expected[i]);
            EXPECT_EQ(clicks[i].mode, ClickMode::Drag);
            // The pointer's stack stays at 10 in each packet until the last, because the sharing
            // happens at the end.
            EXPECT_EQ(count_of(clicks[i].carried), i + 1 < clicks.size() ? 10 : c.carried_after);
        }
        EXPECT_EQ(changes(clicks.back()),
                  (std::vector<std::pair<int, int>>{{3, c.counts[0]}, {4, c.counts[1]}, {5, c.counts[2]}}));
        EXPECT_EQ(count_of(carried), c.carried_after);
        // A finished drag must be gone, or the next one would begin with its slots.
        EXPECT_FALSE(s.drag.has_value());
    }
    // The middle button outside creative spreads nothing.
    ContainerScreen s = screen_of(2);
    ItemStack carried = item_stack_of(kDirt, 10);
    EXPECT_TRUE(drag_over(s, carried, 2, {3, 4}).empty());
    EXPECT_EQ(count_of(carried), 10);
}

TEST(ContainerDrags, LimitsOneSlotAndWhatThePointerShows) {
    // Three carried take at most three slots; over two empty ones it is 1 + 1 and 1 kept.
    ContainerScreen s = screen_of(2);
    ItemStack carried = item_stack_of(kDirt, 3);
    container_begin_drag(s, 0, 0);
    // The second pass over slot 1 adds nothing, and slot 3 is refused because each slot in a drag
    // needs at least one of the three carried items.
    for (size_t slot : {1, 1, 2, 3}) container_drag_add_slot(s, slot, carried);
    EXPECT_EQ(s.drag->slots, (std::vector<size_t>{0, 1, 2}));
    ContainerScreen two = screen_of(2);
    EXPECT_EQ(drag_over(two, carried, 0, {0, 1}).size(), 4u);
    EXPECT_EQ(count_of(carried), 1);

    // Result slots and other kinds stay out of a drag.
    ContainerScreen furnace = screen_of(14);
    // Slot 1 holds another kind and slot 2 is the furnace's result, so the drag keeps just the
    // slot it began on.
    furnace.slots[1] = item_stack_of(kPearl, 1);
    ItemStack dirt = item_stack_of(kDirt, 10);
    container_begin_drag(furnace, 0, 0);
    container_drag_add_slot(furnace, 2, dirt);
    container_drag_add_slot(furnace, 1, dirt);
    EXPECT_EQ(furnace.drag->slots.size(), 1u);

    // A drag that stayed on one slot is a plain click.
    ContainerScreen one = screen_of(2);
    ItemStack ten = item_stack_of(kDirt, 10);
    const std::vector<ContainerClick> clicks = drag_over(one, ten, 1, {6});
    // One ordinary click in place of the start, slot and end packets. The right button then lays
    // down a single item.
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(std::tie(clicks[0].mode, clicks[0].slot, clicks[0].button), std::make_tuple(ClickMode::Click, int16_t{6}, uint8_t{1}));
    EXPECT_EQ(count_of(one.slots[6]), 1);

    // 64 over two slots of 60 fills both to 64 and leaves 56 carried: the pointer must
    // show those 56, not 64 mod 2.
    ContainerScreen full = screen_of(2);
    full.slots[0] = item_stack_of(kDirt, 60);
    full.slots[1] = item_stack_of(kDirt, 60);
    ItemStack many = item_stack_of(kDirt, 64);
    container_begin_drag(full, 0, 0);
    container_drag_add_slot(full, 1, many);
    // Each slot's share is 64 / 2 = 32, but just 4 fit in either: 64 - 8 = 56. The outcome is read
    // before the drag is finished, because finishing clears the drag it is reckoned from.
    EXPECT_EQ(count_of(container_drag_outcome(full, many, kMax)->carried), 56);
    (void)container_finish_drag(full, many, false, kMax, 0);
    EXPECT_EQ(count_of(many), 56);
    EXPECT_EQ(count_of(full.slots[0]), 64);
}

TEST(ContainerKeys, HotbarOffhandAndDropKeys) {
    ContainerScreen chest = screen_of(2);
    chest.slots[4] = item_stack_of(kDirt, 5);
    // Expects both sides of the exchange in the click: slot 4 becomes empty and 56 gets the five.
    auto swap = container_hotbar_swap(chest, 4, 2, ItemStack{});  // key 3: hotbar slot 2 = 27 + 27 + 2
    ASSERT_TRUE(swap.has_value());
    EXPECT_EQ(changes(*swap), (std::vector<std::pair<int, int>>{{4, 0}, {56, 5}}));
    EXPECT_EQ(swap->mode, ClickMode::Swap);
    // F on a chest slot: sent, nothing changes here.
    swap = container_hotbar_swap(chest, 56, kOffhandSwapButton, ItemStack{});
    EXPECT_EQ(std::tie(swap->button, swap->slot), std::make_tuple(kOffhandSwapButton, int16_t{56}));
    EXPECT_TRUE(swap->changed_slots.empty());
    EXPECT_EQ(count_of(chest.slots[56]), 5);
    // While the pointer carries something, the number keys do nothing and nothing is sent.
    EXPECT_FALSE(container_hotbar_swap(chest, 56, 0, item_stack_of(kDirt, 1)).has_value());
    // In the inventory F exchanges with the off hand.
    ContainerScreen inventory = screen_of(kMenuPlayerInventory, 0);
    // Slot 20 lies in the main rows, and in this screen the off hand has a slot of its own at 45,
    // so the exchange can be predicted here.
    inventory.slots[20] = item_stack_of(kPearl, 3);
    swap = container_hotbar_swap(inventory, 20, kOffhandSwapButton, ItemStack{});
    EXPECT_EQ(changes(*swap), (std::vector<std::pair<int, int>>{{20, 0}, {45, 3}}));
    // The hotbar slot itself, or a result slot: sent, nothing moves.
    EXPECT_TRUE(container_hotbar_swap(inventory, 36, 0, ItemStack{})->changed_slots.empty());
    // Slot 0 of the inventory screen is the crafting result, while 36 in the check before is the
    // very slot that key 1 stands for.
    EXPECT_TRUE(container_hotbar_swap(inventory, 0, 0, ItemStack{})->changed_slots.empty());

    ContainerScreen s = screen_of(2);
    s.slots[1] = item_stack_of(kDirt, 5);
    // An empty slot gives no drop, and neither does a filled one while the pointer carries a
    // stack.
    EXPECT_FALSE(container_drop_hovered(s, 0, false, ItemStack{}).has_value());
    EXPECT_FALSE(container_drop_hovered(s, 1, false, item_stack_of(kDirt, 1)).has_value());
    // Button 0 drops one, 5 - 1 = 4. The next drop, with the flag set, sends button 1 and empties
    // the slot of the remaining four.
    auto drop = container_drop_hovered(s, 1, false, ItemStack{});
    EXPECT_EQ(std::tie(drop->mode, drop->button), std::make_tuple(ClickMode::Drop, uint8_t{0}));
    EXPECT_EQ(changes(*drop), (std::vector<std::pair<int, int>>{{1, 4}}));
    drop = container_drop_hovered(s, 1, true, ItemStack{});
    EXPECT_EQ(changes(*drop), (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(drop->button, 1);
}

TEST(ContainerEvents, ContentSlotsDataAndOffersOfTheOpenWindow) {
    ServerHud gui;
    WorldScreens screens;
    // Menu type 2 has three rows: 27 slots of its own and 36 of the player, 63 in all, so 62 is
    // the last.
    ASSERT_TRUE(container_open_server(screens, 3, 2, "Kist"));
    std::vector<ItemStack> items(63);
    items[0] = item_stack_of(kDirt, 1);
    items[27] = item_stack_of(kPearl, 2);  // the first main row slot
    items[62] = item_stack_of(kPearl, 3);  // the last hotbar slot
    container_apply_content(gui, screens, 3, 9, items, item_stack_of(kDirt, 4));
    EXPECT_EQ(screens.container->state_id, 9);
    EXPECT_EQ(count_of(screens.carried), 4);
    // The player's rows start at 27 in this screen and at 9 in the inventory, so a slot moves down
    // by 18: 27 becomes 9 and 62 becomes 44.
    EXPECT_EQ(count_of(gui.inventory[9]), 2);
    EXPECT_EQ(count_of(gui.inventory[44]), 3);
    // Content of window 3 updates the inventory's stacks, but the inventory keeps its own state
    // id.
    EXPECT_EQ(gui.inventory_state_id, 0);
    // Too many or too few stacks fit the screen; bad slots and properties change nothing.
    container_apply_content(gui, screens, 3, 10, std::vector<ItemStack>(10000, item_stack_of(kDirt, 1)), ItemStack{});
    EXPECT_EQ(screens.container->slots.size(), 63u);
    // Slots the message does not reach are emptied, and through the player's rows that empties the
    // inventory too.
    container_apply_content(gui, screens, 3, 11, {}, ItemStack{});
    EXPECT_EQ(screens.container->slots.size(), 63u);
    EXPECT_TRUE(gui.inventory[9].empty);
    // The state id is taken over even when the slot is refused, since later clicks have to name
    // the newest state.
    for (int16_t slot : {int16_t{32767}, int16_t{-1}, int16_t{63}}) container_apply_slot(gui, screens, 3, 12, slot, item_stack_of(kDirt, 1));
    EXPECT_EQ(screens.container->state_id, 12);
    container_apply_slot(gui, screens, 3, 13, 30, item_stack_of(kDirt, 8));
    // Slot 30 is the fourth of the player's main row: 30 - 18 = 12.
    EXPECT_EQ(count_of(gui.inventory[12]), 8);
    // There are 16 values, so 15 is the last valid index. The three calls after it, with 16, with
    // -1 and for a window that is not open, must leave the data as it was.
    container_apply_data(screens, 3, 15, -7);
    container_apply_data(screens, 3, 16, 5);
    container_apply_data(screens, 3, -1, 5);
    container_apply_data(screens, 4, 0, 5);
    EXPECT_EQ(screens.container->data[15], -7);
    EXPECT_EQ(screens.container->data[0], 0);

    // Window 0 news reaches the inventory with any screen open; slot 46 only the state id.
    container_apply_slot(gui, screens, 0, 20, 46, item_stack_of(kDirt, 1));
    EXPECT_EQ(gui.inventory_state_id, 20);
    // News for window 0 must not touch the state id of the chest that is open.
    EXPECT_EQ(screens.container->state_id, 13);
    container_apply_slot(gui, screens, 0, 21, 5, item_stack_of(kDirt, 1));
    EXPECT_EQ(count_of(gui.inventory[5]), 1);

    // Ten offers allow an offset of up to 10 - 7 = 3, so it stays, and offer 9 still exists. With
    // eight offers the offset is cut to 1, and the selection, now past the end, goes back to 0.
    screens.container->scroll_offset = 3;
    screens.container->selected_offer = 9;
    container_apply_offers(screens, 3, std::vector<MerchantOffer>(10), 2, 10, true, false);
    EXPECT_EQ(screens.container->scroll_offset, 3u);
    container_apply_offers(screens, 3, std::vector<MerchantOffer>(8), 2, 10, true, false);
    EXPECT_EQ(std::tie(screens.container->scroll_offset, screens.container->selected_offer), std::make_tuple(size_t{1}, size_t{0}));

    // A close for another window leaves everything; the right one drops screen and pointer stack.
    screens.carried = item_stack_of(kDirt, 2);
    EXPECT_FALSE(container_apply_close(screens, 4));
    EXPECT_TRUE(screens.container.has_value());
    EXPECT_TRUE(container_apply_close(screens, 3));
    EXPECT_FALSE(screens.container.has_value());
    EXPECT_TRUE(screens.carried.empty);
    // An unknown menu type reports failure and opens no screen.
    EXPECT_FALSE(container_open_server(screens, 3, 25, "x"));
    EXPECT_FALSE(screens.container.has_value());
}

TEST(ContainerEvents, InventoryScreenBookAndThePlayersClose) {
    ServerHud gui;
    WorldScreens screens;
    // In the inventory 36 is the first hotbar slot and 45 the off hand.
    gui.inventory[36] = item_stack_of(kDirt, 3);
    gui.inventory[45] = item_stack_of(kPearl, 1);
    container_open_inventory(gui, screens, "Crafting");
    EXPECT_EQ(count_of(screens.container->slots[36]), 3);
    // An inventory-slot message: armour index 38 is the chest slot 6; 41 is nothing.
    container_apply_inventory_slot(gui, screens, 38, item_stack_of(kSword, 1));
    container_apply_inventory_slot(gui, screens, 41, item_stack_of(kSword, 1));
    // The message numbers slots in its own way, so 38 has to be translated before it reaches both
    // the open screen and the stored inventory.
    EXPECT_EQ(count_of(screens.container->slots[6]), 1);
    EXPECT_EQ(count_of(gui.inventory[6]), 1);
    // The guess of a click reaches the inventory at the frame's end.
    screens.container->slots[36] = ItemStack{};
    container_refresh_inventory(gui, screens);
    EXPECT_TRUE(gui.inventory[36].empty);
    // The returned number is the window to report as closed. The inventory screen has number 0, so
    // a caller must tell 0 from no value at all.
    EXPECT_EQ(container_close_by_player(screens), 0);

    // Hand 1 is the off hand, which is why the pearl from inventory slot 45 lies on the lectern.
    container_open_book(gui, screens, 1);
    EXPECT_EQ(screens.container->menu_type, kMenuLectern);
    EXPECT_EQ(screens.container->slots[0].item_id, kPearl);
    screens.carried = item_stack_of(kDirt, 1);
    EXPECT_EQ(container_close_by_player(screens), std::nullopt);  // the client's own book
    EXPECT_TRUE(screens.carried.empty);
    EXPECT_FALSE(screens.container.has_value());
}

TEST(ContainerDraw, ProgressValues) {
    // The values are burn time left, full burn time, cooking time done and full cooking time. 100
    // of 200 gives half of the arrow's 24 units, 12. A full burn time of 0 must still yield a
    // flame.
    const std::vector<int32_t> half = {100, 0, 100, 200};
    EXPECT_EQ(furnace_flame_height(half), 8);
    EXPECT_EQ(furnace_arrow_width(half), 12);
    // Without a full cooking time the arrow stays at 0 instead of dividing by zero.
    EXPECT_EQ(furnace_arrow_width(std::vector<int32_t>{100, 0, 100, 0}), 0);
    // No burn time left means no flame at all, which differs from a flame of height 0.
    EXPECT_FALSE(furnace_flame_height(std::vector<int32_t>{0, 0}).has_value());
    // Burn time far above its total is held to the sprite's 14 units.
    EXPECT_EQ(furnace_flame_height(std::vector<int32_t>{std::numeric_limits<int32_t>::max(), 1}), 14);
    struct Case {
        std::vector<int32_t> data;
        int fuel, arrow, bubbles;
    };
    // The first value is the brewing time left, the second the fuel. Fuel 20 fills the bar to 18,
    // and a single unit still shows 1. Time counts down: 400 is the start with no arrow, 200 gives
    // 14, and 0 means nothing is brewing. The largest values must stay inside the sprites.
    for (const Case& c : {Case{{0, 20}, 18, 0, 0}, Case{{0, 1}, 1, 0, 0}, Case{{0, 0}, 0, 0, 0},
                          Case{{400, 0}, 0, 0, 11}, Case{{200, 0}, 0, 14, 20},
                          Case{{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()}, 18, 0, 29}}) {
        const BrewingProgress b = brewing_progress(c.data);
        EXPECT_EQ(std::tie(b.fuel, b.arrow, b.bubbles), std::tie(c.fuel, c.arrow, c.bubbles)) << c.data[0];
    }
}

// Swaps the fixture's draw list for one whose atlas also has the container sprites. The font and
// the icon atlas belong to a list, so they have to be set again on the new one. The draw runs at
// scale 2 on 400 by 300 GUI units, so quads come out in pixels at twice the GUI position.
struct ScreenDraw : HudFixture {
    ScreenDraw() {
        std::vector<GuiSprite> sprites = hud_test_sprites();
        for (auto [name, w, h] : {std::tuple{"container/generic_54", 256, 256}, {"container/furnace", 256, 256},
                                  {"container/furnace/lit_progress", 14, 14}, {"container/furnace/burn_progress", 24, 16},
                                  {"container/slot_highlight_back", 24, 24}, {"container/slot_highlight_front", 24, 24}})
            sprites.push_back(test_sprite(name, w, h));
        list = test_list(sprites);
        ui_set_bitmap_font(list, test_font_data());
        give_icon_atlas(list);
    }
    std::vector<NamedQuad> draw() {
        ui_clear(list);
        container_screen_draw(state, server, screens, list, items, 2, 400, 300, 800, 600);
        return named_quads(list);
    }
};

TEST(ContainerDraw, ChestInTwoPartsHighlightAndDragPreview) {
    ScreenDraw d;
    d.screens.container = container_screen_layout(3, 5, "Grote kist");
    // Panel corner (112, 39); the pointer over slot 0 at (8, 18).
    d.state.mouse_x = (112 + 10) * 2, d.state.mouse_y = (39 + 20) * 2;
    std::vector<NamedQuad> quads = d.draw();
    const auto background = quads_named(quads, "container/generic_54");
    // The upper part is 17 + 6 * 18 = 125 units high, the title strip and six rows. The player's
    // part of 96 follows directly below, so the same picture serves chests with fewer rows.
    ASSERT_EQ(background.size(), 2u);
    EXPECT_EQ(background[0].top, 39 * 2);
    EXPECT_EQ(background[0].bottom - background[0].top, 125 * 2);
    EXPECT_EQ(background[1].top, (39 + 125) * 2);
    EXPECT_EQ(background[1].bottom - background[1].top, 96 * 2);
    ASSERT_EQ(quads_named(quads, "container/slot_highlight_back").size(), 1u);
    // The highlight is 24 wide around a 16 wide slot, so it starts 4 units to the left of it.
    EXPECT_EQ(quads_named(quads, "container/slot_highlight_back")[0].left, (112 + 8 - 4) * 2);

    // A drag of 10 over three slots washes the three and leaves one at the pointer.
    d.screens.carried = item_stack_of(0, 10);
    d.screens.container->drag = ContainerDrag{{0, 1, 2}, 0};
    quads = d.draw();
    size_t washes = 0;
    // Picks the washes out of the other fills by their opacity of one half.
    for (const NamedQuad& q : quads_named(quads, "fill")) washes += q.color.a == 0.5f ? 1 : 0;
    EXPECT_EQ(washes, 3u);
    const std::optional<DragOutcome> outcome =
        container_drag_outcome(*d.screens.container, d.screens.carried, container_max_stack_of(d.items));
    // 10 over three slots gives 3 each and leaves 1. The limits come from the item table here, as
    // in the drawing, not from test_max.
    EXPECT_EQ(count_of(outcome->carried), 1);
}

TEST(ContainerDraw, FurnaceProgressSprites) {
    ScreenDraw d;
    d.screens.container = container_screen_layout(3, 14, "Oven");
    d.screens.container->data = {100, 0, 100, 200};
    const std::vector<NamedQuad> quads = d.draw();
    // Panel corner (112, 67).
    const auto flame = quads_named(quads, "container/furnace/lit_progress");
    ASSERT_EQ(flame.size(), 1u);
    // The flame keeps its foot and loses its top: 8 units high from 42 ends at 50 below the
    // panel's corner.
    EXPECT_EQ(flame[0].top, (67 + 42) * 2);
    EXPECT_EQ(flame[0].bottom - flame[0].top, 8 * 2);
    const auto arrow = quads_named(quads, "container/furnace/burn_progress");
    ASSERT_EQ(arrow.size(), 1u);
    // The arrow is cut on the right, showing 12 of its 24 units.
    EXPECT_EQ(arrow[0].right - arrow[0].left, 12 * 2);
}

}  // namespace

namespace {

TEST(ContainerDraw, PlayerInventoryAsksForThePreviewAtItsMarker) {
    ScreenDraw d;
    d.screens.container = screen_of(kMenuPlayerInventory, 0);
    const PanelOrigin origin = container_panel_origin(*d.screens.container, 400, 300);
    const float left = float(origin.left), top = float(origin.top);
    // The pointer level with the box's centre and 40 GUI pixels above it.
    d.state.mouse_x = (left + 50.5f) * 2, d.state.mouse_y = (top + 43 - 40) * 2;
    // Runs for what it leaves in the state and in the marker list; the quads it returns are not
    // needed.
    d.draw();
    const PlayerPreview& p = d.state.player_preview;
    EXPECT_EQ(p.enabled, 1u);
    // The box runs from 26 to 75 across and 8 to 78 down in GUI units, with its centre at (50.5,
    // 43). It is handed over in pixels, hence the factor 2.
    EXPECT_FLOAT_EQ(p.rect[0], (left + 26) * 2);
    EXPECT_FLOAT_EQ(p.rect[1], (top + 8) * 2);
    EXPECT_FLOAT_EQ(p.rect[2], (left + 75) * 2);
    EXPECT_FLOAT_EQ(p.rect[3], (top + 78) * 2);
    EXPECT_FLOAT_EQ(p.scale, 60);
    EXPECT_NEAR(p.look_x, 0, 1e-6);
    // A pointer 40 units above the centre gives a ratio of 40 / 40 = 1, so the look angle is
    // atan(1), an eighth of a turn upwards.
    EXPECT_NEAR(p.look_y, std::atan(1.0f), 1e-6);
    // One marker, after the panel's background so the model lies on it.
    size_t previews = 0;
    for (const UiMarker& m : d.list.markers) {
        if (m.kind != static_cast<uint8_t>(UiMarkerKind::PlayerPreview)) continue;
        ++previews;
        // The marker notes how many vertices come before it. Zero would put the model under the
        // background.
        EXPECT_GT(m.vertex, 0u);
    }
    EXPECT_EQ(previews, 1u);

    // Another screen asks for nothing and leaves no marker.
    d.state.player_preview = PlayerPreview{};
    d.screens.container = screen_of(5);
    d.draw();
    // The request was cleared by hand before this draw, so a value other than 0 could only come
    // from drawing the chest.
    EXPECT_EQ(d.state.player_preview.enabled, 0u);
    EXPECT_TRUE(d.list.markers.empty());
}

}  // namespace
