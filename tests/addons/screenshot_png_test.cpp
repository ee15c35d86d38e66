/*
 * Checks the PNG encoder from three sides: exact bytes and tokens for tiny inputs, outside
 * programs for small pictures, and the project's own inflater for large ones. Pictures pass
 * through png_filter_rows_rgb, which puts a filter byte before each row, and zlib_compress_fixed,
 * which packs the result; png_encode_rgb yields the finished file. Test pictures come from a
 * seeded generator, so a failing shape or seed can be repeated exactly. The token reader decodes
 * just enough of a fixed Huffman block to show which matches the compressor chose, something a
 * round trip alone cannot reveal.
 */
#include "addons/screenshot_png.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "addon_scratch.h"
#include "foundation/inflate.h"
#include "support/platform_skip.h"
#include "support/reference_run.h"
#include "support/test_paths.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The stream is a temporary, so it is flushed and closed when the statement ends. The programs
// started afterwards therefore find the whole file on disk.
void write_bytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A picture with what screenshots have: flat areas, gradients, repeated texture
// patches and noise, so every filter and long and short matches all occur.
Bytes sample_image(uint32_t width, uint32_t height, uint32_t seed) {
    // The standard fixes the output of mt19937, so one seed gives the same noise with every
    // library. Changing the order of the draws below changes every picture.
    std::mt19937 random(seed);
    Bytes texture(16 * 3);
    for (uint8_t& b : texture) b = uint8_t(random());
    Bytes rgb(size_t{width} * height * 3);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &rgb[(size_t{y} * width + x) * 3];
            // Cells of 7 by 5 pixels take their kind from the sum of their column, row and seed,
            // so the kinds run in diagonals. Pixel (8, 5) with seed 1 gives (1 + 1 + 1) % 4 = 3,
            // noise. A picture smaller than a cell has one kind only, chosen by the seed.
            switch ((x / 7 + y / 5 + seed) % 4) {
                case 0: p[0] = 120, p[1] = 167, p[2] = 255; break;
                // The values wrap at 256, so x = 100 gives red 300 - 256 = 44 and the gradient has
                // sharp edges too.
                case 1: p[0] = uint8_t(x * 3), p[1] = uint8_t(y * 5), p[2] = uint8_t(x + y); break;
                // The patch is 4 by 4 pixels and is indexed by picture coordinates, not by
                // position in the cell, so all texture cells line up. Pixel (5, 2) takes texel 1 +
                // 8 = 9, bytes 27 to 29.
                case 2: std::copy_n(&texture[(x % 4 + 4 * (y % 4)) * 3], 3, p); break;
                default: p[0] = uint8_t(random()), p[1] = uint8_t(random()), p[2] = uint8_t(random()); break;
            }
        }
    }
    return rgb;
}

// The literal/length symbols (with the match lengths and distances) of a fixed block.
struct Token {
    uint16_t symbol;
    // Literals keep both at 0, so a literal can be written as {symbol} in expected lists and still
    // compare equal.
    uint32_t length = 0, distance = 0;
    bool operator==(const Token&) const = default;
};

// Expects a valid zlib stream holding a single fixed block whose distances are at most 4. The
// optional results are dereferenced unchecked, and the checksum after the block is not read.
std::vector<Token> fixed_block_tokens(const Bytes& stream) {
    // Both tables are indexed by symbol - 257. Symbol 273 is entry 16, base 35 with 3 extra bits,
    // so extra bits of value 6 give length 41.
    static const uint16_t kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const uint8_t kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    uint8_t lengths[288];
    // All 288 lengths are filled in, even for 286 and 287, which no stream uses, because the
    // canonical codes follow from the complete set of lengths.
    for (int s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    const HuffmanTable table = *inflate_build_table(lengths);
    // The block starts after the two-byte zlib header.
    InflateBitReader reader{std::span(stream).subspan(2)};
    // Reads plain numbers, lowest bit first. It shares the reader's buffer with
    // inflate_decode_symbol, so extra bits continue exactly where the symbol's code stopped; a
    // reader of its own would lose the position.
    auto bits = [&](uint32_t count) {
        uint32_t value = 0;
        for (uint32_t i = 0; i < count; ++i) {
            if (reader.bit_count == 0) {
                reader.bit_buffer = reader.input[reader.position++];
                reader.bit_count = 8;
            }
            value |= (reader.bit_buffer & 1u) << i;
            reader.bit_buffer >>= 1;
            --reader.bit_count;
        }
        return value;
    };
    // The final flag is the first bit and the block type the next two, so flag 1 and type 1 read
    // together as 1 + 1 * 2 = 3.
    EXPECT_EQ(bits(3), 0b011u) << "one final fixed block";
    std::vector<Token> tokens;
    for (;;) {
        const uint16_t symbol = *inflate_decode_symbol(table, reader);
        if (symbol < 256) {
            tokens.push_back({symbol});
            continue;
        }
        if (symbol == 256) break;
        Token token{symbol};
        token.length = kLengthBase[symbol - 257] + bits(kLengthExtra[symbol - 257]);
        uint32_t code = 0;
        // Distance codes are Huffman codes and arrive highest bit first, unlike the extra bits, so
        // they are built by shifting left. Bits 0, 0, 0, 1, 0 give code 2, distance 3.
        for (int i = 0; i < 5; ++i) code = code << 1 | bits(1);
        // Codes 0 to 3 carry no extra bits and mean distances 1 to 4. From 4 on extra bits follow,
        // and since none are read here, the rest of the block would decode out of step.
        EXPECT_LT(code, 4u) << "only short distances in this test";
        token.distance = code + 1;
        tokens.push_back(token);
    }
    return tokens;
}

TEST(ScreenshotPng, EmptyImageAndRunsGiveTheExpectedStream) {
    // After the header come 3 block bits and the 7 zero bits of the end symbol, 10 bits padded to
    // the bytes 03 00. The last four bytes are the Adler-32 of no data, 1, with the high byte
    // first.
    EXPECT_EQ(zlib_compress_fixed({}), (Bytes{0x78, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));

    const Bytes run(300, 0x41);
    const Bytes stream = zlib_compress_fixed(run);
    // One literal, then copies at distance 1 that overlap their own output: 1 + 258 + 41 = 300
    // bytes. 258 is the longest match deflate allows, hence the split.
    EXPECT_EQ(fixed_block_tokens(stream),
              (std::vector<Token>{{0x41}, {285, 258, 1}, {273, 41, 1}}));
    EXPECT_EQ(*zlib_decompress(stream, run.size()), run);
}

// Filter choice on rows made to favour one filter; a row equal to the one above takes
// Up unless None or Sub also score 0.
TEST(ScreenshotPng, EachRowTakesTheFilterOfLeastSum) {
    struct Case {
        const char* name;
        Bytes rgb;
        uint32_t width, height;
        Bytes filter_bytes;
    };
    // In the repeated-pixel row Sub leaves only the first pixel non-zero. Paeth also predicts from
    // the left on a first row, so it ties, and the expected 1 fixes that Sub wins. In the copied
    // row Up and Paeth both leave zeros, and Up wins. Zero width still yields one filter byte per
    // row.
    const Case cases[] = {
        {"zero rows", {}, 4, 0, {}},
        {"zero width", {}, 0, 3, {0, 0, 0}},
        {"black rows score 0 with None", Bytes(2 * 2 * 3, 0), 2, 2, {0, 0}},
        {"a repeated pixel takes Sub", {200, 10, 30, 200, 10, 30, 200, 10, 30}, 3, 1, {1}},
        {"a copied row takes Up", {90, 20, 250, 10, 180, 70, 90, 20, 250, 10, 180, 70}, 2, 2, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes rows = png_filter_rows_rgb(c.rgb, c.width, c.height);
        // Each row is one filter byte plus three bytes per pixel. The loop below steps by that
        // stride, so a wrong size must stop the test first.
        ASSERT_EQ(rows.size(), (size_t{c.width} * 3 + 1) * c.height);
        Bytes types;
        for (uint32_t y = 0; y < c.height; ++y) types.push_back(rows[y * (size_t{c.width} * 3 + 1)]);
        EXPECT_EQ(types, c.filter_bytes);
    }
}

TEST(ScreenshotPng, ShortBuffersAreRefused) {
    // 2 x 2 pixels need 2 * 2 * 3 = 12 bytes, so 11 is the largest size that must fail.
    EXPECT_FALSE(png_encode_rgb(Bytes(11), 2, 2).ok());
    EXPECT_TRUE(png_encode_rgb(Bytes(12), 2, 2).ok());
}

// Python's zlib and an independent transcription of the filter rule, pngcheck, and
// ImageMagick reading the pixels back, over pictures of several shapes.
TEST(ScreenshotPng, FilesMatchPythonPngcheckAndImageMagick) {
    ZARN_SKIP_ON_WINDOWS("starts python3, pngcheck and ImageMagick");
    AddonScratch scratch;
    struct Shape {
        uint32_t width, height;
    };
    uint32_t seed = 1;
    // The single-row shapes have no row above and the single-column ones no pixel to the left, the
    // edges where filters must take zeros. Each shape gets its own seed.
    for (const Shape shape : {Shape{1, 1}, Shape{2, 3}, Shape{97, 41}, Shape{300, 120}, Shape{64, 1}, Shape{1, 64}}) {
        SCOPED_TRACE(std::to_string(shape.width) + " x " + std::to_string(shape.height));
        const Bytes rgb = sample_image(shape.width, shape.height, seed++);
        auto png = png_encode_rgb(rgb, shape.width, shape.height);
        ASSERT_TRUE(png.ok()) << png.error().message;
        const std::string file = scratch.path("shot.png"), raw = scratch.path("shot.rgb");
        write_bytes(file, *png);
        write_bytes(raw, rgb);

        // Error output is merged in, so the exact comparison with "ok" below also fails on a stray
        // warning.
        const ReferenceRun check = reference_run("python3 " + test_source_path("/tests/tools/screenshot_png_check.py") + " " +
                                                 file + " " + raw + " " + std::to_string(shape.width) + " " +
                                                 std::to_string(shape.height) + " 2>&1");
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_EQ(check.output, "ok\n");

        const ReferenceRun pngcheck = reference_run("pngcheck " + file + " 2>&1");
        EXPECT_EQ(pngcheck.status, 0) << pngcheck.output;

        // Here stdout carries the raw pixels, so error text is dropped; merged in, it would spoil
        // the comparison.
        const ReferenceRun magick = reference_run("convert " + file + " -depth 8 rgb:- 2>/dev/null");
        EXPECT_EQ(magick.status, 0);
        EXPECT_TRUE(magick.output == std::string(rgb.begin(), rgb.end())) << "ImageMagick reads other pixels";
    }
}

// Long pictures with every kind of content round-trip through the project's own
// inflater (this runs under Wine too).
TEST(ScreenshotPng, StreamsInflateToTheFilteredRows) {
    for (uint32_t seed : {3u, 4u}) {
        // The filtered rows come to 90 * (640 * 3 + 1) = 172890 bytes, over five times deflate's
        // 32 KiB window, so matches must also respect the farthest distance allowed.
        const Bytes rgb = sample_image(640, 90, seed);
        const Bytes rows = png_filter_rows_rgb(rgb, 640, 90);
        const Bytes stream = zlib_compress_fixed(rows);
        EXPECT_LT(stream.size(), rows.size());
        auto back = zlib_decompress(stream, rows.size());
        ASSERT_TRUE(back.ok()) << back.error().message;
        EXPECT_TRUE(*back == rows);
    }
}

}  // namespace
