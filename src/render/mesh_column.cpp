/*
 * Meshes a chunk column section by section, reusing one scratch buffer for them all. A section
 * that cannot be skipped gets its six neighbours chosen and its padded light filled, then the
 * section mesher leaves quads, model vertices and opaque rows in the scratch. The flood fill and
 * append_section must read those before the next section overwrites them. The result holds one
 * connectivity entry for every section of the column, but draw ranges only for sections that
 * produced geometry.
 */
#include "render/mesh_column.h"

#include <algorithm>
#include <cstdint>

#include "render/mesh_blocks.h"
#include "render/mesh_connectivity.h"
#include "render/mesh_scratch.h"
#include "render/mesh_section.h"

namespace {

// A uniform section of an opaque cube (or of a state beyond the table other than air).
bool closed_uniform(const ChunkSection& section, const BlockStateTable& table) {
    return section.kind == SectionKind::Uniform && mesh_render_class(table, section.uniform) == kClassOpaque;
}

const ChunkSection* section_at(const Chunk& column, int32_t section_y) {
    // Each column counts from its own min_section, so a neighbour is looked up by section height,
    // not by the centre's index. With min_section -4, height -4 is index 0. The subtraction is
    // done in 64 bits so that it cannot overflow.
    const int64_t index = int64_t{section_y} - column.min_section;
    if (index < 0 || index >= static_cast<int64_t>(column.sections.size())) return nullptr;
    return &column.sections[static_cast<size_t>(index)];
}

// The light list has its own length and may stop short of the sections; a height outside it gives
// null, which light_arrays turns into the defaults.
const SectionLight* light_at(const Chunk& column, int32_t section_y) {
    const int64_t index = int64_t{section_y} - column.min_section;
    if (index < 0 || index >= static_cast<int64_t>(column.light.size())) return nullptr;
    return &column.light[static_cast<size_t>(index)];
}

// What a missing sky or block array reads as: level 15 and level 0 in every cell.
constexpr std::array<uint8_t, kLightBytes> kFullSky = [] {
    std::array<uint8_t, kLightBytes> a{};
    // Each byte holds two cells of four bits, so 0xFF is level 15 in both.
    a.fill(0xFF);
    return a;
}();
constexpr std::array<uint8_t, kLightBytes> kNoBlockLight{};

// The two arrays of an entry, the missing ones (or both, without the entry) read as
// sky 15 and block 0.
struct LightArrays {
    // These pointers own nothing: they refer to the constants above or to the chunk's arrays, so
    // the chunk must outlive them.
    const uint8_t* sky = kFullSky.data();
    const uint8_t* block = kNoBlockLight.data();
};

LightArrays light_arrays(const SectionLight* light) {
    LightArrays arrays;
    if (!light) return arrays;
    // An array shorter than a full section counts as missing, since the row reads would run past
    // its end. Sky and block are judged separately.
    if (light->sky.size() >= kLightBytes) arrays.sky = light->sky.data();
    if (light->block.size() >= kLightBytes) arrays.block = light->block.data();
    return arrays;
}

uint8_t light_byte(const LightArrays& arrays, size_t cell) {
    // Cell 5, for instance, is the high half of byte 2.
    const int shift = (cell & 1) ? 4 : 0;
    const uint8_t sky = (arrays.sky[cell >> 1] >> shift) & 15, block = (arrays.block[cell >> 1] >> shift) & 15;
    // Sky goes in the high four bits and block in the low: sky 15 with block 7 gives 0xF7.
    return static_cast<uint8_t>(sky << 4 | block);
}

// The low four bytes of a value moved to the even bytes of the result.
uint64_t to_even_bytes(uint64_t low) {
    low &= 0xFFFFFFFFull;
    // Spreads in two halvings: 0x44332211 becomes 0x0000443300002211, then 0x0044003300220011.
    low = (low | low << 16) & 0x0000FFFF0000FFFFull;
    return (low | low << 8) & 0x00FF00FF00FF00FFull;
}

// Sixteen cells along x from `first_byte` of the arrays (two cells a byte, the even one
// low) into sixteen light bytes, eight bytes of each array at a time.
void light_row(const LightArrays& arrays, size_t first_byte, uint8_t* out) {
    constexpr uint64_t kLow = 0x0F0F0F0F0F0F0F0Full;
    const uint64_t sky = padded_load8(arrays.sky + first_byte), block = padded_load8(arrays.block + first_byte);
    // The even cells sit in the low halves, so their sky level moves up; the odd cells sit in the
    // high halves, so their block level moves down. Sky byte 0xF3 with block byte 0x21 gives 0x31
    // for the even cell and 0xF2 for the odd one.
    const uint64_t even = (sky & kLow) << 4 | (block & kLow);
    const uint64_t odd = (sky & ~kLow) | (block >> 4 & kLow);
    // Puts the odd cells' bytes between the even ones, restoring the order along x: cells 0 to 7
    // here, 8 to 15 below.
    padded_store8(out, to_even_bytes(even) | to_even_bytes(odd) << 8);
    padded_store8(out + 8, to_even_bytes(even >> 32) | to_even_bytes(odd >> 32) << 8);
}

void fill_light(MeshScratch& scratch, const Chunk& centre, const std::array<const Chunk*, 4>& sides, size_t t,
                int32_t section_y) {
    auto& light = scratch.light;
    // Only the edges and corners keep this 0: everything else is written below.
    light.fill(0);
    // The centre's own entries are taken by index t, while the side columns are searched by height
    // because their lowest section may differ.
    const LightArrays own = light_arrays(t < centre.light.size() ? &centre.light[t] : nullptr);
    for (int y = 0; y < 16; ++y)
        for (int z = 0; z < 16; ++z) light_row(own, section_cell_index(0, y, z) >> 1, &light[padded_interior(0, y, z)]);
    const LightArrays west = light_arrays(light_at(*sides[0], section_y));
    const LightArrays east = light_arrays(light_at(*sides[1], section_y));
    const LightArrays north = light_arrays(light_at(*sides[2], section_y));
    const LightArrays south = light_arrays(light_at(*sides[3], section_y));
    // Under the first section, as above the last light entry, there is no entry, so that border
    // reads as sky 15 and block 0.
    const LightArrays below = light_arrays(t > 0 && t - 1 < centre.light.size() ? &centre.light[t - 1] : nullptr);
    const LightArrays above = light_arrays(t + 1 < centre.light.size() ? &centre.light[t + 1] : nullptr);
    for (int a = 0; a < 16; ++a) {
        // The borders below, above, north and south hold whole rows along x.
        light_row(below, section_cell_index(0, 15, a) >> 1, &light[padded_index(1, 0, a + 1)]);
        light_row(above, section_cell_index(0, 0, a) >> 1, &light[padded_index(1, 17, a + 1)]);
        light_row(north, section_cell_index(0, a, 15) >> 1, &light[padded_index(1, a + 1, 0)]);
        light_row(south, section_cell_index(0, a, 0) >> 1, &light[padded_index(1, a + 1, 17)]);
        for (int b = 0; b < 16; ++b) {
            // These two borders are one cell thick along x, so they cannot be copied as rows. The
            // west column lends its cells at x 15, the east one those at x 0.
            light[padded_index(0, a + 1, b + 1)] = light_byte(west, section_cell_index(15, a, b));
            light[padded_index(17, a + 1, b + 1)] = light_byte(east, section_cell_index(0, a, b));
        }
    }
}

// One allocation per section at most, still doubling across the column's sections.
void grow_for(std::vector<uint32_t>& words, size_t more) {
    const size_t needed = words.size() + more;
    // Taking the larger of the two keeps repeated appends cheap: with capacity 100, 90 words held
    // and 20 to come, 200 are reserved rather than 110.
    if (needed > words.capacity()) words.reserve(std::max(needed, 2 * words.capacity()));
}

void append_section(ChunkMesh& mesh, const MeshScratch& scratch, const Chunk& centre, size_t t, int32_t section_y) {
    SectionDrawRanges ranges;
    size_t quad_words = 0;
    for (const auto& list : scratch.quads) quad_words += list.size();
    grow_for(mesh.quad_words, quad_words);
    grow_for(mesh.model_words, scratch.model_a.size() + scratch.model_b.size());
    for (size_t i = 0; i < quad_list_count; ++i) {
        const auto& list = scratch.quads[i];
        // Ranges count quads, not words, and the start is read before the insert, while the list's
        // size is still where this part begins.
        ranges.quad_ranges[i] = {static_cast<uint32_t>(mesh.quad_words.size() / chunk_quad_words),
                                 static_cast<uint32_t>(list.size() / chunk_quad_words)};
        mesh.quad_words.insert(mesh.quad_words.end(), list.begin(), list.end());
    }
    ranges.model_a = {static_cast<uint32_t>(mesh.model_words.size() / chunk_model_vertex_words),
                      static_cast<uint32_t>(scratch.model_a.size() / chunk_model_vertex_words)};
    mesh.model_words.insert(mesh.model_words.end(), scratch.model_a.begin(), scratch.model_a.end());
    // Must follow the insert of model_a, or both ranges would start at the same vertex.
    ranges.model_b = {static_cast<uint32_t>(mesh.model_words.size() / chunk_model_vertex_words),
                      static_cast<uint32_t>(scratch.model_b.size() / chunk_model_vertex_words)};
    mesh.model_words.insert(mesh.model_words.end(), scratch.model_b.begin(), scratch.model_b.end());
    ranges.section_y = section_y;
    // One biome stands for the whole section: the first entry of its list, or 0 when the section
    // has none.
    ranges.biome = t < centre.biomes.size() ? centre.biomes[t][0] : 0;
    mesh.sections.push_back(ranges);
}

}  // namespace

ChunkMesh mesh_column_with(const MeshJob& job, MeshScratch& scratch, const BlockStateTable& table,
                           bool smooth_light) {
    // The end is cut to the section count, so SIZE_MAX means the whole column.
    return mesh_column_sections(job, scratch, table, smooth_light, 0, SIZE_MAX);
}

ChunkMesh mesh_column_sections(const MeshJob& job, MeshScratch& scratch, const BlockStateTable& table,
                               bool smooth_light, size_t first, size_t end) {
    ChunkMesh mesh;
    mesh.chunk_x = job.x;
    mesh.chunk_z = job.z;
    mesh.generation = job.generation;
    // Without the centre or any one of the four sides, the mesh returns with only its position and
    // generation set. The diagonals are not tested and may be passed on as null.
    if (!job.centre || !job.west || !job.east || !job.north || !job.south) return mesh;
    const Chunk& centre = *job.centre;
    mesh.base_section = centre.min_section;
    const std::array<const Chunk*, 4> sides = {job.west.get(), job.east.get(), job.north.get(), job.south.get()};
    MeshColumns columns;
    columns.centre = &centre;
    columns.sides = sides;
    columns.diagonals = {job.north_west.get(), job.north_east.get(), job.south_west.get(), job.south_east.get()};

    const size_t count = centre.sections.size();
    // Covers the whole column, so skipped sections and those outside first..end keep an entry at
    // their own index.
    mesh.connectivity.resize(count);
    for (size_t t = 0; t < count; ++t) {
        const ChunkSection& section = centre.sections[t];
        // Array sections keep this until their flood fill below.
        mesh.connectivity[t] = closed_uniform(section, table) ? connectivity_closed : connectivity_all_joined;
    }

    for (size_t t = first; t < std::min(count, end); ++t) {
        const ChunkSection& section = centre.sections[t];
        const int32_t section_y = static_cast<int32_t>(int64_t{centre.min_section} + static_cast<int64_t>(t));
        // A uniform section that draws nothing is passed over only if it holds no fluid as well;
        // water has no block geometry but still needs meshing.
        if (section.kind == SectionKind::Uniform && mesh_render_class(table, section.uniform) == kClassNone &&
            mesh_fluid(table, section.uniform) == 0)
            continue;
        if (closed_uniform(section, table)) {
            // The column's lowest and highest sections never count as walled in, because a section
            // must exist on both sides vertically.
            bool walled = t > 0 && closed_uniform(centre.sections[t - 1], table) && t + 1 < count &&
                          closed_uniform(centre.sections[t + 1], table);
            for (size_t s = 0; s < 4 && walled; ++s) {
                const ChunkSection* beside = section_at(*sides[s], section_y);
                // A side column without a section at this height counts as a wall, in agreement
                // with the Solid neighbour chosen below.
                walled = !beside || closed_uniform(*beside, table);
            }
            if (walled) continue;
        }
        std::array<MeshNeighbour, 6> neighbours;
        const auto beside = [&](size_t s) {
            const ChunkSection* other = section_at(*sides[s], section_y);
            return other ? MeshNeighbour{MeshNeighbourKind::Section, other} : MeshNeighbour{MeshNeighbourKind::Solid};
        };
        // The order is -X, +X, below, above, -Z, +Z, the same as the face bits of the flood fill.
        // Past the column's bottom counts as solid, past its top as air.
        neighbours[0] = beside(0);
        neighbours[1] = beside(1);
        neighbours[2] = t > 0 ? MeshNeighbour{MeshNeighbourKind::Section, &centre.sections[t - 1]}
                              : MeshNeighbour{MeshNeighbourKind::Solid};
        neighbours[3] = t + 1 < count ? MeshNeighbour{MeshNeighbourKind::Section, &centre.sections[t + 1]}
                                      : MeshNeighbour{MeshNeighbourKind::Air};
        neighbours[4] = beside(2);
        neighbours[5] = beside(3);

        fill_light(scratch, centre, sides, t, section_y);
        // Shifted as unsigned so that negative heights work too: section -4 starts at block -64.
        scratch.origin = {chunk_origin(job.x), static_cast<int32_t>(static_cast<uint32_t>(section_y) << 4),
                          chunk_origin(job.z)};
        columns.section_y = section_y;
        mesh_build_section_with(scratch, section, neighbours, columns, table, smooth_light);
        // Uniform sections already have their answer from the first loop. This runs before the
        // empty test, so an array section without geometry still gets its real connectivity.
        if (section.kind == SectionKind::Array) mesh.connectivity[t] = section_connectivity_fill(scratch);

        bool empty = scratch.model_a.empty() && scratch.model_b.empty();
        for (const auto& list : scratch.quads) empty = empty && list.empty();
        if (!empty) append_section(mesh, scratch, centre, t, section_y);
    }
    return mesh;
}

ChunkMesh mesh_column(const MeshJob& job, MeshScratch& scratch, const BlockStateTable& table) {
    return mesh_column_with(job, scratch, table, job.smooth_light);
}
