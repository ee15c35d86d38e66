/*
 * Checks how an inventory of 46 slots becomes HUD status: rows with the uses left for armour and
 * the held tool, and a count for other held items. The fixture builds the item table and the
 * slots; a test fills slots and calls status(), which reads them afresh each time, so one test can
 * go through several inventories. Slots 5 to 8 hold armour, 9 to 35 the main inventory and 36
 * onwards the hotbar, so selected n means slot 36 + n. The last two tests call the durability and
 * replacement helpers directly.
 */
#include "addons/hud_item_status.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Ids by position: a small item table with the kinds the status tells apart.
enum : uint32_t { kAir, kStone, kChestplate, kBow, kArrow, kSpectral, kSword, kPickaxe, kStick, kTipped };

struct StatusFixture : ::testing::Test {
    ItemTable items;
    GamedataTables tables = gamedata_init();
    std::vector<ItemStack> slots = std::vector<ItemStack>(46);

    StatusFixture() {
        // An item id is the index in items.entries, so these names must stay in the order of the
        // enum above.
        for (const char* name : {"air", "stone", "diamond_chestplate", "bow", "arrow", "spectral_arrow",
                                 "diamond_sword", "iron_pickaxe", "stick", "tipped_arrow"}) {
            ItemEntry entry;
            entry.name = name;
            // The prefix makes the display name differ from the internal name, so a label shows
            // which of the two was used.
            entry.display_name = std::string("Naam van ") + name;
            items.entries.push_back(entry);
        }
    }
    HudItemStatus status(uint8_t selected = 0) { return hud_item_status(items, &tables, slots, selected); }
    static ItemStack damaged(uint32_t id, int32_t damage) {
        ItemStack stack = item_stack_of(id, 1);
        stack.damage = damage;
        return stack;
    }
};

TEST_F(StatusFixture, AnEmptyInventoryShowsNothing) {
    const HudItemStatus result = status();
    EXPECT_TRUE(result.worn.empty());
    EXPECT_FALSE(result.held_count);
}

TEST_F(StatusFixture, WornPiecesThenTheHeldToolWithTheirWear) {
    slots[6] = damaged(kChestplate, 100);
    // Slot 38 is the hotbar slot for selected 2.
    slots[38] = damaged(kPickaxe, 300);
    const HudItemStatus result = status(2);
    ASSERT_EQ(result.worn.size(), 2u);
    EXPECT_EQ(result.worn[0].label, "Kuras");
    // A diamond chestplate has 528 uses: 528 - 100 = 428, and 428 / 528 is about 0.8106.
    EXPECT_EQ(result.worn[0].value, "428");
    EXPECT_NEAR(result.worn[0].fraction, 0.8106f, 1e-4f);
    EXPECT_TRUE(result.worn[0].has_fraction);
    EXPECT_EQ(result.worn[1].label, "Houweel");
    EXPECT_EQ(result.worn[1].value, "0");
    // More damage than the 250 uses of an iron pickaxe: the number stops at 0, but the fraction is
    // left below zero.
    EXPECT_LT(result.worn[1].fraction, 0);
    EXPECT_FALSE(result.held_count) << "a held tool shows its wear, not a count";
}

TEST_F(StatusFixture, AStackWithoutAKnownMaximumIsNotWornButCounted) {
    // A stick in the helmet slot has no durability, so it gives no worn row.
    slots[5] = item_stack_of(kStick, 1);
    ItemStack sword = damaged(kSword, 5);
    sword.unbreakable = true;
    slots[36] = sword;
    slots[20] = item_stack_of(kSword, 1);
    const HudItemStatus result = status();
    EXPECT_TRUE(result.worn.empty());
    ASSERT_TRUE(result.held_count);
    // The count goes by item id over the whole inventory: the unbreakable sword in slot 36 and the
    // plain one in slot 20 make 2.
    EXPECT_EQ(result.held_count->value, "2");
    EXPECT_EQ(result.held_count->label, "Naam van diamond_sword");
    EXPECT_FALSE(result.held_count->has_fraction);
}

TEST_F(StatusFixture, HeldItemsCountEveryStackAndABowCountsItsArrows) {
    slots[36] = item_stack_of(kStone, 10);
    slots[12] = item_stack_of(kStone, 54);
    ASSERT_TRUE(status().held_count);
    EXPECT_EQ(status().held_count->value, "64");
    EXPECT_EQ(status().held_count->label, "Naam van stone");

    // A bow gives both results: a worn row for its own wear and a count of arrows, where the kinds
    // are added up, 20 + 5 = 25.
    slots[36] = damaged(kBow, 0);
    slots[20] = item_stack_of(kArrow, 20);
    slots[10] = item_stack_of(kSpectral, 5);
    const HudItemStatus bow = status();
    ASSERT_TRUE(bow.held_count);
    EXPECT_EQ(bow.held_count->value, "25");
    EXPECT_EQ(bow.held_count->label, "Naam van spectral_arrow");
    ASSERT_EQ(bow.worn.size(), 1u);
    EXPECT_EQ(bow.worn[0].label, "Boog");

    slots[20] = ItemStack{};
    slots[10] = ItemStack{};
    ASSERT_TRUE(status().held_count);
    EXPECT_EQ(status().held_count->value, "0");
    // With no arrows left the count stays visible as 0 and takes the name of the bow.
    EXPECT_EQ(status().held_count->label, "Naam van bow");
}

TEST_F(StatusFixture, DurabilityIsCountedWithoutOverflow) {
    const int32_t low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
    // The uses left are the maximum minus the damage, here 2147483647 + 2147483648 = 4294967295.
    // That does not fit in 32 bits, so the subtraction has to be done in a wider type.
    const ItemStatus huge = item_durability_status(items, kSword, low, high);
    EXPECT_EQ(huge.value, "4294967295");
    EXPECT_GT(huge.fraction, 0);
    const ItemStatus broken = item_durability_status(items, kSword, high, 10);
    EXPECT_EQ(broken.value, "0");
    EXPECT_LT(broken.fraction, 0);
    EXPECT_EQ(item_durability_status(items, 999, 0, 10).label, "");
}

TEST_F(StatusFixture, AReplacementIsAnotherSlotWithMoreThanTenUsesLeft) {
    slots[37] = damaged(kPickaxe, 0);           // the held slot: never chosen
    slots[40] = damaged(kPickaxe, 0);           // hotbar: after the main inventory
    slots[15] = damaged(kPickaxe, 250 - 10);    // exactly 10 left: too worn
    slots[30] = damaged(kPickaxe, 100);
    // Slot 15 is passed over with 10 uses left, and slot 30 qualifies with 150. Slot 40 is
    // undamaged but loses, because the search takes the first fit in the main inventory, not the
    // best one.
    EXPECT_EQ(inventory_find_replacement_slot(slots, 1, kPickaxe, 250), 30u);
    slots[30] = ItemStack{};
    EXPECT_EQ(inventory_find_replacement_slot(slots, 1, kPickaxe, 250), 40u);
    // Selected 4 makes slot 40 the held one, which leaves 37.
    EXPECT_EQ(inventory_find_replacement_slot(slots, 4, kPickaxe, 250), 37u);
    // With only the first 20 slots given, slot 15 is the sole pickaxe and too worn, so the result
    // is empty.
    EXPECT_FALSE(inventory_find_replacement_slot(std::span(slots).first(20), 1, kPickaxe, 250));
}

}  // namespace
