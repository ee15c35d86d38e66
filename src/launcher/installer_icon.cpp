/*
 * Draws the icon mark in memory and packs it into an icon file without any image library. For each
 * size, mark_rows computes the pixels, zlib_stored wraps them uncompressed and mark_png adds the
 * PNG chunks. zarn_icon_file then writes a directory of sizes and offsets followed by the images.
 * Byte order differs by layer: PNG fields and the zlib checksum are big-endian, while the icon
 * directory and the deflate block lengths are little-endian.
 */
#include "launcher/installer_icon.h"

#include <algorithm>
#include <cmath>

#include "foundation/checksum.h"
#include "foundation/png.h"

namespace {

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
// Writes the low 16 bits and drops the rest, which put_le32 uses for its lower half: 0x1234
// becomes 34 12.
void put_le16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put_le32(std::vector<uint8_t>& out, uint32_t v) {
    put_le16(out, v & 0xffff);
    put_le16(out, v >> 16);
}

// How much of the pixel at (x, y) lies inside a shape, from 4x4 samples.
template <class Inside>
float coverage(uint32_t x, uint32_t y, Inside inside) {
    // The samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel in each direction. An edge
    // that covers 8 of the 16 gives 0.5, which smooths the outline.
    int hits = 0;
    for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4) ? 1 : 0;
    }
    return hits / 16.0f;
}

// Filtered RGBA rows: each row starts with filter byte 0.
std::vector<uint8_t> mark_rows(uint32_t size) {
    const float s = static_cast<float>(size);
    const float radius = s * 0.22f;
    const float centre = s / 2;
    auto in_square = [&](float px, float py) {
        // dx and dy are the distances past the straight part of the sides, zero in between, so
        // only the corners are rounded. With s = 100 the radius is 22: at (10, 50) dx is 12 and dy
        // 0, and 144 <= 484 is inside; at (2, 2) both are 20, and 800 is outside.
        const float dx = std::max({radius - px, px - (s - radius), 0.0f});
        const float dy = std::max({radius - py, py - (s - radius), 0.0f});
        return dx * dx + dy * dy <= radius * radius;
    };
    auto in_ring = [&](float px, float py) {
        const float d = std::hypot(px - centre, py - centre);
        return d <= s * 0.30f && d >= s * 0.17f;
    };
    std::vector<uint8_t> rows;
    rows.reserve(static_cast<size_t>(size) * (size * 4 + 1));
    for (uint32_t y = 0; y < size; ++y) {
        rows.push_back(0);
        for (uint32_t x = 0; x < size; ++x) {
            // The square's coverage goes into alpha alone and the ring's into the colour. Pixels
            // outside the square keep the accent colour with alpha 0, so soft edges do not pick up
            // a dark fringe.
            const float square = coverage(x, y, in_square);
            const float ring = coverage(x, y, in_ring);
            // The accent colour #C6F35E with the ring in #14161A over it.
            const float r = 0xC6 * (1 - ring) + 0x14 * ring;
            const float g = 0xF3 * (1 - ring) + 0x16 * ring;
            const float b = 0x5E * (1 - ring) + 0x1A * ring;
            // The cast cuts off decimals, so adding 0.5 rounds to the nearest value; full coverage
            // gives 255.5, which still fits as 255.
            rows.push_back(static_cast<uint8_t>(r + 0.5f));
            rows.push_back(static_cast<uint8_t>(g + 0.5f));
            rows.push_back(static_cast<uint8_t>(b + 0.5f));
            rows.push_back(static_cast<uint8_t>(square * 255 + 0.5f));
        }
    }
    return rows;
}

// A zlib stream of stored blocks: the icon is small, so no compression is needed.
std::vector<uint8_t> zlib_stored(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out = {0x78, 0x01};
    size_t at = 0;
    do {
        // A stored block has a 16-bit length, so 65535 bytes is its limit. Size 256 has 256 * 1025
        // = 262400 bytes: four full blocks and a last one of 260. The do-while also writes one
        // final block for empty data, which the format needs.
        const size_t length = std::min<size_t>(65535, data.size() - at);
        const bool last = at + length == data.size();
        out.push_back(last ? 1 : 0);
        put_le16(out, static_cast<uint32_t>(length));
        // The format wants the length repeated with its bits inverted: 260 is written as 04 01 and
        // then FB FE.
        put_le16(out, static_cast<uint32_t>(~length & 0xffff));
        out.insert(out.end(), data.begin() + static_cast<ptrdiff_t>(at), data.begin() + static_cast<ptrdiff_t>(at + length));
        at += length;
    } while (at < data.size());
    // The checksum covers the unpacked rows, without the block headers.
    put_be32(out, adler32(1, data));
    return out;
}

std::vector<uint8_t> mark_png(uint32_t size) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    put_be32(header, size);
    put_be32(header, size);
    // 8 bits per channel, colour type 6 (RGBA), standard compression and filtering, no
    // interlacing. This has to agree with the four bytes per pixel from mark_rows.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    png_write_chunk(png, "IHDR", header);
    png_write_chunk(png, "IDAT", zlib_stored(mark_rows(size)));
    png_write_chunk(png, "IEND", {});
    return png;
}

}  // namespace

std::vector<uint8_t> zarn_icon_file() {
    std::vector<std::vector<uint8_t>> images;
    for (uint32_t size : kIconSizes) images.push_back(mark_png(size));
    std::vector<uint8_t> out;
    put_le16(out, 0);
    put_le16(out, 1);
    put_le16(out, static_cast<uint32_t>(images.size()));
    // The first image follows the 6-byte header and one 16-byte entry per image: 6 + 16 * 7 = 118.
    // Each entry then moves the offset on by its image's length.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const uint32_t size = kIconSizes[i];
        // The field is one byte, so 256 is written as 0, as the icon format prescribes.
        out.push_back(static_cast<uint8_t>(size == 256 ? 0 : size));
        out.push_back(static_cast<uint8_t>(size == 256 ? 0 : size));
        out.push_back(0);
        out.push_back(0);
        put_le16(out, 1);
        put_le16(out, 32);
        put_le32(out, static_cast<uint32_t>(images[i].size()));
        put_le32(out, offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    // The images must follow in the order of the entries, or the offsets above point at the wrong
    // data.
    for (const std::vector<uint8_t>& image : images) out.insert(out.end(), image.begin(), image.end());
    return out;
}
