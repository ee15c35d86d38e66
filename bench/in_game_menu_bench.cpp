// The in-game menu's cost per frame and per mouse event: the video page's widgets built,
// the same built and drawn into a list (the work of one rebuilt frame with the page
// open), and one slider drag (a rebuild of the page and the value set from the mouse).
#include <benchmark/benchmark.h>

#include "bench_check.h"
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


// Before timing: the video page has its widgets, the frame draws them the same each
// time, and dragging the master volume's handle to the slider's right end sets the
// volume to its top.
void check_result() {
    const GameOptions defaults;
    InGameMenu menu;
    menu.page = InGamePage::Video;
    const MenuWidgets built = menu_build_widgets(menu, defaults, 1280, 720, 0);
    bench_require(built.widgets.size() > 4, "the video page has its widgets");
    UiDrawList list;
    bench_require_repeatable_draw(list, [&](UiDrawList& l) {
        ui_clear(l);
        menu_draw(menu, l, defaults, MenuPointer{640, 200, 1280, 720, 0});
    }, "the video page");
    InGameMenu sound;
    sound.page = InGamePage::Sound;
    sound.held_slider = static_cast<uint8_t>(MenuAction::MasterVolume);
    GameOptions options;
    (void)menu_drag_slider(sound, options, MenuPointer{1279, 150, 1280, 720, 0});
    const float top = options_slider_position(MenuAction::MasterVolume, 0, options);
    (void)menu_drag_slider(sound, options, MenuPointer{0, 150, 1280, 720, 0});
    const float bottom = options_slider_position(MenuAction::MasterVolume, 0, options);
    bench_require(top == 1.0f && bottom == 0.0f, "dragging the master volume to either end");
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_result); }
