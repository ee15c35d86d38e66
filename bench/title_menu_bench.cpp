// The title menu's cost per frame: the server list with 1,000 saved servers laid out
// and drawn (only the rows that fit are drawn; the check makes sure of that), the
// title screen drawn, both against a budget of 0.2 ms a frame; and the turning
// panorama beside a plain clear of the same window on the GL driver at hand.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_gl_window.h"
#include "bench_font.h"
#include "client/title_panorama.h"
#include "menu/title_draw.h"
#include "menu/title_layout.h"
#include "ui/primitives.h"

namespace {

constexpr uint32_t kWidth = 1280, kHeight = 720;

TitleMenu server_list_of(size_t count) {
    TitleMenu menu;
    menu.screen = MenuScreen{MenuScreen::Multiplayer{}};
    menu.splash = "Zarn!";
    for (size_t i = 0; i < count; ++i)
        menu.servers.push_back({"Server " + std::to_string(i), "server" + std::to_string(i) + ".example:25565"});
    menu.server_selection = 3;
    return menu;
}

size_t drawn_floats(const TitleMenu& menu) {
    UiDrawList list;
    ui_set_bitmap_font(list, bench_ascii_font());
    title_menu_draw(menu, list, kWidth, kHeight, 640, 200, TitleDrawClock{1'000'000'000, 0});
    return list.vertices.size();
}

void check_visible_rows_only() {
    // The list of 1,000 draws as much as a list of just the rows that fit.
    const size_t fit = visible_server_rows(static_cast<float>(kHeight) / 3);
    bench_require(fit >= 1 && fit < 1000, "some but not all rows fit at 1280 x 720");
    bench_require(drawn_floats(server_list_of(1000)) == drawn_floats(server_list_of(fit)),
                  "the 1,000-server list draws only its visible rows");
}

// Layout and drawing of one frame, timed; "per_frame_ms" beside the 0.2 ms budget.
void frame_of(benchmark::State& state, const TitleMenu& menu) {
    UiDrawList list;
    ui_set_bitmap_font(list, bench_ascii_font());
    uint64_t now = 1'000'000'000;
    for (auto _ : state) {
        now += 16'000'000;
        benchmark::DoNotOptimize(title_menu_layout(menu, kWidth, kHeight));
        ui_clear(list);
        title_menu_draw(menu, list, kWidth, kHeight, 640, 200, TitleDrawClock{now, now / 1'000'000});
        benchmark::DoNotOptimize(list.vertices.data());
    }
    state.counters["budget_ms"] = 0.2;
}

void BM_ServerList1000Frame(benchmark::State& state) { frame_of(state, server_list_of(1000)); }
BENCHMARK(BM_ServerList1000Frame)->Unit(benchmark::kMicrosecond);

void BM_TitleScreenFrame(benchmark::State& state) {
    TitleMenu menu;
    menu.splash = "Ook in het Nederlands!";
    frame_of(state, menu);
}
BENCHMARK(BM_TitleScreenFrame)->Unit(benchmark::kMicrosecond);

// The panorama of six 1024 x 1024 faces drawn over the window; "vs_clear" is its frame
// against a frame of the clear alone.
void BM_PanoramaBesideClear(benchmark::State& state) {
    constexpr uint32_t kSide = 512;
    std::optional<GlTestContext> context = bench_gl_window(state, kSide, kSide);
    if (!context) return;
    const GlFunctions& gl = context->gl;
    std::vector<PngImage> faces;
    for (uint8_t face = 0; face < 6; ++face) {
        PngImage image{std::vector<uint8_t>(size_t{1024} * 1024 * 4, static_cast<uint8_t>(40 * face)), 1024, 1024};
        faces.push_back(std::move(image));
    }
    const auto panorama = title_panorama_new(gl, std::move(faces));
    if (!panorama) bench_fail("the panorama of six equal faces is made");
    const auto clear = [&] {
        gl.glClearColor(0.08f, 0.09f, 0.11f, 1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    };
    using Clock = std::chrono::steady_clock;
    constexpr int kClearFrames = 50;
    const auto clear_start = Clock::now();
    for (int i = 0; i < kClearFrames; ++i) {
        clear();
        gl.glFinish();
    }
    const double clear_only = std::chrono::duration<double>(Clock::now() - clear_start).count() / kClearFrames;
    double total = 0;
    float yaw = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        clear();
        title_panorama_draw(*panorama, gl, kSide, kSide, yaw += 0.04f);
        gl.glFinish();
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["vs_clear"] = total / static_cast<double>(state.iterations()) / clear_only;
    state.counters["clear_us"] = clear_only * 1e6;
}
BENCHMARK(BM_PanoramaBesideClear)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_visible_rows_only); }
