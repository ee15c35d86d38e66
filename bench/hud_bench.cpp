// The HUD's CPU cost per rebuild: `gui_draw` over a full survival interface (nine
// stacks, 20 hearts with armour, food and bubbles, ten effects, a title, the action
// bar and the held item's name), aimed at well under 0.1 ms; and one item stack (icon,
// glint, durability bar and count) beside pushing two plain quads, the floor of any
// stack.
//
//   build/hud_bench
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_font.h"
#include "gamedata/gamedata_tables.h"
#include "gamedata/item_table.h"
#include "hud/gui_draw.h"
#include "hud/item_stack_draw.h"
#include "hud/world_screens.h"
#include "ui/bitmap_text.h"
#include "ui/primitives.h"
#include "ui/sprite_atlas.h"

namespace {

constexpr Instant kSecond = 1'000'000'000;

// Every sprite the survival HUD asks for, at its real size.
std::vector<GuiSprite> survival_sprites() {
    std::vector<GuiSprite> sprites;
    const auto add = [&](std::string name, uint64_t w, uint64_t h) {
        sprites.push_back(GuiSprite{std::move(name), std::vector<uint8_t>(w * h * 4, 128), w, h});
    };
    add("font/ascii", 128, 128);
    add("hud/hotbar", 182, 22);
    add("hud/hotbar_selection", 24, 23);
    add("hud/experience_bar_background", 182, 5);
    add("hud/experience_bar_progress", 182, 5);
    add("hud/effect_background", 24, 24);
    add("misc/enchanted_glint_item", 16, 16);
    for (const char* name : {"container", "full", "half"}) add(std::string("hud/heart/") + name, 9, 9);
    for (const char* name : {"armor_full", "armor_half", "armor_empty", "food_empty", "food_full", "food_half", "air",
                             "air_bursting", "air_empty"})
        add(std::string("hud/") + name, 9, 9);
    for (const char* name : {"speed", "slowness", "haste", "mining_fatigue", "strength", "instant_health",
                             "instant_damage", "jump_boost", "nausea", "regeneration"})
        add(std::string("mob_effect/") + name, 18, 18);
    return sprites;
}

// Nine real items, looked up in the built-in table for their rarity as in the game.
ItemTable bench_items() {
    static const GamedataTables* const installed = gamedata_install(gamedata_init());
    (void)installed;
    ItemTable items;
    for (const char* name : {"diamond_sword", "diamond_pickaxe", "bow", "stone", "oak_log", "bread", "torch",
                             "nether_star", "enchanted_book"})
        items.entries.push_back(ItemEntry{name, name, std::nullopt});
    items.models.entries.resize(9);
    for (auto& entry : items.models.entries) entry = ItemModelEntry{};
    items.models.icon_entry_count = 9;
    return items;
}

UiDrawList bench_list() {
    UiDrawList list = ui_draw_list_from_atlas(sprite_atlas_build(survival_sprites()));
    ui_set_bitmap_font(list, bench_ascii_font());
    list.icons_per_row = 16;
    list.icon_atlas_side = 256;
    list.icon_size = 16;
    return list;
}

// A damaged, glinting stack of 64: every part of a stack drawn.
ItemStack full_stack(uint32_t item) {
    ItemStack stack = item_stack_of(item, 64);
    stack.damage = 300;
    stack.max_damage = 1561;
    stack.glint = true;
    return stack;
}

ServerHud survival_state(Instant now) {
    ServerHud state;
    for (uint32_t i = 0; i < 9; ++i) state.inventory[kHotbarFirstSlot + i] = full_stack(i);
    state.health = 19;
    state.armor = 13;
    state.food = 15;
    state.air = 170;
    state.eyes_in_water = true;
    state.xp_level = 37;
    state.xp_progress = 0.6f;
    for (int32_t id = 0; id < 10; ++id) state.effects.push_back({id, 1, 1000, 4});
    hud_set_action_bar(state, "Actiebalk met wat tekst", now);
    title_set_title(state.title, "Een titel", now);
    title_set_subtitle(state.title, "en een ondertitel");
    return state;
}

void hud_full_survival(benchmark::State& bench) {
    UiDrawList list = bench_list();
    const ItemTable items = bench_items();
    const Instant start = 100 * kSecond;
    GuiState gui = gui_state_new(start);
    ServerHud state = survival_state(start);
    WorldScreens screens;
    Instant now = start + kSecond;
    for (auto _ : bench) {
        gui_draw(gui, state, screens, list, items, 1920, 1080, now);
        benchmark::DoNotOptimize(list.vertices.data());
        now += 1'000'000;  // a millisecond a frame keeps every fade mid-way
        if (now > start + 2 * kSecond) now = start + kSecond;
    }
    bench.counters["vertices"] = static_cast<double>(ui_vertex_total(list));
}
BENCHMARK(hud_full_survival);

void hud_one_item_stack(benchmark::State& bench) {
    UiDrawList list = bench_list();
    const ItemTable items = bench_items();
    const ItemStack stack = full_stack(3);
    for (auto _ : bench) {
        ui_clear(list);
        gui_draw_item_stack(list, items, 4, 100, 100, stack);
        benchmark::DoNotOptimize(list.vertices.data());
    }
}
BENCHMARK(hud_one_item_stack);

void hud_two_plain_quads(benchmark::State& bench) {
    UiDrawList list = bench_list();
    for (auto _ : bench) {
        ui_clear(list);
        ui_fill_rect(list, 100, 100, 64, 64, {0.5f, 0.5f, 0.5f, 1});
        ui_fill_rect(list, 104, 152, 52, 8, {0, 0, 0, 1});
        benchmark::DoNotOptimize(list.vertices.data());
    }
}
BENCHMARK(hud_two_plain_quads);

// Before timing: the survival HUD and one stack draw the same frame every time (gui_draw
// clears the list itself), and the two plain quads are two quads.
void check_result() {
    UiDrawList list = bench_list();
    const ItemTable items = bench_items();
    const Instant start = 100 * kSecond;
    GuiState gui = gui_state_new(start);
    ServerHud state = survival_state(start);
    WorldScreens screens;
    bench_require_repeatable_draw(
        list, [&](UiDrawList& l) { gui_draw(gui, state, screens, l, items, 1920, 1080, start + kSecond); },
        "the survival HUD");
    const ItemStack stack = full_stack(3);
    bench_require_repeatable_draw(list, [&](UiDrawList& l) {
        ui_clear(l);
        gui_draw_item_stack(l, items, 4, 100, 100, stack);
    }, "one item stack");
    ui_clear(list);
    ui_fill_rect(list, 100, 100, 64, 64, {0.5f, 0.5f, 0.5f, 1});
    ui_fill_rect(list, 104, 152, 52, 8, {0, 0, 0, 1});
    bench_require(list.vertices.size() == 2 * kUiQuadFloats, "two plain quads");
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_result); }
