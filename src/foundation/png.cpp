// PNG decoding: chunk walk, checks, zlib inflate of the joined IDAT data, row
// unfiltering in place, then conversion to RGBA.
//
// Each row is converted right after it is unfiltered, while it is still in cache;
// RGBA rows at 8 bits need no conversion and are unfiltered straight into the image.
// The common 8-bit layouts have their own conversion loops; everything else goes
// through png_read_sample. Every path yields the same pixels.
#include "foundation/png.h"

#include "foundation/checksum.h"
#include "foundation/inflate.h"
#include "foundation/png_filter.h"

#include <array>
#include <cassert>
#include <cstring>
#include <optional>

namespace {

// The first byte lies outside ASCII and the tail mixes both kinds of line ending, so a file passed
// through a text conversion no longer matches.
constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint32_t kMaxWidth = 4096;
constexpr uint32_t kMaxHeight = 65536;

// Each byte is widened to uint32_t before its shift, because a first byte of 0x80 or more moved up
// 24 bits would not fit a signed int. The caller guarantees four readable bytes.
uint32_t be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The parameter type admits only five-char arrays, a four-letter name plus its terminator, and the
// terminator is left out of the comparison. Case counts, as PNG keeps flags in the case of each
// letter.
bool chunk_is(const uint8_t* type, const char (&name)[5]) { return std::memcmp(type, name, 4) == 0; }

struct PngHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bit_depth = 0;
    uint8_t colour_type = 0;
    uint8_t interlace = 0;
};

// What the chunk walk collects for png_decode. The idat entries are views into the caller's file
// bytes, so they must not outlive them. The colour key holds unscaled samples, and a grey key is
// stored three times.
struct ChunkState {
    PngHeader header;
    std::vector<std::array<uint8_t, 4>> palette;  // RGBA
    std::optional<std::array<uint16_t, 3>> colour_key;
    std::vector<std::span<const uint8_t>> idat;
};

// Samples per pixel. The 0 for an unknown colour type is what check_header tests for, so a new
// type must be added here before it can pass.
uint8_t channels_of(uint8_t colour_type) {
    switch (colour_type) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
    default: return 0;
    }
}

bool depth_allowed(uint8_t colour_type, uint8_t depth) {
    if (colour_type == 0 || colour_type == 3)
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    // Several samples per pixel never pack below a byte, which is why png_read_sample meets its
    // sub-byte depths only in single-channel rows.
    return depth == 8 || depth == 16;
}

// Walks the chunks by their layout: length, type, data, CRC. Without an IHDR of at least 13 bytes
// the header stays zero and check_header refuses it for its width. A repeated IHDR or PLTE
// replaces what the earlier one set, while IDAT views pile up in file order.
Result<ChunkState> read_chunks(std::span<const uint8_t> bytes) {
    if (bytes.size() <= 7 || std::memcmp(bytes.data(), kSignature, 8) != 0)
        return invalid_data("geen PNG-bestand");
    ChunkState state;
    size_t pos = 8;
    // The first test guards the subtraction: after a last chunk with a cut CRC, pos can lie past
    // the end and the difference would wrap. Fewer than eight bytes left over end the walk without
    // an error.
    while (pos <= bytes.size() && bytes.size() - pos >= 8) {
        const uint8_t* head = bytes.data() + pos;
        uint32_t length = be32(head);
        const uint8_t* type = head + 4;
        size_t data_start = pos + 8;
        // Comparing with what is left avoids a sum that could overflow. In a 20-byte file the
        // first chunk's data starts at 16, so a length of 4 passes and 5 is refused.
        if (length > bytes.size() - data_start) return invalid_data("PNG is afgebroken");
        std::span<const uint8_t> data = bytes.subspan(data_start, length);
        if (chunk_is(type, "IHDR")) {
            if (data.size() >= 13) {
                state.header.width = be32(&data[0]);
                state.header.height = be32(&data[4]);
                state.header.bit_depth = data[8];
                state.header.colour_type = data[9];
                state.header.interlace = data[12];
            }
        } else if (chunk_is(type, "PLTE")) {
            state.palette.clear();
            // One or two bytes after the last full triple are ignored: 7 bytes give two entries.
            // Entries start opaque and tRNS may lower their alpha.
            for (size_t i = 0; i + 3 <= data.size(); i += 3)
                state.palette.push_back({data[i], data[i + 1], data[i + 2], 255});
        } else if (chunk_is(type, "tRNS")) {
            // The chunk is interpreted by the colour type known at this point. Palette alphas also
            // need PLTE to have come first, and a later PLTE would set them all back to 255.
            switch (state.header.colour_type) {
            case 3:
                // A short list leaves the remaining entries opaque; a long one is cut at the
                // palette's end.
                for (size_t i = 0; i < data.size() && i < state.palette.size(); ++i)
                    state.palette[i][3] = data[i];
                break;
            case 0:
                if (data.size() >= 2) {
                    uint16_t grey = be16(&data[0]);
                    state.colour_key = std::array<uint16_t, 3>{grey, grey, grey};
                }
                break;
            case 2:
                if (data.size() >= 6)
                    state.colour_key = std::array<uint16_t, 3>{be16(&data[0]), be16(&data[2]), be16(&data[4])};
                break;
            default:
                break;
            }
        } else if (chunk_is(type, "IDAT")) {
            // Skipping empty chunks lets a file with one real IDAT keep the path without a copy in
            // png_decode.
            if (!data.empty()) state.idat.push_back(data);
        } else if (chunk_is(type, "IEND")) {
            break;
        }
        // The CRC is never read, so a last chunk whose CRC is cut off still counts.
        pos = data_start + length + 4;
    }
    return state;
}

// Must pass before png_decode computes sizes: it bounds width * height * 4 to 2^30 and ensures
// that channels and depth are not zero.
Result<void> check_header(const PngHeader& h) {
    if (h.width < 1 || h.width > kMaxWidth || h.height < 1 || h.height > kMaxHeight)
        return invalid_data("PNG heeft een ongeldig formaat");
    if (h.interlace != 0) return invalid_data("geïnterlinieerde PNG wordt niet ondersteund");
    if (channels_of(h.colour_type) == 0) return invalid_data("onbekend PNG-kleurtype");
    if (!depth_allowed(h.colour_type, h.bit_depth)) return invalid_data("onbekende PNG-bitdiepte");
    return {};
}

// Colour conversion of one unfiltered row into width RGBA pixels.
struct Converter {
    PngHeader header;
    uint8_t channels = 0;
    std::optional<std::array<uint16_t, 3>> key;
    std::array<uint32_t, 256> palette{};  // RGBA as stored in memory
    // Number of filled entries. An index at or above it is a fault, but looking it up stays inside
    // the array, which has a slot for every byte value.
    size_t palette_size = 0;

    // Returns false when a palette index is out of range.
    bool convert(std::span<const uint8_t> row, uint8_t* out) const;
    bool convert_generic(std::span<const uint8_t> row, uint8_t* out) const;
};

// Stretches a packed grey sample to the full range by 255 / (2^depth - 1). At depth 2 the values 0
// to 3 become 0, 85, 170 and 255; at depth 4 the step is 17.
uint8_t scale_grey(uint16_t value, uint8_t depth) {
    switch (depth) {
    case 1: return static_cast<uint8_t>(value * 255);
    case 2: return static_cast<uint8_t>(value * 85);
    case 4: return static_cast<uint8_t>(value * 17);
    default: return static_cast<uint8_t>(value);
    }
}

// Serves the rows convert has no loop of its own for, such as 16-bit samples, packed grey and
// images with a colour key. It goes sample by sample because the key has to be compared with raw
// values.
bool Converter::convert_generic(std::span<const uint8_t> row, uint8_t* out) const {
    PngRowContext context{row, header.bit_depth, 0, channels,
                          static_cast<uint8_t>(header.bit_depth == 16 ? 2 : 1)};
    for (uint32_t x = 0; x < header.width; ++x, out += 4) {
        context.pixel = x;
        switch (header.colour_type) {
        case 0: {
            PngSample s = png_read_sample(context, 0);
            uint8_t v = header.bit_depth < 8 ? scale_grey(s.value, header.bit_depth) : s.value;
            out[0] = out[1] = out[2] = v;
            // The key is matched before any reduction. At depth 16 the samples 0x1234 and 0x1235
            // both show as 0x12, but only the one equal to the key becomes transparent.
            out[3] = key && s.raw == (*key)[0] ? 0 : 255;
            break;
        }
        case 2: {
            PngSample r = png_read_sample(context, 0);
            PngSample g = png_read_sample(context, 1);
            PngSample b = png_read_sample(context, 2);
            out[0] = r.value;
            out[1] = g.value;
            out[2] = b.value;
            // All three samples must match; a pixel that shares just one or two with the key stays
            // opaque.
            out[3] = key && r.raw == (*key)[0] && g.raw == (*key)[1] && b.raw == (*key)[2] ? 0 : 255;
            break;
        }
        case 3: {
            uint8_t index = png_read_sample(context, 0).value;
            if (index >= palette_size) return false;
            std::memcpy(out, &palette[index], 4);
            break;
        }
        case 4: {
            uint8_t grey = png_read_sample(context, 0).value;
            out[0] = out[1] = out[2] = grey;
            out[3] = png_read_sample(context, 1).value;
            break;
        }
        // Colour type 6, with alpha as its fourth sample. Only depth 16 arrives here, since
        // png_decode handles depth 8 in place.
        default:
            for (uint32_t c = 0; c < 4; ++c) out[c] = png_read_sample(context, c).value;
            break;
        }
    }
    return true;
}

// Chooses the loop for one row. The row must hold every packed byte of width pixels, and out needs
// room for width * 4 bytes.
bool Converter::convert(std::span<const uint8_t> row, uint8_t* out) const {
    if (header.colour_type == 3 && header.bit_depth < 8) {
        // Packed indices, most significant bits first: small interface textures are
        // mostly stored so.
        const unsigned depth = header.bit_depth, mask = (1u << depth) - 1;
        uint32_t bad = 0;
        const uint8_t* in = row.data();
        for (uint32_t x = 0; x < header.width; ++in) {
            unsigned byte = *in;
            // The width test stops inside the last byte when it carries padding. Five pixels at
            // depth 2 take four indices from the first byte and one from the second, whose other
            // six bits are never looked at.
            for (unsigned used = 0; used < 8 && x < header.width; used += depth, ++x, out += 4) {
                // Takes the top bits, after which the shift below brings up the next index. At
                // depth 2 the byte 0xE4 yields 3, 2, 1, 0. The mask removes bits already shifted
                // above the low eight, which the wider unsigned keeps.
                const uint32_t index = (byte >> (8 - depth)) & mask;
                byte <<= depth;
                bad |= index >= palette_size;
                std::memcpy(out, &palette[index], 4);
            }
        }
        return bad == 0;
    }
    if (header.bit_depth != 8) return convert_generic(row, out);
    const uint8_t* in = row.data();
    const uint32_t width = header.width;
    switch (header.colour_type) {
    case 0:
        // Keyed images need the comparison in convert_generic; without a key every pixel is opaque
        // and a plain copy will do.
        if (key) return convert_generic(row, out);
        for (uint32_t x = 0; x < width; ++x, out += 4) {
            out[0] = out[1] = out[2] = in[x];
            out[3] = 255;
        }
        return true;
    case 2:
        if (key) return convert_generic(row, out);
        for (uint32_t x = 0; x < width; ++x, in += 3, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 255;
        }
        return true;
    case 3: {
        // Entries past the palette stay zero; a single OR-ed flag finds out-of-range
        // indices without a branch per pixel.
        uint32_t bad = 0;
        for (uint32_t x = 0; x < width; ++x, out += 4) {
            bad |= in[x] >= palette_size;
            std::memcpy(out, &palette[in[x]], 4);
        }
        return bad == 0;
    }
    case 4:
        for (uint32_t x = 0; x < width; ++x, in += 2, out += 4) {
            out[0] = out[1] = out[2] = in[0];
            out[3] = in[1];
        }
        return true;
    default:  // RGBA at 8 bits never comes here: it is unfiltered in place
        std::memcpy(out, in, size_t{width} * 4);
        return true;
    }
}

}  // namespace

// The caller keeps channel below context.channels and the pixel within the row, since the position
// is computed from them directly.
PngSample png_read_sample(const PngRowContext& context, uint32_t channel) {
    size_t sample = size_t{context.pixel} * context.channels + channel;
    if (context.bit_depth == 8) {
        uint8_t v = context.row[sample];
        return {v, v};
    }
    if (context.bit_depth == 16) {
        const uint8_t* p = &context.row[sample * 2];
        return {p[0], be16(p)};
    }
    size_t bit = sample * context.bit_depth;
    // Counts from the high end of the byte. At depth 4, pixel 2 starts at bit 8 and gets shift 4,
    // the high half of byte 1; pixel 3 starts at bit 12 and gets shift 0, the low half.
    unsigned shift = 8 - context.bit_depth - static_cast<unsigned>(bit % 8);
    uint8_t v = static_cast<uint8_t>((context.row[bit / 8] >> shift) & ((1u << context.bit_depth) - 1));
    return {v, v};
}

// The header and size limits are checked before the pixel data is inflated, so an image over the
// limit costs only the chunk walk.
Result<PngImage> png_decode(std::span<const uint8_t> bytes, uint64_t max_rgba_bytes) {
    ChunkState state = TRY(read_chunks(bytes));
    const PngHeader& h = state.header;
    TRY(check_header(h));

    // All sizes in 64 bits: a 4096-wide 16-bit RGBA image with 65536 rows needs more
    // than 2^31 bytes of filtered data.
    const uint64_t rgba_size = uint64_t{h.width} * h.height * 4;
    if (rgba_size > max_rgba_bytes) return invalid_data("PNG is te groot");
    const uint8_t channels = channels_of(h.colour_type);
    const uint64_t bits_per_pixel = uint64_t{channels} * h.bit_depth;
    // Rows are padded to whole bytes: 5 pixels at depth 2 are 10 bits and take 2 bytes.
    const uint64_t row_bytes = (uint64_t{h.width} * bits_per_pixel + 7) / 8;
    // How far back the filters find the matching byte of the pixel to the left. It is 6 for 16-bit
    // RGB, and 1 for packed depths, where the byte before stands in for the pixel.
    const size_t bpp = std::max<size_t>(1, (bits_per_pixel + 7) / 8);
    // One filter byte precedes each row: a 10 x 10 RGB image at 8 bits needs 10 * (30 + 1) = 310
    // bytes.
    const uint64_t expected = uint64_t{h.height} * (row_bytes + 1);
    // Matters where size_t has 32 bits; the casts to size_t further down rely on it.
    if (expected > SIZE_MAX) return invalid_data("PNG is te groot");

    std::vector<uint8_t> joined;
    std::span<const uint8_t> compressed;
    // A single chunk is inflated from the file's own bytes. Several are joined first, because the
    // zlib stream runs on across chunk borders and a part is no stream by itself.
    if (state.idat.size() == 1) {
        compressed = state.idat[0];
    } else {
        size_t total = 0;
        for (auto part : state.idat) total += part.size();
        joined.reserve(total);
        for (auto part : state.idat) joined.insert(joined.end(), part.begin(), part.end());
        compressed = joined;
    }
    std::vector<uint8_t> filtered = TRY(zlib_decompress(compressed, static_cast<size_t>(expected)));
    // The row pointers below are computed from the header alone, so every expected byte has to be
    // present.
    if (filtered.size() < expected) return invalid_data("PNG bevat te weinig pixels");

    Converter converter;
    converter.header = h;
    converter.channels = channels;
    converter.key = state.colour_key;
    // PLTE may have supplied more entries than a byte can select; the surplus is dropped to fit
    // the fixed array.
    converter.palette_size = std::min<size_t>(state.palette.size(), 256);
    for (size_t i = 0; i < converter.palette_size; ++i)
        std::memcpy(&converter.palette[i], state.palette[i].data(), 4);

    PngImage image;
    image.width = h.width;
    image.height = h.height;
    const size_t r = static_cast<size_t>(row_bytes);
    const PngFilterPath path = png_filter_path();

    if (h.colour_type == 6 && h.bit_depth == 8) {
        // The rows are RGBA already: each is unfiltered straight to its final place
        // in the same buffer, y + 1 bytes before its source, and the buffer becomes
        // the image. That saves a second buffer of the whole image and its page faults.
        uint8_t* base = filtered.data();
        for (size_t y = 0; y < h.height; ++y) {
            const uint8_t* src = base + y * (r + 1);
            if (src[0] > 4) return invalid_data("onbekend PNG-filter");
            uint8_t* dst = base + y * r;
            // For row 0, dst starts on the filter byte itself, which has already been passed by
            // value. Row y is written up to (y + 1) * r, short of the next filter byte at (y + 1)
            // * (r + 1), so no unread row is damaged.
            png_unfilter_row(path, src[0], dst, src + 1, y ? dst - r : nullptr, r, bpp);
        }
        // Cuts off the leftover tail, one byte per row, now that the pixels lie together at the
        // front.
        filtered.resize(static_cast<size_t>(rgba_size));
        image.rgba = std::move(filtered);
        return image;
    }

    image.rgba.resize(static_cast<size_t>(rgba_size));
    const size_t out_stride = size_t{h.width} * 4;
    // A palette fault is reported only after every row's filter byte has been seen:
    // a bad filter anywhere wins, as if unfiltering ran to the end before conversion.
    bool palette_fault = false;
    for (size_t y = 0; y < h.height; ++y) {
        uint8_t* src = filtered.data() + y * (r + 1);
        uint8_t filter = src[0];
        if (filter > 4) return invalid_data("onbekend PNG-filter");
        ++src;
        // Steps back over this row's filter byte to the first byte of the row above, which has
        // been unfiltered in place by now.
        const uint8_t* prior = y ? src - (r + 1) : nullptr;
        png_unfilter_row(path, filter, src, src, prior, r, bpp);
        // After a fault the pixels no longer matter, so conversion stops while the loop goes on
        // checking filter bytes.
        if (!palette_fault)
            palette_fault = !converter.convert({src, r}, image.rgba.data() + y * out_stride);
    }
    if (palette_fault) return invalid_data("PNG wijst buiten het palet");
    return image;
}

void png_write_chunk(std::vector<uint8_t>& out, std::string_view type, std::span<const uint8_t> data) {
    assert(type.size() == 4);
    assert(data.size() <= 0x7FFFFFFF);  // the format's largest chunk
    const uint32_t length = static_cast<uint32_t>(data.size());
    // The 12 covers length, type and CRC, the size of a chunk without data. The data must not be a
    // view into out, because growing the vector can move its storage.
    out.reserve(out.size() + 12 + data.size());
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(length >> shift));
    // Taken after the length was written, as the CRC covers the type and data but not the length.
    const size_t crc_start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    const uint32_t crc = crc32(kCrc32Initial, std::span<const uint8_t>(out).subspan(crc_start));
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(crc >> shift));
}
