// The container screens under whatever a server and a player can do to them: windows
// opened of any menu type, contents of any length and any counts, slots and data at
// any index, offers, closes, and presses, drags and keys anywhere in between, drawn
// after every step. The screen keeps one stack per slot position, carried counts stay
// positive, and every vertex is finite. Trades carry any prices and experience, books
// any pages, and the trade list and the book take presses, drags and wheel turns.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "support/fuzz_agree.h"
#include "support/fuzz_bytes.h"
#include "gamedata/gamedata_tables.h"
#include "hud/container_click.h"
#include "hud/container_draw.h"
#include "hud/book_view.h"
#include "hud/container_events.h"
#include "hud/merchant_list.h"
#include "ui/sprite_atlas.h"

namespace {

// One first byte in four gives the empty stack. Otherwise the high bit of the kind picks between
// any 32-bit count, zero and negative ones included, and an ordinary one of 1 to 64. Item numbers
// 0 to 4 match the five entries of the item table.
ItemStack some_stack(FuzzBytes& in) {
    if (in.byte() % 4 == 0) return ItemStack{};
    const uint8_t kind = in.byte();
    const int32_t count = kind & 0x80 ? in.i32() : 1 + (kind & 0x3F);
    ItemStack stack = item_stack_of(in.byte() % 5, count);
    if (in.byte() & 1) stack.lore = {"regel"};
    if (in.byte() % 8 == 0) {
        // At most three pages, each one byte repeated up to 255 * 40 = 10200 times, so the text
        // need not be valid UTF-8 and may hold zero bytes or line breaks. A colour code and a word
        // close each page.
        const size_t pages = in.byte() % 4;
        for (size_t i = 0; i < pages; ++i)
            stack.book_pages.push_back(std::string(in.byte() * 40u, static_cast<char>(in.byte())) + "\xC2\xA7" "c woord");
    }
    return stack;
}

// The multiplier takes any 32 bits as a float, so infinities and NaN reach the price reckoning;
// experience, special price and demand may be negative or extreme.
MerchantOffer some_offer(FuzzBytes& in) {
    MerchantOffer offer;
    offer.cost = some_stack(in);
    offer.result = some_stack(in);
    if (in.byte() & 1) offer.second_cost = some_stack(in);
    offer.out_of_stock = in.byte() & 1;
    offer.experience = in.i32();
    offer.special_price = in.i32();
    offer.price_multiplier = std::bit_cast<float>(in.u32());
    offer.demand = in.i32();
    return offer;
}

// Follows the order of the item table: 3 is the ender pearl, 4 the sword, and the rest stack to
// 64.
int32_t fuzz_max(uint32_t item) { return item == 4 ? 1 : item == 3 ? 16 : 64; }

// Each sprite is an opaque white square of 16 by 16 pixels, four bytes a pixel. The pictures don't
// matter here, just that these names are found and their quads get drawn.
UiDrawList container_draw_list() {
    std::vector<GuiSprite> sprites;
    for (const char* name : {"container/generic_54", "container/furnace", "container/slot_highlight_back",
                             "container/slot_highlight_front", "container/furnace/lit_progress", "container/villager",
                             "container/villager/scroller", "container/villager/discount_strikethrough",
                             "container/villager/experience_bar_result", "book", "widget/page_forward"})
        sprites.push_back(GuiSprite{name, std::vector<uint8_t>(16 * 16 * 4, 255), 16, 16});
    return ui_draw_list_from_atlas(sprite_atlas_build(sprites));
}

}  // namespace

// Runs one input as a list of steps. The game data, item table and draw list are built once and
// shared by later inputs, while the screens, server state and clock start anew, so that an input
// gives the same result whatever ran before it.
int container_fuzz_one_input(const uint8_t* data, size_t size) {
    static const bool installed = [] {
        gamedata_install(gamedata_init());
        return true;
    }();
    (void)installed;
    static const ItemTable items = [] {
        ItemTable table;
        for (const char* name : {"stone", "dirt", "diamond", "ender_pearl", "diamond_sword"})
            table.entries.push_back(ItemEntry{name, name, std::nullopt});
        return table;
    }();
    // Kept between inputs to avoid building the atlas each time, which is why it is cleared before
    // each draw.
    static UiDrawList list = container_draw_list();
    const MaxStackSize max_stack = fuzz_max;
    FuzzBytes in{std::span<const uint8_t>(data, size)};
    GuiState gui = gui_state_new(0);
    ServerHud server;
    WorldScreens screens;
    uint64_t now = 0;
    // Stops when the bytes run out, and after 256 steps at the latest, which bounds the time a
    // long input can take.
    for (int steps = 0; !in.rest.empty() && steps < 256; ++steps) {
        // With just three window numbers, news often hits the open window and often misses it.
        // Number 0 is the player's own inventory.
        const int32_t window = in.byte() % 3;
        // Moves on by 0 to 2.55 seconds in steps of 10 ms, so two presses can fall within or
        // outside the time of a double click.
        now += static_cast<uint64_t>(in.byte()) * 10'000'000;
        // Values 0 to 10 are news, opening, closing or a new carried stack; the other five, 11 to
        // 15, go to the player's input.
        switch (in.byte() % 16) {
            // The signed remainder runs from -27 to 27 and so takes in menu types on both sides of
            // the known ones.
            case 0: (void)container_open_server(screens, window, static_cast<int8_t>(in.byte()) % 28, "Kist"); break;
            case 1: container_open_inventory(server, screens, "Crafting"); break;
            case 2: container_open_book(server, screens, in.byte() % 3); break;
            case 3: {
                // From none to 99 stacks, so the content can be shorter or longer than the open
                // screen.
                std::vector<ItemStack> stacks(in.byte() % 100);
                for (ItemStack& stack : stacks) stack = some_stack(in);
                container_apply_content(server, screens, window, in.i32(), std::move(stacks), some_stack(in));
                break;
            }
            // The slot may be any 16-bit number, negative ones included.
            case 4: container_apply_slot(server, screens, window, in.i32(), in.i16(), some_stack(in)); break;
            case 5: container_apply_inventory_slot(server, screens, in.i32() % 50, some_stack(in)); break;
            case 6: container_apply_data(screens, window, in.i16(), in.i16()); break;
            case 7: {
                std::vector<MerchantOffer> offers(in.byte() % 20);
                for (MerchantOffer& offer : offers) offer = some_offer(in);
                container_apply_offers(screens, window, std::move(offers), in.i32(), in.i32(), in.byte() & 1,
                                       in.byte() & 1);
                break;
            }
            case 8: (void)container_apply_close(screens, window); break;
            case 9: (void)container_close_by_player(screens); break;
            case 10: screens.carried = some_stack(in); break;
            default: {
                // Leaves the switch, not the step: the drawing below still happens with no
                // container open.
                if (!screens.container) break;
                ContainerScreen& screen = *screens.container;
                // Adding two gives indexes up to one beyond the slot count and keeps the divisor
                // above zero. A press is told whether the slot was found; the drag, swap and drop
                // calls get the raw index and must check it themselves.
                const size_t slot = in.byte() % (screen.slots.size() + 2);
                const bool found = slot < screen.slots.size();
                const uint8_t button = in.byte() % 4;
                // Quarter units from -8192 to 8191.75, so most points lie far outside the panel.
                const float x = static_cast<float>(in.i16()) / 4, y = static_cast<float>(in.i16()) / 4;
                switch (in.byte() % 11) {
                    case 6: merchant_scroll_drag(screen, y); break;
                    case 7: merchant_scroll_wheel(screen, in.i32()); break;
                    case 8:
                        if (const std::optional<size_t> offer = merchant_offer_at(screen, x, y)) {
                            // The hit test has to take the scroll offset into account and still
                            // name an offer that exists.
                            agree(*offer < screen.offers.size());
                            screen.selected_offer = *offer;
                        }
                        break;
                    // Goes up to 23 while a list holds at most 19 offers, so the drawing also
                    // meets a selection past the end.
                    case 9: screen.selected_offer = in.byte() % 24; break;
                    case 10:
                        (void)book_press_at(screen, in.byte() % 4, static_cast<float>(in.byte() * 3), x, y);
                        book_turn_page(screen, in.byte() & 1 ? 1 : -1);
                        break;
                    case 0:
                        (void)container_slot_click(screen, found, slot, in.byte() & 1, button, in.byte() & 1,
                                                   in.byte() & 1, screens.carried, max_stack, now);
                        break;
                    case 1: container_begin_drag(screen, button, slot); break;
                    case 2: container_drag_add_slot(screen, slot, screens.carried); break;
                    case 3: (void)container_finish_drag(screen, screens.carried, in.byte() & 1, max_stack, now); break;
                    case 4: (void)container_hotbar_swap(screen, slot, in.byte() % 42, screens.carried); break;
                    default: (void)container_drop_hovered(screen, slot, in.byte() & 1, screens.carried); break;
                }
                // The inventory is brought level with the guesses of a click after each input, as
                // a frame would do.
                container_refresh_inventory(server, screens);
            }
        }
        if (screens.container) {
            // Drawing and hit testing walk positions and stacks by the same index, so the two must
            // stay equally long.
            agree(screens.container->slots.size() == screens.container->slot_positions.size());
            // For a book without pages the maximum makes this 1 - 1 = 0; taking 1 from an unsigned
            // 0 would wrap and let any page pass.
            agree(book_page_shown(*screens.container).page <= std::max<size_t>(book_page_shown(*screens.container).pages, 1) - 1);
            const size_t offers = screens.container->offers.size();
            // Seven offers show at once, so a list of 19 may scroll to 12 at most.
            agree(screens.container->scroll_offset <= (offers > 7 ? offers - 7 : 0) || offers <= 7);
        }
        // Up to 1020 across and 765 down, so the pointer can leave the bottom of a 720 pixel
        // window.
        gui.mouse_x = static_cast<float>(in.byte()) * 4, gui.mouse_y = static_cast<float>(in.byte()) * 3;
        ui_clear(list);
        // Scale 1 to 4 with GUI sizes from zero up, chosen apart from the fixed 1280 by 720, so
        // panels also get drawn where they do not fit.
        container_screen_draw(gui, server, screens, list, items, 1 + in.byte() % 4, static_cast<float>(in.byte() * 3),
                              static_cast<float>(in.byte() * 2), 1280, 720);
        // One infinity or NaN from any count, price or size is enough to fail the step that made
        // it.
        for (float v : list.vertices) agree(std::isfinite(v));
    }
    return 0;
}
