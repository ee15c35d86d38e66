// The frame loop's own cost and the start-up to the first frame, each beside the bare
// minimum a GLX program needs for the same thing: a clear and a swap per frame, and a
// window with its context and one swapped frame. Needs an X server with GLX; without a
// display start one that stays up between clients, `Xvfb :9 -screen 0 1920x1080x24
// -noreset &`, and run `DISPLAY=:9 build-bench/window_bench`.
//
// The aims: an empty 1280x720 frame within 20 µs of the bare clear-and-swap; the start
// within 20 ms and 10 MB of the bare start.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>

#include "bench_check.h"
#include "bench_gl_context.h"
#include "client/frame_loop.h"
#include "platform/window.h"
#include "render/gl_functions.h"

namespace {

void clear_and_swap(BenchGlContext& context) {
    context.gl.glViewport(0, 0, 1280, 720);
    context.gl.glClearColor(0.08f, 0.09f, 0.11f, 1.0f);
    context.gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    window_swap_buffers(context.window);
}

void BM_BareClearAndSwap(benchmark::State& state) {
    if (!have_display()) return state.SkipWithError("no DISPLAY");
    BenchGlContext context = open_bench_gl_context();
    for (auto _ : state) clear_and_swap(context);
}
BENCHMARK(BM_BareClearAndSwap)->Unit(benchmark::kMicrosecond);

void BM_EmptyFrame(benchmark::State& state) {
    if (!have_display()) return state.SkipWithError("no DISPLAY");
    BenchGlContext context = open_bench_gl_context();
    FrameIo io = frame_io_for_window(context.window, context.gl);
    io.save_options = [](const GameOptions&) {};
    FrameState frame;
    frame.timing.previous_instant = io.clock.now_nanos();
    for (auto _ : state) {
        if (frame_run(frame, io) != FrameEnd::Continue) return state.SkipWithError("the window closed");
    }
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

// Start-up, repeated in one process: later rounds find the driver loaded, as a second
// run of either program finds it in the page cache. Resident memory is read once the
// first frame is swapped.
void BM_BareStartToFirstFrame(benchmark::State& state) {
    if (!have_display()) return state.SkipWithError("no DISPLAY");
    for (auto _ : state) {
        BenchGlContext context = open_bench_gl_context();
        clear_and_swap(context);
        context.gl.glFinish();
        state.counters["resident_MB"] = static_cast<double>(process_memory_usage().resident) / 1e6;
    }
}
BENCHMARK(BM_BareStartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

// The game's first frame as start-up runs it: input started and every setting applied.
struct FirstFrame {
    FrameIo io;
    FrameState frame;
};

FirstFrame first_frame(BenchGlContext& context) {
    window_start_input(context.window);
    FirstFrame first{frame_io_for_window(context.window, context.gl), {}};
    first.io.save_options = [](const GameOptions&) {};
    first.frame.timing.previous_instant = first.io.clock.now_nanos();
    for (uint8_t id : {setting_id::kRenderDistance, setting_id::kVsync, setting_id::kSmoothLight,
                       setting_id::kFullscreen, setting_id::kGuiScale}) {
        first.frame.pending_ui_actions.push_back(UiAction::setting(id));
    }
    return first;
}

void BM_GameStartToFirstFrame(benchmark::State& state) {
    if (!have_display()) return state.SkipWithError("no DISPLAY");
    for (auto _ : state) {
        BenchGlContext context = open_bench_gl_context();
        FirstFrame first = first_frame(context);
        frame_run(first.frame, first.io);
        context.gl.glFinish();
        state.counters["resident_MB"] = static_cast<double>(process_memory_usage().resident) / 1e6;
    }
}
BENCHMARK(BM_GameStartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

// Both timed frames, once before the timings: the bare one leaves its clear colour in
// the frame, and the game's frame runs on (an ended frame would be timed as a cheap
// one), also the first one with its setting changes.
void check_frames() {
    if (!have_display()) return;
    BenchGlContext context = open_bench_gl_context();
    context.gl.glViewport(0, 0, 1280, 720);
    context.gl.glClearColor(0.08f, 0.09f, 0.11f, 1.0f);
    context.gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    std::array<uint8_t, 4> pixel{};
    context.gl.glReadPixels(640, 360, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    const auto near = [](uint8_t got, int wanted) { return got >= wanted - 1 && got <= wanted + 1; };
    bench_require(near(pixel[0], 20) && near(pixel[1], 23) && near(pixel[2], 28), "the bare frame clears to its colour");

    FirstFrame first = first_frame(context);
    for (int i = 0; i < 5; ++i)
        bench_require(frame_run(first.frame, first.io) == FrameEnd::Continue, "the game's frame runs on");
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_frames); }
