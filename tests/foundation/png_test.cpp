/*
 * Tests the PNG decoder and chunk writer with files built in memory and with files from outside
 * tools. The helpers build from the inside out: raw rows with their filter bytes are wrapped in
 * zlib data, that goes into an IDAT chunk, and the chunks follow the signature. Because this
 * layout is fixed, tests damage a file by changing a byte at a computed offset and then compare
 * the exact error message. Processor features are global state, so a test that switches them off
 * holds a guard that puts them back.
 */
#include "foundation/png.h"

#include "foundation/checksum.h"
#include "platform/cpu.h"
#include "support/platform_skip.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
namespace png_test {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty result and no error, so callers have to compare the
// size or contents.
Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream closes when the function returns, so the data is written out before another program
// is started on the file.
void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The shift is signed on purpose: the loop ends when it reaches -8, a test an unsigned counter
// could never fail.
void put_be32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// zlib data made of stored blocks: simple enough to be right by inspection.
Bytes zlib_stored(const Bytes& raw) {
    // The two header bytes select deflate with a 32 KiB window, and as the number 0x7801 they are
    // a multiple of 31, which zlib requires.
    Bytes out = {0x78, 0x01};
    size_t pos = 0;
    // The body runs at least once, so empty input still gets the final block that the stream
    // needs.
    do {
        // A stored block has a 16-bit length, so 65535 is its maximum. For example, 131072 bytes
        // become blocks of 65535, 65535 and 2.
        size_t n = std::min<size_t>(raw.size() - pos, 65535);
        bool last = pos + n == raw.size();
        // Bit 0 marks the final block and the two bits above it, both zero, mean stored. The rest
        // of the byte is padding, because the length starts on a byte boundary.
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<uint8_t>(n));
        out.push_back(static_cast<uint8_t>(n >> 8));
        // The length is repeated as its ones' complement, low byte first like the length itself.
        out.push_back(static_cast<uint8_t>(~n));
        out.push_back(static_cast<uint8_t>(~n >> 8));
        out.insert(out.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
        pos += n;
    } while (pos < raw.size());
    // The checksum covers the uncompressed bytes and is stored high byte first, unlike the block
    // lengths. Adler-32 starts from 1.
    put_be32(out, adler32(1, raw));
    return out;
}

// Lays out the 13 bytes of IHDR. The two zeros are the compression and filter methods. Nothing is
// validated, because the error tests need impossible headers.
Bytes ihdr(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour_type, uint8_t interlace = 0) {
    Bytes data;
    put_be32(data, width);
    put_be32(data, height);
    data.insert(data.end(), {depth, colour_type, 0, 0, interlace});
    return data;
}

struct Chunk {
    std::string type;
    Bytes data;
};

// Adds only the chunks it is given, so callers can leave out, repeat or reorder them. With IHDR
// first, its data starts at offset 16 and the next chunk at 8 + 25 = 33, since a chunk adds 12
// bytes to its data. Tests that patch bytes depend on these offsets.
Bytes png_file(const std::vector<Chunk>& chunks) {
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const Chunk& c : chunks) png_write_chunk(out, c.type, c.data);
    return out;
}

// A 2x2 palette image with filter-0 rows; the palette has three entries.
Bytes palette_png(const Bytes& indices = {0, 1, 2, 1}) {
    Bytes raw = {0, indices[0], indices[1], 0, indices[2], indices[3]};
    return png_file({{"IHDR", ihdr(2, 2, 8, 3)},
                     {"PLTE", {10, 20, 30, 40, 50, 60, 70, 80, 90}},
                     {"IDAT", zlib_stored(raw)},
                     {"IEND", {}}});
}

// Success is returned as a text of its own, so a file that should have failed shows up as an
// ordinary message mismatch. Along the way it checks that a failure is of the InvalidData kind.
std::string decode_error(const Bytes& file, uint64_t limit = kPngMaxRgbaBytes) {
    auto result = png_decode(file, limit);
    if (result.ok()) return "(geslaagd)";
    EXPECT_EQ(result.error().kind, ErrorKind::InvalidData);
    return result.error().message;
}

// The exit status is dropped, so a caller that needs it must have the command print it. If the
// command cannot be started, the result is empty.
std::string run_output(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Restores the real processor features after a test forced the portable paths.
struct FeatureGuard {
    // Taken at construction, so the guard must exist before the first override. The destructor
    // also runs when a failed ASSERT leaves the test early.
    CpuFeatures saved = cpu_features();
    ~FeatureGuard() { cpu_features_override(saved); }
};

// Every colour type and bit depth, tRNS forms and all five filters, from an
// independent writer and from ImageMagick's encoder, against ImageMagick's decoder.
// 16-bit samples are reduced to their high byte by design, where ImageMagick's
// "-depth 8" rounds (v / 257): they are compared with the high bytes of its 16-bit
// output, which for depths up to 8 is also exactly its 8-bit output.
TEST(Png, DecodesLikeImageMagick) {
    ZARN_SKIP_ON_WINDOWS("starts python3 and ImageMagick");
    const std::string dir = test_binary_path("/png_cases");
    const std::string command = "python3 " + test_source_path("/tests/tools/png_cases.py") + " " + dir;
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream list(dir + "/cases.txt");
    std::vector<std::string> names;
    for (std::string name; std::getline(list, name);)
        if (!name.empty()) names.push_back(name);
    // Without a lower limit, an empty or cut-off list would let the loops below pass with little
    // or nothing tested.
    ASSERT_GE(names.size(), 40u);

    FeatureGuard guard;
    // The pass with the real features has to come first, because the override stays in force until
    // the guard is destroyed.
    for (bool portable : {false, true}) {
        if (portable) cpu_features_override(CpuFeatures{});
        for (const std::string& name : names) {
            SCOPED_TRACE(name + (portable ? " (portable)" : ""));
            Bytes file = read_file(dir + "/" + name + ".png");
            auto image = png_decode(file);
            ASSERT_TRUE(image.ok()) << image.error().message;
            Bytes wide = read_file(dir + "/" + name + ".rgba16");
            // Four channels of two bytes make 8 bytes per pixel. The check also catches a missing
            // reference file and keeps the indexing below in range.
            ASSERT_EQ(wide.size(), size_t{image->width} * image->height * 8);
            Bytes expected(wide.size() / 2);
            for (size_t i = 0; i < expected.size(); ++i) expected[i] = wide[2 * i];  // big-endian
            ASSERT_EQ(image->rgba.size(), expected.size());
            // Starts at the size, which means that no difference was found. The first mismatch
            // ends the search, so a failure reports one pixel and not two whole buffers.
            size_t first_difference = image->rgba.size();
            for (size_t i = 0; i < expected.size() && first_difference == expected.size(); ++i)
                if (image->rgba[i] != expected[i]) first_difference = i;
            // The message indexes the pixels at the difference, which would be out of range when
            // there is none. That is fine because the streamed part is evaluated only when the
            // comparison fails.
            EXPECT_EQ(first_difference, expected.size())
                << "pixel " << first_difference / 4 << " channel " << first_difference % 4 << ": "
                << int(image->rgba[first_difference]) << " != " << int(expected[first_difference]);
            // Byte 24 is the bit depth: 8 for the signature, 8 for the chunk's length and type,
            // then 4 each for width and height.
            if (file[24] <= 8) {
                EXPECT_EQ(image->rgba, read_file(dir + "/" + name + ".rgba8"));
            }
        }
    }
}

// Most cases change one thing in a file that would otherwise decode, so the message can be tied to
// that change. The exact texts also fix which check comes first when several would fail.
TEST(Png, ErrorsForDamagedFiles) {
    const Bytes good = palette_png();
    // If the undamaged file did not decode, the errors of the copies derived from it would prove
    // nothing.
    ASSERT_TRUE(png_decode(good).ok());
    const Bytes one_pixel_rows = {0, 1, 2, 3, 4, 0, 1, 2, 3, 4};  // 1x2 RGBA, 8 bits
    auto rgba_1x2 = [&](Bytes header, Bytes raw) {
        return png_file({{"IHDR", std::move(header)}, {"IDAT", zlib_stored(raw)}, {"IEND", {}}});
    };
    Bytes truncated = good;
    truncated.resize(8 + 8 + 5);  // inside IHDR's data
    Bytes long_length = good;
    // The length is stored high byte first, so offset 11 is its lowest byte and the claim becomes
    // 200 bytes.
    long_length[8 + 3] = 200;  // IHDR claims 200 bytes
    Bytes twelve = ihdr(1, 2, 8, 6);
    twelve.pop_back();
    Bytes short_ihdr = png_file({{"IHDR", twelve},
                                 {"IDAT", zlib_stored(one_pixel_rows)}});
    Bytes bad_zlib = rgba_1x2(ihdr(1, 2, 8, 6), one_pixel_rows);
    // This offset skips the signature, the whole IHDR chunk and the length and type of IDAT, which
    // leads to the first zlib byte.
    bad_zlib[8 + 25 + 8] = 0x79;  // CMF with method 9
    Bytes extra_row = one_pixel_rows;
    // A row is 5 bytes, a filter byte and one RGBA pixel, so this makes 15 bytes where the header
    // allows 10.
    extra_row.insert(extra_row.end(), {0, 9, 9, 9, 9});
    Bytes short_row = one_pixel_rows;
    short_row.pop_back();
    Bytes bad_filter = one_pixel_rows;
    // Index 5 is the filter byte of the second row. Filters run from 0 to 4, so 5 is the first
    // unknown one.
    bad_filter[5] = 5;

    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"empty", {}, "geen PNG-bestand"},
        {"signature alone minus one byte", Bytes(good.begin(), good.begin() + 7), "geen PNG-bestand"},
        {"wrong signature", [&] { Bytes b = good; b[1] = 'p'; return b; }(), "geen PNG-bestand"},
        {"signature alone", Bytes(good.begin(), good.begin() + 8), "PNG heeft een ongeldig formaat"},
        {"chunk data cut off", truncated, "PNG is afgebroken"},
        {"length past the end", long_length, "PNG is afgebroken"},
        {"no IHDR", png_file({{"IDAT", zlib_stored(one_pixel_rows)}}), "PNG heeft een ongeldig formaat"},
        {"IHDR of 12 bytes is ignored", short_ihdr, "PNG heeft een ongeldig formaat"},
        {"width 0", rgba_1x2(ihdr(0, 2, 8, 6), one_pixel_rows), "PNG heeft een ongeldig formaat"},
        {"width 4097", rgba_1x2(ihdr(4097, 2, 8, 6), one_pixel_rows), "PNG heeft een ongeldig formaat"},
        {"height 0", rgba_1x2(ihdr(1, 0, 8, 6), one_pixel_rows), "PNG heeft een ongeldig formaat"},
        {"height 65537", rgba_1x2(ihdr(1, 65537, 8, 6), one_pixel_rows), "PNG heeft een ongeldig formaat"},
        {"Adam7", rgba_1x2(ihdr(1, 2, 8, 6, 1), one_pixel_rows), "geïnterlinieerde PNG wordt niet ondersteund"},
        {"interlace 2", rgba_1x2(ihdr(1, 2, 8, 6, 2), one_pixel_rows), "geïnterlinieerde PNG wordt niet ondersteund"},
        {"colour type 1", rgba_1x2(ihdr(1, 2, 8, 1), one_pixel_rows), "onbekend PNG-kleurtype"},
        {"colour type 5", rgba_1x2(ihdr(1, 2, 8, 5), one_pixel_rows), "onbekend PNG-kleurtype"},
        {"colour type 7", rgba_1x2(ihdr(1, 2, 8, 7), one_pixel_rows), "onbekend PNG-kleurtype"},
        {"RGB at 4 bits", rgba_1x2(ihdr(1, 2, 4, 2), one_pixel_rows), "onbekende PNG-bitdiepte"},
        {"RGBA at 1 bit", rgba_1x2(ihdr(1, 2, 1, 6), one_pixel_rows), "onbekende PNG-bitdiepte"},
        {"grey at 3 bits", rgba_1x2(ihdr(1, 2, 3, 0), one_pixel_rows), "onbekende PNG-bitdiepte"},
        {"grey+alpha at 2 bits", rgba_1x2(ihdr(1, 2, 2, 4), one_pixel_rows), "onbekende PNG-bitdiepte"},
        {"palette at 32 bits", rgba_1x2(ihdr(1, 2, 32, 3), one_pixel_rows), "onbekende PNG-bitdiepte"},
        {"no IDAT", png_file({{"IHDR", ihdr(1, 2, 8, 6)}, {"IEND", {}}}), "zlib-data is te kort"},
        {"damaged zlib header", bad_zlib, "ongeldige zlib-header"},
        {"one row too many", rgba_1x2(ihdr(1, 2, 8, 6), extra_row), "uitgepakte data is te groot"},
        {"one byte too few", rgba_1x2(ihdr(1, 2, 8, 6), short_row), "PNG bevat te weinig pixels"},
        {"filter 5", rgba_1x2(ihdr(1, 2, 8, 6), bad_filter), "onbekend PNG-filter"},
        {"index past the palette", palette_png({0, 1, 3, 1}), "PNG wijst buiten het palet"},
        {"palette image without PLTE",
         png_file({{"IHDR", ihdr(2, 1, 8, 3)}, {"IDAT", zlib_stored({0, 0, 0})}}), "PNG wijst buiten het palet"},
        // Checks run in order: a bad filter in the last row wins over a bad index in the first.
        {"filter fault after palette fault",
         png_file({{"IHDR", ihdr(1, 2, 8, 3)}, {"PLTE", {1, 2, 3}}, {"IDAT", zlib_stored({0, 7, 9, 0})}}),
         "onbekend PNG-filter"},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_error(c.file), c.message) << c.what;
}

// The RGBA buffer is bounded before anything is inflated or allocated: the largest
// header the format allows (4096 x 65536, 1 GiB of pixels) is refused by the default
// limit from a file of a few dozen bytes.
TEST(Png, RefusesImagesAboveTheCallersLimit) {
    Bytes huge = png_file({{"IHDR", ihdr(4096, 65536, 16, 6)}, {"IDAT", zlib_stored({0})}});
    EXPECT_EQ(decode_error(huge), "PNG is te groot");
    // With the limit raised to 4 GiB the size check passes, and the same file fails later because
    // its IDAT inflates to a single byte.
    EXPECT_EQ(decode_error(huge, uint64_t{1} << 32), "PNG bevat te weinig pixels");

    Bytes image = palette_png();  // 2x2: 16 bytes of RGBA
    // The limit is inclusive: 2 x 2 x 4 = 16 bytes fail at 15 and pass at 16.
    EXPECT_EQ(decode_error(image, 15), "PNG is te groot");
    EXPECT_TRUE(png_decode(image, 16).ok());
}

// These are the largest sizes accepted on either side. The table of damaged files holds their
// counterparts, width 4097 and height 65537.
TEST(Png, SizeBounds) {
    auto blank = [](uint32_t width, uint32_t height) {
        // One filter byte plus one grey byte per pixel. All zeros means filter 0 and black.
        Bytes raw(size_t{height} * (width + 1), 0);
        return png_file({{"IHDR", ihdr(width, height, 8, 0)}, {"IDAT", zlib_stored(raw)}});
    };
    auto wide = png_decode(blank(4096, 2));
    ASSERT_TRUE(wide.ok()) << wide.error().message;
    EXPECT_EQ(wide->rgba.size(), 4096u * 2 * 4);
    auto tall = png_decode(blank(1, 65536));
    ASSERT_TRUE(tall.ok()) << tall.error().message;
    EXPECT_EQ(tall->height, 65536u);
    // This is the last byte of the buffer, the alpha of the bottom pixel. Grey without tRNS must
    // come out opaque, so 255 shows that the final row was really written.
    EXPECT_EQ(tall->rgba[65535 * 4 + 3], 255);
}

// What the decoder ignores: CRCs, chunks after IEND, a missing IEND, a cut-off final
// CRC, chunks between IDATs, unknown critical chunks.
TEST(Png, LenientWhereThePixelsDoNotChange) {
    const Bytes raw = {0, 1, 2, 0, 2, 1};
    const Bytes zlib = zlib_stored(raw);
    const Bytes plte = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    const Bytes reference = png_file({{"IHDR", ihdr(2, 2, 8, 3)}, {"PLTE", plte}, {"IDAT", zlib}, {"IEND", {}}});
    auto expected = png_decode(reference);
    ASSERT_TRUE(expected.ok());
    // The rows hold the indices 1, 2 and 2, 1, so the second and third palette entries appear in
    // mirrored order, with alpha 255 since there is no tRNS.
    EXPECT_EQ(expected->rgba, (Bytes{40, 50, 60, 255, 70, 80, 90, 255, 70, 80, 90, 255, 40, 50, 60, 255}));

    Bytes bad_crcs = reference;
    // Both sums land on the first CRC byte: offset 29 after IHDR's 13 data bytes and offset 50
    // after PLTE's 9.
    for (size_t i : {8 + 8 + 13, 8 + 25 + 8 + 9}) bad_crcs[i] ^= 0xFF;  // IHDR's and PLTE's CRC
    Bytes after_iend = reference;
    png_write_chunk(after_iend, "IDAT", zlib);
    png_write_chunk(after_iend, "IHDR", ihdr(9, 9, 8, 2));
    // An empty IEND chunk is exactly 12 bytes: length, type and CRC. Cutting 3 more on the next
    // line leaves IDAT with one byte of its CRC.
    Bytes no_iend(reference.begin(), reference.end() - 12);
    Bytes cut_crc(reference.begin(), reference.end() - 12 - 3);
    // Five bytes are the zlib header plus the first three bytes of the block header. Neither half
    // can be inflated alone, so the decoder must join the IDAT data across the chunks in between.
    // The empty IDAT adds nothing.
    const Bytes half1(zlib.begin(), zlib.begin() + 5), half2(zlib.begin() + 5, zlib.end());
    Bytes split = png_file({{"IHDR", ihdr(2, 2, 8, 3)}, {"IDAT", half1}, {"tEXt", {'a', 0, 'b'}},
                            {"PLTE", plte}, {"ZZZZ", {1}}, {"IDAT", {}}, {"IDAT", half2}});
    Bytes trailing_bytes = reference;
    trailing_bytes.insert(trailing_bytes.end(), {1, 2, 3, 4, 5, 6, 7});

    for (const Bytes& file : {bad_crcs, after_iend, no_iend, cut_crc, split, trailing_bytes}) {
        auto image = png_decode(file);
        ASSERT_TRUE(image.ok()) << image.error().message;
        EXPECT_EQ(image->rgba, expected->rgba);
    }
}

TEST(Png, PaletteAndTransparencyChunkOrder) {
    // Builds a 2x1 palette image with the given chunks between IHDR and IDAT. The default data is
    // a filter byte and the indices 0 and 1, so the result simply lists the first two palette
    // entries with their alphas. A failed decode returns no pixels, which makes the comparison
    // fail as well.
    auto decode = [&](std::vector<Chunk> middle, uint8_t depth = 8, Bytes data = {0, 0, 1}) {
        std::vector<Chunk> chunks = {{"IHDR", ihdr(2, 1, depth, 3)}};
        chunks.insert(chunks.end(), middle.begin(), middle.end());
        chunks.push_back({"IDAT", zlib_stored(data)});
        auto image = png_decode(png_file(chunks));
        EXPECT_TRUE(image.ok()) << image.error().message;
        return image.ok() ? image->rgba : Bytes{};
    };
    const Bytes p1 = {1, 2, 3, 4, 5, 6};
    // tRNS before PLTE has nothing to apply to.
    EXPECT_EQ(decode({{"tRNS", {0, 0}}, {"PLTE", p1}}), (Bytes{1, 2, 3, 255, 4, 5, 6, 255}));
    // A tRNS shorter than the palette leaves the rest opaque; a longer one is cut.
    EXPECT_EQ(decode({{"PLTE", p1}, {"tRNS", {7}}}), (Bytes{1, 2, 3, 7, 4, 5, 6, 255}));
    EXPECT_EQ(decode({{"PLTE", p1}, {"tRNS", {7, 8, 9}}}), (Bytes{1, 2, 3, 7, 4, 5, 6, 8}));
    // A later PLTE replaces the palette, alphas included; a length not a multiple of
    // three is rounded down.
    EXPECT_EQ(decode({{"PLTE", p1}, {"tRNS", {7, 8}}, {"PLTE", {7, 8, 9, 10, 11, 12, 13}}}),
              (Bytes{7, 8, 9, 255, 10, 11, 12, 255}));
    // Palette images at 16 bits take the high byte as the index.
    EXPECT_EQ(decode({{"PLTE", p1}}, 16, {0, 1, 0xFF, 0, 0x22}), (Bytes{4, 5, 6, 255, 1, 2, 3, 255}));
}

// Samples below 8 bits are packed from the high bit down and come back unscaled: in 10110100, the
// 2-bit pixel 1 is 11, so 3. At 16 bits the value is the high byte, while raw keeps all of it.
TEST(Png, ReadSample) {
    const Bytes row = {0b10110100, 0x12, 0x34};
    struct Case {
        uint8_t depth;
        uint32_t pixel;
        uint8_t channels;
        uint32_t channel;
        uint8_t value;
        uint16_t raw;
    };
    const Case cases[] = {
        {1, 0, 1, 0, 1, 1},         {1, 1, 1, 0, 0, 0},         {1, 5, 1, 0, 1, 1},
        {1, 9, 1, 0, 0, 0},  // second byte 0x12, second bit
        {2, 0, 1, 0, 2, 2},         {2, 3, 1, 0, 0, 0},         {2, 1, 1, 0, 3, 3},
        {4, 0, 1, 0, 0xB, 0xB},     {4, 1, 1, 0, 0x4, 0x4},     {4, 3, 1, 0, 0x2, 0x2},
        {8, 1, 1, 0, 0x12, 0x12},   {8, 0, 3, 2, 0x34, 0x34},   {16, 0, 1, 0, 0xB4, 0xB412},
        {16, 0, 2, 1, 0x34, 0x3400},
    };
    // The last case reads a second 16-bit channel from bytes 2 and 3. The row has only three
    // bytes, so the added zero supplies the low half of 0x3400.
    Bytes padded = row;
    padded.push_back(0);
    for (const Case& c : cases) {
        PngRowContext context{padded, c.depth, c.pixel, c.channels, static_cast<uint8_t>(c.depth == 16 ? 2 : 1)};
        PngSample sample = png_read_sample(context, c.channel);
        EXPECT_EQ(sample.value, c.value) << int(c.depth) << " bits, pixel " << c.pixel;
        EXPECT_EQ(sample.raw, c.raw) << int(c.depth) << " bits, pixel " << c.pixel;
    }
}

// The chunk goes after what the buffer already holds, here 0xAA. Length and CRC are stored high
// byte first, and the CRC covers the type, so it is not zero even without data.
TEST(Png, WriteChunkLayout) {
    Bytes out = {0xAA};
    png_write_chunk(out, "IEND", {});
    EXPECT_EQ(out, (Bytes{0xAA, 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
}

// A whole file written through the chunk writer passes pngcheck and reads back.
TEST(Png, WrittenFilePassesPngcheck) {
    ZARN_SKIP_ON_WINDOWS("starts pngcheck");
    const uint32_t width = 5, height = 3;
    Bytes raw;
    // Red grows with x and green with y, so swapped axes or channels would show. Both peak at 200
    // and fit in a byte.
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        for (uint32_t x = 0; x < width; ++x)
            raw.insert(raw.end(), {static_cast<uint8_t>(x * 50), static_cast<uint8_t>(y * 100), 7});
    }
    Bytes file = png_file({{"IHDR", ihdr(width, height, 8, 2)}, {"IDAT", zlib_stored(raw)}, {"IEND", {}}});
    const std::string path = test_binary_path("/png_written.png");
    write_file(path, file);
    // The shell prints the exit status after the report because run_output does not return it.
    // Error output is merged in, so a missing pngcheck is visible in the failure message.
    std::string report = run_output("pngcheck -v " + path + " 2>&1; echo status=$?");
    EXPECT_NE(report.find("No errors detected"), std::string::npos) << report;
    EXPECT_NE(report.find("status=0"), std::string::npos) << report;
    EXPECT_NE(report.find("5 x 3 image, 24-bit RGB"), std::string::npos) << report;

    auto image = png_decode(file);
    ASSERT_TRUE(image.ok());
    // This is the last pixel, x = 4 and y = 2, at byte (2 * 5 + 4) * 4 = 56. Red is 4 * 50 and
    // green 2 * 100, both 200.
    EXPECT_EQ(image->rgba[(2 * width + 4) * 4 + 0], 200);
    EXPECT_EQ(image->rgba[(2 * width + 4) * 4 + 1], 200);
}

}  // namespace png_test
}  // namespace
