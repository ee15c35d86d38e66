// Our PNG decoder against libpng, side by side on the same files: a 4096x4096 RGBA
// texture, a 1024x1024 RGB image and a 256x256 RGBA texture, all written at start-up
// by libpng's own writer with its default adaptive filtering. Both decoders produce
// 8-bit RGBA (libpng through its simplified API).
//
// Run: build-*/png_bench [--benchmark_filter=...]
#include "foundation/png.h"
#include "bench_check.h"

#include <benchmark/benchmark.h>
#include <libpng16/png.h>  // libpng; "png.h" is ours

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Texture-like pixels: smooth gradients, flat patches and a little noise, so that
// every filter type is chosen somewhere and the data compresses about as well as
// real textures do.
Bytes make_pixels(uint32_t width, uint32_t height, int channels) {
    Bytes pixels(size_t{width} * height * channels);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto noise = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<uint8_t>(state & 7);
    };
    size_t i = 0;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            bool flat = ((x / 64) + (y / 64)) % 5 == 0;
            uint8_t base[4] = {static_cast<uint8_t>(x / 16 + y / 32), static_cast<uint8_t>(y / 16),
                               static_cast<uint8_t>((x ^ y) / 32), static_cast<uint8_t>(255 - (x + y) / 64)};
            for (int c = 0; c < channels; ++c)
                pixels[i++] = flat ? base[c] & 0xF0 : static_cast<uint8_t>(base[c] + noise());
        }
    }
    return pixels;
}

void write_callback(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

Bytes libpng_encode(uint32_t width, uint32_t height, int channels) {
    Bytes pixels = make_pixels(width, height, channels);
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_set_write_fn(png, &out, write_callback, nullptr);
    png_set_IHDR(png, info, width, height, 8, channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, pixels.data() + size_t{y} * width * channels);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

const Bytes& image(uint32_t size, int channels) {
    static std::map<std::pair<uint32_t, int>, Bytes> cache;
    auto& slot = cache[{size, channels}];
    if (slot.empty()) slot = libpng_encode(size, size, channels);
    return slot;
}

Bytes libpng_decode(const Bytes& file) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, file.data(), file.size())) std::abort();
    img.format = PNG_FORMAT_RGBA;
    Bytes rgba(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgba.data(), 0, nullptr)) std::abort();
    return rgba;
}

void set_counters(benchmark::State& state, const Bytes& file) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
    state.counters["png_bytes"] = static_cast<double>(file.size());
}

void BM_Zarn(benchmark::State& state) {
    const Bytes& file = image(static_cast<uint32_t>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        auto decoded = png_decode(file);
        if (!decoded.ok()) std::abort();
        benchmark::DoNotOptimize(decoded->rgba.data());
    }
    set_counters(state, file);
}

void BM_Libpng(benchmark::State& state) {
    const Bytes& file = image(static_cast<uint32_t>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        Bytes rgba = libpng_decode(file);
        benchmark::DoNotOptimize(rgba.data());
    }
    set_counters(state, file);
}

// Both decoders give the same RGBA pixels for every timed image.
void check_same() {
    for (auto [size, channels] : {std::pair{4096u, 4}, std::pair{1024u, 3}, std::pair{256u, 4}}) {
        auto ours = png_decode(image(size, channels));
        bench_require(ours.ok() && ours->rgba == libpng_decode(image(size, channels)),
                      "pixels differ from libpng's at " + std::to_string(size) + "x" + std::to_string(size) + " (" +
                          std::to_string(channels) + " channels)");
    }
}

}  // namespace

BENCHMARK(BM_Zarn)->Args({4096, 4})->Args({1024, 3})->Args({256, 4})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libpng)->Args({4096, 4})->Args({1024, 3})->Args({256, 4})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench_main(argc, argv, check_same); }
