// The in-game menu's cost per frame and per mouse event: the video page's widgets built,
// the same built and drawn into a list (the work of one rebuilt frame with the page
// open), and one slider drag (a rebuild of the page and the value set from the mouse).
#include <benchmark/benchmark.h>

#include "menu/in_game_menu.h"

namespace {

void BM_VideoPageWidgets(benchmark::State& state) {
    const GameOptions options;
    InGameMenu menu;
    menu.page = InGamePage::Video;
    for (auto _ : state) benchmark::DoNotOptimize(menu_build_widgets(menu, options, 1280, 720, 0));
}
BENCHMARK(BM_VideoPageWidgets);

void BM_VideoPageBuiltAndDrawn(benchmark::State& state) {
    const GameOptions options;
    InGameMenu menu;
    menu.page = InGamePage::Video;
    UiDrawList list;
    for (auto _ : state) {
        ui_clear(list);
        menu_draw(menu, list, options, MenuPointer{640, 200, 1280, 720, 0});
        benchmark::DoNotOptimize(list.vertices.data());
    }
}
BENCHMARK(BM_VideoPageBuiltAndDrawn);

void BM_SliderDrag(benchmark::State& state) {
    GameOptions options;
    InGameMenu menu;
    menu.page = InGamePage::Sound;
    menu.held_slider = static_cast<uint8_t>(MenuAction::MasterVolume);
    float x = 200;
    for (auto _ : state) {
        x = x > 1000 ? 200 : x + 7;
        benchmark::DoNotOptimize(menu_drag_slider(menu, options, MenuPointer{x, 150, 1280, 720, 0}));
    }
}
BENCHMARK(BM_SliderDrag);

}  // namespace

BENCHMARK_MAIN();
