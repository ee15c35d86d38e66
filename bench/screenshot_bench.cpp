// The screenshot writer on a 1920 x 1080 frame: filtering, our fixed-Huffman zlib
// stream and the whole PNG with its write, beside zlib's level 1 on the same filtered
// rows (time and size); and what the game thread itself spends, the pixel read and the
// flip of the rows, where a display is set.
//
// Run: build-*/screenshot_bench [--benchmark_filter=...]
#include "addons/screenshot_capture.h"
#include "addons/screenshot_png.h"
#include "addons/screenshot_save.h"
#include "bench_check.h"
#include "bench_gl_context.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <filesystem>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kWidth = 1920, kHeight = 1080;

// A frame like the game's: a sky gradient over terrain of 16 x 16 textures drawn at
// sizes that shrink towards the horizon, with a little shading noise, and flat HUD bars.
const Bytes& frame() {
    static const Bytes pixels = [] {
        Bytes rgb(size_t{kWidth} * kHeight * 3);
        uint64_t state = 0x9E3779B97F4A7C15ull;
        auto noise = [&] {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            return uint8_t(state & 7);
        };
        uint8_t texture[16][16][3];
        for (auto& row : texture)
            for (auto& texel : row)
                for (uint8_t& c : texel) c = uint8_t(60 + (noise() << 4));
        const uint32_t horizon = kHeight * 2 / 5;
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                uint8_t* p = &rgb[(size_t{y} * kWidth + x) * 3];
                if (y < horizon) {
                    p[0] = uint8_t(120 + y / 16), p[1] = uint8_t(167 + y / 24), p[2] = 255;
                } else if (y > kHeight - 60 && x > 660 && x < 1260) {
                    p[0] = p[1] = p[2] = uint8_t((x / 66) % 2 ? 40 : 90);
                } else {
                    const uint32_t scale = 1 + (y - horizon) / 40;
                    const auto& t = texture[(y / scale) % 16][(x / scale) % 16];
                    const uint8_t shade = noise();
                    p[0] = uint8_t(t[0] - shade), p[1] = uint8_t(t[1] - shade), p[2] = uint8_t(t[2] / 2);
                }
            }
        }
        return rgb;
    }();
    return pixels;
}

const Bytes& filtered() {
    static const Bytes rows = png_filter_rows_rgb(frame(), kWidth, kHeight);
    return rows;
}

// Before any timing: zlib inflates our stream to the very rows it was made from.
void check_stream_once() {
    static const bool checked = [] {
        const Bytes stream = zlib_compress_fixed(filtered());
        Bytes back(filtered().size());
        uLongf size = uLongf(back.size());
        bench_require(uncompress(back.data(), &size, stream.data(), uLong(stream.size())) == Z_OK, "zlib inflates it");
        bench_require(size == back.size() && back == filtered(), "the filtered rows come back");
        return true;
    }();
    (void)checked;
}

void BM_FilterRows(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(png_filter_rows_rgb(frame(), kWidth, kHeight));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame().size()));
}
BENCHMARK(BM_FilterRows)->Unit(benchmark::kMillisecond);

void BM_CompressFixed(benchmark::State& state) {
    check_stream_once();
    size_t size = 0;
    for (auto _ : state) size = zlib_compress_fixed(filtered()).size();
    state.counters["MB"] = double(size) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(filtered().size()));
}
BENCHMARK(BM_CompressFixed)->Unit(benchmark::kMillisecond);

void BM_ZlibLevel1(benchmark::State& state) {
    Bytes out(compressBound(uLong(filtered().size())));
    uLongf size = 0;
    for (auto _ : state) {
        size = uLongf(out.size());
        if (compress2(out.data(), &size, filtered().data(), uLong(filtered().size()), 1) != Z_OK) bench_fail("zlib");
    }
    state.counters["MB"] = double(size) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(filtered().size()));
}
BENCHMARK(BM_ZlibLevel1)->Unit(benchmark::kMillisecond);

// The writer thread's whole work: encode, choose the name, write the file.
void BM_SaveScreenshot(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zarn-screenshot-bench";
    std::filesystem::remove_all(folder);
    const LocalTime moment{2025, 3, 7, 9, 5, 41, 0};
    for (auto _ : state) {
        state.PauseTiming();
        ScreenshotJob job{frame(), kWidth, kHeight, false, screenshot_messages_new(), folder};
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
        const ScreenshotResult result = screenshot_save(job, moment);
        if (result.text.find("opgeslagen") == std::string::npos) bench_fail(result.text);
    }
    state.counters["MB"] = double(std::filesystem::file_size(folder / "2025-03-07_09.05.41.png")) / 1e6;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveScreenshot)->Unit(benchmark::kMillisecond);

// The game thread's part alone: the read of the frame and the flip of its rows.
void BM_ReadAndFlip(benchmark::State& state) {
    if (!have_display()) {
        state.SkipWithError("no display");
        return;
    }
    static BenchGlContext context = open_bench_gl_context();
    for (auto _ : state) benchmark::DoNotOptimize(screenshot_read_pixels(context.gl, kWidth, kHeight, FrameRows::BottomUp));
}
BENCHMARK(BM_ReadAndFlip)->Unit(benchmark::kMillisecond);

void BM_FlipOnly(benchmark::State& state) {
    Bytes rgb = frame();
    for (auto _ : state) screenshot_flip_rows(rgb, kWidth, kHeight);
}
BENCHMARK(BM_FlipOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
