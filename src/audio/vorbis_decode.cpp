/*
 * Decodes Vorbis audio packets into blocks of samples, one vector per channel. vorbis_decode_next
 * pulls packets from the Ogg reader, passes over those that do not decode and trims the end of the
 * stream. vorbis_decode_packet reads one packet in the order of its bits, mode, floors, then
 * residues, and afterwards undoes the coupling, applies the floor curve, transforms, windows and
 * overlaps with the previous block. The tails, frame count and scratch buffers live in the stream,
 * so its packets must be decoded in order and by one thread at a time. Indices taken from the
 * setup are used as they stand and must already be valid.
 */
#include "audio/vorbis_decode.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// The floor's amplitude curve, y = 0..255: the inverse-dB table of Vorbis I, which
// roughly follows 1.0649863e-7 x 1.0649863^y but not to the last digit (at 254 the law
// gives 0.93912923). Streams are encoded against these exact values.
constexpr std::array<float, 256> kFloorValues = {
    1.0649863e-07f, 1.1341951e-07f, 1.2079015e-07f, 1.2863978e-07f,
    1.3699951e-07f, 1.4590251e-07f, 1.5538408e-07f, 1.6548181e-07f,
    1.7623575e-07f, 1.8768855e-07f, 1.9988561e-07f, 2.1287530e-07f,
    2.2670913e-07f, 2.4144197e-07f, 2.5713223e-07f, 2.7384213e-07f,
    2.9163793e-07f, 3.1059021e-07f, 3.3077411e-07f, 3.5226968e-07f,
    3.7516214e-07f, 3.9954229e-07f, 4.2550680e-07f, 4.5315863e-07f,
    4.8260743e-07f, 5.1396998e-07f, 5.4737065e-07f, 5.8294187e-07f,
    6.2082472e-07f, 6.6116941e-07f, 7.0413592e-07f, 7.4989464e-07f,
    7.9862701e-07f, 8.5052630e-07f, 9.0579828e-07f, 9.6466216e-07f,
    1.0273513e-06f, 1.0941144e-06f, 1.1652161e-06f, 1.2409384e-06f,
    1.3215816e-06f, 1.4074654e-06f, 1.4989305e-06f, 1.5963394e-06f,
    1.7000785e-06f, 1.8105592e-06f, 1.9282195e-06f, 2.0535261e-06f,
    2.1869758e-06f, 2.3290978e-06f, 2.4804557e-06f, 2.6416497e-06f,
    2.8133190e-06f, 2.9961443e-06f, 3.1908506e-06f, 3.3982101e-06f,
    3.6190449e-06f, 3.8542308e-06f, 4.1047004e-06f, 4.3714470e-06f,
    4.6555282e-06f, 4.9580707e-06f, 5.2802740e-06f, 5.6234160e-06f,
    5.9888572e-06f, 6.3780469e-06f, 6.7925283e-06f, 7.2339451e-06f,
    7.7040476e-06f, 8.2047000e-06f, 8.7378876e-06f, 9.3057248e-06f,
    9.9104632e-06f, 1.0554501e-05f, 1.1240392e-05f, 1.1970856e-05f,
    1.2748789e-05f, 1.3577278e-05f, 1.4459606e-05f, 1.5399272e-05f,
    1.6400004e-05f, 1.7465768e-05f, 1.8600792e-05f, 1.9809576e-05f,
    2.1096914e-05f, 2.2467911e-05f, 2.3928002e-05f, 2.5482978e-05f,
    2.7139006e-05f, 2.8902651e-05f, 3.0780908e-05f, 3.2781225e-05f,
    3.4911534e-05f, 3.7180282e-05f, 3.9596466e-05f, 4.2169667e-05f,
    4.4910090e-05f, 4.7828601e-05f, 5.0936773e-05f, 5.4246931e-05f,
    5.7772202e-05f, 6.1526565e-05f, 6.5524908e-05f, 6.9783085e-05f,
    7.4317983e-05f, 7.9147585e-05f, 8.4291040e-05f, 8.9768747e-05f,
    9.5602426e-05f, 0.00010181521f, 0.00010843174f, 0.00011547824f,
    0.00012298267f, 0.00013097477f, 0.00013948625f, 0.00014855085f,
    0.00015820453f, 0.00016848555f, 0.00017943469f, 0.00019109536f,
    0.00020351382f, 0.00021673929f, 0.00023082423f, 0.00024582449f,
    0.00026179955f, 0.00027881276f, 0.00029693158f, 0.00031622787f,
    0.00033677814f, 0.00035866388f, 0.00038197188f, 0.00040679456f,
    0.00043323036f, 0.00046138411f, 0.00049136745f, 0.00052329927f,
    0.00055730621f, 0.00059352311f, 0.00063209358f, 0.00067317058f,
    0.00071691700f, 0.00076350630f, 0.00081312324f, 0.00086596457f,
    0.00092223983f, 0.00098217216f, 0.0010459992f, 0.0011139742f,
    0.0011863665f, 0.0012634633f, 0.0013455702f, 0.0014330129f,
    0.0015261382f, 0.0016253153f, 0.0017309374f, 0.0018434235f,
    0.0019632195f, 0.0020908006f, 0.0022266726f, 0.0023713743f,
    0.0025254795f, 0.0026895994f, 0.0028643847f, 0.0030505286f,
    0.0032487691f, 0.0034598925f, 0.0036847358f, 0.0039241906f,
    0.0041792066f, 0.0044507950f, 0.0047400328f, 0.0050480668f,
    0.0053761186f, 0.0057254891f, 0.0060975636f, 0.0064938176f,
    0.0069158225f, 0.0073652516f, 0.0078438871f, 0.0083536271f,
    0.0088964928f, 0.009474637f, 0.010090352f, 0.010746080f,
    0.011444421f, 0.012188144f, 0.012980198f, 0.013823725f,
    0.014722068f, 0.015678791f, 0.016697687f, 0.017782797f,
    0.018938423f, 0.020169149f, 0.021479854f, 0.022875735f,
    0.024362330f, 0.025945531f, 0.027631618f, 0.029427276f,
    0.031339626f, 0.033376252f, 0.035545228f, 0.037855157f,
    0.040315199f, 0.042935108f, 0.045725273f, 0.048696758f,
    0.051861348f, 0.055231591f, 0.058820850f, 0.062643361f,
    0.066714279f, 0.071049749f, 0.075666962f, 0.080584227f,
    0.085821044f, 0.091398179f, 0.097337747f, 0.10366330f,
    0.11039993f, 0.11757434f, 0.12521498f, 0.13335215f,
    0.14201813f, 0.15124727f, 0.16107617f, 0.17154380f,
    0.18269168f, 0.19456402f, 0.20720788f, 0.22067342f,
    0.23501402f, 0.25028656f, 0.26655159f, 0.28387361f,
    0.30232132f, 0.32196786f, 0.34289114f, 0.36517414f,
    0.38890521f, 0.41417847f, 0.44109412f, 0.46975890f,
    0.50028648f, 0.53279791f, 0.56742212f, 0.60429640f,
    0.64356699f, 0.68538959f, 0.72993007f, 0.77736504f,
    0.82788260f, 0.88168307f, 0.9389798f, 1.0f,
};

// Interpolated or damaged heights may lie outside the table, so they are clamped to its ends.
float floor_value(int64_t y) { return kFloorValues[static_cast<size_t>(std::clamp<int64_t>(y, 0, 255))]; }

// The floor's Y values, or none when the channel has no floor in this packet.
std::optional<std::vector<int32_t>> decode_floor(const Floor1& floor, const std::vector<Codebook>& books, BitReader& in) {
    // A 0 marks a channel that is silent in this packet; a packet with no bits left (2) is treated
    // the same way.
    if (vorbis_read_bit(in) != 1) return std::nullopt;
    // Indexed by multiplier 1 to 4. The highest Y times the multiplier gives 255, 254, 255 or 252,
    // so a coded height lands within the 256 entries of the amplitude table.
    static constexpr int32_t kRanges[4] = {256, 128, 86, 64};
    const int32_t range = kRanges[floor.multiplier - 1];
    const unsigned bits = vorbis_ilog(static_cast<uint64_t>(range - 1));
    std::vector<int32_t> y;
    y.reserve(floor.x_list.size());
    // The first two points are the ends of the curve and are stored as plain numbers, 8, 7, 7 or 6
    // bits wide for the four ranges.
    for (int i = 0; i < 2; ++i) {
        const BitsRead v = vorbis_read_bits(in, bits);
        if (!v.complete) return std::nullopt;
        y.push_back(static_cast<int32_t>(v.value));
    }
    // The order of partitions, and of the points within them, must match x_list, because
    // floor_curve pairs Y and X by index.
    for (uint64_t k : floor.partition_classes) {
        const unsigned cbits = static_cast<unsigned>(floor.class_subclasses[k]);
        const uint32_t csub = (1u << cbits) - 1;
        uint32_t cval = 0;
        // One entry of the class book packs a subclass for every point of the partition, lowest
        // bits first. With cbits 2 and cval 6 the first point gets subclass 2 and the second gets
        // 1.
        if (cbits > 0) {
            const int32_t entry = vorbis_decode_entry(books[floor.class_masterbooks[k]], in);
            if (entry < 0) return std::nullopt;
            cval = static_cast<uint32_t>(entry);
        }
        for (uint64_t d = 0; d < floor.class_dimensions[k]; ++d) {
            const int32_t book = floor.subclass_books[k][cval & csub];
            cval >>= cbits;
            // A subclass without a book reads no bits; its 0 tells floor_curve to leave the point
            // on the predicted line.
            if (book < 0) {
                y.push_back(0);
                continue;
            }
            const int32_t entry = vorbis_decode_entry(books[static_cast<size_t>(book)], in);
            // A packet that ends inside the floor discards the whole floor, so the channel is
            // handled as silent rather than drawn from half its points.
            if (entry < 0) return std::nullopt;
            y.push_back(entry);
        }
    }
    return y;
}

// The floor curve over `curve`. Y values may be codebook entries up to 2^24, so the
// prediction's product is taken in 64 bits.
void floor_curve(const Floor1& floor, const std::vector<int32_t>& y, std::span<float> curve) {
    static constexpr int64_t kRanges[4] = {256, 128, 86, 64};
    const int64_t range = kRanges[floor.multiplier - 1];
    const std::vector<int32_t>& x = floor.x_list;
    const size_t count = x.size();
    std::vector<int64_t> fy(count);
    std::vector<uint8_t> used(count, 0);
    fy[0] = y[0];
    fy[1] = y[1];
    used[0] = used[1] = 1;
    // Each later point is coded as a correction to the straight line between its two neighbours.
    // Those must be earlier in the list, so that their final heights are already known here.
    for (size_t i = 2; i < count; ++i) {
        const uint32_t low = floor.low_neighbour[i], high = floor.high_neighbour[i];
        const int64_t dy = fy[high] - fy[low];
        const int64_t adx = static_cast<int64_t>(x[high]) - x[low];
        int64_t predicted = fy[low];
        // Two neighbours at the same x would otherwise divide by zero.
        if (adx != 0) {
            // The division works on the magnitude and the sign is applied afterwards, which fixes
            // the rounding. From 100 down to 50 over 8 steps, the point at step 3 is 50 * 3 / 8 =
            // 18 lower, so 82.
            const int64_t off = (dy < 0 ? -dy : dy) * (static_cast<int64_t>(x[i]) - x[low]) / adx;
            predicted = dy < 0 ? fy[low] - off : fy[low] + off;
        }
        const int64_t v = y[i];
        if (v == 0) {
            // The point is not drawn, but its height is still stored because later points may have
            // it as a neighbour.
            fy[i] = predicted;
            continue;
        }
        // A corrected point also brings in both neighbours, even if they had no correction
        // themselves, since the line now bends between them.
        used[i] = used[low] = used[high] = 1;
        // Within `room` odd values go down and even ones up; beyond it just one side has space
        // left and the value counts on in that direction. With range 256 and prediction 100, room
        // is 200: 5 gives 97, 6 gives 103 and 210 gives 210. With prediction 200, room is 112 and
        // 120 gives 135.
        const int64_t room = 2 * std::min(range - predicted, predicted);
        if (v < room) {
            fy[i] = (v & 1) ? predicted - (v + 1) / 2 : predicted + v / 2;
        } else {
            fy[i] = range - predicted > predicted ? v : range - v - 1;
        }
    }
    const int32_t n = static_cast<int32_t>(curve.size());
    int32_t lx = 0;
    int32_t ly = static_cast<int32_t>(fy[floor.order[0]] * floor.multiplier);
    // `order` visits the points by rising x. Unused ones are skipped, so a single line spans the
    // gap between the used points around them.
    for (size_t j = 1; j < count; ++j) {
        const uint32_t i = floor.order[j];
        if (!used[i]) continue;
        const int32_t hy = static_cast<int32_t>(fy[i] * floor.multiplier);
        vorbis_render_line(lx, ly, x[i], hy, curve);
        lx = x[i];
        ly = hy;
    }
    // Past the last point the curve stays level up to the end of the block.
    if (lx < n) vorbis_render_line(lx, ly, n, ly, curve);
}

}  // namespace

// Draws a line in whole steps, carrying the remainder in `err`. From (0, 0) to (4, 6), base is 1,
// sy 2 and ady 2, which gives heights 0, 1, 3, 4. The point at x1 is not written: it belongs to
// the next segment.
void vorbis_render_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, std::span<float> curve) {
    const int64_t dx = static_cast<int64_t>(x1) - x0;
    // Also keeps the division below from a zero width.
    if (dx <= 0) return;
    const int64_t dy = static_cast<int64_t>(y1) - y0;
    const int64_t base = dy / dx;
    const int64_t sy = dy < 0 ? base - 1 : base + 1;
    const int64_t ady = std::llabs(dy) - std::llabs(base) * dx;
    const int64_t n = static_cast<int64_t>(curve.size());
    if (x0 < n) curve[static_cast<size_t>(x0)] = floor_value(y0);
    // The end is cut to the curve, but the slope still comes from the full x1, so a line that runs
    // past the block keeps its shape inside it.
    const int64_t stop = std::min<int64_t>(x1, n);
    int64_t y = y0;
    int64_t err = 0;
    for (int64_t at = static_cast<int64_t>(x0) + 1; at < stop; ++at) {
        err += ady;
        if (err >= dx) {
            err -= dx;
            y += sy;
        } else {
            y += base;
        }
        curve[static_cast<size_t>(at)] = floor_value(y);
    }
}

// Adds the coded spectrum to `vectors`, which the caller must have zeroed. Each of up to eight
// passes refines the sums of the one before. A packet that runs out simply ends the work: what has
// been added so far stays and is used. Kind 0 spreads an entry's values over the partition, and
// any other kind writes them side by side.
void vorbis_decode_residue(const Residue& residue, const std::vector<Codebook>& books, BitReader& in,
                           std::span<float* const> vectors, std::span<const uint8_t> do_not_decode, uint64_t size,
                           uint32_t kind) {
    const uint64_t begin = std::min(residue.begin, size);
    const uint64_t end = std::min(residue.end, size);
    // With less than one whole partition nothing is coded, not even the classes.
    if (end <= begin || end - begin < residue.partition_size) return;
    const uint64_t psize = residue.partition_size;
    const uint64_t partitions = (end - begin) / psize;
    const Codebook& classbook = books[residue.classbook];
    // At least 1, because the loop over partitions advances by this count and would never end with
    // 0.
    const uint64_t classwords = std::max<uint64_t>(classbook.dimensions, 1);
    std::vector<std::vector<uint32_t>> classes(vectors.size());
    for (size_t v = 0; v < vectors.size(); ++v) {
        // The extra slots hold what the last class word writes past the end. With 10 partitions
        // and 4 classes per word, words start at 0, 4 and 8, and the last one fills up to index
        // 11.
        if (!do_not_decode[v]) classes[v].assign(classwords + partitions, 0);
    }
    for (unsigned pass = 0; pass < 8; ++pass) {
        // A later pass without a book that has vectors reads nothing: pass it over
        // rather than walk every partition of every vector.
        const bool reads = std::any_of(residue.books.begin(), residue.books.end(), [&](const std::array<int32_t, 8>& b) {
            return b[pass] >= 0 && books[static_cast<size_t>(b[pass])].has_values;
        });
        // The first pass runs even without usable books, because it reads the classes that the
        // later passes depend on.
        if (pass > 0 && !reads) continue;
        for (uint64_t p = 0; p < partitions;) {
            if (pass == 0) {
                for (size_t v = 0; v < vectors.size(); ++v) {
                    if (do_not_decode[v]) continue;
                    int32_t entry = vorbis_decode_entry(classbook, in);
                    if (entry < 0) return;
                    uint64_t value = static_cast<uint64_t>(entry);
                    // The entry is a number in base `classifications` with the first partition as
                    // its highest digit. With 3 classifications and 2 classes per word, entry 5
                    // gives class 1, then class 2.
                    for (uint64_t i = classwords; i-- > 0;) {
                        classes[v][p + i] = static_cast<uint32_t>(value % residue.classifications);
                        value /= residue.classifications;
                    }
                }
            }
            for (uint64_t i = 0; i < classwords && p < partitions; ++i, ++p) {
                // Vectors take turns within each partition because their bits are stored in that
                // order; swapping these loops would read the wrong entries.
                for (size_t v = 0; v < vectors.size(); ++v) {
                    if (do_not_decode[v]) continue;
                    const int32_t book_number = residue.books[classes[v][p]][pass];
                    if (book_number < 0) continue;
                    const Codebook& book = books[static_cast<size_t>(book_number)];
                    if (!book.has_values) continue;
                    const uint64_t dims = book.dimensions;
                    float* out = vectors[v];
                    const uint64_t offset = begin + p * psize;
                    if (kind == 0) {
                        // An entry's values lie `step` apart. With a partition of 8 and 2
                        // dimensions, step is 4, and the entry for j = 1 adds to positions 1 and 5
                        // of the partition.
                        const uint64_t step = psize / dims;
                        for (uint64_t j = 0; j < step; ++j) {
                            const int32_t entry = vorbis_decode_entry(book, in);
                            if (entry < 0) return;
                            const float* value = &book.values[static_cast<uint64_t>(entry) * dims];
                            for (uint64_t d = 0; d < dims; ++d) {
                                const uint64_t at = offset + j + d * step;
                                if (at < size) out[at] += value[d];
                            }
                        }
                    } else {
                        for (uint64_t j = 0; j < psize; j += dims) {
                            const int32_t entry = vorbis_decode_entry(book, in);
                            if (entry < 0) return;
                            const float* value = &book.values[static_cast<uint64_t>(entry) * dims];
                            const uint64_t at = offset + j;
                            // Values past the vector's end are dropped, though their entry has
                            // been read, which keeps the bit position right. With size 100,
                            // position 98 and 4 dimensions, two values are added.
                            const uint64_t fit = at + dims <= size ? dims : size - std::min(at, size);
                            for (uint64_t d = 0; d < fit; ++d) out[at + d] += value[d];
                        }
                    }
                }
            }
        }
    }
}

// Returns nothing for a packet that is not audio or whose mode and window bits are missing or out
// of range, and leaves the tails as they were. From the floors on, a short packet is no longer an
// error: it yields a block with less content.
std::optional<VorbisPcm> vorbis_decode_packet(VorbisStream& stream, std::span<const uint8_t> packet) {
    BitReader in{packet};
    // Header packets start with a 1 bit, and an empty packet reads as 2; neither is audio.
    if (vorbis_read_bit(in) != 0) return std::nullopt;
    const VorbisSetup& setup = stream.setup;
    // The field is just wide enough for the highest mode: one mode takes 0 bits, three take 2. In
    // the latter case the value 3 can still appear, so the range is checked too. There must be at
    // least one mode.
    const BitsRead mode_number = vorbis_read_bits(in, vorbis_ilog(setup.modes.size() - 1));
    if (!mode_number.complete || mode_number.value >= setup.modes.size()) return std::nullopt;
    const VorbisMode& mode = setup.modes[mode_number.value];
    const VorbisWindow* window = &stream.windows->short_window;
    // A long block's slopes depend on the sizes of the blocks around it, so two more bits say
    // whether each is long. Previous long and next short picks window 2. Short blocks have one
    // shape and carry no such bits.
    if (mode.blockflag) {
        const int prev = vorbis_read_bit(in);
        const int next = vorbis_read_bit(in);
        if (prev == 2 || next == 2) return std::nullopt;
        window = &stream.windows->long_windows[static_cast<size_t>(prev * 2 + next)];
    }
    const uint64_t n = stream.block_sizes[mode.blockflag ? 1 : 0];
    const uint64_t half = n / 2;
    const Mapping& mapping = setup.mappings[mode.mapping];
    const uint64_t channels = stream.channels;

    std::vector<std::optional<std::vector<int32_t>>> floors(channels);
    std::vector<uint8_t> do_not_decode(channels);
    // The floors of all channels come before any residue in the packet, so this loop has to finish
    // first.
    for (uint64_t c = 0; c < channels; ++c) {
        const Floor1& floor = setup.floors[mapping.submaps[mapping.mux[c]][0]];
        floors[c] = decode_floor(floor, setup.codebooks, in);
        do_not_decode[c] = !floors[c];
    }
    for (const auto& [magnitude, angle] : mapping.coupling) {
        // A coupled pair is stored as magnitude and angle, so both are needed if either channel
        // sounds. The flags decide just what is read: a channel without a floor still comes out
        // silent later.
        if (!do_not_decode[magnitude] || !do_not_decode[angle]) do_not_decode[magnitude] = do_not_decode[angle] = 0;
    }

    VorbisScratch& scratch = stream.scratch;
    std::vector<std::vector<float>>& residues = scratch.residues;
    residues.resize(channels);
    // Residue decoding adds to what is there, so values left by the previous packet must be
    // cleared.
    for (auto& r : residues) r.assign(half, 0.0f);
    for (uint64_t s = 0; s < mapping.submaps.size(); ++s) {
        const Residue& residue = setup.residues[mapping.submaps[s][1]];
        std::vector<uint64_t> members;
        for (uint64_t c = 0; c < channels; ++c) {
            if (mapping.mux[c] == s) members.push_back(c);
        }
        if (residue.kind == 2) {
            // With every channel of the submap silent no bits are stored for it, and reading some
            // would misplace the submaps after it.
            const bool any = std::any_of(members.begin(), members.end(), [&](uint64_t c) { return !do_not_decode[c]; });
            if (!any) continue;
            const uint64_t count = members.size();
            std::vector<float>& interleaved = scratch.interleaved;
            interleaved.assign(count * half, 0.0f);
            float* vector = interleaved.data();
            const uint8_t decode = 0;
            // Kind 2 is kind 1 on a single vector that holds all the channels in turn. It is
            // decoded whole, including the silent channels, whose values are interleaved with the
            // rest.
            vorbis_decode_residue(residue, setup.codebooks, in, std::span<float* const>(&vector, 1),
                                  std::span<const uint8_t>(&decode, 1), count * half, 1);
            for (uint64_t j = 0; j < count; ++j) {
                // With two channels, positions 0, 2, 4 go to the first and 1, 3, 5 to the second.
                float* out = residues[members[j]].data();
                for (uint64_t i = 0; i < half; ++i) out[i] = interleaved[i * count + j];
            }
        } else {
            std::vector<float*> vectors;
            std::vector<uint8_t> flags;
            for (uint64_t c : members) {
                vectors.push_back(residues[c].data());
                flags.push_back(do_not_decode[c]);
            }
            vorbis_decode_residue(residue, setup.codebooks, in, vectors, flags, half, residue.kind);
        }
    }

    // Undone from the last step to the first, because a channel may take part in several pairs and
    // each step needs the values the later ones restore.
    for (size_t step = mapping.coupling.size(); step-- > 0;) {
        float* m = residues[mapping.coupling[step][0]].data();
        float* a = residues[mapping.coupling[step][1]].data();
        for (uint64_t i = 0; i < half; ++i) {
            // Both values are copied first, as either may be overwritten. Magnitude 5 with angle 2
            // gives 5 and 3; with angle -2 it gives 3 and 5. Magnitude -5 with angle 2 gives -5
            // and -3; with angle -2 it gives -3 and -5.
            const float mv = m[i], av = a[i];
            if (av > 0) {
                a[i] = mv > 0 ? mv - av : mv + av;
            } else {
                a[i] = mv;
                m[i] = mv > 0 ? mv + av : mv - av;
            }
        }
    }

    VorbisPcm result(channels);
    std::vector<float>& curve = scratch.curve;
    std::vector<float>& out = scratch.transform;
    curve.resize(half);
    out.resize(n);
    scratch.imdct.resize(n);
    // The first block has no tail to overlap with, so its left half is not output and serves only
    // to prepare the next block.
    const bool first = !stream.prev_blockflag.has_value();
    for (uint64_t c = 0; c < channels; ++c) {
        if (floors[c]) {
            std::fill(curve.begin(), curve.end(), 0.0f);
            floor_curve(setup.floors[mapping.submaps[mapping.mux[c]][0]], *floors[c], curve);
            float* r = residues[c].data();
            for (uint64_t i = 0; i < half; ++i) r[i] *= curve[i];
            // Turns `half` spectrum values into n samples. The two halves of such a block are not
            // final until the window is applied and neighbouring blocks are added.
            vorbis_imdct(*stream.plans[mode.blockflag ? 1 : 0], residues[c], out, scratch.imdct);
            for (uint64_t i = 0; i < n; ++i) out[i] *= window->values[i];
        } else {
            // A silent channel still goes through the overlap below, so the previous block's tail
            // fades out instead of being cut off.
            std::fill(out.begin(), out.end(), 0.0f);
        }
        std::vector<float>& tail = stream.tails[c];
        if (first) {
            // A first long block followed by a short one already holds final samples
            // past its centre; for every other first block this range is empty.
            result[c].assign(out.begin() + static_cast<ptrdiff_t>(half), out.begin() + static_cast<ptrdiff_t>(window->right_start));
        } else {
            // The tail is as long as the previous block's right slope. The two lengths may differ
            // when a packet was passed over, and the shorter one keeps both accesses in range.
            const uint64_t overlap = std::min<uint64_t>(tail.size(), window->left_end - window->left_start);
            for (uint64_t i = 0; i < overlap; ++i) out[window->left_start + i] += tail[i];
            result[c].assign(out.begin() + static_cast<ptrdiff_t>(window->left_start),
                             out.begin() + static_cast<ptrdiff_t>(window->right_start));
        }
        // The right slope is held back until the next block is added to it. This must come after
        // the overlap, which still reads the old tail.
        tail.assign(out.begin() + static_cast<ptrdiff_t>(window->right_start), out.begin() + static_cast<ptrdiff_t>(window->right_end));
    }
    stream.prev_blockflag = mode.blockflag;
    return result;
}

// Nothing means the packets have run out. A block with zero frames is not the end: the first block
// is often empty, so callers must go on asking.
std::optional<VorbisPcm> vorbis_decode_next(VorbisStream& stream) {
    for (;;) {
        const auto packet = ogg_next_packet(stream.ogg);
        if (!packet) return std::nullopt;
        auto result = vorbis_decode_packet(stream, *packet);
        // Headers and packets that do not decode are passed over without counting any frames.
        if (!result) continue;
        const uint64_t length = result->empty() ? 0 : result->front().size();
        uint64_t keep = length;
        // The final granule position is the stream's length in frames, so the last block can be
        // cut to it. With 9000 frames given out, a block of 1024 and granule 9500, 500 frames are
        // kept; once the count has reached the granule, none are.
        if (stream.ogg.eos && stream.ogg.granule > 0) {
            const uint64_t granule = static_cast<uint64_t>(stream.ogg.granule);
            keep = granule > stream.frames_out ? std::min(granule - stream.frames_out, length) : 0;
        }
        if (keep < length) {
            for (auto& channel : *result) channel.resize(keep);
        }
        // Counts the frames kept, not those decoded, so that the sum stays comparable with the
        // granule position.
        stream.frames_out += keep;
        return result;
    }
}
