// The addon pages as the game draws them every frame while one is open: the mod menu
// with all twenty cards, the rules notice, and the crosshair's settings page with its
// preview; each reports the vertices it appends. And the one question every addon asks
// before it runs, against a server that switches 23 features off.
#include <benchmark/benchmark.h>

#include "addons/addon_catalogue.h"
#include "bench_check.h"
#include "addons/addon_settings_page.h"
#include "addons/modmenu.h"
#include "addons/server_rules.h"
#include "addons/server_rules_draw.h"
#include "ui/sprite_atlas.h"

namespace {

UiDrawList bench_list() { return ui_draw_list_from_atlas(sprite_atlas_build({})); }

void BM_ModMenuDraw(benchmark::State& state) {
    UiDrawList list = bench_list();
    ModMenu menu;
    menu.open = true;
    const AddonSet set = addons_default_set();
    const ServerRules rules = server_rules_disabled_set({"zoom", "fullbright"});
    for (auto _ : state) {
        ui_clear(list);
        modmenu_draw(menu, list, 1920, 1080, 700, 400, set, rules, "mc.example.net");
        benchmark::DoNotOptimize(list.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(ui_vertex_total(list));
}
BENCHMARK(BM_ModMenuDraw)->Unit(benchmark::kMicrosecond);

void BM_RulesNoticeDraw(benchmark::State& state) {
    UiDrawList list = bench_list();
    const ServerRules rules = server_rules_disabled_set({"minimap", "cave", "radar_mobs", "hud"});
    for (auto _ : state) {
        ui_clear(list);
        server_rules_draw_notice(list, 1920, 1080, rules, 1.0);
        benchmark::DoNotOptimize(list.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(ui_vertex_total(list));
}
BENCHMARK(BM_RulesNoticeDraw)->Unit(benchmark::kMicrosecond);

void BM_CrosshairPageDraw(benchmark::State& state) {
    UiDrawList list = bench_list();
    const AddonSettings settings;
    for (auto _ : state) {
        ui_clear(list);
        addon_settings_draw_page(addon_index::kCrosshair, list, 1920, 1080, 700, 400, settings, {});
        benchmark::DoNotOptimize(list.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(ui_vertex_total(list));
}
BENCHMARK(BM_CrosshairPageDraw)->Unit(benchmark::kMicrosecond);

void BM_AddonIsActive(benchmark::State& state) {
    std::vector<std::string> names(std::begin(kKnownFeatures), std::end(kKnownFeatures));
    const ServerRules rules = server_rules_disabled_set(names);
    const AddonSet set = addons_default_set();
    for (auto _ : state) {
        for (uint8_t i = 0; i < kAddonCount; ++i) benchmark::DoNotOptimize(addon_is_active(set, i, rules));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAddonCount);
}
BENCHMARK(BM_AddonIsActive);

// Before timing: each page draws the same frame every time, and a server that switches
// every known feature off leaves fewer addons active than none does, each of them one
// the player has on.
void check_result() {
    UiDrawList list = bench_list();
    ModMenu menu;
    menu.open = true;
    const AddonSet set = addons_default_set();
    const ServerRules some_off = server_rules_disabled_set({"zoom", "fullbright"});
    bench_require_repeatable_draw(list, [&](UiDrawList& l) {
        ui_clear(l);
        modmenu_draw(menu, l, 1920, 1080, 700, 400, set, some_off, "mc.example.net");
    }, "the mod menu");
    const ServerRules four_off = server_rules_disabled_set({"minimap", "cave", "radar_mobs", "hud"});
    bench_require_repeatable_draw(list, [&](UiDrawList& l) {
        ui_clear(l);
        server_rules_draw_notice(l, 1920, 1080, four_off, 1.0);
    }, "the rules notice");
    const AddonSettings settings;
    bench_require_repeatable_draw(list, [&](UiDrawList& l) {
        ui_clear(l);
        addon_settings_draw_page(addon_index::kCrosshair, l, 1920, 1080, 700, 400, settings, {});
    }, "the crosshair page");
    const ServerRules all_off = server_rules_disabled_set(std::vector<std::string>(std::begin(kKnownFeatures), std::end(kKnownFeatures)));
    size_t active = 0, active_all_off = 0;
    for (uint8_t i = 0; i < kAddonCount; ++i) {
        const bool on = addon_is_active(set, i, ServerRules{});
        bench_require(!on || addons_is_enabled(set, i), "an active addon the player has off");
        active += on ? 1 : 0;
        active_all_off += addon_is_active(set, i, all_off) ? 1 : 0;
    }
    bench_require(active > 0 && active_all_off < active, "the server's switches turn addons off");
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_result); }
