/*
 * Draws the recipe panel beside a container and answers presses and typing on it. recipe_book_draw
 * and recipe_book_click both build the page through shown_page and use the same box functions, so
 * for the same context a press finds the recipe that is drawn. A press changes the search focus,
 * tab, page, filter flag or overlay directly, while a chosen recipe is returned as a request for
 * the caller to act on. Layout is in GUI units and is scaled only on the way to the draw list.
 */
#include "hud/recipe_book_panel.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "foundation/lang.h"
#include "hud/item_stack_draw.h"
#include "ui/bitmap_font.h"
#include "ui/bitmap_text.h"
#include "ui/primitives.h"

namespace {

constexpr UiColor kHintGrey{0.627f, 0.627f, 0.627f, 1};
constexpr float kSlotSize = 25, kOverlayEntry = 24;
constexpr float kIconScale = 0.375f;

struct Box {
    float x = 0, y = 0, w = 0, h = 0;
    // The right and lower edges are excluded, so a point on the border of two neighbouring slots
    // belongs to just one of them.
    bool holds(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// The page list, the shown page and the cycle counter, as both drawing and presses see
// them.
struct ShownPage {
    RecipePageList list;
    size_t pages = 0;
    size_t page = 0;
    uint64_t cycle = 0;
};

ShownPage shown_page(const RecipePanelContext& at, const RecipeBookUi& ui, RecipeBookType type) {
    ShownPage shown;
    shown.list = recipe_book_update(at.book, ui, type, at.screen, at.items, at.tags);
    shown.pages = recipe_book_page_count(shown.list.slots.size());
    // The stored page can lie past the end when the list has shrunk, for instance after the filter
    // was switched on. A stored page 5 of a list with 3 pages shows page 2, counted from 0;
    // ui.page itself is not changed.
    shown.page = std::min(ui.page, shown.pages > 0 ? shown.pages - 1 : 0);
    // The counter moves on every 30 ticks. Converting a negative, infinite or NaN value to an
    // unsigned integer is undefined, so those give 0.
    shown.cycle = at.ticks > 0 && std::isfinite(at.ticks) ? static_cast<uint64_t>(at.ticks / 30) : 0;
    return shown;
}

// With the filter on, uncraftable recipes of a group are neither shown nor offered. Drawing and
// presses must both choose through here, or a press could pick another recipe than the one shown.
const std::vector<int32_t>& slot_list(const RecipeSlot& slot, bool filtering) {
    return filtering ? slot.craftable : slot.recipes;
}

// i is the place on the page, 0 to 19, not the index in the whole list. Place 7 is column 2 of row
// 1, so its corner is at o.x + 61, o.y + 56.
Box slot_box(const RecipePanelOrigin& o, size_t i) {
    return Box{o.x + 11 + kSlotSize * static_cast<float>(i % 5), o.y + 31 + kSlotSize * static_cast<float>(i / 5),
               kSlotSize, kSlotSize};
}

Box panel_box(const RecipePanelOrigin& o) { return Box{o.x, o.y, kRecipePanelWidth, kRecipePanelHeight}; }
Box search_press_box(const RecipePanelOrigin& o) { return Box{o.x + 8, o.y + 13, 98, 14}; }
Box filter_box(const RecipePanelOrigin& o) { return Box{o.x + 110, o.y + 12, 26, 16}; }
Box back_box(const RecipePanelOrigin& o) { return Box{o.x + 38, o.y + 137, 12, 17}; }
Box forward_box(const RecipePanelOrigin& o) { return Box{o.x + 93, o.y + 137, 12, 17}; }

// Entries are 24 wide but 25 apart, leaving a gap of 1 that belongs to no entry. Entry 5 in four
// columns is column 1 of row 1, at 29 right of and 30 below the overlay's corner.
Box overlay_entry_box(const RecipePicks& picks, size_t j, size_t n) {
    const uint32_t k = recipe_overlay_columns(n);
    return Box{picks.overlay_x + 4 + kSlotSize * static_cast<float>(j % k),
               picks.overlay_y + 5 + kSlotSize * static_cast<float>(j / k), kOverlayEntry, kOverlayEntry};
}

// The slot's indices on the shown page.
size_t page_first(const ShownPage& shown) { return shown.page * kRecipeSlotsPerPage; }
// With 45 slots, page 2 runs from 40 to 45. Without slots both ends are 0 and the loops over the
// page do nothing.
size_t page_end(const ShownPage& shown) {
    return std::min(shown.list.slots.size(), page_first(shown) + kRecipeSlotsPerPage);
}

std::vector<ItemStack> result_stacks(const RecipeBook& book, const ItemTagMap& tags, int32_t id) {
    // An id can outlive its recipe, since the overlay is kept while the server may remove entries;
    // such an id gives no stacks.
    const auto found = book.recipes.find(id);
    if (found == book.recipes.end()) return {};
    return recipe_display_items(recipe_result_display(found->second.display), RecipeDisplayContext{&tags, {}});
}

// What a slot shows: one of its recipes in turn, and one of that recipe's results in
// turn after the recipes have gone round.
std::optional<ItemStack> slot_stack(const RecipePanelContext& at, const std::vector<int32_t>& list, uint64_t cycle) {
    if (list.empty()) return std::nullopt;
    const std::vector<ItemStack> stacks = result_stacks(at.book, at.tags, list[cycle % list.size()]);
    if (stacks.empty()) return std::nullopt;
    // With 3 recipes, cycles 0 to 2 show the first result of each. Cycle 4 shows recipe 4 % 3 = 1
    // with result 4 / 3 = 1, wrapped to that recipe's number of results.
    return stacks[(cycle / list.size()) % stacks.size()];
}

// Takes GUI units and multiplies them by s for the draw list, so callers must not scale first. It
// holds a reference to the list and must not outlive it.
struct Painter {
    UiDrawList& list;
    float s;
    void sprite(std::string_view name, float x, float y, float w, float h) {
        ui_draw_sprite_region(list, name, UiRect{0, 0, w, h}, UiRect{x * s, y * s, w * s, h * s}, UiColor{});
    }
    void text(float x, float y, UiColor colour, std::string_view text) {
        ui_draw_bitmap_text(list, x * s, y * s, s, colour, text, true);
    }
};

std::string page_label(size_t page, size_t pages) {
    std::string label = lang_lookup("gui.recipebook.page").value_or("%s/%s");
    for (const size_t value : {page, pages}) {
        // Each pass fills the first placeholder left, so page comes before the page count. A
        // translation with fewer placeholders ends the loop early and keeps its text.
        const size_t at = label.find("%s");
        if (at == std::string::npos) break;
        label.replace(at, 2, std::to_string(value));
    }
    return label;
}

// The grid cells of a recipe's ingredients in the overlay's small 3 x 3 picture.
std::vector<std::pair<const SlotDisplay*, size_t>> overlay_ingredients(const RecipeDisplay& display,
                                                                       RecipeBookType type) {
    std::vector<std::pair<const SlotDisplay*, size_t>> cells;
    if (type == RecipeBookType::Crafting) {
        if (const auto* shapeless = std::get_if<RecipeDisplay::Shapeless>(&display.value)) {
            for (size_t t = 0; t < shapeless->ingredients.size() && t < 9; ++t)
                cells.emplace_back(&shapeless->ingredients[t], t);
        } else if (const auto* shaped = std::get_if<RecipeDisplay::Shaped>(&display.value)) {
            for (uint32_t y = 0; y < shaped->height && y < 3; ++y)
                for (uint32_t x = 0; x < shaped->width && x < 3; ++x) {
                    // Two strides are at work: the ingredient index uses the recipe's own width,
                    // the cell uses 3. In a recipe 2 wide, x = 1 and y = 1 read ingredient 3 but
                    // fill cell 4. The returned pointers refer into the display.
                    const size_t index = x + static_cast<size_t>(shaped->width) * y;
                    if (index < shaped->ingredients.size()) cells.emplace_back(&shaped->ingredients[index], x + 3 * y);
                }
        }
    } else if (const auto* cooking = std::get_if<RecipeDisplay::Cooking>(&display.value)) {
        // Cell 4 is the centre of the 3 x 3 picture.
        cells.emplace_back(&cooking->ingredient, 4);
    }
    return cells;
}

// The overlay must be set, as it is read here without a check; recipe_book_draw tests it before
// calling.
void draw_overlay(Painter& paint, const RecipePanelContext& at, const RecipePicks& picks, RecipeBookType type,
                  uint64_t cycle) {
    const std::vector<std::pair<int32_t, bool>>& entries = *picks.overlay;
    const size_t n = entries.size();
    const UiRect box = recipe_overlay_box(picks.overlay_x, picks.overlay_y, n);
    ui_draw_sprite_nine_slice(paint.list, "recipe_book/overlay_recipe",
                              UiRect{box.x * paint.s, box.y * paint.s, box.width * paint.s, box.height * paint.s},
                              paint.s, UiInsets{4, 4, 4, 4}, UiColor{});
    const std::string base = type == RecipeBookType::Crafting ? "recipe_book/crafting" : "recipe_book/furnace";
    for (size_t j = 0; j < n; ++j) {
        const Box entry = overlay_entry_box(picks, j, n);
        std::string sprite = base + "_overlay";
        // Suffixes are added in a fixed order, so an uncraftable entry under the pointer ends in
        // _overlay_disabled_highlighted.
        if (!entries[j].second) sprite += "_disabled";
        if (entry.holds(at.mouse_x, at.mouse_y)) sprite += "_highlighted";
        paint.sprite(sprite, entry.x, entry.y, kOverlayEntry, kOverlayEntry);
        const auto recipe = at.book.recipes.find(entries[j].first);
        // A recipe removed after the overlay was opened keeps its background but has no
        // ingredients to draw.
        if (recipe == at.book.recipes.end()) continue;
        for (const auto& [display, cell] : overlay_ingredients(recipe->second.display, type)) {
            const std::vector<ItemStack> stacks = recipe_display_items(*display, RecipeDisplayContext{&at.tags, {}});
            if (stacks.empty()) continue;
            const float x = entry.x + 2 + 7 * static_cast<float>(cell % 3);
            const float y = entry.y + 2 + 7 * static_cast<float>(cell / 3);
            // The position is taken in units of the scale passed along with it. That scale is
            // shrunk by kIconScale here, so dividing x and y by the same factor keeps the icon in
            // its place.
            gui_draw_item_stack(paint.list, at.items, paint.s * kIconScale, x / kIconScale, y / kIconScale,
                                stacks[cycle % stacks.size()]);
        }
    }
}

void draw_tab_icons(Painter& paint, const ItemTable& items, const RecipeBookTabInfo& tab, float x, float y) {
    const size_t icons = std::min<size_t>(tab.icons.size(), 2);
    for (size_t i = 0; i < icons; ++i) {
        const auto found = items.by_name.find(std::string(tab.icons[i]));
        if (found == items.by_name.end()) continue;
        // A single icon sits in the middle and two sit side by side. The choice uses the number of
        // names in the table, so an unknown item leaves its place empty and does not shift the
        // other.
        const float dx = icons == 1 ? 9 : (i == 0 ? 3 : 14);
        gui_draw_item_stack(paint.list, items, paint.s, x + dx, y + 5, item_stack_of(found->second, 1));
    }
}

// Moves the overlay's corner so its columns and rows stay over the panel.
void place_overlay(RecipePicks& picks, const RecipePanelOrigin& o, float x, float y, size_t n) {
    const float k = static_cast<float>(recipe_overlay_columns(n));
    const float columns = std::min(k, static_cast<float>(n));
    const float rows = std::ceil(static_cast<float>(n) / k);
    // How far the columns reach past the limit; the overlay then moves left by whole slots,
    // rounded down. From the last column, x = o.x + 111 with 4 columns overshoots by 88, so it
    // moves 75 to o.x + 36, and an overhang of less than one slot may stay.
    const float right = x + columns * kSlotSize - (o.x + 123);
    if (right > 0) x -= std::floor(right / kSlotSize) * kSlotSize;
    const float bottom = y + rows * kSlotSize - (o.y + 146);
    // Rounded up here, so no overhang stays below. Two rows opened from the lowest slots start at
    // o.y + 106 and overshoot by 10, which moves them up one full slot to o.y + 81.
    if (bottom > 0) y -= std::ceil(bottom / kSlotSize) * kSlotSize;
    if (y < o.y - 4) y -= std::ceil((y - (o.y - 4)) / kSlotSize) * kSlotSize;
    picks.overlay_x = x;
    picks.overlay_y = y;
}

// Turns a chosen recipe into the request handed back to the caller. A craftable recipe may be
// asked for again and again, as each press can place more.
RecipeBookClick place(RecipePicks& picks, int32_t id, bool craftable, bool shift) {
    // An uncraftable recipe is asked for once; asking again would only show the same
    // ghost.
    if (!craftable && picks.last_placed == id) return {RecipeBookClickKind::Handled};
    picks.last_placed = id;
    // The old ghost belongs to an earlier request and must not stay visible under the new one.
    picks.ghost.reset();
    return {RecipeBookClickKind::PlaceRecipe, id, shift};
}

bool holds_id(const std::vector<int32_t>& ids, int32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

RecipePanelOrigin recipe_panel_origin(float gui_width, float gui_height) {
    float x = std::floor((gui_width - kRecipePanelWidth) / 2);
    // From a width of 379 on, the panel moves left of the centre; below that it stays in the
    // middle. Drawing and presses both take their origin from this function, so they move
    // together.
    if (gui_width >= 379) x -= 86;
    return {x, std::floor((gui_height - kRecipePanelHeight) / 2)};
}

// 16 entries make 4 rows of four and 17 switch to five columns, which still needs only 4 rows.
uint32_t recipe_overlay_columns(size_t n) { return n > 16 ? 5 : 4; }

UiRect recipe_overlay_box(float x, float y, size_t n) {
    const uint32_t k = recipe_overlay_columns(n);
    // Up to 16 entries the box is as wide as its used columns plus 8 for the border: 3 entries
    // give 83. Beyond that all five columns are used, and 5 * 25 + 8 = 133.
    const float width = n <= 16 ? static_cast<float>(std::min<size_t>(n, 4)) * kSlotSize + 8 : 133;
    const float height = std::ceil(static_cast<float>(n) / static_cast<float>(k)) * kSlotSize + 8;
    return UiRect{x, y, width, height};
}

// Later draws cover earlier ones, so the background comes first and the overlay last. No value
// means either a menu without a recipe book or no slot under the pointer.
std::optional<std::vector<std::string>> recipe_book_draw(UiDrawList& list, float scale, const RecipePanelContext& at,
                                                         const RecipeBookUi& ui, const RecipePicks& picks) {
    const std::optional<RecipeBookType> type = recipe_book_type_of_menu(at.screen.menu_type);
    if (!type) return std::nullopt;
    // A scale of zero or less, or NaN, falls back to 1.
    const float s = scale > 0 ? scale : 1;
    Painter paint{list, s};
    const RecipePanelOrigin o = recipe_panel_origin(at.gui_width, at.gui_height);
    ui_draw_sprite_region(list, "recipe_book", UiRect{1, 1, kRecipePanelWidth, kRecipePanelHeight},
                          UiRect{o.x * s, o.y * s, kRecipePanelWidth * s, kRecipePanelHeight * s}, UiColor{});

    ui_draw_sprite_nine_slice(list, ui.search_focused ? "widget/text_field_highlighted" : "widget/text_field",
                              UiRect{(o.x + 25) * s, (o.y + 13) * s, 81 * s, 14 * s}, s, UiInsets{1, 1, 1, 1},
                              UiColor{});
    if (ui.search_focused || !ui.search_text.empty()) {
        std::string shown = ui.search_text;
        // The caret is on for 6 ticks and off for the next 6. The test for negative ticks comes
        // first, because converting them to unsigned would be undefined.
        const bool caret = ui.search_focused && at.ticks >= 0 && static_cast<uint64_t>(at.ticks / 6) % 2 == 0;
        if (caret) shown += "_";
        paint.text(o.x + 29, o.y + 16, UiColor{}, shown);
    } else {
        paint.text(o.x + 29, o.y + 16, kHintGrey,
                   "\xC2\xA7o" + lang_lookup("gui.recipebook.search_hint").value_or("Search..."));
    }

    const std::span<const RecipeBookTabInfo> table = recipe_book_tab_table(*type);
    for (const RecipeBookTabButton& tab :
         recipe_book_tabs(at.book, *type, recipe_book_grid_size(at.screen.menu_type), o.x - 30, o.y + 3)) {
        const bool selected = tab.tab == ui.selected_tab;
        // Only the drawing moves the selected tab 2 to the left. The press test in
        // recipe_book_click keeps to the unmoved box.
        const float x = selected ? tab.x - 2 : tab.x;
        paint.sprite(selected ? "recipe_book/tab_selected" : "recipe_book/tab", x, tab.y, 35, 27);
        // Both the buttons and this table come from the same book type, which keeps tab.tab a
        // valid index.
        draw_tab_icons(paint, at.items, table[tab.tab], x, tab.y);
    }

    const bool filtering = recipe_book_filtering(at.book, *type);
    const Box filter = filter_box(o);
    std::string filter_sprite = type == RecipeBookType::Crafting ? "recipe_book/filter_" : "recipe_book/furnace_filter_";
    filter_sprite += filtering ? "enabled" : "disabled";
    if (filter.holds(at.mouse_x, at.mouse_y)) filter_sprite += "_highlighted";
    paint.sprite(filter_sprite, filter.x, filter.y, 26, 16);

    const ShownPage shown = shown_page(at, ui, *type);
    std::optional<std::vector<std::string>> tooltip;
    for (size_t i = page_first(shown); i < page_end(shown); ++i) {
        const RecipeSlot& slot = shown.list.slots[i];
        // The stacked look and the cycling follow the filtered choice: a group of three recipes
        // with one craftable looks like a single recipe while the filter is on.
        const std::vector<int32_t>& recipes = slot_list(slot, shown.list.filtering);
        const Box box = slot_box(o, i - page_first(shown));
        const bool many = recipes.size() >= 2;
        std::string sprite = many ? "recipe_book/slot_many_" : "recipe_book/slot_";
        sprite += slot.craftable.empty() ? "uncraftable" : "craftable";
        paint.sprite(sprite, box.x, box.y, kSlotSize, kSlotSize);
        const std::optional<ItemStack> stack = slot_stack(at, recipes, shown.cycle);
        // A recipe whose result gives no stack leaves an empty slot background and no tooltip.
        if (!stack) continue;
        if (many) {
            // The copy at 5, 5 is drawn first, so the one at 3, 3 lies over it and the pair reads
            // as a pile.
            gui_draw_item_stack(list, at.items, s, box.x + 5, box.y + 5, *stack);
            gui_draw_item_stack(list, at.items, s, box.x + 3, box.y + 3, *stack);
        } else {
            gui_draw_item_stack(list, at.items, s, box.x + 4, box.y + 4, *stack);
        }
        // An open overlay covers slots, so their tooltips are held back until it closes.
        if (!picks.overlay && box.holds(at.mouse_x, at.mouse_y)) {
            std::vector<std::string> lines = {item_title(at.items, *stack)};
            lines.insert(lines.end(), stack->lore.begin(), stack->lore.end());
            if (many) lines.push_back(lang_lookup("gui.recipebook.moreRecipes").value_or("Right Click for More"));
            tooltip = std::move(lines);
        }
    }

    if (shown.pages >= 2) {
        // Pages are counted from 0 inside and from 1 in the label.
        const std::string label = page_label(shown.page + 1, shown.pages);
        const float width = std::floor(bitmap_font_text_width(ui_bitmap_font(list), label, 1.0f));
        paint.text(o.x + 73 - std::floor(width / 2), o.y + 141, UiColor{}, label);
        if (shown.page + 1 < shown.pages) {
            const Box b = forward_box(o);
            paint.sprite(b.holds(at.mouse_x, at.mouse_y) ? "recipe_book/page_forward_highlighted"
                                                         : "recipe_book/page_forward",
                         b.x, b.y, 12, 17);
        }
        if (shown.page > 0) {
            const Box b = back_box(o);
            paint.sprite(b.holds(at.mouse_x, at.mouse_y) ? "recipe_book/page_backward_highlighted"
                                                         : "recipe_book/page_backward",
                         b.x, b.y, 12, 17);
        }
    }
    if (picks.overlay) draw_overlay(paint, at, picks, *type, shown.cycle);
    return tooltip;
}

// The order of the tests decides who gets a press: an open overlay first, then right presses, page
// arrows, slots, the search field, the filter and the tabs. NotHandled is given only for a press
// that meets none of these and lies outside the panel.
RecipeBookClick recipe_book_click(RecipeBook& book, RecipeBookUi& ui, RecipePicks& picks, const RecipePanelContext& at,
                                  bool right_button, bool shift) {
    const std::optional<RecipeBookType> type = recipe_book_type_of_menu(at.screen.menu_type);
    if (!type) return {};
    const RecipePanelOrigin o = recipe_panel_origin(at.gui_width, at.gui_height);
    const float mx = at.mouse_x, my = at.mouse_y;

    if (picks.overlay) {
        const std::vector<std::pair<int32_t, bool>> entries = *picks.overlay;
        if (!right_button) {
            // A left press on an entry leaves the overlay open, so more can be placed from it. Any
            // other press closes the overlay and is used up, so it does not reach the slot or
            // button beneath.
            for (size_t j = 0; j < entries.size(); ++j)
                if (overlay_entry_box(picks, j, entries.size()).holds(mx, my))
                    return place(picks, entries[j].first, entries[j].second, shift);
        }
        picks.overlay.reset();
        return {RecipeBookClickKind::Handled};
    }

    const ShownPage shown = shown_page(at, ui, *type);
    const bool in_panel = panel_box(o).holds(mx, my);
    if (right_button) {
        for (size_t i = page_first(shown); i < page_end(shown); ++i) {
            const Box box = slot_box(o, i - page_first(shown));
            if (!box.holds(mx, my)) continue;
            const RecipeSlot& slot = shown.list.slots[i];
            // A slot with fewer than two recipes to choose from has no alternatives to open, but
            // the press still counts as handled.
            if (slot_list(slot, shown.list.filtering).size() < 2) return {RecipeBookClickKind::Handled};
            std::vector<std::pair<int32_t, bool>> entries;
            // Craftable recipes come first. The rest follow only without the filter, and those
            // already listed are skipped so that no id appears twice.
            for (const int32_t id : slot.craftable) entries.emplace_back(id, true);
            if (!shown.list.filtering)
                for (const int32_t id : slot.recipes)
                    if (!holds_id(slot.craftable, id)) entries.emplace_back(id, false);
            // Placed from the slot's corner, not from the pointer, and before the entries are
            // moved away, since it needs their number.
            place_overlay(picks, o, box.x, box.y, entries.size());
            picks.overlay = std::move(entries);
            return {RecipeBookClickKind::Handled};
        }
        return {in_panel ? RecipeBookClickKind::Handled : RecipeBookClickKind::NotHandled};
    }

    if (shown.pages >= 2) {
        if (shown.page + 1 < shown.pages && forward_box(o).holds(mx, my)) {
            // Counts from the clamped page, not the stored one. If ui.page is 7 but page 2 is
            // shown, going back leads to 1 and not to 6.
            ui.page = shown.page + 1;
            return {RecipeBookClickKind::Handled};
        }
        if (shown.page > 0 && back_box(o).holds(mx, my)) {
            ui.page = shown.page - 1;
            return {RecipeBookClickKind::Handled};
        }
    }
    for (size_t i = page_first(shown); i < page_end(shown); ++i) {
        if (!slot_box(o, i - page_first(shown)).holds(mx, my)) continue;
        const RecipeSlot& slot = shown.list.slots[i];
        const std::vector<int32_t>& recipes = slot_list(slot, shown.list.filtering);
        if (recipes.empty()) return {RecipeBookClickKind::Handled};
        // The same cycle and the same list as in slot_stack, so the press picks the recipe whose
        // result is on show.
        const int32_t id = recipes[shown.cycle % recipes.size()];
        return place(picks, id, holds_id(slot.craftable, id), shift);
    }
    if (search_press_box(o).holds(mx, my)) {
        ui.search_focused = true;
        return {RecipeBookClickKind::Handled};
    }
    // A left press that gets this far takes the focus from the search field. Presses on slots and
    // page arrows have returned earlier and leave it as it was, so the player can keep typing
    // after them.
    ui.search_focused = false;
    if (filter_box(o).holds(mx, my)) {
        bool& flag = book.settings[static_cast<size_t>(*type)][1];
        // The flag is switched here at once, and the returned kind tells the caller that it
        // changed. The page is left alone, as shown_page clamps it if the new list is shorter.
        flag = !flag;
        return {RecipeBookClickKind::FilterToggled};
    }
    for (const RecipeBookTabButton& tab :
         recipe_book_tabs(book, *type, recipe_book_grid_size(at.screen.menu_type), o.x - 30, o.y + 3)) {
        if (!Box{tab.x, tab.y, tab.width, tab.height}.holds(mx, my)) continue;
        // Pressing the selected tab again keeps its page; only a real change goes back to the
        // first one.
        if (tab.tab != ui.selected_tab) {
            ui.selected_tab = tab.tab;
            ui.page = 0;
        }
        return {RecipeBookClickKind::Handled};
    }
    // The tabs reach out to the left of the panel, so this test cannot stand in for the tab test
    // above.
    return {in_panel ? RecipeBookClickKind::Handled : RecipeBookClickKind::NotHandled};
}

void recipe_book_type_char(RecipeBookUi& ui, char32_t c) {
    // Drops control characters, surrogate halves and values beyond Unicode's range, none of which
    // belong in the UTF-8 search text.
    if (c < 32 || (c >= 127 && c <= 159) || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return;
    // The limit counts characters, not bytes, so accented text may be as long as plain text.
    if (utf8_char_count(ui.search_text) >= kRecipeSearchMaxChars) return;
    utf8_append(ui.search_text, c);
    // A changed search gives a different list, so the view starts again at its first page.
    ui.page = 0;
}

void recipe_book_backspace(RecipeBookUi& ui) {
    if (ui.search_text.empty()) return;
    // Steps back over UTF-8 continuation bytes, which have the form 10xxxxxx, to the start of the
    // last character. For the bytes C3 A9 it moves from A9 to C3 and erases both, where removing
    // one byte would leave broken text.
    size_t at = ui.search_text.size() - 1;
    while (at > 0 && (static_cast<unsigned char>(ui.search_text[at]) & 0xC0) == 0x80) --at;
    ui.search_text.erase(at);
    ui.page = 0;
}

// The left edge follows the container panel, wherever that currently sits, while the height is
// measured from the middle of the window.
std::optional<UiRect> recipe_book_button_box(const ContainerScreen& screen, float gui_width, float gui_height) {
    if (!recipe_book_type_of_menu(screen.menu_type)) return std::nullopt;
    const PanelOrigin origin = container_panel_origin(screen, gui_width, gui_height);
    const float middle = std::floor(gui_height / 2);
    float dx = 20, dy = -49;
    if (screen.menu_type == kMenuPlayerInventory) dx = 104, dy = -22;
    else if (screen.menu_type == 12) dx = 5;
    return UiRect{static_cast<float>(origin.left) + dx, middle + dy, 20, 18};
}

bool recipe_book_button_hit(const ContainerScreen& screen, float gui_width, float gui_height, float x, float y) {
    const std::optional<UiRect> box = recipe_book_button_box(screen, gui_width, gui_height);
    // A menu without a recipe book has no box and so can never be hit.
    return box && Box{box->x, box->y, box->width, box->height}.holds(x, y);
}

// Slot 0 is included for all menus, unlike in recipe_book_counts, which starts the crafting grids
// at slot 1. Any menu type not named here gets slots 0 to 2, so the caller must know that the menu
// has a book.
bool recipe_ghost_slot(int32_t menu_type, size_t slot) {
    if (menu_type == kMenuPlayerInventory) return slot <= 4;
    if (menu_type == 12) return slot <= 9;
    return slot <= 2;
}
