#include "render/mesh_section.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ZARN_MESH_SSE2 1
#endif

#include "render/mesh_blocks.h"

std::unique_ptr<MeshScratch> mesh_scratch_new() {
    auto scratch = std::make_unique<MeshScratch>();
    scratch->light.fill(0xF0);
    return scratch;
}

namespace {

uint16_t cell_state(const ChunkSection& section, size_t cell) {
    if (section.kind == SectionKind::Uniform) return section.uniform;
    return cell < section.cells.size() ? section.cells[cell] : 0;
}

// One face border's source: a neighbour's cells, with one state beyond them (all of
// them for air, solid and uniform neighbours; past the end of a short array, air).
struct BorderSource {
    const uint16_t* cells = nullptr;
    size_t size = 0;
    uint16_t state = 0;
    uint16_t at(size_t cell) const { return cell < size ? cells[cell] : state; }
};

BorderSource border_source(const MeshNeighbour& neighbour) {
    switch (neighbour.kind) {
        case MeshNeighbourKind::Air: return {};
        case MeshNeighbourKind::Solid: return {nullptr, 0, kSolidState};
        case MeshNeighbourKind::Section: break;
    }
    const ChunkSection* section = neighbour.section;
    if (!section) return {};
    if (section->kind == SectionKind::Uniform) return {nullptr, 0, section->uniform};
    return {section->cells.data(), section->cells.size(), 0};
}

// An edge or corner cell of the padding: from the column beside, or diagonal to, the
// section, in the section below or above when y lies outside too.
uint16_t column_state(const MeshColumns& columns, int px, int py, int pz) {
    const int sx = px == 0 ? -1 : px == 17 ? 1 : 0;
    const int sz = pz == 0 ? -1 : pz == 17 ? 1 : 0;
    const Chunk* column = columns.centre;
    if (sx != 0 && sz != 0)
        column = columns.diagonals[(sx > 0 ? 1 : 0) + (sz > 0 ? 2 : 0)];
    else if (sx != 0)
        column = columns.sides[sx < 0 ? 0 : 1];
    else if (sz != 0)
        column = columns.sides[sz < 0 ? 2 : 3];
    if (!column) return 0;
    const int sy = py == 0 ? -1 : py == 17 ? 1 : 0;
    const int64_t index = int64_t{columns.section_y} + sy - column->min_section;
    if (index < 0 || index >= static_cast<int64_t>(column->sections.size())) return 0;
    return cell_state(column->sections[static_cast<size_t>(index)],
                      section_cell_index((px - 1) & 15, (py - 1) & 15, (pz - 1) & 15));
}

void fill_states(MeshScratch& scratch, const ChunkSection& section, const std::array<MeshNeighbour, 6>& neighbours,
                 const MeshColumns& columns) {
    // Every padded cell is written below: the interior, the six face borders, then the
    // edges and corners.
    auto& states = scratch.states;
    const bool full_array = section.kind == SectionKind::Array && section.cells.size() >= kSectionCells;
    for (int y = 0; y < 16; ++y)
        for (int z = 0; z < 16; ++z) {
            uint16_t* row = &states[padded_interior(0, y, z)];
            if (full_array)
                std::memcpy(row, &section.cells[section_cell_index(0, y, z)], 16 * sizeof(uint16_t));
            else
                for (int x = 0; x < 16; ++x) row[x] = cell_state(section, section_cell_index(x, y, z));
        }
    // Face borders: the neighbour's touching layer; below, above, north and south it is
    // sixteen rows along x.
    std::array<BorderSource, 6> border;
    for (size_t i = 0; i < 6; ++i) border[i] = border_source(neighbours[i]);
    const auto row_along_x = [&](const BorderSource& from, size_t first_cell, size_t padded) {
        if (from.size >= kSectionCells)
            std::memcpy(&states[padded], from.cells + first_cell, 16 * sizeof(uint16_t));
        else if (from.size == 0)
            std::fill_n(&states[padded], 16, from.state);
        else
            for (size_t x = 0; x < 16; ++x) states[padded + x] = from.at(first_cell + x);
    };
    for (int a = 0; a < 16; ++a) {
        row_along_x(border[2], section_cell_index(0, 15, a), padded_index(1, 0, a + 1));
        row_along_x(border[3], section_cell_index(0, 0, a), padded_index(1, 17, a + 1));
        row_along_x(border[4], section_cell_index(0, a, 15), padded_index(1, a + 1, 0));
        row_along_x(border[5], section_cell_index(0, a, 0), padded_index(1, a + 1, 17));
        for (int b = 0; b < 16; ++b) {
            states[padded_index(0, a + 1, b + 1)] = border[0].at(section_cell_index(15, a, b));
            states[padded_index(17, a + 1, b + 1)] = border[1].at(section_cell_index(0, a, b));
        }
    }
    // Edges and corners: two or three coordinates outside.
    for (int py = 0; py < 18; ++py)
        for (int pz = 0; pz < 18; ++pz) {
            const bool outside_y = py == 0 || py == 17, outside_z = pz == 0 || pz == 17;
            if (outside_y && outside_z) {
                for (int px = 0; px < 18; ++px) states[padded_index(px, py, pz)] = column_state(columns, px, py, pz);
            } else if (outside_y || outside_z) {
                // Only the row's two end cells lie outside twice.
                states[padded_index(0, py, pz)] = column_state(columns, 0, py, pz);
                states[padded_index(17, py, pz)] = column_state(columns, 17, py, pz);
            }
        }
}

// Which of the mesher's steps the section needs.
struct SectionContents {
    bool models = false;  // any block model, the padding included
    bool fluids = false;  // any fluid inside
    bool cubes = false;   // any cube (class 1 or 2) inside
};

// Bit i set where byte i of the eight equals `value`.
uint32_t bytes_equal(uint64_t bytes, uint8_t value) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t v = bytes ^ (0x0101010101010101ull * value);
    const uint64_t zero = ~(((v & kLow7) + kLow7) | v | kLow7);  // 0x80 in each zero byte
    return static_cast<uint32_t>(((zero >> 7) * 0x0102040810204080ull) >> 56);
}

// One padded row of 18 classes as bits px: opaque cubes, see-through cubes, models.
struct ClassBits {
    uint32_t opaque, cutout, model;
};

ClassBits row_bits(const uint8_t* row) {
    const uint64_t low = padded_load8(row), high = padded_load8(row + 8);
    const auto bits = [&](uint8_t value) {
        return bytes_equal(low, value) | bytes_equal(high, value) << 8 | uint32_t{row[16] == value} << 16 |
               uint32_t{row[17] == value} << 17;
    };
    return {bits(kClassOpaque), bits(kClassCutout), bits(kClassModel)};
}

// All 18 states of a padded row the same.
bool one_state_row(const uint16_t* states) {
    const uint64_t first = states[0] * 0x0001000100010001ull;
    uint64_t words[4];
    uint32_t last;
    std::memcpy(words, states, sizeof words);
    std::memcpy(&last, states + 16, sizeof last);
    return ((words[0] ^ first) | (words[1] ^ first) | (words[2] ^ first) | (words[3] ^ first) |
            (last ^ static_cast<uint32_t>(first))) == 0;
}

// The row's bits once its classes are known: opaque cubes of the whole padded row,
// cubes of the section's part of it.
void put_row_bits(MeshScratch& scratch, SectionContents& contents, int py, int pz, const ClassBits& bits) {
    scratch.opaque_rows[static_cast<size_t>(py * kPaddedSide + pz)] = bits.opaque;
    contents.models |= bits.model != 0;
    if (py == 0 || py == 17 || pz == 0 || pz == 17) return;
    const uint16_t inside = static_cast<uint16_t>((bits.opaque | bits.cutout) >> 1);
    scratch.cube_rows[static_cast<size_t>((py - 1) * 16 + pz - 1)] = inside;
    scratch.model_rows[static_cast<size_t>((py - 1) * 16 + pz - 1)] = static_cast<uint16_t>(bits.model >> 1);
    contents.cubes |= inside != 0;
}

SectionContents fill_classes(MeshScratch& scratch, const BlockStateTable& table) {
    const size_t count = table.states.size();
    const StateInfo* info = table.states.data();
    const uint8_t* fluid = table.state_fluid.data();
    const size_t fluid_count = table.state_fluid.size();
    const auto class_of = [&](uint16_t state) {
        return state < count ? static_cast<uint8_t>(info[state].render_kind)
                             : static_cast<uint8_t>(state == 0 ? kClassNone : kClassOpaque);
    };
    constexpr uint32_t kWholeRow = (1u << kPaddedSide) - 1;
    SectionContents contents;
    for (int py = 0; py < kPaddedSide; ++py)
        for (int pz = 0; pz < kPaddedSide; ++pz) {
            const size_t start = padded_index(0, py, pz);
            const uint16_t* states = &scratch.states[start];
            uint8_t* classes = &scratch.classes[start];
            const bool border = py == 0 || py == 17 || pz == 0 || pz == 17;
            if (one_state_row(states)) {
                // Air above the ground, stone below it: one look-up for the row, and its
                // bits without looking at the cells again.
                const uint8_t cls = class_of(states[0]);
                std::memset(classes, cls, kPaddedSide);
                if (!border) contents.fluids |= states[0] < fluid_count && fluid[states[0]] != 0;
                put_row_bits(scratch, contents, py, pz,
                             ClassBits{cls == kClassOpaque ? kWholeRow : 0, cls == kClassCutout ? kWholeRow : 0,
                                       cls == kClassModel ? kWholeRow : 0});
                continue;
            }
            if (border || contents.fluids) {
                for (int px = 0; px < kPaddedSide; ++px) classes[px] = class_of(states[px]);
            } else {
                // Rows of the section also look for fluids, until one is found.
                classes[0] = class_of(states[0]);
                classes[17] = class_of(states[17]);
                bool fluids = false;
                for (int px = 1; px <= 16; ++px) {
                    const uint16_t state = states[px];
                    classes[px] = class_of(state);
                    fluids |= state < fluid_count && fluid[state] != 0;
                }
                contents.fluids = fluids;
            }
            put_row_bits(scratch, contents, py, pz, row_bits(classes));
        }
    return contents;
}

// Merge-key bits beside the low 32 (layer, tint, family); bit 41, translucent, is the
// fluid step's alone.
constexpr uint64_t kKeyCutout = uint64_t{1} << 40;
constexpr uint64_t kKeyPresent = uint64_t{1} << 42;

uint64_t face_key(const BlockStateTable& table, uint16_t state, int face, uint8_t cls) {
    uint64_t key = kKeyPresent | (cls == kClassCutout ? kKeyCutout : 0);
    if (state < table.states.size()) {
        const StateInfo& info = table.states[state];
        key |= uint64_t{info.face_layers[face]} | uint64_t{info.face_tints[face] & 63u} << 16 |
               uint64_t{mesh_variant_family(table, state)} << 22;
    } else {
        key |= uint64_t{plain_colour_index(state)} << 16;
    }
    return key;
}

// The in-plane steps of each face: U then V.
constexpr int kStepU[6] = {kPaddedStepZ, kPaddedStepZ, kPaddedStepX, kPaddedStepX, kPaddedStepX, kPaddedStepX};
constexpr int kStepV[6] = {kPaddedStepY, kPaddedStepY, kPaddedStepZ, kPaddedStepZ, kPaddedStepY, kPaddedStepY};

uint64_t flat_light(uint8_t front) {
    const uint64_t sky = static_cast<uint64_t>(front >> 4) * 4, block = uint64_t{front & 15u} * 4;
    uint64_t word = 0;
    for (int c = 0; c < 4; ++c) word |= sky << (6 * c) | block << (32 + 6 * c);
    return word;
}

// A padded cell as the corners see it: the sky level in bits 8-11, the block level in
// bits 0-3 and bit 6 for an opaque cube, so that the four cells of a corner add up to
// its sky and block sums with its occlusion count in bits 6-7, none carrying into the
// next.
constexpr uint32_t kLitLevels = 0x0F0F;
constexpr uint32_t kLitOpaque = 0x40;

void fill_lit(MeshScratch& scratch) {
    size_t p = 0;
#ifdef ZARN_MESH_SSE2
    // Sixteen cells a step: the light bytes widened to words, the levels split to their
    // nibbles of each byte, the opaque flag where the class is an opaque cube.
    const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(0x0F), high = _mm_set1_epi16(0xF0);
    const __m128i opaque = _mm_set1_epi8(static_cast<char>(kClassOpaque)), flag = _mm_set1_epi16(kLitOpaque);
    for (; p + 16 <= kPaddedCells; p += 16) {
        const __m128i light = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scratch.light.data() + p));
        const __m128i is_opaque =
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(scratch.classes.data() + p)), opaque);
        const auto words = [&](__m128i wide, __m128i mask) {
            return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(wide, high), 4), _mm_and_si128(wide, low)),
                                _mm_and_si128(mask, flag));
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(scratch.lit.data() + p),
                         words(_mm_unpacklo_epi8(light, zero), _mm_unpacklo_epi8(is_opaque, is_opaque)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(scratch.lit.data() + p + 8),
                         words(_mm_unpackhi_epi8(light, zero), _mm_unpackhi_epi8(is_opaque, is_opaque)));
    }
#endif
    for (; p < kPaddedCells; ++p) {
        const uint32_t light = scratch.light[p];
        scratch.lit[p] = static_cast<uint16_t>((light & 0xF0) << 4 | (light & 0x0F) |
                                               (scratch.classes[p] == kClassOpaque ? kLitOpaque : 0));
    }
}

uint64_t smooth_light(const MeshScratch& scratch, size_t front, int face) {
    const uint16_t* lit = scratch.lit.data();
    const uint32_t own = lit[front] & kLitLevels;
    // A cell without any light takes the front cell's levels and keeps its occlusion.
    const auto levels = [own](uint32_t cell) {
        const uint32_t light = cell & kLitLevels;
        return (light ? light : own) | (cell & kLitOpaque);
    };
    const size_t step_u = static_cast<size_t>(kStepU[face]), step_v = static_cast<size_t>(kStepV[face]);
    // The four edge cells once for all corners: -U, +U, then -V, +V.
    const size_t edge_u[2] = {front - step_u, front + step_u}, edge_v[2] = {front - step_v, front + step_v};
    const uint32_t along_u[2] = {levels(lit[edge_u[0]]), levels(lit[edge_u[1]])};
    const uint32_t along_v[2] = {levels(lit[edge_v[0]]), levels(lit[edge_v[1]])};
    // Corner c's sum in bits 16c to 16c + 15.
    uint64_t sums = 0;
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) {
        const uint32_t u = along_u[c & 1], v = along_v[c >> 1];
        // Behind two opaque edge cells the corner cell counts as opaque, in the front's light.
        const uint32_t corner =
            (u & v & kLitOpaque) ? (own | kLitOpaque) : levels(lit[edge_u[c & 1] + edge_v[c >> 1] - front]);
        sums |= uint64_t{own + u + v + corner} << (16 * c);
    }
    // The four sums' fields side by side: sky and block 6 bits a corner, occlusion 2.
    const auto gather = [](uint64_t lanes, int width) {
        lanes |= lanes >> (16 - width);
        const uint64_t two_fields = (uint64_t{1} << (2 * width)) - 1;
        lanes &= two_fields | two_fields << 32;
        return (lanes | lanes >> (32 - 2 * width)) & ((uint64_t{1} << (4 * width)) - 1);
    };
    constexpr uint64_t kSixBits = 0x003F003F003F003Full, kTwoBits = 0x0003000300030003ull;
    return gather(sums >> 8 & kSixBits, 6) | gather(sums >> 6 & kTwoBits, 2) << 24 | gather(sums & kSixBits, 6) << 32;
}

// All four sky values equal and all four block values equal.
bool light_even(uint64_t word) {
    const uint64_t sky = word & 0xFFFFFF, block = (word >> 32) & 0xFFFFFF;
    const uint64_t sky0 = sky & 63, block0 = block & 63;
    return sky == sky0 * 0x41041 && block == block0 * 0x41041;
}

bool occlusion_even(uint64_t word) {
    const uint64_t occ = (word >> 24) & 0xFF;
    return occ == (occ & 3) * 0x55;
}

// The faces of direction `face` whose front cell is not opaque, culled a row at a
// time: per slice, one row of bits (along the face's U) per grid row (along V). Faces
// along x are found on rows along x and moved to rows along z one face at a time.
struct VisibleFaces {
    std::array<std::array<uint16_t, 16>, 16> rows;  // [slice][row]
};

void visible_faces(const MeshScratch& scratch, int face, VisibleFaces& out) {
    const int toward = (face & 1) ? 1 : -1;
    if (face < 2) {
        for (auto& slice : out.rows) slice.fill(0);
        for (int y = 0; y < 16; ++y)
            for (int z = 0; z < 16; ++z) {
                const uint32_t opaque = scratch.opaque_rows[static_cast<size_t>((y + 1) * kPaddedSide + z + 1)];
                uint32_t bits = scratch.cube_rows[static_cast<size_t>(y * 16 + z)] & ~(opaque >> (1 + toward));
                for (; bits; bits &= bits - 1)
                    out.rows[static_cast<size_t>(std::countr_zero(bits))][static_cast<size_t>(y)] |=
                        static_cast<uint16_t>(1u << z);
            }
        return;
    }
    for (int slice = 0; slice < 16; ++slice)
        for (int row = 0; row < 16; ++row) {
            // Faces 2 and 3: slice y, row z; faces 4 and 5: slice z, row y.
            const int y = face < 4 ? slice : row, z = face < 4 ? row : slice;
            const int front_y = face < 4 ? y + 1 + toward : y + 1, front_z = face < 4 ? z + 1 : z + 1 + toward;
            const uint32_t opaque = scratch.opaque_rows[static_cast<size_t>(front_y * kPaddedSide + front_z)];
            out.rows[static_cast<size_t>(slice)][static_cast<size_t>(row)] =
                static_cast<uint16_t>(scratch.cube_rows[static_cast<size_t>(y * 16 + z)] & ~(opaque >> 1));
        }
}

struct FaceGrid {
    std::array<uint64_t, 256> key;
    std::array<uint64_t, 256> light;
};

// The section-local cell at (slice, row, column) of a face's grid.
void grid_cell(int face, int slice, int row, int column, int& x, int& y, int& z) {
    switch (face >> 1) {
        case 0: x = slice, y = row, z = column; return;
        case 1: x = column, y = slice, z = row; return;
        default: x = column, y = row, z = slice; return;
    }
}

// Padded-index steps of each face's slice, row (V) and column (U).
constexpr int kSliceStep[3] = {kPaddedStepX, kPaddedStepY, kPaddedStepZ};
constexpr int kRowStep[3] = {kPaddedStepY, kPaddedStepZ, kPaddedStepY};
constexpr int kColumnStep[3] = {kPaddedStepZ, kPaddedStepX, kPaddedStepX};

// Bits first..first + width - 1.
constexpr uint32_t run_bits(int first, int width) { return ((1u << width) - 1) << first; }

void mesh_cube_faces(MeshScratch& scratch, const BlockStateTable& table, bool smooth) {
    VisibleFaces visible;
    FaceGrid grid;
    const size_t first = padded_interior(0, 0, 0);
    for (int face = 0; face < 6; ++face) {
        visible_faces(scratch, face, visible);
        const int step = kPaddedFaceStep[face];
        const int axis = face >> 1;
        const int row_step = kRowStep[axis], column_step = kColumnStep[axis];
        // Faces side by side mostly share their state, and with it their key.
        uint32_t keyed_state = 0x10000;
        uint64_t state_key = 0;
        for (int slice = 0; slice < 16; ++slice) {
            std::array<uint16_t, 16>& rows = visible.rows[static_cast<size_t>(slice)];
            size_t faces[2] = {0, 0};  // opaque, cutout
            const size_t slice_start = first + static_cast<size_t>(slice * kSliceStep[axis]);
            for (int row = 0; row < 16; ++row) {
                uint32_t bits = rows[static_cast<size_t>(row)];
                for (uint32_t rest = bits; rest; rest &= rest - 1) {
                    const int column = std::countr_zero(rest);
                    const size_t p = slice_start + static_cast<size_t>(row * row_step + column * column_step);
                    const size_t front = p + step;
                    const uint8_t cls = scratch.classes[p];
                    const uint16_t state = scratch.states[p];
                    if (cls == kClassCutout && scratch.states[front] == state && !mesh_keep_equal_faces(table, state)) {
                        bits &= ~(1u << column);
                        continue;
                    }
                    const size_t g = static_cast<size_t>(row * 16 + column);
                    if (state != keyed_state) {
                        keyed_state = state;
                        state_key = face_key(table, state, face, cls);
                    }
                    grid.key[g] = state_key;
                    grid.light[g] = smooth ? smooth_light(scratch, front, face) : flat_light(scratch.light[front]);
                    ++faces[cls == kClassCutout];
                }
                rows[static_cast<size_t>(row)] = static_cast<uint16_t>(bits);
            }
            if (faces[0] + faces[1] == 0) continue;
            // Room for one quad per face, written in place and cut back after the slice.
            std::vector<uint32_t>* lists[2];
            uint32_t* out[2];
            for (size_t pass = 0; pass < 2; ++pass) {
                lists[pass] = &scratch.quads[pass * 6 + static_cast<size_t>(face)];
                const size_t used = lists[pass]->size();
                lists[pass]->resize(used + faces[pass] * chunk_quad_words);
                out[pass] = lists[pass]->data() + used;
            }
            for (int row = 0; row < 16; ++row)
                while (rows[static_cast<size_t>(row)]) {
                    const int column = std::countr_zero(uint32_t{rows[static_cast<size_t>(row)]});
                    const size_t g = static_cast<size_t>(row * 16 + column);
                    const uint64_t key = grid.key[g];
                    const uint64_t light = grid.light[g];
                    const auto same = [&](int r, int c) {
                        const size_t at = static_cast<size_t>(r * 16 + c);
                        return (rows[static_cast<size_t>(r)] >> c & 1) && grid.key[at] == key && grid.light[at] == light;
                    };
                    int width = 1, height = 1;
                    if (light_even(light) && occlusion_even(light)) {
                        while (column + width < 16 && same(row, column + width)) ++width;
                        while (row + height < 16) {
                            bool all = true;
                            for (int i = 0; i < width && all; ++i) all = same(row + height, column + i);
                            if (!all) break;
                            ++height;
                        }
                    }
                    for (int r = 0; r < height; ++r)
                        rows[static_cast<size_t>(row + r)] &= static_cast<uint16_t>(~run_bits(column, width));
                    int x, y, z;
                    grid_cell(face, slice, row, column, x, y, z);
                    // Cube keys are opaque or cutout; only fluid surfaces are translucent.
                    uint32_t*& quad = out[(key & kKeyCutout) ? 1 : 0];
                    quad[0] = static_cast<uint32_t>(x | y << 4 | z << 8 | (width - 1) << 12 | (height - 1) << 16 |
                                                    face << 20);
                    quad[1] = static_cast<uint32_t>(key & 0x0FFFFFFF);
                    quad[2] = static_cast<uint32_t>(light);
                    quad[3] = static_cast<uint32_t>(light >> 32);
                    quad += chunk_quad_words;
                }
            for (size_t pass = 0; pass < 2; ++pass)
                lists[pass]->resize(static_cast<size_t>(out[pass] - lists[pass]->data()));
        }
    }
}

}  // namespace

void mesh_build_section_with(MeshScratch& scratch, const ChunkSection& section,
                             const std::array<MeshNeighbour, 6>& neighbours, const MeshColumns& columns,
                             const BlockStateTable& table, bool smooth_light) {
    for (auto& list : scratch.quads) list.clear();
    scratch.model_a.clear();
    scratch.model_b.clear();
    fill_states(scratch, section, neighbours, columns);
    const SectionContents contents = fill_classes(scratch, table);
    if (contents.models) mesh_block_models(scratch, table);
    if (contents.fluids) mesh_fluids(scratch, table);
    if (!contents.cubes) return;
    if (smooth_light) fill_lit(scratch);
    mesh_cube_faces(scratch, table, smooth_light);
}
