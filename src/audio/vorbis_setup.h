// The decoding tables of a Vorbis setup header: codebooks with their decoding trees and
// vector tables, floor 1, residue, mapping and mode configurations.
//
// A few setup bytes can ask for books of 2^24 entries of 65535 dimensions each; the
// sizes are checked in 64 bits against fixed bounds far above any real encoder's books
// before anything is allocated, so a hostile header costs little time and memory.
#pragma once

#include "audio/vorbis_bits.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Bounds over the whole setup (real setups stay far below them).
inline constexpr uint64_t kVorbisMaxSetupEntries = uint64_t{1} << 20;
inline constexpr uint64_t kVorbisMaxSetupValues = uint64_t{1} << 22;
inline constexpr uint64_t kVorbisMaxSetupNodes = uint64_t{1} << 21;

// First bits of a codeword looked up at once. `child` as in the tree: the complement of
// an entry for a leaf reached after `bits` bits, 0 for an absent branch met after `bits`
// bits, else the node where the tree walk goes on after all the table's bits.
struct CodebookShortcut {
    int32_t child = 0;
    uint8_t bits = 0;
};

// A book as the setup gives it: code lengths and the raw lookup parameters, checked
// when the setup is read. Its decoding tree, vector values and first-bits table are
// built on the book's first use: a short sound uses few of its setup's books, and
// building every table made up most of opening a file. A stream is decoded on one
// thread at a time, which is what makes this safe; `vorbis_build_books` builds them
// all for a stream handed to another thread.
struct Codebook {
    uint64_t dimensions = 0;
    uint64_t entries = 0;
    mutable std::vector<uint8_t> lengths;  // per entry, 0 unused; dropped once built
    uint32_t lookup = 0;                  // 0: no vectors, 1: lattice, 2: listed
    float minimum = 0;
    float delta = 0;
    bool sequence = false;
    mutable std::vector<uint16_t> multiplicands;  // dropped once built
    bool has_values = false;              // entries with vectors of at least one value
    unsigned shortcut_bits = 0;

    mutable bool built = false;
    mutable std::vector<std::array<int32_t, 2>> tree;  // node 0 is the root
    mutable std::vector<float> values;                 // entries x dimensions
    // First bits of a codeword looked up at once, 2^shortcut_bits slots.
    mutable std::vector<CodebookShortcut> shortcut;
};

// Builds the book's tree, values and first-bits table (the setup has checked that the
// lengths make a code, so this cannot fail).
void vorbis_build_book(const Codebook& book);

struct Floor1 {
    std::vector<uint64_t> partition_classes;
    std::vector<uint64_t> class_dimensions;
    std::vector<int32_t> class_subclasses;
    std::vector<uint64_t> class_masterbooks;
    std::vector<std::vector<int32_t>> subclass_books;
    std::vector<int32_t> x_list;
    uint32_t multiplier = 1;
    // Derived at setup for the packets: the entries sorted by X (stable), and each
    // entry's low and high neighbour among the entries before it.
    std::vector<uint32_t> order;
    std::vector<uint32_t> low_neighbour;
    std::vector<uint32_t> high_neighbour;
};

struct Residue {
    uint32_t kind = 0;
    uint64_t begin = 0;
    uint64_t end = 0;
    uint64_t partition_size = 1;
    uint64_t classifications = 1;
    uint64_t classbook = 0;
    std::vector<std::array<int32_t, 8>> books;  // per classification
};

struct Mapping {
    std::vector<std::array<uint64_t, 2>> coupling;  // (magnitude, angle)
    std::vector<uint64_t> mux;                      // submap of each channel
    std::vector<std::array<uint64_t, 2>> submaps;   // (floor, residue)
};

struct VorbisMode {
    bool blockflag = false;
    uint64_t mapping = 0;
};

struct VorbisSetup {
    std::vector<Codebook> codebooks;
    std::vector<Floor1> floors;
    std::vector<Residue> residues;
    std::vector<Mapping> mappings;
    std::vector<VorbisMode> modes;
};

// The largest r with r^dimensions not above entries (0 dimensions is the caller's to refuse).
uint32_t vorbis_lookup1_values(uint32_t entries, uint32_t dimensions);

// Reads a setup header from after its 7-byte packet head; none when it is refused.
std::optional<VorbisSetup> vorbis_read_setup(BitReader& reader, uint64_t channels);

// Builds every book not yet built: for a stream handed to another thread, which should
// only decode.
void vorbis_build_books(const VorbisSetup& setup);

// One Huffman-coded entry, or -1 when the packet ends or the code has no such branch.
inline int32_t vorbis_decode_entry(const Codebook& book, BitReader& reader) {
    int32_t node = 0;
    if (!book.built) vorbis_build_book(book);
    if (reader.bits_left() >= book.shortcut_bits) {
        const CodebookShortcut hit = book.shortcut[reader.peek(book.shortcut_bits)];
        reader.position += hit.bits;
        if (hit.child < 0) return ~hit.child;
        if (hit.child == 0) return -1;
        node = hit.child;
    }
    for (;;) {
        const int bit = vorbis_read_bit(reader);
        if (bit == 2) return -1;
        const int32_t child = book.tree[static_cast<size_t>(node)][static_cast<size_t>(bit)];
        if (child < 0) return ~child;
        if (child == 0) return -1;
        node = child;
    }
}
