// A villager's trades on its screen: seven rows at a time with the price, the second
// cost, the arrow and the result, a scroller once there are more, the villager's name
// with its level and its experience bar. Positions are panel pixels of the villager
// screen; the press tests give what a press there does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "gamedata/item_table.h"
#include "hud/container_click.h"
#include "hud/container_screen.h"
#include "net/play_types.h"
#include "ui/draw_list.h"

inline constexpr size_t kMerchantRows = 7;

// What the first cost asks today: its count raised by demand and lowered by the
// villager's special price, at least 1 and at most max_stack.
int32_t merchant_offer_price(const MerchantOffer& offer, int32_t max_stack);

// The offer in the list's first row.
size_t merchant_first_shown(const ContainerScreen& screen);

// How far the scroller sits below its track's top; none while the list cannot scroll.
std::optional<int32_t> merchant_scroller_offset(size_t offer_count, size_t scroll_offset);

// The experience bar's filled width for the level and experience, and the share the
// selected trade would add; none without a bar.
struct MerchantXpBar {
    int32_t current = 0;
    int32_t result = 0;
};
std::optional<MerchantXpBar> merchant_xp_bar(const ContainerScreen& screen);

// y is the pointer's distance below the panel top.
void merchant_scroll_drag(ContainerScreen& screen, float y);
// delta in whole wheel notches, up positive.
void merchant_scroll_wheel(ContainerScreen& screen, int32_t delta);

// Whether a left press at the panel point grabs the scroller.
bool merchant_scroller_hit(const ContainerScreen& screen, float x, float y);
// The offer a left press at the panel point selects, if any.
std::optional<size_t> merchant_offer_at(const ContainerScreen& screen, float x, float y);

// Where and how big one frame draws: the GUI scale and the panel's corner in GUI
// pixels, the pointer in GUI pixels.
struct MerchantView {
    float scale = 1;
    float left = 0, top = 0;
    float mouse_x = 0, mouse_y = 0;
};

// Draws the titles and the list; gives the stack under the pointer for the tooltip.
std::optional<ItemStack> merchant_list_draw(const ContainerScreen& screen, UiDrawList& list, const ItemTable& items,
                                            const MaxStackSize& max_stack, const MerchantView& view);
