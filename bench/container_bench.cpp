// The container screen's per-frame and per-click costs: drawing a double chest full
// of stacks with a tooltip, a villager's screen with 30 trades, one click's prediction
// and a six-slot drag.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_check.h"
#include "gamedata/gamedata_tables.h"
#include "hud/container_click.h"
#include "hud/container_draw.h"
#include "hud/world_screens.h"
#include "ui/bitmap_text.h"
#include "ui/sprite_atlas.h"

namespace {

BitmapFontData plain_font() {
    BitmapFontData data;
    data.page_names = {"font/ascii"};
    for (uint32_t c = 32; c < 127; ++c) {
        BitmapGlyph g;
        g.u = static_cast<uint16_t>((c % 16) * 8);
        g.v = static_cast<uint16_t>((c / 16) * 8);
        g.width = 5;
        g.height = 8;
        g.advance = 6;
        data.glyphs[c] = g;
    }
    return data;
}

std::vector<GuiSprite> screen_sprites() {
    std::vector<GuiSprite> sprites;
    auto add = [&](std::string name, uint64_t w, uint64_t h) {
        sprites.push_back(GuiSprite{std::move(name), std::vector<uint8_t>(w * h * 4, 128), w, h});
    };
    add("font/ascii", 128, 128);
    add("container/generic_54", 256, 256);
    add("container/slot_highlight_back", 24, 24);
    add("container/slot_highlight_front", 24, 24);
    add("container/villager", 512, 256);
    add("container/villager/scroller", 6, 27);
    add("container/villager/trade_arrow", 10, 9);
    add("container/villager/discount_strikethrough", 9, 2);
    add("container/villager/experience_bar_background", 102, 5);
    add("container/villager/experience_bar_current", 102, 5);
    add("container/villager/experience_bar_result", 102, 5);
    add("widget/button", 200, 20);
    add("widget/button_highlighted", 200, 20);
    return sprites;
}

ItemTable bench_items() {
    ItemTable items;
    for (const char* name : {"stone", "dirt", "diamond", "ender_pearl"})
        items.entries.push_back(ItemEntry{name, name, std::nullopt});
    return items;
}

// One frame's drawing of the screen in a 1280 x 720 window at GUI scale 3, again and
// again.
void time_screen_draw(benchmark::State& state, GuiState& gui, WorldScreens& screens) {
    const GamedataTables* before = gamedata_install(gamedata_init());
    UiDrawList list = ui_draw_list_from_atlas(sprite_atlas_build(screen_sprites()));
    ui_set_bitmap_font(list, plain_font());
    const ItemTable items = bench_items();
    for (auto _ : state) {
        ui_clear(list);
        container_screen_draw(gui, ServerHud{}, screens, list, items, 3, 427, 240, 1280, 720);
        benchmark::DoNotOptimize(list.vertices.data());
    }
    state.counters["quads"] = static_cast<double>(list.vertices.size() / kUiQuadFloats);
    gamedata_restore(before);
}

void container_screen_draw_double_chest(benchmark::State& state) {
    GuiState gui = gui_state_new(0);
    WorldScreens screens;
    screens.container = container_screen_layout(3, 5, "Grote kist");
    for (size_t i = 0; i < screens.container->slots.size(); ++i) {
        screens.container->slots[i] = item_stack_of(static_cast<uint32_t>(i % 4), static_cast<int32_t>(1 + i % 64));
        screens.container->slots[i].lore = {"Een regel", "Nog een regel"};
    }
    // The pointer over slot 0 of a 427 x 240 GUI at scale 3: the tooltip shows.
    gui.mouse_x = (125 + 10) * 3.0f, gui.mouse_y = (9 + 20) * 3.0f;
    time_screen_draw(state, gui, screens);
}
BENCHMARK(container_screen_draw_double_chest)->Unit(benchmark::kMicrosecond);

// Thirty trades scrolled to the tenth, every other one discounted and every third with
// a second cost; the pointer rests on a row's first cost, so its tooltip shows too.
void container_screen_draw_trade_list(benchmark::State& state) {
    GuiState gui = gui_state_new(0);
    WorldScreens screens;
    screens.container = container_screen_layout(4, 19, "Boer");
    ContainerScreen& screen = *screens.container;
    for (int32_t i = 0; i < 30; ++i) {
        MerchantOffer offer;
        offer.cost = item_stack_of(2, 1 + i);
        offer.result = item_stack_of(static_cast<uint32_t>(i % 4), 1 + i % 16);
        if (i % 3 == 0) offer.second_cost = item_stack_of(3, 4);
        offer.special_price = i % 2 == 0 ? -2 : 0;
        offer.price_multiplier = 0.05f;
        offer.demand = i;
        offer.experience = 5;
        screen.offers.push_back(offer);
    }
    screen.scroll_offset = 10;
    screen.selected_offer = 12;
    screen.villager_level = 3;
    screen.villager_xp = 100;
    screen.show_progress = true;
    screen.slots[2] = item_stack_of(1, 3);
    // A 276-wide panel in a 427 x 240 GUI at scale 3 has its corner at (75, 37); the
    // pointer sits on the third row's first cost.
    gui.mouse_x = (75 + 15) * 3.0f, gui.mouse_y = (37 + 18 + 40 + 8) * 3.0f;
    time_screen_draw(state, gui, screens);
}
BENCHMARK(container_screen_draw_trade_list)->Unit(benchmark::kMicrosecond);

int32_t max_64(uint32_t) { return 64; }

void container_click_prediction(benchmark::State& state) {
    ContainerScreen screen = *container_screen_layout(3, 5, "Grote kist");
    const MaxStackSize max_stack = max_64;
    uint64_t now = 0;
    for (auto _ : state) {
        ItemStack carried;
        screen.slots[7] = item_stack_of(1, 40);
        now += 1'000'000'000;  // never a double click
        auto click = container_slot_click(screen, true, 7, false, 1, false, false, carried, max_stack, now);
        benchmark::DoNotOptimize(click);
    }
}
BENCHMARK(container_click_prediction)->Unit(benchmark::kMicrosecond);

void container_six_slot_drag(benchmark::State& state) {
    ContainerScreen screen = *container_screen_layout(3, 5, "Grote kist");
    const MaxStackSize max_stack = max_64;
    for (auto _ : state) {
        ItemStack carried = item_stack_of(1, 60);
        for (size_t slot = 10; slot < 16; ++slot) screen.slots[slot] = ItemStack{};
        container_begin_drag(screen, 0, 10);
        for (size_t slot = 11; slot < 16; ++slot) container_drag_add_slot(screen, slot, carried);
        auto clicks = container_finish_drag(screen, carried, false, max_stack, 0);
        benchmark::DoNotOptimize(clicks);
    }
}
BENCHMARK(container_six_slot_drag)->Unit(benchmark::kMicrosecond);

// Before timing: the double chest draws the same frame every time; a right click on 40
// stones takes half of them; 60 stones dragged over six empty slots leave ten in each.
void check_result() {
    const GamedataTables* before = gamedata_install(gamedata_init());
    GuiState gui = gui_state_new(0);
    WorldScreens screens;
    screens.container = container_screen_layout(3, 5, "Grote kist");
    for (size_t i = 0; i < screens.container->slots.size(); ++i)
        screens.container->slots[i] = item_stack_of(static_cast<uint32_t>(i % 4), static_cast<int32_t>(1 + i % 64));
    UiDrawList list = ui_draw_list_from_atlas(sprite_atlas_build(screen_sprites()));
    ui_set_bitmap_font(list, plain_font());
    const ItemTable items = bench_items();
    bench_require_repeatable_draw(list, [&](UiDrawList& l) {
        ui_clear(l);
        container_screen_draw(gui, ServerHud{}, screens, l, items, 3, 427, 240, 1280, 720);
    }, "the double chest");
    gamedata_restore(before);

    ContainerScreen screen = *container_screen_layout(3, 5, "Grote kist");
    const MaxStackSize max_stack = max_64;
    ItemStack carried;
    screen.slots[7] = item_stack_of(1, 40);
    (void)container_slot_click(screen, true, 7, false, 1, false, false, carried, max_stack, 1'000'000'000);
    bench_require(carried.count == 20 && screen.slots[7].count == 20, "a right click takes half of 40");
    carried = item_stack_of(1, 60);
    for (size_t slot = 10; slot < 16; ++slot) screen.slots[slot] = ItemStack{};
    container_begin_drag(screen, 0, 10);
    for (size_t slot = 11; slot < 16; ++slot) container_drag_add_slot(screen, slot, carried);
    (void)container_finish_drag(screen, carried, false, max_stack, 0);
    for (size_t slot = 10; slot < 16; ++slot) bench_require(screen.slots[slot].count == 10, "ten in each dragged slot");
    bench_require(carried.empty || carried.count == 0, "nothing left carried");
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_result); }
