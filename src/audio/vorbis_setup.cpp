#include "audio/vorbis_setup.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

uint32_t vorbis_lookup1_values(uint32_t entries, uint32_t dimensions) {
    if (dimensions == 0) return 0;  // entries^(1/0) has no meaning; the setup refuses such books
    auto power = [&](uint64_t r, uint64_t& out) {  // false when r^dimensions overflows u32
        uint64_t value = 1;
        for (uint32_t i = 0; i < dimensions; ++i) {
            value *= r;
            if (value > std::numeric_limits<uint32_t>::max()) return false;
        }
        out = value;
        return true;
    };
    double root = std::floor(std::pow(static_cast<double>(entries), 1.0 / static_cast<double>(dimensions)));
    root = std::clamp(root, 0.0, 4294967295.0);
    uint64_t r = static_cast<uint64_t>(root);
    uint64_t p = 0;
    while (r + 1 <= std::numeric_limits<uint32_t>::max() && power(r + 1, p) && p <= entries) ++r;
    while (r != 0 && (!power(r, p) || p > entries)) --r;
    return static_cast<uint32_t>(r);
}

namespace {

// What the setup has claimed so far, against the fixed bounds.
struct Budget {
    uint64_t entries = 0;
    uint64_t values = 0;
    uint64_t nodes = 0;
    // Every codeword's length summed: no tree can have more nodes than that.
    uint64_t node_bound = 0;
};

// The next `count` (0..32) bits at `position`, for reads that the caller has made sure
// lie at least 8 bytes before the end.
inline uint32_t take_bits(const uint8_t* data, uint64_t& position, unsigned count) {
    uint64_t word;
    std::memcpy(&word, data + (position >> 3), 8);
    const uint32_t value = static_cast<uint32_t>((word >> (position & 7)) & ((uint64_t{1} << count) - 1));
    position += count;
    return value;
}

struct SetupReader {
    BitReader& bits;
    bool failed = false;

    // Whether `count` bits and a whole word past them are left: reads within them need
    // no test of their own.
    bool room_for(uint64_t count) const { return bits.bits_left() >= count + 64; }

    uint32_t read(unsigned count) {
        // A setup is some thousands of small reads: the whole-word read stays in the
        // caller's loop, the byte-wise one only for the packet's last bytes.
        if ((bits.position >> 3) + 8 <= bits.bytes.size()) return take_bits(bits.bytes.data(), bits.position, count);
        return read_near_end(count);
    }

    uint32_t read_near_end(unsigned count) {
        const BitsRead got = vorbis_read_bits(bits, count);
        if (!got.complete) failed = true;
        return got.value;
    }
};

float vorbis_float32(uint32_t bits) {
    const double mantissa = bits & 0x1fffff;
    const int exponent = static_cast<int>((bits >> 21) & 0x3ff);
    double value = std::ldexp(mantissa, exponent - 788);
    if (bits & 0x80000000u) value = -value;
    return static_cast<float>(value);
}

// Fills the first-bits table below `node`, reached by `depth` bits whose value (first
// bit lowest, as the packet is read) is `prefix`: every table slot that starts with
// those bits gets the same answer once a leaf or an absent branch ends the walk.
void fill_shortcut(const Codebook& book, int32_t node, unsigned depth, uint32_t prefix) {
    for (uint32_t bit = 0; bit < 2; ++bit) {
        const int32_t child = book.tree[static_cast<size_t>(node)][bit];
        const uint32_t bits = prefix | bit << depth;
        if (child > 0 && depth + 1 < book.shortcut_bits) {
            fill_shortcut(book, child, depth + 1, bits);
            continue;
        }
        const CodebookShortcut slot{child, static_cast<uint8_t>(depth + 1)};
        for (uint32_t rest = 0; rest < (1u << (book.shortcut_bits - depth - 1)); ++rest) {
            book.shortcut[bits | rest << (depth + 1)] = slot;
        }
    }
}

// Canonical codewords in entry order (the lowest free codeword of each length), entered
// into the tree from their most significant bit. False when the code is over-specified
// or the tree passes `node_limit` nodes (counted in `nodes`).
bool build_tree(const Codebook& book, uint64_t& nodes, uint64_t node_limit) {
    const std::vector<uint8_t>& lengths = book.lengths;
    book.tree.assign(1, {0, 0});
    uint64_t used = 0;
    uint64_t only = 0;
    for (uint64_t e = 0; e < lengths.size(); ++e) {
        if (lengths[e] == 0) continue;
        ++used;
        only = e;
    }
    if (used == 1) {
        book.tree[0] = {~static_cast<int32_t>(only), ~static_cast<int32_t>(only)};
    } else if (used > 1) {
        book.tree.reserve(2 * used);  // a complete code has used - 1 nodes
        uint32_t available[33] = {};
        bool first = true;
        int32_t path[33] = {};  // node at each depth of the previous codeword
        uint32_t previous_code = 0;
        unsigned previous_length = 0;
        for (uint64_t e = 0; e < lengths.size(); ++e) {
            const unsigned length = lengths[e];
            if (length == 0) continue;
            uint32_t code = 0;
            if (first) {
                first = false;
                for (unsigned i = 1; i <= length; ++i) available[i] = uint32_t{1} << (32 - i);
            } else {
                unsigned depth = length;
                while (depth > 0 && available[depth] == 0) --depth;
                if (depth == 0) return false;  // every codeword of this length is taken
                code = available[depth];
                available[depth] = 0;
                for (unsigned y = length; y > depth; --y) available[y] = code + (uint32_t{1} << (32 - y));
            }
            // Consecutive codewords mostly share a prefix: the walk starts where this
            // one leaves the previous one's path.
            unsigned start = 0;
            if (previous_length != 0) {
                const unsigned same = static_cast<unsigned>(std::countl_zero(code ^ previous_code));
                start = std::min({same, previous_length - 1, length - 1});
            }
            int32_t node = path[start];
            for (unsigned j = start; j < length; ++j) {
                path[j] = node;
                const unsigned bit = (code >> (31 - j)) & 1;
                int32_t& child = book.tree[static_cast<size_t>(node)][bit];
                if (j + 1 == length) {
                    if (child != 0) return false;
                    child = ~static_cast<int32_t>(e);
                    break;
                }
                if (child < 0) return false;
                if (child == 0) {
                    if (++nodes > node_limit) return false;
                    child = static_cast<int32_t>(book.tree.size());
                    book.tree.push_back({0, 0});  // `child` is not used past this point
                    node = static_cast<int32_t>(book.tree.size() - 1);
                } else {
                    node = child;
                }
            }
            previous_code = code;
            previous_length = length;
        }
    }
    return true;
}

// What the setup keeps of a book's lengths to check them without building the tree.
struct LengthSums {
    uint64_t used = 0;
    uint64_t kraft = 0;  // the sum of 2^-length, in units of 2^-32
    uint64_t total = 0;  // of the lengths
    unsigned longest = 0;

    void add(unsigned length, uint64_t count) {
        used += count;
        kraft += count << (32 - length);
        total += count * length;
        longest = std::max(longest, length);
    }
};

// Whether the lengths make a code, without building it. Codewords are handed out as
// the lowest free one of each length, which keeps at most one free block per length:
// a length finds no codeword exactly when its block would take the lengths' Kraft sum
// past 1. A single used entry is always a code.
bool lengths_make_a_code(Codebook& book, const LengthSums& sums, Budget& budget) {
    if (sums.used > 1 && sums.kraft > uint64_t{1} << 32) return false;
    budget.node_bound += sums.total;
    // Small books get small tables: two bits past the width of their entry count cover
    // their common codewords.
    book.shortcut_bits = std::clamp(std::min(sums.longest, vorbis_ilog(sums.used) + 2), 1u, 10u);
    return true;
}

// One length per entry, 5 bits each, every one present or each after a presence bit.
void read_listed_lengths(SetupReader& in, std::vector<uint8_t>& lengths, bool sparse, LengthSums& sums) {
    const uint64_t entries = lengths.size();
    if (in.room_for(entries * (sparse ? 6 : 5))) {
        const uint8_t* data = in.bits.bytes.data();
        uint64_t position = in.bits.position;
        for (uint64_t e = 0; e < entries; ++e) {
            if (sparse && !take_bits(data, position, 1)) continue;
            const unsigned length = take_bits(data, position, 5) + 1;
            lengths[e] = static_cast<uint8_t>(length);
            sums.add(length, 1);
        }
        in.bits.position = position;
        return;
    }
    for (uint64_t e = 0; e < entries && !in.failed; ++e) {
        if (sparse && !in.read(1)) continue;
        const unsigned length = in.read(5) + 1;
        lengths[e] = static_cast<uint8_t>(length);
        sums.add(length, 1);
    }
}

// Every entry's vector from the multiplicands: lookup 1 takes digit i of the entry
// number in base `count`, (e / count^i) mod count, kept here as a counter that goes up
// by one for every entry; lookup 2 lists every value.
void build_values(const Codebook& book) {
    const uint64_t count = book.multiplicands.size();
    std::vector<float> scaled(count);
    for (uint64_t m = 0; m < count; ++m) scaled[m] = static_cast<float>(book.multiplicands[m]) * book.delta + book.minimum;
    book.values.resize(book.entries * book.dimensions);
    std::vector<uint64_t> digits(book.lookup == 1 ? book.dimensions : 0, 0);
    for (uint64_t e = 0; e < book.entries; ++e) {
        float last = 0;
        float* out = &book.values[e * book.dimensions];
        for (uint64_t i = 0; i < book.dimensions; ++i) {
            const uint64_t index = book.lookup == 1 ? digits[i] : e * book.dimensions + i;
            const float value = (count == 0 ? 0.0f : scaled[index]) + last;
            out[i] = value;
            if (book.sequence) last = value;
        }
        for (uint64_t i = 0; i < digits.size(); ++i) {
            if (++digits[i] < count) break;
            digits[i] = 0;
        }
    }
}

bool read_codebook(SetupReader& in, Codebook& book, Budget& budget) {
    if (in.read(24) != 0x564342) return false;
    book.dimensions = in.read(16);
    book.entries = in.read(24);
    if (in.failed) return false;
    budget.entries += book.entries;
    if (budget.entries > kVorbisMaxSetupEntries) return false;
    std::vector<uint8_t>& lengths = book.lengths;
    lengths.assign(book.entries, 0);
    LengthSums sums;
    if (in.read(1)) {
        uint32_t length = in.read(5) + 1;
        uint64_t assigned = 0;
        while (assigned < book.entries && !in.failed) {
            const uint64_t count = in.read(vorbis_ilog(book.entries - assigned));
            const uint64_t run = std::min(count, book.entries - assigned);
            std::fill_n(lengths.begin() + static_cast<ptrdiff_t>(assigned), run, static_cast<uint8_t>(length));
            if (run > 0) sums.add(length, run);
            assigned += run;
            if (++length > 32) return false;
        }
    } else {
        const bool sparse = in.read(1) != 0;
        read_listed_lengths(in, lengths, sparse, sums);
    }
    book.lookup = in.read(4);
    if (in.failed || book.lookup > 2) return false;
    if (book.lookup != 0) {
        // A vector book of no dimensions has no lookup count and would make residue
        // partitions of zero width.
        if (book.dimensions == 0) return false;
        book.minimum = vorbis_float32(in.read(32));
        book.delta = vorbis_float32(in.read(32));
        const unsigned value_bits = in.read(4) + 1;
        book.sequence = in.read(1) != 0;
        const uint64_t total = book.entries * book.dimensions;
        budget.values += total;
        if (in.failed || budget.values > kVorbisMaxSetupValues) return false;
        const uint64_t count = book.lookup == 1 ? vorbis_lookup1_values(static_cast<uint32_t>(book.entries), static_cast<uint32_t>(book.dimensions)) : total;
        if (count * value_bits > in.bits.bits_left()) return false;
        book.multiplicands.resize(count);
        if (in.room_for(count * value_bits)) {
            const uint8_t* data = in.bits.bytes.data();
            for (auto& m : book.multiplicands) m = static_cast<uint16_t>(take_bits(data, in.bits.position, value_bits));
        } else {
            for (auto& m : book.multiplicands) m = static_cast<uint16_t>(in.read(value_bits));
        }
        book.has_values = total > 0;
    }
    return lengths_make_a_code(book, sums, budget);
}

bool read_floor(SetupReader& in, Floor1& floor) {
    if (in.read(16) != 1) return false;
    const uint32_t partitions = in.read(5);
    uint64_t classes = 0;
    for (uint32_t p = 0; p < partitions; ++p) {
        floor.partition_classes.push_back(in.read(4));
        classes = std::max<uint64_t>(classes, floor.partition_classes.back() + 1);
    }
    for (uint64_t k = 0; k < classes; ++k) {
        floor.class_dimensions.push_back(in.read(3) + 1);
        floor.class_subclasses.push_back(static_cast<int32_t>(in.read(2)));
        floor.class_masterbooks.push_back(floor.class_subclasses.back() != 0 ? in.read(8) : 0);
        std::vector<int32_t> books(size_t{1} << floor.class_subclasses.back());
        for (auto& b : books) b = static_cast<int32_t>(in.read(8)) - 1;
        floor.subclass_books.push_back(std::move(books));
    }
    floor.multiplier = in.read(2) + 1;
    const unsigned rangebits = in.read(4);
    floor.x_list = {0, 1 << rangebits};
    for (uint64_t k : floor.partition_classes) {
        for (uint64_t d = 0; d < floor.class_dimensions[k]; ++d) floor.x_list.push_back(static_cast<int32_t>(in.read(rangebits)));
    }
    if (in.failed) return false;
    const size_t count = floor.x_list.size();
    floor.order.resize(count);
    for (uint32_t i = 0; i < count; ++i) floor.order[i] = i;
    std::stable_sort(floor.order.begin(), floor.order.end(), [&](uint32_t a, uint32_t b) { return floor.x_list[a] < floor.x_list[b]; });
    floor.low_neighbour.assign(count, 0);
    floor.high_neighbour.assign(count, 1);
    for (size_t i = 2; i < count; ++i) {
        const int32_t x = floor.x_list[i];
        int32_t low = -1, high = std::numeric_limits<int32_t>::max();
        for (size_t j = 0; j < i; ++j) {
            const int32_t xj = floor.x_list[j];
            if (xj < x && xj > low) {
                low = xj;
                floor.low_neighbour[i] = static_cast<uint32_t>(j);
            }
            if (xj > x && xj < high) {
                high = xj;
                floor.high_neighbour[i] = static_cast<uint32_t>(j);
            }
        }
    }
    return true;
}

bool read_residue(SetupReader& in, Residue& residue) {
    residue.kind = in.read(16);
    if (residue.kind > 2) return false;
    residue.begin = in.read(24);
    residue.end = in.read(24);
    residue.partition_size = uint64_t{in.read(24)} + 1;
    residue.classifications = in.read(6) + 1;
    residue.classbook = in.read(8);
    std::vector<uint32_t> cascade(residue.classifications);
    for (auto& c : cascade) {
        c = in.read(3);
        if (in.read(1)) c |= in.read(5) << 3;
    }
    residue.books.resize(residue.classifications);
    for (uint64_t c = 0; c < residue.classifications; ++c) {
        for (unsigned pass = 0; pass < 8; ++pass) {
            residue.books[c][pass] = (cascade[c] >> pass & 1) ? static_cast<int32_t>(in.read(8)) : -1;
        }
    }
    return !in.failed;
}

bool read_mapping(SetupReader& in, Mapping& mapping, uint64_t channels) {
    if (in.read(16) != 0) return false;
    const uint64_t submaps = in.read(1) ? in.read(4) + 1 : 1;
    if (in.read(1)) {
        const uint64_t steps = in.read(8) + 1;
        const unsigned width = vorbis_ilog(channels - 1);
        for (uint64_t s = 0; s < steps; ++s) {
            const uint64_t magnitude = in.read(width);
            const uint64_t angle = in.read(width);
            if (in.failed || magnitude == angle || magnitude >= channels || angle >= channels) return false;
            mapping.coupling.push_back({magnitude, angle});
        }
    }
    if (in.read(2) != 0) return false;
    mapping.mux.assign(channels, 0);
    if (submaps > 1) {
        for (auto& m : mapping.mux) m = in.read(4);
    }
    for (uint64_t s = 0; s < submaps; ++s) {
        in.read(8);
        const uint64_t floor = in.read(8);
        const uint64_t residue = in.read(8);
        mapping.submaps.push_back({floor, residue});
    }
    return !in.failed;
}

// What a book needs besides its tree; the lengths and multiplicands are not needed after.
void finish_book(const Codebook& book) {
    if (book.has_values) build_values(book);
    book.shortcut.assign(size_t{1} << book.shortcut_bits, {});
    fill_shortcut(book, 0, 0, 0);
    book.lengths = {};
    book.multiplicands = {};
    book.built = true;
}

bool cross_references_hold(const VorbisSetup& setup) {
    const uint64_t books = setup.codebooks.size();
    for (const Floor1& floor : setup.floors) {
        for (size_t k = 0; k < floor.class_dimensions.size(); ++k) {
            if (floor.class_subclasses[k] != 0 && floor.class_masterbooks[k] >= books) return false;
            for (int32_t b : floor.subclass_books[k]) {
                if (b >= 0 && static_cast<uint64_t>(b) >= books) return false;
            }
        }
    }
    for (const Residue& residue : setup.residues) {
        if (residue.classbook >= books) return false;
        for (const auto& passes : residue.books) {
            for (int32_t b : passes) {
                if (b >= 0 && static_cast<uint64_t>(b) >= books) return false;
            }
        }
    }
    for (const Mapping& mapping : setup.mappings) {
        for (const auto& [floor, residue] : mapping.submaps) {
            if (floor >= setup.floors.size() || residue >= setup.residues.size()) return false;
        }
        for (uint64_t m : mapping.mux) {
            if (m >= mapping.submaps.size()) return false;
        }
    }
    for (const VorbisMode& mode : setup.modes) {
        if (mode.mapping >= setup.mappings.size()) return false;
    }
    return true;
}

}  // namespace

void vorbis_build_book(const Codebook& book) {
    // The setup bounded every tree's nodes; a tree that still cannot be built leaves
    // an empty root, on which every codeword fails.
    uint64_t nodes = 0;
    if (!build_tree(book, nodes, kVorbisMaxSetupNodes)) book.tree.assign(1, {0, 0});
    finish_book(book);
}

std::optional<VorbisSetup> vorbis_read_setup(BitReader& reader, uint64_t channels) {
    SetupReader in{reader};
    VorbisSetup setup;
    Budget budget;
    setup.codebooks.resize(in.read(8) + 1);
    for (Codebook& book : setup.codebooks) {
        if (!read_codebook(in, book, budget) || in.failed) return std::nullopt;
    }
    const uint32_t transforms = in.read(6) + 1;
    for (uint32_t t = 0; t < transforms; ++t) {
        if (in.read(16) != 0) return std::nullopt;
    }
    setup.floors.resize(in.read(6) + 1);
    for (Floor1& floor : setup.floors) {
        if (!read_floor(in, floor)) return std::nullopt;
    }
    setup.residues.resize(in.read(6) + 1);
    for (Residue& residue : setup.residues) {
        if (!read_residue(in, residue)) return std::nullopt;
    }
    setup.mappings.resize(in.read(6) + 1);
    for (Mapping& mapping : setup.mappings) {
        if (!read_mapping(in, mapping, channels)) return std::nullopt;
    }
    setup.modes.resize(in.read(6) + 1);
    for (VorbisMode& mode : setup.modes) {
        mode.blockflag = in.read(1) != 0;
        in.read(16);
        in.read(16);
        mode.mapping = in.read(8);
    }
    if (in.read(1) != 1 || in.failed) return std::nullopt;
    if (!cross_references_hold(setup)) return std::nullopt;
    // Lengths that could make more tree nodes than the setup may hold: the trees are
    // built now and their nodes counted, as every tree is small enough otherwise.
    if (budget.node_bound > kVorbisMaxSetupNodes) {
        for (const Codebook& book : setup.codebooks) {
            if (!build_tree(book, budget.nodes, kVorbisMaxSetupNodes)) return std::nullopt;
            finish_book(book);
        }
    }
    return setup;
}

void vorbis_build_books(const VorbisSetup& setup) {
    for (const Codebook& book : setup.codebooks) {
        if (!book.built) vorbis_build_book(book);
    }
}
