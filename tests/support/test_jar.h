// Small hand-made client jars for the game-data tests: a real ZIP of stored entries
// written to a temporary file, and RGBA images written as PNG files (stored DEFLATE
// blocks), so that each test shows one fault with a few files of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "foundation/checksum.h"
#include "foundation/png.h"

namespace test_jar_detail {

// Little-endian, for ZIP fields and the lengths of stored DEFLATE blocks; PNG and zlib integers go
// through put32_be instead.
inline void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
// High byte first: 300 becomes 00 00 01 2C.
inline void put32_be(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

}  // namespace test_jar_detail

// A PNG of 8-bit RGBA pixels, rows from the top, width * height * 4 bytes.
inline std::vector<uint8_t> test_png(uint32_t width, uint32_t height, std::span<const uint8_t> rgba) {
    using namespace test_jar_detail;
    // The scanlines before compression: a row is its filter byte followed by its pixels, so a 2 x
    // 2 image takes 2 * (1 + 8) = 18 bytes.
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < height; ++y) {
        // Filter type 0 means the row's bytes are stored as they are, with no prediction from
        // neighbouring pixels.
        raw.push_back(0);
        // rgba must hold at least width * height * 4 bytes; the copy does not check, and a shorter
        // span would be read past its end.
        raw.insert(raw.end(), rgba.begin() + y * width * 4, rgba.begin() + (y + 1) * width * 4);
    }
    std::vector<uint8_t> zlib = {0x78, 0x01};
    size_t at = 0;
    // The body runs at least once, so an image of height 0 still gets the final block that a
    // DEFLATE stream must have.
    do {
        // A stored block's length field has 16 bits, so longer data is split: 70000 bytes become
        // blocks of 65535 and 4465.
        const size_t n = std::min<size_t>(raw.size() - at, 65535);
        // Bit 0 marks the last block and the two type bits are 0 for stored; the length starts on
        // the next byte boundary, so the header fills a whole byte.
        zlib.push_back(at + n == raw.size() ? 1 : 0);
        put16(zlib, static_cast<uint32_t>(n));
        // The length is repeated as its one's complement, which decoders check: 18 is followed by
        // 0xFFED.
        put16(zlib, static_cast<uint32_t>(~n & 0xFFFF));
        zlib.insert(zlib.end(), raw.begin() + at, raw.begin() + at + n);
        at += n;
    } while (at < raw.size());
    // The zlib checksum covers the uncompressed bytes, filter bytes included, and not the block
    // headers.
    put32_be(zlib, adler32(kAdler32Initial, raw));

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    put32_be(header, width);
    put32_be(header, height);
    // Bit depth 8 and colour type 6 (RGBA), then the standard compression and filter methods and
    // no interlacing; these must agree with the four bytes per pixel copied above.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    png_write_chunk(png, "IHDR", header);
    png_write_chunk(png, "IDAT", zlib);
    png_write_chunk(png, "IEND", {});
    return png;
}

// An image of one colour.
inline std::vector<uint8_t> test_png_filled(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b,
                                            uint8_t a = 255) {
    std::vector<uint8_t> rgba;
    for (uint32_t i = 0; i < width * height; ++i) rgba.insert(rgba.end(), {r, g, b, a});
    return test_png(width, height, rgba);
}

// Entries by full name; text and bytes alike.
struct TestJar {
    // Being a map, it keeps one entry per name, the last one added, and the archive lists entries
    // in name order whatever the order of the calls.
    std::map<std::string, std::vector<uint8_t>> entries;

    // A string literal passed here ends at its first zero byte, so binary content belongs in the
    // vector overload. Returning the jar lets calls be chained.
    TestJar& add(std::string name, std::string_view text) {
        entries[std::move(name)] = std::vector<uint8_t>(text.begin(), text.end());
        return *this;
    }
    TestJar& add(std::string name, std::vector<uint8_t> bytes) {
        entries[std::move(name)] = std::move(bytes);
        return *this;
    }
    // The name is the path below the models folder without its suffix: "block/stone" becomes
    // assets/minecraft/models/block/stone.json.
    TestJar& model(const std::string& name, std::string_view json) {
        return add("assets/minecraft/models/" + name + ".json", json);
    }
    TestJar& blockstate(const std::string& block, std::string_view json) {
        return add("assets/minecraft/blockstates/" + block + ".json", json);
    }
    TestJar& texture(const std::string& name, std::vector<uint8_t> png) {
        return add("assets/minecraft/textures/" + name + ".png", std::move(png));
    }

    // Builds the archive in memory afresh at each call, so entries added later appear in the next
    // result.
    std::vector<uint8_t> bytes() const {
        using namespace test_jar_detail;
        std::vector<uint8_t> out, directory;
        for (const auto& [name, data] : entries) {
            // The central record below refers back to this position, so it is taken before the
            // local header is written.
            const uint32_t offset = static_cast<uint32_t>(out.size());
            const uint32_t crc = crc32(kCrc32Initial, data);
            put32(out, 0x04034b50);
            put16(out, 20), put16(out, 0), put16(out, 0), put16(out, 0), put16(out, 0);
            put32(out, crc), put32(out, static_cast<uint32_t>(data.size())), put32(out, static_cast<uint32_t>(data.size()));
            put16(out, static_cast<uint32_t>(name.size())), put16(out, 0);
            out.insert(out.end(), name.begin(), name.end());
            out.insert(out.end(), data.begin(), data.end());

            put32(directory, 0x02014b50);
            put16(directory, 20), put16(directory, 20), put16(directory, 0), put16(directory, 0);
            put16(directory, 0), put16(directory, 0);
            put32(directory, crc), put32(directory, static_cast<uint32_t>(data.size()));
            put32(directory, static_cast<uint32_t>(data.size()));
            put16(directory, static_cast<uint32_t>(name.size()));
            put16(directory, 0), put16(directory, 0), put16(directory, 0), put16(directory, 0);
            put32(directory, 0), put32(directory, offset);
            directory.insert(directory.end(), name.begin(), name.end());
        }
        // Must be read before the directory is appended, since the end record gives the
        // directory's start; with no entries it is 0 and the archive is just the 22-byte end
        // record.
        const uint32_t directory_offset = static_cast<uint32_t>(out.size());
        out.insert(out.end(), directory.begin(), directory.end());
        put32(out, 0x06054b50);
        put16(out, 0), put16(out, 0);
        put16(out, static_cast<uint32_t>(entries.size())), put16(out, static_cast<uint32_t>(entries.size()));
        put32(out, static_cast<uint32_t>(directory.size())), put32(out, directory_offset);
        put16(out, 0);
        return out;
    }

    // Writes the jar to the path and returns it.
    std::filesystem::path write(const std::filesystem::path& path) const {
        const std::vector<uint8_t> data = bytes();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the caller gets the path.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                    static_cast<std::streamsize>(data.size()));
        return path;
    }
};

// A fresh folder below the system's temporary folder, named after the running test.
inline std::filesystem::path test_scratch_dir(std::string_view name) {
    // The process id keeps test programs running at once apart; a second call with the same name
    // in one process empties the same folder again.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("zarn-" + std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
