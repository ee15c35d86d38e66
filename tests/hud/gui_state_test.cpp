/*
 * Checks the rules behind the HUD without drawing: the GUI scale for a window, the blinking set
 * off by a health update, the title texts and times, and the placing of hotbar items. The
 * functions work on plain structs and take the moment as an argument, so a test picks its own
 * clock.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "hud/gui_scale.h"
#include "hud/gui_state.h"

namespace {

constexpr Instant kS = 1'000'000'000;

TEST(GuiScale, LargestScaleKeeping320By240UpToTheOption) {
    struct Case {
        uint32_t width, height;
        uint8_t option;
        uint32_t scale;
    };
    // Option 0 sets no limit, and a larger option only caps the scale. For 1920 x 1080 the width
    // allows 1920 / 320 = 6 and the height 1080 / 240 = 4.5, so 4 wins. Windows too small for 320
    // x 240, even 0 x 0, still get 1.
    const Case cases[] = {
        {1920, 1080, 0, 4}, {1920, 1080, 2, 2}, {640, 480, 0, 2}, {640, 480, 1, 1}, {300, 200, 0, 1},
        {1280, 720, 0, 3},  {1280, 720, 6, 3},  {1, 1, 0, 1},     {0, 0, 0, 1},     {100000, 100000, 0, 312},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gui_scale_rule(c.width, c.height, c.option), c.scale) << c.width << "x" << c.height << " " << int(c.option);
    // Rounded up: 1280 / 3 = 426.67 becomes 427, so the units cover the whole window.
    EXPECT_EQ(gui_units(1280, 3), 427u);
    EXPECT_EQ(gui_units(720, 3), 240u);
}

TEST(GuiScale, TheWidthLimitsTheScaleToo) {
    EXPECT_EQ(gui_scale_rule(1920, 1080, 0), 4u);
    EXPECT_EQ(gui_scale_rule(640, 1080, 0), 2u);
}

TEST(GuiState, HeartsBlinkOnEveryChangeOfTheRoundedHealth) {
    const GuiState gui = gui_state_new(10 * kS);
    ServerHud state;
    hud_update_health(state, gui, 19.5f, 20, 5, 11 * kS);  // ceil 20: no change
    EXPECT_EQ(state.blink_until, 0.0f);
    EXPECT_EQ(state.health, 19.5f);
    hud_update_health(state, gui, 18.9f, 20, 5, 12 * kS);  // falls: 20 ticks from tick 40
    EXPECT_FLOAT_EQ(state.blink_until, 60.0f);
    // The rounded-up value is kept, and the next update is compared with it.
    EXPECT_EQ(state.last_health, 19);
    EXPECT_EQ(state.last_health_change, 12 * kS);
    hud_update_health(state, gui, 20.0f, 20, 5, 13 * kS);  // rises: 10 ticks from tick 60
    EXPECT_FLOAT_EQ(state.blink_until, 70.0f);
    // Values a server may send: saturated, NaN as 0, never undefined.
    hud_update_health(state, gui, std::numeric_limits<float>::infinity(), 1431655765, 0, 14 * kS);
    EXPECT_EQ(state.last_health, std::numeric_limits<int32_t>::max());
    hud_update_health(state, gui, std::numeric_limits<float>::quiet_NaN(), -1, 0, 15 * kS);
    EXPECT_EQ(state.last_health, 0);
}

TEST(GuiState, TitlesKeepTheirTimesAndASubtitleWaitsForATitle) {
    TitleState title;
    TitleTimes times;
    title_set_subtitle(title, "onder");
    EXPECT_FALSE(title.start);
    title_set_times(times, -5, 40, 10);
    EXPECT_EQ(times.fade_in, 0.0f);
    EXPECT_EQ(times.stay, 40.0f);
    EXPECT_EQ(times.fade_out, 10.0f);
    title_set_title(title, "boven", 7 * kS);
    EXPECT_EQ(title.start, 7 * kS);
    // Clearing drops the texts and the start but not the times, which live in their own struct and
    // hold for the next title.
    title_clear(title);
    EXPECT_FALSE(title.title || title.subtitle || title.start);
    EXPECT_EQ(times.stay, 40.0f);
}

TEST(GuiState, HotbarItemOnlyInTheNineHotbarSlots) {
    std::array<ItemStack, kInventorySlots> inventory{};
    inventory_set_hotbar_item(inventory, 8, 17);
    EXPECT_FALSE(inventory[44].empty);
    EXPECT_EQ(inventory[44].item_id, 17u);
    EXPECT_EQ(inventory[44].count, 1);
    // Slot 9 would land on 45, and the largest value plus 36 wraps round to 35. The number itself
    // must be checked before it is added.
    for (uint64_t n : {uint64_t{9}, uint64_t{1} << 40, std::numeric_limits<uint64_t>::max()})
        inventory_set_hotbar_item(inventory, n, 3);
    EXPECT_TRUE(inventory[45].empty);
    // With 40 slots, hotbar slot 8 would be index 44, past the end, so nothing may be written.
    std::array<ItemStack, 40> shorter{};
    inventory_set_hotbar_item(shorter, 8, 17);
    for (const ItemStack& s : shorter) EXPECT_TRUE(s.empty);
}

}  // namespace
