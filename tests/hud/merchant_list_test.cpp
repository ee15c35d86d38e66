// The villager's trade list: the price rule, the scroller's place, scrolling by wheel
// and drag, which offer a press picks, the experience bar, and the list as drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "hud/container_draw.h"
#include "hud/container_events.h"
#include "hud/merchant_list.h"
#include "hud_test_support.h"

namespace {

// The extreme values go into prices, wheel steps and experience points, where plain 32-bit sums or
// a negation would overflow.
constexpr int32_t kMaxI32 = std::numeric_limits<int32_t>::max();
constexpr int32_t kMinI32 = std::numeric_limits<int32_t>::min();

// The cost is item 2 and the result item 0, so a test can tell from item_id alone which side of a
// trade it was handed. With the defaults the expected price is simply the base count.
MerchantOffer offer_of(int32_t base, int32_t special = 0, float multiplier = 0, int32_t demand = 0) {
    MerchantOffer offer;
    offer.cost = item_stack_of(2, base);
    offer.result = item_stack_of(0, 1);
    offer.special_price = special;
    offer.price_multiplier = multiplier;
    offer.demand = demand;
    return offer;
}

// The offset is written as given, without a clamp, so a test can pass one the list itself would
// not reach, such as 9 with three offers.
ContainerScreen villager_with(size_t offers, size_t scroll = 0) {
    ContainerScreen screen = container_screen_layout(4, kMenuVillager, "Boer").value_or(ContainerScreen{});
    screen.offers.assign(offers, offer_of(1));
    screen.scroll_offset = scroll;
    return screen;
}

// The expected price is the base, plus the floor of base * demand * multiplier when that is
// positive, plus the special price, held between 1 and the stack's maximum. So 32 + 16 - 5 gives
// 43, and 10 + 200 is cut to 16.
TEST(MerchantPrice, DemandSpecialPriceAndTheLimits) {
    struct Case {
        MerchantOffer offer;
        int32_t max_stack, price;
    };
    // Converting NaN to an integer is undefined in C++, so a NaN multiplier has to be caught
    // before that step; the price then stays at the base of 10.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With a demand of a billion, 10 * 1,000,000,000 is already past 32 bits before the multiplier
    // is applied.
    for (const Case& c : {
             Case{offer_of(32, -5, 0.05f, 10), 64, 43},  // extra floor(16.0) = 16
             Case{offer_of(32), 64, 32},
             Case{offer_of(10, -20), 64, 1},             // never below 1
             Case{offer_of(10, 0, 0.2f, 100), 16, 16},   // never above the stack's maximum
             Case{offer_of(10, 0, 0.05f, -40), 64, 10},  // a negative demand adds nothing
             Case{offer_of(10, 0, nan, 5), 64, 10},
             Case{offer_of(10, 0, 0.05f, 1'000'000'000), 64, 64},
             Case{offer_of(64, kMaxI32, 1e30f, kMaxI32), 64, 64},  // no wrap past 2^31
             Case{offer_of(64, kMinI32, 0, 0), 64, 1},
             Case{offer_of(5), 0, 1},                    // a broken maximum still gives 1
         }) {
        EXPECT_EQ(merchant_offer_price(c.offer, c.max_stack), c.price)
            << c.offer.cost.count << " " << c.offer.special_price << " " << c.offer.demand;
    }
}

TEST(MerchantScroll, ScrollerPlaceWheelAndDrag) {
    struct Place {
        size_t count, scroll;
        std::optional<int32_t> offset;
    };
    // Seven rows are shown, so the last offset is count - 7. With 12 offers each offset moves the
    // scroller 24 pixels (2 gives 48, 4 gives 96), but the last one, 5, sits at 113 and not 120,
    // which keeps the scroller on its track. With 100,000 offers it still moves a whole pixel per
    // offset.
    for (const Place& c : {Place{7, 0, std::nullopt}, Place{8, 0, 0}, Place{8, 1, 113}, Place{12, 2, 48},
                           Place{12, 4, 96}, Place{12, 5, 113}, Place{100'000, 3, 3}, Place{0, 0, std::nullopt}})
        EXPECT_EQ(merchant_scroller_offset(c.count, c.scroll), c.offset) << c.count << " " << c.scroll;

    // Seven offers fit: the wheel and the drag change nothing.
    ContainerScreen seven = villager_with(7);
    merchant_scroll_wheel(seven, -3);
    merchant_scroll_drag(seven, 150);
    EXPECT_EQ(seven.scroll_offset, 0u);

    ContainerScreen twelve = villager_with(12);
    // A negative wheel step moves down the list and raises the offset, which stays within 0 to 12
    // - 7 = 5.
    merchant_scroll_wheel(twelve, -1);
    EXPECT_EQ(twelve.scroll_offset, 1u);
    merchant_scroll_wheel(twelve, -100);
    EXPECT_EQ(twelve.scroll_offset, 5u);
    // The smallest 32-bit value has no positive counterpart, so the step cannot be negated in 32
    // bits.
    merchant_scroll_wheel(twelve, kMinI32);
    EXPECT_EQ(twelve.scroll_offset, 5u);
    merchant_scroll_wheel(twelve, kMaxI32);
    EXPECT_EQ(twelve.scroll_offset, 0u);

    // The drag maps the track (31.5 to 143.5 below the panel top) onto offsets 0..5.
    for (auto [y, offset] : {std::pair{31.5f, 0u}, {143.5f, 5u}, {87.5f, 3u}, {-1e30f, 0u}, {1e30f, 5u}}) {
        // Halfway down the track, 87.5 gives 0.5 * 5 = 2.5, which rounds up to 3. The huge
        // positions need the clamp before the conversion to an offset, since no integer type there
        // could hold them.
        merchant_scroll_drag(twelve, y);
        EXPECT_EQ(twelve.scroll_offset, offset) << y;
    }
    // The loop's last drag left the offset at 5, and it must still be a valid 5 after a position
    // that compares false with everything.
    merchant_scroll_drag(twelve, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(twelve.scroll_offset, 5u);
}

TEST(MerchantPress, RowsPickShownOffersAndTheScrollerTrack) {
    // 12 offers scrolled by 4: row 3 is offer 7.
    EXPECT_EQ(merchant_offer_at(villager_with(12, 4), 50, 18 + 60 + 5), 7u);
    // The top left corner of the rows, x 5 and y 18, belongs to the first row.
    EXPECT_EQ(merchant_offer_at(villager_with(12, 4), 5, 18), 4u);
    // 10 offers at offset 4: row 6 would be offer 10, which does not exist.
    EXPECT_FALSE(merchant_offer_at(villager_with(10, 4), 50, 18 + 120 + 5).has_value());
    // Fewer than eight never scroll: row 2 of three offers is offer 2 whatever the offset.
    EXPECT_EQ(merchant_offer_at(villager_with(3, 9), 50, 18 + 40), 2u);
    EXPECT_FALSE(merchant_offer_at(villager_with(3), 50, 18 + 60).has_value());
    // One point past each side. The right edge at 93 and the bottom edge at 18 + 7 * 20 = 158 are
    // already outside, while the left and top edges are inside.
    for (auto [x, y] : {std::pair{93.0f, 30.0f}, {4.9f, 30.0f}, {50.0f, 17.9f}, {50.0f, 18 + 140.0f}})
        EXPECT_FALSE(merchant_offer_at(villager_with(12), x, y).has_value()) << x << " " << y;

    // The hit area's vertical ends differ from those of the rows: 18 misses and 158 still hits.
    // With seven offers there is nothing to scroll, so the same point misses.
    EXPECT_TRUE(merchant_scroller_hit(villager_with(8), 95, 19));
    EXPECT_TRUE(merchant_scroller_hit(villager_with(8), 99, 158));
    EXPECT_FALSE(merchant_scroller_hit(villager_with(7), 95, 19));
    EXPECT_FALSE(merchant_scroller_hit(villager_with(8), 94, 19));
    EXPECT_FALSE(merchant_scroller_hit(villager_with(8), 95, 18));
    EXPECT_FALSE(merchant_scroller_hit(villager_with(8), 95, 158.5f));
}

TEST(MerchantXp, BarByLevelAndTheSelectedTradesShare) {
    ContainerScreen screen = villager_with(2);
    screen.show_progress = true;
    screen.villager_level = 1, screen.villager_xp = 5;
    ASSERT_TRUE(merchant_xp_bar(screen).has_value());
    EXPECT_EQ(merchant_xp_bar(screen)->current, 51);  // 5 of 10 points
    EXPECT_EQ(merchant_xp_bar(screen)->result, 0);

    // Level 2 runs from 10 to 70: 40 points fill 51; a waiting result worth 10 adds 17.
    screen.villager_level = 2, screen.villager_xp = 40;
    screen.offers[1].experience = 10;
    screen.selected_offer = 1;
    // Slot 2 holds the trade's result. The level spans 60 points, so the bar shows 102 * 30 / 60 =
    // 51 and the waiting trade 102 * 10 / 60 = 17.
    screen.slots[2] = item_stack_of(0, 1);
    EXPECT_EQ(std::tie(merchant_xp_bar(screen)->current, merchant_xp_bar(screen)->result), std::make_tuple(51, 17));
    // Never past the bar's end, whatever the numbers.
    screen.villager_xp = kMaxI32;
    // The current part already fills all 102 pixels, so nothing is left for the result's share.
    screen.offers[1].experience = kMaxI32;
    EXPECT_EQ(std::tie(merchant_xp_bar(screen)->current, merchant_xp_bar(screen)->result), std::make_tuple(102, 0));
    // Points below the level's start give an empty bar, not a negative width.
    screen.villager_xp = kMinI32;
    EXPECT_EQ(merchant_xp_bar(screen)->current, 0);

    // Level 5 has no bar even though show_progress is still true.
    screen.villager_level = 5;
    EXPECT_FALSE(merchant_xp_bar(screen).has_value());
    screen.villager_level = 1, screen.show_progress = false;
    EXPECT_FALSE(merchant_xp_bar(screen).has_value());
}

// The base fixture's list lacks the villager sprites, so the constructor builds a second list with
// them and opens container 4, the id under which the tests then apply their offers.
struct TradeDraw : HudFixture {
    TradeDraw() {
        std::vector<GuiSprite> sprites = hud_test_sprites();
        for (auto [name, w, h] : {std::tuple{"container/villager", 512, 256}, {"container/villager/scroller", 6, 27},
                                  {"container/villager/scroller_disabled", 6, 27},
                                  {"container/villager/discount_strikethrough", 9, 2},
                                  {"container/villager/trade_arrow", 10, 9},
                                  {"container/villager/trade_arrow_out_of_stock", 10, 9},
                                  {"container/villager/out_of_stock", 28, 21},
                                  {"container/villager/experience_bar_background", 102, 5},
                                  {"container/villager/experience_bar_current", 102, 5},
                                  {"widget/button", 200, 20}, {"widget/button_highlighted", 200, 20}})
            sprites.push_back(test_sprite(name, w, h));
        // This replaces the whole list, so the font and the icon atlas set by the base constructor
        // have to be given again.
        list = test_list(sprites);
        ui_set_bitmap_font(list, test_font_data());
        give_icon_atlas(list);
        container_open_server(screens, 4, kMenuVillager, "Boer");
    }
    PanelOrigin origin() const { return container_panel_origin(*screens.container, 400, 300); }
    // Clearing first makes the returned quads those of a single frame. The scale is 2, so a 400 by
    // 300 GUI covers 800 by 600 pixels and expected positions are doubled.
    std::vector<NamedQuad> draw() {
        ui_clear(list);
        container_screen_draw(state, server, screens, list, items, 2, 400, 300, 800, 600);
        return named_quads(list);
    }
};

TEST(MerchantDraw, EightOffersScrollerDiscountStockAndHover) {
    TradeDraw d;
    std::vector<MerchantOffer> offers(8, offer_of(3));
    offers[1] = offer_of(32, -5, 0.05f, 10);  // 43 beside a struck-through 32
    offers[2].out_of_stock = true;
    container_apply_offers(d.screens, 4, offers, 1, 5, true, true);
    // Offset 1 is the last one for eight offers, so offers 1 to 7 are shown and the scroller
    // stands at 113. It is set after the offers are applied.
    d.screens.container->scroll_offset = 1;
    d.screens.container->selected_offer = 2;
    const PanelOrigin o = d.origin();
    const float left = static_cast<float>(o.left), top = static_cast<float>(o.top);

    std::vector<NamedQuad> quads = d.draw();
    const auto scroller = quads_named(quads, "container/villager/scroller");
    ASSERT_EQ(scroller.size(), 1u);
    EXPECT_EQ(scroller[0].top, (top + 18 + 113) * 2);
    EXPECT_EQ(scroller[0].left, (left + 94) * 2);
    // Offer 1 shows in the first row, offer 2 (out of stock) in the second.
    const auto strike = quads_named(quads, "container/villager/discount_strikethrough");
    ASSERT_EQ(strike.size(), 1u);
    EXPECT_EQ(std::tie(strike[0].left, strike[0].top), std::make_tuple((left + 17) * 2, (top + 19 + 12) * 2));
    // Seven rows are shown and one of them is out of stock, which leaves six plain arrows. The
    // name is compared whole, so the out of stock arrow is not counted here.
    EXPECT_EQ(quads_named(quads, "container/villager/trade_arrow").size(), 6u);
    const auto empty_arrow = quads_named(quads, "container/villager/trade_arrow_out_of_stock");
    ASSERT_EQ(empty_arrow.size(), 1u);
    EXPECT_EQ(empty_arrow[0].top, (top + 39 + 3) * 2);
    EXPECT_EQ(quads_named(quads, "container/villager/out_of_stock").size(), 1u);
    EXPECT_EQ(quads_named(quads, "container/villager/experience_bar_current")[0].right -
                  quads_named(quads, "container/villager/experience_bar_current")[0].left,
              51 * 2);
    // Offer 2 is selected and on show, yet its button is not highlighted: selection alone does not
    // light a row.
    EXPECT_EQ(count_prefix(quads, "widget/button_highlighted"), 0u);

    // Over the first row's price: the row lights up and the tooltip's stack costs 43.
    MerchantView view{2, left, top, left + 12, top + 25};
    // The view's mouse position is in GUI units and the state's in pixels, hence the factor of 2.
    d.state.mouse_x = view.mouse_x * 2, d.state.mouse_y = view.mouse_y * 2;
    EXPECT_GT(count_prefix(d.draw(), "widget/button_highlighted"), 0u);
    ui_clear(d.list);
    // Calling the list directly gives access to the hovered stack. It carries the adjusted price
    // of 43, not the base cost of 32.
    std::optional<ItemStack> hovered =
        merchant_list_draw(*d.screens.container, d.list, d.items, container_max_stack_of(d.items), view);
    ASSERT_TRUE(hovered.has_value());
    EXPECT_EQ(hovered->count, 43);
    view.mouse_x = left + 80;
    hovered = merchant_list_draw(*d.screens.container, d.list, d.items, container_max_stack_of(d.items), view);
    ASSERT_TRUE(hovered.has_value());
    EXPECT_EQ(hovered->item_id, 0u);  // the result

    // Seven offers: the disabled scroller, no experience bar at level 5.
    offers.resize(7);
    // Seven offers fit without scrolling. The flags are the same as before, so it is level 5 that
    // removes the bar.
    container_apply_offers(d.screens, 4, offers, 5, 0, true, true);
    quads = d.draw();
    EXPECT_EQ(quads_named(quads, "container/villager/scroller_disabled").size(), 1u);
    EXPECT_TRUE(quads_named(quads, "container/villager/scroller").empty());
    EXPECT_TRUE(quads_named(quads, "container/villager/experience_bar_background").empty());
}

}  // namespace
