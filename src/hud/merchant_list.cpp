/*
 * Draws a villager's trade list and answers the pointer questions about it. Drawing goes from
 * titles to row buttons, scroller, offers and experience bar, and returns the stack under the
 * pointer for the caller. The scroll functions write scroll_offset, which merchant_first_shown
 * turns into the first visible offer for both drawing and hit testing, so the two agree on which
 * offer a row holds. Layout positions are relative to the view's left and top, and are multiplied
 * by its scale as they are drawn.
 */
#include "hud/merchant_list.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "foundation/lang.h"
#include "hud/item_stack_draw.h"
#include "hud/widgets.h"
#include "ui/bitmap_font.h"
#include "ui/bitmap_text.h"
#include "ui/primitives.h"

namespace {

constexpr UiColor kTradeLabelGrey{0.251f, 0.251f, 0.251f, 1};
// Entry level - 1 is where a level starts and entry level is where it ends, so level 2 runs from
// 10 to 70. Level 5 has no end here.
constexpr std::array<int64_t, 5> kLevelXp = {0, 10, 70, 150, 250};
constexpr int32_t kXpBarWidth = 102;
// The scroller is 27 high and starts at 18, so its lowest position ends at 158, the bound
// merchant_scroller_hit uses.
constexpr int32_t kScrollerTravel = 113;

// Holds references, so it must not outlive the list and view it was made from.
struct TradeCanvas {
    UiDrawList& list;
    const MerchantView& view;
};

void trade_sprite(TradeCanvas& c, std::string_view sprite, float rx, float rw, float rh, float x, float y) {
    // Lets callers pass an empty width, as an experience bar without progress does.
    if (rw <= 0 || rh <= 0) return;
    const float s = c.view.scale;
    ui_draw_sprite_region(c.list, sprite, UiRect{rx, 0, rw, rh},
                          UiRect{(c.view.left + x) * s, (c.view.top + y) * s, rw * s, rh * s}, UiColor{});
}

void trade_label(TradeCanvas& c, float centre_x, std::string_view text) {
    const float width = std::floor(bitmap_font_text_width(ui_bitmap_font(c.list), text, 1.0f));
    const float x = centre_x - std::floor(width / 2);
    const float s = c.view.scale;
    ui_draw_bitmap_text(c.list, (c.view.left + x) * s, (c.view.top + 6) * s, s, kTradeLabelGrey, text, false);
}

std::string lang_or(std::string_view key, std::string_view fallback) {
    return lang_lookup(key).value_or(std::string(fallback));
}

// The villager's name, with its level while the trades show progress.
std::string villager_title(const ContainerScreen& screen) {
    if (screen.villager_level < 1 || screen.villager_level > 5 || !screen.show_progress) return screen.title;
    const std::string digits = std::to_string(screen.villager_level);
    std::string pattern = lang_or("merchant.title", "%s - %s");
    const std::string level = lang_lookup("merchant.level." + digits).value_or(digits);
    size_t from = 0;
    // Placeholders are filled from left to right, title first; a pattern with a single "%s" gets
    // just the title.
    for (const std::string* part : {&screen.title, &level}) {
        const size_t at = pattern.find("%s", from);
        if (at == std::string::npos) break;
        pattern.replace(at, 2, *part);
        // A name holding "%s" itself is not filled in again.
        from = at + part->size();
    }
    return pattern;
}

// Half-open bounds give a shared edge to one row: y = 38 belongs to row 1, not row 0.
bool in_row(float x, float y, size_t row) {
    const float top = 18.0f + 20.0f * static_cast<float>(row);
    return x >= 5 && x < 93 && y >= top && y < top + 20;
}

ItemStack with_count(ItemStack stack, int32_t count) {
    stack.count = count;
    return stack;
}

// One offer's row; the stack under the pointer when the pointer is in the row.
std::optional<ItemStack> draw_offer(TradeCanvas& c, const ItemTable& items, const MaxStackSize& max_stack,
                                    const MerchantOffer& offer, size_t row) {
    const float s = c.view.scale, left = c.view.left, top = c.view.top;
    const float y = 19.0f + 20.0f * static_cast<float>(row);
    const int32_t base = offer.cost.count;
    // max_stack is asked just for a real cost item; an empty cost uses 64.
    const int32_t price = merchant_offer_price(offer, offer.cost.empty ? 64 : max_stack(offer.cost.item_id));
    if (!offer.cost.empty) {
        // Drawn with a count of 1 so that no number appears, as the base count and price are
        // written separately below.
        gui_draw_item_stack(c.list, items, s, left + 10, top + y, with_count(offer.cost, 1));
        constexpr UiColor kWhite{1, 1, 1, 1};
        if (price == base) {
            gui_draw_stack_count(c.list, s, left + 10, top + y, base, false, kWhite);
        } else {
            // A changed price shows the base count struck through and the new price 14 units to
            // its right. A 1 is forced on either side, since it would otherwise be left out.
            gui_draw_stack_count(c.list, s, left + 10, top + y, base, base == 1, kWhite);
            gui_draw_stack_count(c.list, s, left + 24, top + y, price, price == 1, kWhite);
            trade_sprite(c, "container/villager/discount_strikethrough", 0, 9, 2, 17, y + 12);
        }
    }
    if (offer.second_cost && !offer.second_cost->empty)
        gui_draw_item_stack(c.list, items, s, left + 40, top + y, *offer.second_cost);
    trade_sprite(c, offer.out_of_stock ? "container/villager/trade_arrow_out_of_stock" : "container/villager/trade_arrow",
                 0, 10, 9, 60, y + 3);
    if (!offer.result.empty) gui_draw_item_stack(c.list, items, s, left + 73, top + y, offer.result);

    const float mx = c.view.mouse_x - left, my = c.view.mouse_y - top;
    if (!in_row(mx, my, row)) return std::nullopt;
    // The returned stack carries the adjusted price, not the base count. The gaps between the item
    // columns return nothing.
    if (mx < 25 && !offer.cost.empty) return with_count(offer.cost, price);
    if (mx > 35 && mx < 55 && offer.second_cost && !offer.second_cost->empty) return *offer.second_cost;
    if (mx > 70 && !offer.result.empty) return offer.result;
    return std::nullopt;
}

}  // namespace

int32_t merchant_offer_price(const MerchantOffer& offer, int32_t max_stack) {
    const int32_t base = offer.cost.count;
    // Demand adds to the price in proportion to the base. Base 10, demand 3 and multiplier 0.25
    // give 7.5, floored to 7; a special price of -5 then makes 12. The range tests come before the
    // cast because converting a float outside the integer's range is undefined.
    const float raw = std::floor(static_cast<float>(offer.demand) * static_cast<float>(base) * offer.price_multiplier);
    int64_t extra = 0;
    if (raw >= 2147483647.0f) extra = std::numeric_limits<int32_t>::max();
    else if (raw > -2147483648.0f) extra = static_cast<int64_t>(raw);  // NaN fails both tests and stays 0
    // Negative demand cannot lower the price; special_price can.
    if (extra < 1) extra = 0;
    // Added in 64 bits: an extreme special price must not wrap before the limits apply.
    const int64_t price = static_cast<int64_t>(base) + offer.special_price + extra;
    // The inner max keeps the upper limit at 1 or more, as std::clamp needs ordered bounds.
    return static_cast<int32_t>(std::clamp<int64_t>(price, 1, std::max(1, max_stack)));
}

size_t merchant_first_shown(const ContainerScreen& screen) {
    // A leftover scroll offset is ignored when all offers fit.
    return screen.offers.size() <= kMerchantRows ? 0 : screen.scroll_offset;
}

std::optional<int32_t> merchant_scroller_offset(size_t offer_count, size_t scroll_offset) {
    if (offer_count < 8) return std::nullopt;
    const int64_t k = static_cast<int64_t>(offer_count) - 6;
    // The integer divisions spread the travel over the scroll steps. Ten offers give k = 4 and 34
    // + 8 / 4 + 1 = 37 units a step.
    const int64_t step = 139 / k + (112 - (k - 1) * 139 / k) / k + 1;
    // The last position is set outright because whole steps need not add up to the full travel.
    if (scroll_offset == offer_count - kMerchantRows) return kScrollerTravel;
    const int64_t offset = static_cast<int64_t>(std::min<size_t>(scroll_offset, offer_count));
    return static_cast<int32_t>(std::clamp<int64_t>(step * offset, 0, kScrollerTravel));
}

std::optional<MerchantXpBar> merchant_xp_bar(const ContainerScreen& screen) {
    if (!screen.show_progress || screen.villager_level >= 5) return std::nullopt;
    MerchantXpBar bar;
    // Below level 1 there is no table entry to read, so the bar is returned without computed
    // widths.
    if (screen.villager_level <= 0) return bar;
    const int64_t lo = kLevelXp[static_cast<size_t>(screen.villager_level) - 1];
    const int64_t hi = kLevelXp[static_cast<size_t>(screen.villager_level)];
    if (screen.villager_xp < lo) return bar;
    // Level 2 with 25 points is 15 past its start at 1.7 units each, so current is 25. A waiting
    // trade worth 5 adds 8, limited to the 77 units left.
    const double per_point = static_cast<double>(kXpBarWidth) / static_cast<double>(hi - lo);
    bar.current = static_cast<int32_t>(
        std::min<double>(std::floor(static_cast<double>(screen.villager_xp - lo) * per_point), kXpBarWidth));
    // The preview needs an item in slot 2 as well as a valid selected offer.
    const bool result_waits = screen.slots.size() > 2 && !screen.slots[2].empty;
    if (result_waits && screen.selected_offer < screen.offers.size()) {
        const int32_t e = screen.offers[screen.selected_offer].experience;
        if (e > 0)
            bar.result = static_cast<int32_t>(
                std::min<double>(std::floor(static_cast<double>(e) * per_point), kXpBarWidth - bar.current));
    }
    return bar;
}

void merchant_scroll_drag(ContainerScreen& screen, float y) {
    if (screen.offers.size() <= kMerchantRows) return;
    const double most = static_cast<double>(screen.offers.size() - kMerchantRows);
    // Subtracting half the scroller's height puts its middle under the pointer, and the 0.5 rounds
    // to the nearest step. With most = 3 and y = 87.5 the fraction is 0.5, giving offset 2.
    const double wanted = std::trunc(most * ((static_cast<double>(y) - 18 - 13.5) / 112) + 0.5);
    // A NaN pointer keeps the list where it is.
    if (wanted != wanted) return;
    screen.scroll_offset = static_cast<size_t>(std::clamp(wanted, 0.0, most));
}

void merchant_scroll_wheel(ContainerScreen& screen, int32_t delta) {
    if (screen.offers.size() <= kMerchantRows) return;
    const int64_t most = static_cast<int64_t>(screen.offers.size() - kMerchantRows);
    // Signed arithmetic lets a scroll above the top go negative and clamp to 0 instead of
    // wrapping. A positive delta moves towards the first offer.
    const int64_t wanted = static_cast<int64_t>(screen.scroll_offset) - delta;
    screen.scroll_offset = static_cast<size_t>(std::clamp<int64_t>(wanted, 0, most));
}

bool merchant_scroller_hit(const ContainerScreen& screen, float x, float y) {
    return screen.offers.size() > kMerchantRows && x > 94 && x < 100 && y > 18 && y <= 158;
}

std::optional<size_t> merchant_offer_at(const ContainerScreen& screen, float x, float y) {
    // Written as a negated test so that NaN coordinates are rejected too.
    if (!(x >= 5 && x < 93 && y >= 18)) return std::nullopt;
    const double row = std::trunc((static_cast<double>(y) - 18) / 20);
    const size_t count = screen.offers.size();
    // The row is limited while still a double, so a huge y does not reach the cast.
    if (row > 6 || static_cast<size_t>(row) >= count) return std::nullopt;
    const size_t index = static_cast<size_t>(row) + merchant_first_shown(screen);
    // Covers a scroll offset left too large for the current number of offers.
    if (index >= count) return std::nullopt;
    return index;
}

std::optional<ItemStack> merchant_list_draw(const ContainerScreen& screen, UiDrawList& list, const ItemTable& items,
                                            const MaxStackSize& max_stack, const MerchantView& view) {
    TradeCanvas c{list, view};
    const float s = view.scale;
    trade_label(c, 187, villager_title(screen));
    trade_label(c, 53, lang_or("merchant.trades", "Trades"));

    const size_t count = screen.offers.size();
    if (screen.selected_offer < count && screen.offers[screen.selected_offer].out_of_stock)
        trade_sprite(c, "container/villager/out_of_stock", 0, 28, 21, 182, 35);

    const float mx = view.mouse_x - view.left, my = view.mouse_y - view.top;
    // The buttons are laid down before the offers, whose items and arrows are drawn over them.
    for (size_t i = 0; i < std::min(count, kMerchantRows); ++i) {
        const float y = 18.0f + 20.0f * static_cast<float>(i);
        ui_draw_button(list, UiRect{(view.left + 5) * s, (view.top + y) * s, 88 * s, 20 * s}, s, "", in_row(mx, my, i),
                       true);
    }
    if (const std::optional<int32_t> m = merchant_scroller_offset(count, screen.scroll_offset))
        trade_sprite(c, "container/villager/scroller", 0, 6, 27, 94, 18.0f + static_cast<float>(*m));
    else
        trade_sprite(c, "container/villager/scroller_disabled", 0, 6, 27, 94, 18);

    std::optional<ItemStack> hovered;
    const size_t first = merchant_first_shown(screen);
    // Bounding first + row stops the loop at the end of the offers even when the scroll offset is
    // too large.
    for (size_t row = 0; row < kMerchantRows && first + row < count; ++row)
        if (std::optional<ItemStack> under = draw_offer(c, items, max_stack, screen.offers[first + row], row))
            hovered = std::move(under);

    if (const std::optional<MerchantXpBar> bar = merchant_xp_bar(screen)) {
        trade_sprite(c, "container/villager/experience_bar_background", 0, 102, 5, 136, 16);
        const float w = static_cast<float>(bar->current);
        trade_sprite(c, "container/villager/experience_bar_current", 0, w, 5, 136, 16);
        // The result part starts at w both in the sprite and on screen, so it continues the
        // current part without a seam.
        trade_sprite(c, "container/villager/experience_bar_result", w, static_cast<float>(bar->result), 5, 136 + w, 16);
    }
    return hovered;
}
