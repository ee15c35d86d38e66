#include "world/chunk_decode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "foundation/nbt.h"

namespace {

constexpr const char* kBadBlockBits = "ongeldig aantal bits per blok";
constexpr const char* kBadBiomeBits = "ongeldig aantal bits per bioom";
constexpr const char* kOutsidePalette = "blok wijst buiten het palet";
constexpr const char* kUnexpectedSectionCount = "chunk heeft een onverwacht aantal secties";
constexpr const char* kTooManySections = "chunk heeft te veel secties";
constexpr const char* kNoSections = "chunk bevat geen secties";
constexpr size_t kBlockPaletteMax = 256;
constexpr size_t kBiomePaletteMax = 64;

// A cut-short VarInt is a short packet like any other short read here.
Error short_read_as_packet_error(Error error) {
    if (error.kind == ErrorKind::UnexpectedEof) return invalid_data(kPacketTooShortMessage);
    return error;
}


Result<size_t> read_count(PacketReader& reader, size_t max) {
    auto count = packet_read_count(reader, max);
    if (!count.ok()) return short_read_as_packet_error(std::move(count).error());
    return count.value();
}

uint64_t load_be64(const uint8_t* bytes) {
    uint64_t value;
    std::memcpy(&value, bytes, 8);
    if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
    return value;
}

// The packed entries of a container of `entries` values of `bits` bits: a view of the
// 64-bit values, checked against what is left before anything is made from them.
Result<std::span<const uint8_t>> read_packed(PacketReader& reader, size_t entries, unsigned bits) {
    const size_t per_long = 64 / bits;
    const size_t longs = (entries + per_long - 1) / per_long;
    return packet_read_bytes(reader, longs * 8);
}

// Calls visit(i, value) for each of the first `entries` values, lowest bits first.
template <class Visit>
void unpack(std::span<const uint8_t> packed, size_t entries, unsigned bits, Visit&& visit) {
    const size_t per_long = 64 / bits;
    const uint64_t mask = (uint64_t{1} << bits) - 1;
    size_t index = 0;
    for (size_t offset = 0; index < entries; offset += 8) {
        uint64_t word = load_be64(packed.data() + offset);
        const size_t count = std::min(per_long, entries - index);
        for (size_t k = 0; k < count; ++k, ++index, word >>= bits) visit(index, static_cast<uint32_t>(word & mask));
    }
}

// The same for a section's 4096 block states with the width known when compiling, so
// that each 64-bit value unpacks in one unrolled run: most of a chunk's decoding time.
template <unsigned Bits, class Visit>
void unpack_cells(const uint8_t* packed, Visit&& visit) {
    constexpr size_t per_long = 64 / Bits;
    constexpr uint64_t mask = (uint64_t{1} << Bits) - 1;
    constexpr size_t whole = kSectionCells / per_long;
    for (size_t w = 0; w < whole; ++w) {
        const uint64_t word = load_be64(packed + w * 8);
#pragma GCC unroll 64
        for (size_t k = 0; k < per_long; ++k) visit(w * per_long + k, static_cast<uint32_t>((word >> (k * Bits)) & mask));
    }
    if constexpr (kSectionCells % per_long != 0) {
        const uint64_t word = load_be64(packed + whole * 8);
        for (size_t k = 0; whole * per_long + k < kSectionCells; ++k)
            visit(whole * per_long + k, static_cast<uint32_t>((word >> (k * Bits)) & mask));
    }
}

// Palette entries as read, with bit 16 set in every entry past the palette's end: an
// index that points there leaves the bit in the OR of all entries used.
using Palette = std::array<uint32_t, kBlockPaletteMax>;
constexpr uint32_t kPastPalette = 0x10000;

template <unsigned Bits>
bool unpack_palette(const uint8_t* packed, const Palette& palette, uint16_t* cells) {
    uint32_t used = 0;
    const auto put = [&](size_t i, uint32_t entry) {
        const uint32_t state = palette[entry];
        used |= state;
        cells[i] = static_cast<uint16_t>(state);
    };
    if constexpr (Bits == 8) {
        // One index a byte, the last byte of each big-endian value first; the largest
        // index, found first, says whether all lie within the palette.
        uint8_t largest = 0;
        for (size_t i = 0; i < kSectionCells; ++i) largest = std::max(largest, packed[i]);
        if (palette[largest] & kPastPalette) return false;
        // The states at half the width, and each 64-bit value read once and taken
        // apart a byte at a time, lowest (the last in the body) first.
        std::array<uint16_t, kBlockPaletteMax> states;
        for (size_t i = 0; i < kBlockPaletteMax; ++i) states[i] = static_cast<uint16_t>(palette[i]);
        for (size_t w = 0; w < kSectionCells / 8; ++w) {
            const uint64_t word = load_be64(packed + w * 8);
#pragma GCC unroll 8
            for (size_t k = 0; k < 8; ++k) cells[w * 8 + k] = states[(word >> (8 * k)) & 0xFF];
        }
    } else if constexpr (Bits == 4 && std::endian::native == std::endian::little) {
        // Two indexes a byte, low half first: one lookup gives both states, and bit 32
        // of the pair says that either lies past the palette.
        std::array<uint64_t, 256> pairs;
        for (uint32_t b = 0; b < 256; ++b) {
            const uint32_t low = palette[b & 15], high = palette[b >> 4];
            pairs[b] = (low & 0xFFFFu) | uint64_t{high & 0xFFFFu} << 16 | uint64_t{(low | high) & kPastPalette} << 16;
        }
        uint64_t pairs_used = 0;
        for (size_t w = 0; w < kSectionCells / 16; ++w)
            for (size_t k = 0; k < 8; ++k) {
                const uint64_t pair = pairs[packed[w * 8 + 7 - k]];
                pairs_used |= pair;
                std::memcpy(&cells[w * 16 + 2 * k], &pair, 4);
            }
        used = static_cast<uint32_t>(pairs_used >> 16);
    } else {
        unpack_cells<Bits>(packed, put);
    }
    return !(used & kPastPalette);
}

template <unsigned Bits>
bool unpack_direct(const uint8_t* packed, const Palette&, uint16_t* cells) {
    unpack_cells<Bits>(packed, [&](size_t i, uint32_t entry) { cells[i] = clamp_state(entry); });
    return true;
}

using CellUnpacker = bool (*)(const uint8_t*, const Palette&, uint16_t*);

// Entry b - 1 unpacks b-bit states: through the palette up to 8 bits, direct above.
template <size_t... I>
constexpr std::array<CellUnpacker, sizeof...(I)> cell_unpackers(std::index_sequence<I...>) {
    return {(I + 1 <= 8 ? &unpack_palette<I + 1> : &unpack_direct<I + 1>)...};
}
constexpr auto kCellUnpackers = cell_unpackers(std::make_index_sequence<32>());

Result<ChunkSection> read_block_states(PacketReader& reader) {
    const uint8_t bits = TRY(packet_read_u8(reader));
    if (bits > 32) return invalid_data(kBadBlockBits);
    if (bits == 0) {
        const int32_t state = TRY(chunk_read_varint(reader));
        return ChunkSection{SectionKind::Uniform, clamp_state(static_cast<uint32_t>(state)), {}, {}};
    }
    Palette palette;
    if (bits <= 8) {
        const size_t palette_size = TRY(read_count(reader, kBlockPaletteMax));
        for (size_t i = 0; i < palette_size; ++i) {
            // Most entries take one or two bytes: read those here, the rest the long way.
            uint32_t state;
            if (reader.remaining >= 2 && !(reader.position[0] & 0x80)) {
                state = reader.position[0];
                ++reader.position;
                --reader.remaining;
            } else if (reader.remaining >= 2 && !(reader.position[1] & 0x80)) {
                state = (reader.position[0] & 0x7Fu) | uint32_t{reader.position[1]} << 7;
                reader.position += 2;
                reader.remaining -= 2;
            } else {
                state = static_cast<uint32_t>(TRY(chunk_read_varint(reader)));
            }
            palette[i] = clamp_state(state);
        }
        std::fill(palette.begin() + static_cast<ptrdiff_t>(palette_size), palette.end(), kPastPalette);
    }
    const auto packed = TRY(read_packed(reader, kSectionCells, bits));
    ChunkSection section{SectionKind::Array, 0, pooled_cells(), {}};
    uint16_t* cells = section.cells.data();
    if (!kCellUnpackers[bits - 1](packed.data(), palette, cells)) return invalid_data(kOutsidePalette);
    const uint16_t first = cells[0];
    if (std::all_of(cells, cells + kSectionCells, [first](uint16_t s) { return s == first; }))
        return ChunkSection{SectionKind::Uniform, first, {}, {}};
    if (bits <= 8) {
        const auto listed = std::find(palette.begin(), palette.end(), kPastPalette);
        section.palette.reserve(static_cast<size_t>(listed - palette.begin()));
        for (auto entry = palette.begin(); entry != listed; ++entry) section.palette.push_back(static_cast<uint16_t>(*entry));
    }
    return section;
}

uint8_t clamp_biome(int64_t value) { return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255)); }

Result<BiomeCells> read_biomes(PacketReader& reader) {
    BiomeCells cells{};
    const uint8_t bits = TRY(packet_read_u8(reader));
    if (bits > 32) return invalid_data(kBadBiomeBits);
    if (bits == 0) {
        cells.fill(clamp_biome(TRY(chunk_read_varint(reader))));
        return cells;
    }
    uint8_t palette[kBiomePaletteMax];
    size_t palette_size = 0;
    if (bits <= 3) {
        palette_size = TRY(read_count(reader, kBiomePaletteMax));
        for (size_t i = 0; i < palette_size; ++i) palette[i] = clamp_biome(TRY(chunk_read_varint(reader)));
    }
    const auto packed = TRY(read_packed(reader, kBiomeCells, bits));
    unpack(packed, kBiomeCells, bits, [&](size_t i, uint32_t entry) {
        if (bits <= 3)
            cells[i] = entry < palette_size ? palette[entry] : 0;
        else
            cells[i] = clamp_biome(entry);
    });
    return cells;
}

// One section's block states and biomes onto the ends of the chunk's lists.
Result<void> read_section(PacketReader& reader, int header_values, Chunk& chunk) {
    TRY(packet_read_bytes(reader, static_cast<size_t>(header_values) * 2));
    ChunkSection section = TRY(read_block_states(reader));
    const BiomeCells biomes = TRY(read_biomes(reader));
    chunk.sections.push_back(std::move(section));
    chunk.biomes.push_back(biomes);
    return {};
}

// Zero bytes only: what a server that pads its section data leaves after the last
// section. Anything else left over means the sections were read out of step.
bool only_zero_padding(const PacketReader& reader) {
    return std::all_of(reader.position, reader.position + reader.remaining, [](uint8_t b) { return b == 0; });
}

// One pass over the whole section data with one header size, straight into the
// chunk's lists (emptied first): no list of sections in between to copy from.
Result<void> decode_attempt(std::span<const uint8_t> data, int header_values, std::optional<size_t> expected,
                            bool lenient, Chunk& chunk) {
    PacketReader reader = packet_reader(data);
    chunk.sections.clear();
    chunk.biomes.clear();
    chunk.sections.reserve(expected ? *expected : 24);
    chunk.biomes.reserve(expected ? *expected : 24);
    while (true) {
        if (expected && chunk.sections.size() == *expected) {
            if (reader.remaining > 0 && !(lenient && only_zero_padding(reader)))
                return invalid_data(kUnexpectedSectionCount);
            return {};
        }
        if (!expected && reader.remaining == 0) return {};
        if (chunk.sections.size() >= kMaxChunkSections) return invalid_data(kTooManySections);
        TRY(read_section(reader, header_values, chunk));
    }
}

Result<void> decode_sections(std::span<const uint8_t> data, const std::optional<DimensionHeight>& dimension,
                             Chunk& chunk) {
    std::optional<size_t> expected;
    if (dimension) expected = static_cast<size_t>(std::max(dimension->height / 16, 0));
    // The first attempt reads the layout servers send today, so its error is the one
    // that names what is wrong; the others only rescue bodies it cannot read at all.
    std::optional<Error> first_error;
    for (bool lenient : {false, true}) {
        if (lenient && !expected) break;
        for (int header_values : {2, 1, 3}) {
            auto attempt = decode_attempt(data, header_values, expected, lenient, chunk);
            if (!attempt.ok()) {
                if (first_error) continue;
                first_error = std::move(attempt).error();
                // 256 whole sections read in the first layout: the body holds too many
                // sections, and another layout would only cut them up differently.
                if (first_error->message == kTooManySections) return std::move(*first_error);
                continue;
            }
            if (!chunk.sections.empty()) return {};
        }
    }
    if (first_error) return std::move(*first_error);
    return invalid_data(kNoSections);
}

bool mask_bit(const std::vector<int64_t>& mask, size_t bit) {
    const size_t word = bit >> 6;
    return word < mask.size() && ((static_cast<uint64_t>(mask[word]) >> (bit & 63)) & 1);
}

Result<std::vector<int64_t>> read_mask(PacketReader& reader) {
    const size_t count = TRY(read_count(reader, kMaxLightMaskLongs));
    return packet_read_longs(reader, count);
}

constexpr std::array<uint8_t, kLightBytes> kDarkLight{};
constexpr std::array<uint8_t, kLightBytes> kFullLight = [] {
    std::array<uint8_t, kLightBytes> bytes{};
    bytes.fill(0xFF);
    return bytes;
}();

// One kind's arrays matched to the set bits of its mask; bits 0 and count + 1 stand for
// the sections below and above the chunk and are read but not kept. An array that says
// nothing more than no array would (full sky, no block light) is kept as none: most of a
// column's sections are open sky or unlit, so this saves half its light memory and the
// copies.
Result<void> read_light_kind(PacketReader& reader, std::vector<SectionLight>& light, size_t section_count,
                             const std::vector<int64_t>& mask, const std::vector<int64_t>& empty_mask,
                             LightArray SectionLight::*kind) {
    const uint8_t absent_reads = kind == &SectionLight::sky ? 0xFF : 0x00;
    const uint8_t* absent_bytes = absent_reads ? kFullLight.data() : kDarkLight.data();
    const size_t count = TRY(read_count(reader, kMaxLightArrays));
    std::vector<std::span<const uint8_t>> arrays;
    arrays.reserve(std::min(count, reader.remaining));
    for (size_t i = 0; i < count; ++i) {
        const size_t length = TRY(read_count(reader, kLightBytes));
        arrays.push_back(TRY(packet_read_bytes(reader, length)));
    }
    const auto put = [&](size_t bit, std::span<const uint8_t> array, uint8_t fill) {
        LightArray& target = light[bit - 1].*kind;
        if (array.empty() ? fill == absent_reads : std::memcmp(array.data(), absent_bytes, kLightBytes) == 0) {
            target = LightArray();
            return;
        }
        if (target.size() != kLightBytes) target = pooled_light();
        if (array.empty())
            std::fill(target.begin(), target.end(), fill);
        else
            std::copy(array.begin(), array.end(), target.begin());
    };
    size_t next = 0;
    for (size_t bit = 0; bit <= section_count + 1; ++bit) {
        const bool keep = bit >= 1 && bit <= section_count;
        if (mask_bit(mask, bit)) {
            if (next == arrays.size()) continue;
            const std::span<const uint8_t> array = arrays[next++];
            if (array.size() != kLightBytes || !keep) continue;
            put(bit, array, 0);
        } else if (mask_bit(empty_mask, bit) && keep) {
            put(bit, {}, 0);
        }
    }
    return {};
}

}  // namespace

Result<int32_t> chunk_read_varint(PacketReader& reader) {
    auto value = packet_read_varint(reader);
    if (!value.ok()) return short_read_as_packet_error(std::move(value).error());
    return value.value();
}

Result<std::vector<int64_t>> packet_read_longs(PacketReader& reader, size_t n) {
    if (reader.remaining / 8 < n) {
        reader.position += reader.remaining / 8 * 8;
        reader.remaining %= 8;
        return invalid_data(kPacketTooShortMessage);
    }
    std::vector<int64_t> values(n);
    for (size_t i = 0; i < n; ++i) values[i] = static_cast<int64_t>(load_be64(reader.position + i * 8));
    reader.position += n * 8;
    reader.remaining -= n * 8;
    return values;
}

Result<void> chunk_read_light_data(PacketReader& reader, std::vector<SectionLight>& light, size_t section_count) {
    const std::vector<int64_t> sky_mask = TRY(read_mask(reader));
    const std::vector<int64_t> block_mask = TRY(read_mask(reader));
    const std::vector<int64_t> empty_sky_mask = TRY(read_mask(reader));
    const std::vector<int64_t> empty_block_mask = TRY(read_mask(reader));
    light.resize(section_count);
    TRY(read_light_kind(reader, light, section_count, sky_mask, empty_sky_mask, &SectionLight::sky));
    TRY(read_light_kind(reader, light, section_count, block_mask, empty_block_mask, &SectionLight::block));
    return {};
}

Result<void> chunk_read_block_entities(PacketReader& reader, Chunk& chunk) {
    const size_t count = TRY(read_count(reader, kMaxChunkBlockEntities));
    // Each entry takes at least four bytes, so the reservation follows the body.
    chunk.block_entities.reserve(std::min(count, reader.remaining / 4));
    for (size_t i = 0; i < count; ++i) {
        const uint8_t packed_xz = TRY(packet_read_u8(reader));
        const int16_t y = TRY(packet_read_i16(reader));
        const int32_t kind = TRY(chunk_read_varint(reader));
        JsonValue nbt = TRY(packet_read_nbt(reader));
        chunk.block_entities.push_back(ChunkBlockEntity{std::move(nbt), (packed_xz >> 4) | chunk_origin(chunk.x), y,
                                                        (packed_xz & 15) | chunk_origin(chunk.z), kind});
    }
    return chunk_read_light_data(reader, chunk.light, chunk.sections.size());
}

Result<Chunk> chunk_decode_packet(std::span<const uint8_t> body, const std::optional<DimensionHeight>& dimension) {
    PacketReader reader = packet_reader(body);
    const int32_t chunk_x = TRY(packet_read_i32(reader));
    const int32_t chunk_z = TRY(packet_read_i32(reader));
    const size_t heightmaps = TRY(read_count(reader, kMaxHeightmaps));
    for (size_t i = 0; i < heightmaps; ++i) {
        TRY(chunk_read_varint(reader));
        const size_t longs = TRY(read_count(reader, kMaxHeightmapLongs));
        TRY(packet_read_bytes(reader, longs * 8));
    }
    const size_t data_length = TRY(read_count(reader, kMaxSectionDataBytes));
    const std::span<const uint8_t> data = TRY(packet_read_bytes(reader, data_length));
    Chunk chunk;
    chunk.x = chunk_x;
    chunk.z = chunk_z;
    TRY(decode_sections(data, dimension, chunk));
    if (dimension)
        chunk.min_section = dimension->min_y >> 4;
    else
        chunk.min_section = chunk.sections.size() == 24 ? -4 : 0;
    if (!chunk_read_block_entities(reader, chunk).ok()) chunk.light.clear();
    return chunk;
}
