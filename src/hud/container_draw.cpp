/*
 * Draws one frame of the open container from back to front, so the order of the calls decides what
 * covers what. Positions are worked out in GUI pixels, mostly from the panel's corner, and
 * multiplied by the scale only when they go into the list. Small functions without side effects
 * turn the container's data values into flame, arrow and bubble sizes, which progress then draws.
 * A lectern, and an open recipe book in a narrow window, take over the screen and return early.
 * Besides filling the list, a frame updates the screen's recipe book flag and, for the inventory,
 * the player preview in the GUI state.
 */
#include "hud/container_draw.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/lang.h"
#include "hud/book_view.h"
#include "hud/container_click.h"
#include "hud/item_stack_draw.h"
#include "hud/merchant_list.h"
#include "hud/recipe_book_panel.h"
#include "hud/recipe_ghost.h"
#include "hud/widgets.h"
#include "ui/bitmap_font.h"
#include "ui/bitmap_text.h"
#include "ui/primitives.h"

namespace {

constexpr UiColor kLabelGrey{0.251f, 0.251f, 0.251f, 1};
constexpr UiColor kDimWorld{0.063f, 0.063f, 0.063f, 0.78f};
constexpr UiColor kPreviewWash{1, 1, 1, 0.5f};
constexpr int32_t kBubbleHeights[7] = {29, 24, 20, 16, 11, 6, 0};

// Everything of one frame's screen drawing: the list, the scale and the panel corner.
struct Panel {
    UiDrawList& list;
    // Frame pixels per GUI pixel; the corner below is in GUI pixels and not yet scaled.
    float s;
    float left, top;
};

// The first rectangle is in the sprite's own pixels, x and y count from the panel's corner. Width
// and height serve both sides, so a part is cut off rather than squeezed. An empty size draws
// nothing, which progress relies on for bars at 0.
void region(Panel& p, std::string_view sprite, float rx, float ry, float rw, float rh, float x, float y) {
    if (rw <= 0 || rh <= 0) return;
    ui_draw_sprite_region(p.list, sprite, UiRect{rx, ry, rw, rh},
                          UiRect{(p.left + x) * p.s, (p.top + y) * p.s, rw * p.s, rh * p.s}, UiColor{});
}

void label(Panel& p, float x, float y, std::string_view text) {
    ui_draw_bitmap_text(p.list, (p.left + x) * p.s, (p.top + y) * p.s, p.s, kLabelGrey, text, false);
}

float text_width(const UiDrawList& list, std::string_view text) {
    // Measured at scale 1, so the width is in GUI pixels and can be compared with the panel's.
    return bitmap_font_text_width(ui_bitmap_font(list), text, 1.0f);
}

bool is_furnace(int32_t menu_type) { return menu_type == 10 || menu_type == 14 || menu_type == 22; }

void progress(Panel& p, const ContainerScreen& screen) {
    // The furnace kinds each have their own sprites, found under the name of their background.
    const std::string background(screen.background);
    if (is_furnace(screen.menu_type)) {
        // The flame burns down from the top while its foot stays at y 50: a height of 14 draws the
        // whole sprite from y 36, a height of 1 only its last row at y 49.
        if (const std::optional<int32_t> h = furnace_flame_height(screen.data))
            region(p, background + "/lit_progress", 0, static_cast<float>(14 - *h), 14, static_cast<float>(*h), 56,
                   static_cast<float>(50 - *h));
        region(p, background + "/burn_progress", 0, 0, static_cast<float>(furnace_arrow_width(screen.data)), 16, 79, 34);
    } else if (screen.menu_type == 11) {
        const BrewingProgress b = brewing_progress(screen.data);
        region(p, "container/brewing_stand/fuel_length", 0, 0, static_cast<float>(b.fuel), 4, 60, 44);
        region(p, "container/brewing_stand/brew_progress", 0, 0, 9, static_cast<float>(b.arrow), 97, 16);
        // The bubbles stand on y 43 and grow upwards, so source and target both start lower when
        // they are short: a height of 11 takes the sprite from row 18 and draws it at y 32. The
        // arrow above grows downwards from a fixed top instead.
        region(p, "container/brewing_stand/bubbles", 0, static_cast<float>(29 - b.bubbles), 12,
               static_cast<float>(b.bubbles), 63, static_cast<float>(43 - b.bubbles));
    }
}

std::string text_or(std::string_view key, std::string_view fallback) {
    return lang_lookup(key).value_or(std::string(fallback));
}

std::vector<std::string> tooltip_lines(const ItemTable& items, const ItemStack& stack) {
    std::vector<std::string> lines = {item_title(items, stack)};
    lines.insert(lines.end(), stack.lore.begin(), stack.lore.end());
    return lines;
}

}  // namespace

std::optional<int32_t> furnace_flame_height(std::span<const int32_t> data) {
    if (data.empty() || data[0] <= 0) return std::nullopt;
    // A missing or zero total counts as 200, which also avoids dividing by zero.
    const double total = data.size() >= 2 && data[1] != 0 ? data[1] : 200;
    const double f = std::clamp(data[0] / total, 0.0, 1.0);
    // Rounded up plus one, so a burning furnace shows at least one row: 100 of 200 gives 6.5, then
    // 7, then 8, and a full burn gives 14.
    return static_cast<int32_t>(std::ceil(13 * f)) + 1;
}

int32_t furnace_arrow_width(std::span<const int32_t> data) {
    double f = 0;
    // Needs four values and a total other than 0; otherwise the arrow stays at 0. Rounding up
    // shows the first pixel at once: 1 of 200 gives 1, and 50 of 200 gives 6.
    if (data.size() >= 4 && data[3] != 0 && data[2] != 0)
        f = std::clamp(static_cast<double>(data[2]) / data[3], 0.0, 1.0);
    return static_cast<int32_t>(std::ceil(24 * f));
}

BrewingProgress brewing_progress(std::span<const int32_t> data) {
    BrewingProgress b;
    if (data.empty()) return b;
    if (data.size() >= 2) {
        // A division by 20 rounded up, in whole numbers: 0 gives 19 and no bar, 1 gives 37 and a
        // width of 1, 10 gives 199 and 9, 20 gives 379 and the full 18.
        const int64_t fuel = 18 * static_cast<int64_t>(data[1]) + 19;
        if (fuel >= 20) b.fuel = static_cast<int32_t>(std::min<int64_t>(fuel / 20, 18));
    }
    const int32_t time = data[0];
    if (time > 0) {
        // The time counts down from 400, so the arrow grows as it falls: 400 gives 0, 200 gives
        // 14, 100 gives 21. A time above 400 would go negative and is held at 0.
        b.arrow = std::max(0, static_cast<int32_t>((1.0 - time / 400.0) * 28));
        // The height changes each time the count drops by 2. The index falls with it, so the
        // bubbles climb from 0 to 29 and start over; at 200 the index is 100 % 7 = 2 and the
        // height 20. The test for a positive time keeps the index from going negative.
        b.bubbles = kBubbleHeights[(time / 2) % 7];
    }
    return b;
}

PlayerPreview inventory_player_preview(float left, float top, float scale, float mouse_x, float mouse_y) {
    const float x0 = left + 26, y0 = top + 8, x1 = left + 75, y1 = top + 78;
    PlayerPreview preview;
    preview.enabled = 1;
    // Two opposite corners, not a corner and a size.
    preview.rect[0] = x0 * scale, preview.rect[1] = y0 * scale, preview.rect[2] = x1 * scale, preview.rect[3] = y1 * scale;
    preview.scale = 30 * scale;
    // Zero with the mouse at the middle of the box, positive when it is to the left. At 40 GUI
    // pixels away the angle is atan(1), 45 degrees, and it never reaches 90 however far the mouse
    // goes. The vertical angle works the same way, positive above the middle.
    preview.look_x = std::atan(((x0 + x1) / 2 - mouse_x) / 40);
    preview.look_y = std::atan(((y0 + y1) / 2 - mouse_y) / 40);
    return preview;
}

void container_screen_draw(GuiState& state, const ServerHud& server, WorldScreens& screens, UiDrawList& list,
                           const ItemTable& items,
                           float scale, float gui_width, float gui_height, float window_width, float window_height,
                           float ticks) {
    if (!screens.container) return;
    // Copied from the server's recipe book state before the screen is passed to the origin and
    // hit-test functions below, so they see this frame's value.
    if (const std::optional<RecipeBookType> type = recipe_book_type_of_menu(screens.container->menu_type))
        screens.container->recipe_book_open = recipe_book_open_flag(server.recipe_book, *type);
    const ContainerScreen& screen = *screens.container;
    // A scale of zero or less would break the division of the mouse position, so it counts as 1.
    const float s = scale > 0 ? scale : 1;
    const PanelOrigin origin = container_panel_origin(screen, gui_width, gui_height);
    Panel p{list, s, static_cast<float>(origin.left), static_cast<float>(origin.top)};
    // Slots and buttons are tested in GUI pixels; the tooltips further down get the undivided
    // position together with the scale.
    const float mouse_x = state.mouse_x / s, mouse_y = state.mouse_y / s;

    ui_fill_rect(list, 0, 0, gui_width * s, gui_height * s, kDimWorld);
    if (screen.menu_type == kMenuLectern) {
        // The book shows its page alone.
        book_view_draw(screen, list, server.game_mode, s, gui_width, mouse_x, mouse_y);
        return;
    }
    const std::optional<RecipeBookType> book_type = recipe_book_type_of_menu(screen.menu_type);
    const bool book_open = book_type && recipe_book_open_flag(server.recipe_book, *book_type);
    const RecipePanelContext book_at{server.recipe_book, screen, items, server.item_tags, gui_width,
                                     gui_height, mouse_x, mouse_y, ticks};
    if (book_open && gui_width < 379) {
        // Too narrow for both: the book covers the container.
        const std::optional<std::vector<std::string>> lines = recipe_book_draw(list, s, book_at, state.recipe_book_ui, screens.recipe_picks);
        // A carried stack hides the tooltip. Going back by 8, half a stack's 16 pixels, centres it
        // on the pointer.
        if (!screens.carried.empty) gui_draw_item_stack(list, items, s, mouse_x - 8, mouse_y - 8, screens.carried);
        else if (lines) ui_draw_tooltip(list, state.mouse_x, state.mouse_y, s, window_width, window_height, *lines);
        return;
    }
    if (screen.generic_rows) {
        // The chest picture holds six rows; fewer rows join its top to its bottom part.
        const float rows_height = 18.0f * static_cast<float>(*screen.generic_rows) + 17;
        // Three rows give 18 * 3 + 17 = 71: the top 71 pixels of the picture are drawn, then the
        // 96 from row 126 on follow directly at y 71.
        region(p, screen.background, 0, 0, 176, rows_height, 0, 0);
        region(p, screen.background, 0, 126, 176, 96, 0, rows_height);
    } else {
        region(p, screen.background, 0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height), 0, 0);
    }
    if (const std::optional<UiRect> button = recipe_book_button_box(screen, gui_width, gui_height)) {
        // The right and bottom edges are outside, so the button covers exactly 20 by 18 GUI
        // pixels.
        const bool over = mouse_x >= button->x && mouse_x < button->x + 20 && mouse_y >= button->y &&
                          mouse_y < button->y + 18;
        ui_draw_sprite_region(list, over ? "recipe_book/button_highlighted" : "recipe_book/button",
                              UiRect{0, 0, 20, 18}, UiRect{button->x * s, button->y * s, 20 * s, 18 * s}, UiColor{});
    }
    if (screen.menu_type == kMenuPlayerInventory) {
        // The box and the angles travel in the GUI state, while the marker only holds the model's
        // place in the list, after the panel and before the stacks.
        state.player_preview = inventory_player_preview(p.left, p.top, s, mouse_x, mouse_y);
        ui_push_marker(list, UiMarkerKind::PlayerPreview);
    }
    progress(p, screen);
    // Keeps a reference to the item table, so it is made anew for this call and not stored.
    const MaxStackSize max_stack = container_max_stack_of(items);
    std::optional<ItemStack> hovered_trade;
    if (screen.menu_type == kMenuVillager) {
        hovered_trade = merchant_list_draw(screen, list, items, max_stack,
                                           MerchantView{s, p.left, p.top, mouse_x, mouse_y});
    } else {
        // Rounded down to a whole GUI pixel: a text 45 wide on a panel of 176 starts at 65, not
        // 65.5.
        const float x = screen.title_x.centred
                            ? std::floor((static_cast<float>(screen.width) - text_width(list, screen.title)) / 2)
                            : static_cast<float>(screen.title_x.x);
        label(p, x, 6, screen.title);
    }
    if (screen.show_inventory_label)
        label(p, static_cast<float>(screen.inventory_label_x), static_cast<float>(screen.inventory_label_y),
              text_or("container.inventory", "Inventory"));

    const std::optional<size_t> hovered = container_slot_at(screen, gui_width, gui_height, mouse_x, mouse_y);
    if (hovered) {
        // The highlight has a part behind the stack, drawn here, and one in front, drawn after the
        // loop. Its 24 pixels start 4 before the slot's corner, which centres them on the 16 of a
        // slot.
        const SlotPosition& at = screen.slot_positions[*hovered];
        region(p, "container/slot_highlight_back", 0, 0, 24, 24, static_cast<float>(at.x - 4), static_cast<float>(at.y - 4));
    }
    // Worked out again each frame from the slots as they are now, so a server update during the
    // drag shows at once. With fewer than two drag slots there is none, and the slots are drawn as
    // they stand.
    const std::optional<DragOutcome> drag = container_drag_outcome(screen, screens.carried, max_stack);
    for (size_t i = 0; i < screen.slot_positions.size() && i < screen.slots.size(); ++i) {
        const float x = p.left + static_cast<float>(screen.slot_positions[i].x);
        const float y = p.top + static_cast<float>(screen.slot_positions[i].y);
        const ItemStack* stack = &screen.slots[i];
        if (drag) {
            for (const ChangedSlot& changed : drag->slots) {
                // Only slots the outcome lists get the wash and the new stack; a drag slot that
                // was skipped looks as it did before.
                if (static_cast<size_t>(changed.slot) != i) continue;
                ui_fill_rect(list, x * s, y * s, 16 * s, 16 * s, kPreviewWash);
                stack = &changed.item;
            }
        }
        // Tested after the preview has replaced the stack, so a slot that is empty now but filled
        // by the drag is still drawn.
        if (stack->empty) continue;
        gui_draw_item_stack(list, items, s, x, y, *stack);
    }
    const RecipePicks& picks = screens.recipe_picks;
    // A ghost recipe belongs to the container it was picked in and is not drawn over another one.
    if (picks.ghost && picks.ghost_container == screen.container_id)
        recipe_ghost_draw(list, items, s, p.left, p.top, screen,
                          recipe_ghost_entries(*picks.ghost, screen, server.item_tags), ticks);
    if (hovered) {
        const SlotPosition& at = screen.slot_positions[*hovered];
        region(p, "container/slot_highlight_front", 0, 0, 24, 24, static_cast<float>(at.x - 4), static_cast<float>(at.y - 4));
    }
    std::optional<std::vector<std::string>> book_lines;
    // Drawn after the slots, but its tooltip lines are kept back so that the choice below can rank
    // them.
    if (book_open) book_lines = recipe_book_draw(list, s, book_at, state.recipe_book_ui, picks);
    // At most one thing follows the pointer: the carried stack first, then the tooltip of a filled
    // slot, of the recipe book, and last of a trade.
    if (!screens.carried.empty) {
        // During a drag the pointer keeps what finishing the drag will leave carried.
        const ItemStack& shown = drag ? drag->carried : screens.carried;
        // A drag that gives everything away leaves nothing to draw here, though the carried stack
        // itself is untouched until the drag is finished.
        if (!shown.empty) gui_draw_item_stack(list, items, s, mouse_x - 8, mouse_y - 8, shown);
    } else if (hovered && !screen.slots[*hovered].empty) {
        ui_draw_tooltip(list, state.mouse_x, state.mouse_y, s, window_width, window_height,
                        tooltip_lines(items, screen.slots[*hovered]));
    } else if (book_lines) {
        ui_draw_tooltip(list, state.mouse_x, state.mouse_y, s, window_width, window_height, *book_lines);
    } else if (hovered_trade) {
        ui_draw_tooltip(list, state.mouse_x, state.mouse_y, s, window_width, window_height,
                        tooltip_lines(items, *hovered_trade));
    }
}
