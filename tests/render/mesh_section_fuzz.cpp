// The section mesher and the connectivity flood fill on any input: a small block
// table with any render classes, fluids, models (corners anywhere, not-a-number
// included), weights up to the largest u32, a section of states inside and past the
// table, any light, neighbours of every kind, diagonals present or absent, smooth
// light on or off. The words keep their reserved bits zero, no list exceeds 4096
// quads, vertices come in whole quads, and the mask stays symmetric within 36 bits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "support/fuzz_agree.h"
#include "render/mesh_connectivity.h"
#include "render/mesh_section.h"

namespace {

// A read cursor over the fuzz input. Past the end it yields zeros without advancing, so an input
// of any length, even an empty one, still builds a complete case.
struct SectionBytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t u8() { return at < size ? data[at++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(u8() | u8() << 8); }
    uint32_t u32() { return u16() | static_cast<uint32_t>(u16()) << 16; }
    float f32() {
        const uint32_t bits = u32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
};

// The + 2 reaches two states past the table and keeps the divisor above zero when the table is
// empty: with 3 states, picks below 200 give 0 to 4.
uint16_t any_state(SectionBytes& in, size_t table_size) {
    const uint8_t pick = in.u8();
    if (pick < 200) return static_cast<uint16_t>(pick % (table_size + 2));
    return in.u16();  // mostly past the table
}

// Once the input runs out, each run is one cell of state 0, so the loop still ends. The inner
// bound cuts the last run at the end of the section.
ChunkSection any_section(SectionBytes& in, size_t table_size) {
    ChunkSection section;
    if (in.u8() & 1) {
        section.uniform = any_state(in, table_size);
        return section;
    }
    section.kind = SectionKind::Array;
    section.cells.resize(kSectionCells);
    // Runs of one state, so the input stays short and faces meet.
    for (size_t i = 0; i < kSectionCells;) {
        const uint16_t state = any_state(in, table_size);
        const size_t run = 1 + in.u8() % 64;
        for (size_t k = 0; k < run && i < kSectionCells; ++k) section.cells[i++] = state;
    }
    return section;
}

}  // namespace

// The order of the reads is the input format: adding or moving one changes the meaning of every
// byte after it.
int mesh_section_fuzz_one_input(const uint8_t* data, size_t size) {
    SectionBytes in{data, size};
    BlockStateTable table;
    const size_t states = in.u8() % 24;
    table.states.resize(states);
    // These lengths run from 0 to states, so a valid state can lie past the end of a side table.
    // The fill loop below tests the size before writing to them.
    table.state_fluid.resize(in.u8() % (states + 1));
    table.state_leaves.resize(in.u8() % (states + 1));
    table.state_see_through.resize(states);
    table.state_rotation_set.resize(states);
    table.state_model_choices.resize(in.u8() % (states + 1));
    table.state_block.resize(states);
    table.block_names = {"ice", "stone", "blue_ice"};
    for (size_t s = 0; s < states; ++s) {
        StateInfo& info = table.states[s];
        info.render_kind = static_cast<RenderKind>(in.u8() % 7);
        // The index goes up to 4 while at most 3 models are built, so some states name a model
        // that is not there.
        info.model = in.u8() % 5;
        info.collision_shape = in.u8() % 3;
        for (int f = 0; f < 6; ++f) {
            info.face_layers[f] = in.u16();
            info.face_tints[f] = in.u8();
        }
        if (s < table.state_fluid.size()) table.state_fluid[s] = in.u8();
        if (s < table.state_leaves.size()) table.state_leaves[s] = in.u8() & 1;
        table.state_see_through[s] = in.u8() & 1;
        table.state_rotation_set[s] = in.u8();
        // Index 3 lies past the three block names.
        table.state_block[s] = in.u8() % 4;
        // Up to three choices; their weights can add up to more than 32 bits, or to zero.
        if (s < table.state_model_choices.size())
            for (int c = in.u8() % 4; c > 0; --c) table.state_model_choices[s].push_back({in.u8() % 5u, in.u32()});
    }
    for (int m = in.u8() % 4; m > 0; --m) {
        std::vector<BakedQuad> model(in.u8() % 3);
        for (BakedQuad& quad : model) {
            for (auto& corner : quad.corners)
                for (float& v : corner) v = in.u8() & 1 ? in.f32() : static_cast<float>(in.u8()) / 16.0f - 2.0f;
            for (uint32_t& word : quad.corner_words) word = in.u32() & 0xFF3FFFFF;
            quad.layer = in.u16();
            quad.has_cullface = in.u8() & 1;
            quad.cullface = in.u8() % 6;
        }
        table.models.push_back(std::move(model));
    }
    for (uint16_t& layer : table.fluid_layers) layer = in.u8();

    const ChunkSection section = any_section(in, states);
    // Holds the sections the neighbours point to, so it must outlive the build call.
    std::array<ChunkSection, 6> around;
    std::array<MeshNeighbour, 6> neighbours;
    for (size_t i = 0; i < 6; ++i) {
        const uint8_t kind = in.u8() % 3;
        if (kind == 2) around[i] = any_section(in, states);
        neighbours[i] = {static_cast<MeshNeighbourKind>(kind), kind == 2 ? &around[i] : nullptr};
    }
    // Columns of one to three sections; the diagonals only when a bit says so.
    std::array<Chunk, 9> columns;
    // Read as a 3 by 3 grid, index 4 is the middle, 1, 3, 5 and 7 share a side with it, and 0, 2,
    // 6 and 8 touch its corners.
    for (Chunk& column : columns) {
        column.min_section = -1 + in.u8() % 3;
        column.sections.resize(1 + in.u8() % 3);
        for (ChunkSection& s : column.sections) s = any_section(in, states);
    }
    MeshColumns around_columns;
    around_columns.centre = &columns[4];
    around_columns.sides = {&columns[3], &columns[5], &columns[1], &columns[7]};
    const uint8_t present = in.u8();
    around_columns.diagonals = {present & 1 ? &columns[0] : nullptr, present & 2 ? &columns[2] : nullptr,
                                present & 4 ? &columns[6] : nullptr, present & 8 ? &columns[8] : nullptr};
    // Ranges from -1 to 2, chosen apart from the columns' own extents, so it can fall below or
    // above any of them.
    around_columns.section_y = static_cast<int32_t>(in.u8() % 4) - 1;

    // Kept between inputs, so each build starts with whatever the previous one left in the lists.
    static std::unique_ptr<MeshScratch> scratch = mesh_scratch_new();
    for (uint8_t& light : scratch->light) light = in.u8();
    // Origins reach both ends of int32_t, where adding a cell offset would overflow plain signed
    // arithmetic.
    scratch->origin = {static_cast<int32_t>(in.u32()), static_cast<int32_t>(in.u32()), static_cast<int32_t>(in.u32())};
    const bool smooth = in.u8() & 1;

    mesh_build_section_with(*scratch, section, neighbours, around_columns, table, smooth);
    for (const auto& list : scratch->quads) {
        agree(list.size() % 4 == 0 && list.size() / 4 <= 4096);
        for (size_t q = 0; q < list.size(); q += 4) {
            agree(list[q] >> 25 == 0 && ((list[q] >> 20) & 7) < 6);
            // Word 1 holds 16 bits of layer, 6 of tint and 6 of family, 28 in all; word 3 holds
            // four 6-bit block light sums. Word 2 is full, with 24 bits of sky light and 8 of
            // occlusion, so it has no reserved bits to test.
            agree(list[q + 1] >> 28 == 0 && list[q + 3] >> 24 == 0);
        }
    }
    for (const auto* list : {&scratch->model_a, &scratch->model_b}) {
        // Six vertices of four words make one quad, hence 24.
        agree(list->size() % 24 == 0);
        for (size_t v = 0; v < list->size(); v += 4) agree((*list)[v + 3] >> 8 == 0);
    }
    // The fill takes its input from the scratch alone, so it has to follow the build.
    const SectionConnectivity mask = section_connectivity_fill(*scratch);
    agree(mask >> 36 == 0);
    // Bit 6 * i + j pairs face i with face j: for faces 1 and 2, bits 8 and 13 must match.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) agree((mask >> (6 * i + j) & 1) == (mask >> (6 * j + i) & 1));
    return 0;
}
