// The debug overlay's cost per interface rebuild while F3 shows: turning the frame's
// record into its two columns of lines (`debug_overlay_lines`), and drawing those lines
// on their panels, in microseconds.
//
//   build/debug_overlay_bench
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_font.h"
#include "bench_interface.h"
#include "hud/debug_draw.h"
#include "hud/debug_overlay.h"
#include "ui/sprite_atlas.h"

#include "bench_check.h"

namespace {

// Measures the overlay in two stages and checks both on the same record. busy_info supplies the
// record, debug_overlay_lines turns it into a left and a right column, debug_lines_tagged makes
// one list of them, and hud_draw_debug_text draws that list into a UiDrawList. The first benchmark
// times only the conversion; the second prepares its lines beforehand and times only the drawing.
DebugInfo busy_info() { return bench_busy_debug_info(); }

void debug_overlay_lines_frame(benchmark::State& bench) {
    const DebugInfo info = busy_info();
    for (auto _ : bench) {
        DebugColumns columns = debug_overlay_lines(info);
        benchmark::DoNotOptimize(columns.left.data());
        benchmark::DoNotOptimize(columns.right.data());
    }
}
BENCHMARK(debug_overlay_lines_frame)->Unit(benchmark::kMicrosecond);

void debug_overlay_text_drawn(benchmark::State& bench) {
    UiDrawList list = ui_draw_list_from_atlas(sprite_atlas_build({GuiSprite{"font/ascii", std::vector<uint8_t>(128 * 128 * 4, 255), 128, 128}}));
    ui_set_bitmap_font(list, bench_ascii_font());
    const std::vector<DebugLine> lines = debug_lines_tagged(debug_overlay_lines(busy_info()));
    // The same values as in check_result, so the frame that is checked is the one that is timed;
    // change both together.
    HudFrame frame;
    frame.k = 2;
    frame.w = 960;
    frame.h = 540;
    frame.cx = 480;
    for (auto _ : bench) {
        // Starts each pass from an empty list, so the vertices of earlier passes do not pile up.
        ui_clear(list);
        hud_draw_debug_text(list, frame, lines);
        benchmark::DoNotOptimize(list.vertices.data());
    }
}
BENCHMARK(debug_overlay_text_drawn)->Unit(benchmark::kMicrosecond);

// Before timing: the columns hold the record's texts, and the lines draw the same frame
// every time.
void check_result() {
    const DebugColumns columns = debug_overlay_lines(busy_info());
    // Finds the text anywhere within a line, so labels around it do not matter.
    const auto holds = [](const std::vector<std::string>& column, std::string_view text) {
        for (const std::string& line : column)
            if (line.find(text) != std::string::npos) return true;
        return false;
    };
    // Block coordinates round down, not toward zero: -1234.567 must show as block -1235.
    bench_require(holds(columns.left, "XYZ: -1234.567") && holds(columns.left, "Block: -1235 71 9876"),
                  "the left column's position");
    bench_require(holds(columns.right, "Minecraft 26.3") && holds(columns.right, "llvmpipe"),
                  "the right column's version and renderer");
    UiDrawList list = ui_draw_list_from_atlas(sprite_atlas_build({GuiSprite{"font/ascii", std::vector<uint8_t>(128 * 128 * 4, 255), 128, 128}}));
    ui_set_bitmap_font(list, bench_ascii_font());
    const std::vector<DebugLine> lines = debug_lines_tagged(columns);
    HudFrame frame;
    frame.k = 2;
    frame.w = 960;
    frame.h = 540;
    frame.cx = 480;
    // The clearing belongs inside the drawing, so that a repeat gives one frame again and is not
    // added to the last.
    bench_require_repeatable_draw(list, [&](UiDrawList& l) {
        ui_clear(l);
        hud_draw_debug_text(l, frame, lines);
    }, "the debug text");
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_result); }
