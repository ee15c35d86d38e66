// Writes chunk-data and light bodies in the packet layout, for the decoder tests, the
// handler tests and the benchmarks: sections from explicit states, in any palette form.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace chunk_writer {

using Bytes = std::vector<uint8_t>;

inline void varint(Bytes& out, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    do {
        uint8_t byte = v & 0x7f;
        v >>= 7;
        if (v) byte |= 0x80;
        out.push_back(byte);
    } while (v);
}

inline void be(Bytes& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Packs entries of `bits` bits, the first in the lowest bits of each 64-bit value.
inline void packed(Bytes& out, const std::vector<uint32_t>& entries, unsigned bits) {
    const size_t per = 64 / bits;
    for (size_t i = 0; i < entries.size(); i += per) {
        uint64_t word = 0;
        for (size_t k = 0; k < per && i + k < entries.size(); ++k) word |= uint64_t{entries[i + k]} << (k * bits);
        be(out, word, 8);
    }
}

// A paletted container: bits 0 writes the single value; bits up to palette_max_bits
// writes the palette and indexes; above that the values themselves.
inline void container(Bytes& out, const std::vector<uint32_t>& values, unsigned bits, unsigned palette_max_bits) {
    out.push_back(static_cast<uint8_t>(bits));
    if (bits == 0) {
        varint(out, static_cast<int32_t>(values[0]));
        return;
    }
    if (bits > palette_max_bits) {
        packed(out, values, bits);
        return;
    }
    std::vector<uint32_t> palette;
    std::vector<uint32_t> indexes;
    for (uint32_t v : values) {
        size_t i = 0;
        while (i < palette.size() && palette[i] != v) ++i;
        if (i == palette.size()) palette.push_back(v);
        indexes.push_back(static_cast<uint32_t>(i));
    }
    varint(out, static_cast<int32_t>(palette.size()));
    for (uint32_t v : palette) varint(out, static_cast<int32_t>(v));
    packed(out, indexes, bits);
}

struct SectionSpec {
    std::vector<uint32_t> states;  // 4096, or 1 for bits 0
    unsigned state_bits = 0;
    std::vector<uint32_t> biomes;  // 64, or 1 for bits 0
    unsigned biome_bits = 0;
};

inline void section(Bytes& out, const SectionSpec& spec, int header_values = 2) {
    for (int i = 0; i < header_values; ++i) be(out, 0x1234, 2);
    container(out, spec.states, spec.state_bits, 8);
    container(out, spec.biomes, spec.biome_bits, 3);
}

inline SectionSpec uniform_section(uint32_t state, uint32_t biome = 0) { return {{state}, 0, {biome}, 0}; }

struct LightSpec {
    std::vector<uint64_t> sky_mask, block_mask, empty_sky_mask, empty_block_mask;
    std::vector<Bytes> sky, block;
};

inline void write_light(Bytes& out, const LightSpec& spec) {
    for (const auto* mask : {&spec.sky_mask, &spec.block_mask, &spec.empty_sky_mask, &spec.empty_block_mask}) {
        varint(out, static_cast<int32_t>(mask->size()));
        for (uint64_t v : *mask) be(out, v, 8);
    }
    for (const auto* arrays : {&spec.sky, &spec.block}) {
        varint(out, static_cast<int32_t>(arrays->size()));
        for (const Bytes& array : *arrays) {
            varint(out, static_cast<int32_t>(array.size()));
            out.insert(out.end(), array.begin(), array.end());
        }
    }
}

struct BlockEntitySpec {
    uint8_t packed_xz = 0;
    int16_t y = 0;
    int32_t kind = 0;
    Bytes nbt = {0x00};  // network NBT; the end tag is no value
};

// A whole chunk-data body around already written section data.
inline Bytes chunk_body(int32_t x, int32_t z, const Bytes& section_data, const std::vector<BlockEntitySpec>& entities = {},
                        const std::optional<LightSpec>& light_spec = LightSpec{}) {
    Bytes out;
    be(out, static_cast<uint32_t>(x), 4);
    be(out, static_cast<uint32_t>(z), 4);
    varint(out, 1);  // one heightmap, skipped
    varint(out, 4);
    varint(out, 2);
    be(out, 0x0102030405060708, 8);
    be(out, 0x1112131415161718, 8);
    varint(out, static_cast<int32_t>(section_data.size()));
    out.insert(out.end(), section_data.begin(), section_data.end());
    varint(out, static_cast<int32_t>(entities.size()));
    for (const BlockEntitySpec& e : entities) {
        out.push_back(e.packed_xz);
        be(out, static_cast<uint16_t>(e.y), 2);
        varint(out, e.kind);
        out.insert(out.end(), e.nbt.begin(), e.nbt.end());
    }
    if (light_spec) write_light(out, *light_spec);
    return out;
}

inline Bytes uniform_sections(size_t count, uint32_t state, int header_values = 2) {
    Bytes data;
    for (size_t i = 0; i < count; ++i) section(data, uniform_section(state), header_values);
    return data;
}

}  // namespace chunk_writer
