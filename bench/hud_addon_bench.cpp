// The addon HUD as the game runs it every frame: all eleven elements with three effect
// rows into the interface list, and the item status of a full inventory.
#include <benchmark/benchmark.h>

#include "addons/hud_elements.h"
#include "bench_check.h"
#include "addons/hud_item_status.h"
#include "ui/primitives.h"
#include "ui/sprite_atlas.h"

namespace {

void BM_HudDrawModElements(benchmark::State& state) {
    UiDrawList list = ui_draw_list_from_atlas(sprite_atlas_build({}));
    HudLayout layout = hud_layout_default();
    for (HudElement& element : layout.elements) element.enabled = true;
    HudFrameInputs in;
    in.effects = {{0, 1, 3020, 6}, {1, 0, 100, 0}, {10, 3, 72000, 4}};
    in.worn = {{"Helm", "132", true, 0.86f}, {"Kuras", "201", true, 0.38f}, {"Houweel", "48", true, 0.03f}};
    in.held_count = ItemStatus{"Pijl", "64", false, 0};
    in.ping_known = true;
    in.ping_ms = 42;
    in.cps_left = 7;
    in.cps_right = 3;
    in.position[0] = -1234.5, in.position[1] = 64, in.position[2] = 9876.25;
    in.fps = 144;
    in.yaw = 37;
    in.key_w = in.key_space = true;
    HudMinimapSlot map;
    map.show_coords = true;
    map.draw = [](UiDrawList& l, const UiRect& box) { ui_draw_rounded_rect(l, box, 8, UiColor{0.2f, 0.4f, 0.2f, 1}); };
    in.minimap = map;
    HudAllowed allowed;
    allowed.fill(true);
    for (auto _ : state) {
        ui_clear(list);
        const HudHitBoxes boxes = hud_draw_mod_elements(list, 1920, 1080, in, layout, false, false, allowed);
        benchmark::DoNotOptimize(boxes.data());
    }
    state.counters["vertices"] = static_cast<double>(ui_vertex_total(list));
}
BENCHMARK(BM_HudDrawModElements)->Unit(benchmark::kMicrosecond);

// Armour in its four slots, stone, tools and the three kinds of arrow in the rest, and
// a bow in the first hotbar slot, held: every arrow kind is counted.
struct FullInventory {
    GamedataTables tables = gamedata_init();
    ItemTable items;
    std::vector<ItemStack> slots = std::vector<ItemStack>(46);
};

FullInventory full_inventory() {
    FullInventory inv;
    for (const char* name : {"air", "stone", "diamond_helmet", "diamond_chestplate", "diamond_leggings",
                             "diamond_boots", "bow", "arrow", "spectral_arrow", "tipped_arrow", "iron_pickaxe"}) {
        ItemEntry entry;
        entry.name = name;
        entry.display_name = name;
        inv.items.entries.push_back(entry);
    }
    for (size_t slot = 5; slot <= 8; ++slot) inv.slots[slot] = item_stack_of(static_cast<uint32_t>(slot - 3), 1);
    for (size_t slot = 9; slot < 46; ++slot) inv.slots[slot] = item_stack_of(static_cast<uint32_t>(1 + slot % 10), 16);
    inv.slots[36] = item_stack_of(6, 1);
    return inv;
}

void BM_HudItemStatusFullInventory(benchmark::State& state) {
    const FullInventory inv = full_inventory();
    for (auto _ : state) {
        HudItemStatus status = hud_item_status(inv.items, &inv.tables, inv.slots, 0);
        benchmark::DoNotOptimize(status.worn.data());
    }
}
BENCHMARK(BM_HudItemStatusFullInventory)->Unit(benchmark::kMicrosecond);

// Before timing: the elements draw the same frame every time, the four armour pieces
// and the held bow are worn, and the bow counts the 128 arrows of the eight arrow
// slots (each of 16).
void check_result() {
    const FullInventory inv = full_inventory();
    const HudItemStatus status = hud_item_status(inv.items, &inv.tables, inv.slots, 0);
    bench_require(status.worn.size() == 5, "four armour pieces and the held bow: " + std::to_string(status.worn.size()));
    bench_require(status.held_count && status.held_count->value == "128",
                  "the bow's arrows: " + (status.held_count ? status.held_count->value : std::string("none")));

    UiDrawList list = ui_draw_list_from_atlas(sprite_atlas_build({}));
    HudLayout layout = hud_layout_default();
    for (HudElement& element : layout.elements) element.enabled = true;
    HudFrameInputs in;
    in.effects = {{0, 1, 3020, 6}};
    in.ping_known = true;
    in.ping_ms = 42;
    in.fps = 144;
    HudAllowed allowed;
    allowed.fill(true);
    bench_require_repeatable_draw(list, [&](UiDrawList& l) {
        ui_clear(l);
        (void)hud_draw_mod_elements(l, 1920, 1080, in, layout, false, false, allowed);
    }, "the addon HUD");
}

}  // namespace
int main(int argc, char** argv) { return bench_main(argc, argv, check_result); }
