// The surface and cave tile builders on a chunk made from any bytes: random section
// forms, state ids beyond the colour table, any lowest section and player height.
// Never a crash, and every column either empty or at a height inside the chunk.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "addons/minimap_tiles.h"
#include "addons/minimap_fixture.h"

namespace {

struct TileBytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
    uint16_t next16() { return static_cast<uint16_t>(next() | next() << 8); }
};

}  // namespace

int minimap_tile_fuzz_one_input(const uint8_t* data, size_t size) {
    static const std::vector<MinimapBlockColour> colours = minimap_colour_table(*minimap_fixture::block_table());
    TileBytes in{data, size};
    Chunk chunk;
    chunk.min_section = static_cast<int8_t>(in.next());
    const size_t sections = in.next() % 25;
    for (size_t s = 0; s < sections; ++s) {
        ChunkSection section;
        if (in.next() & 1) {
            section.kind = SectionKind::Array;
            section.cells.resize(kSectionCells);
            // A short pattern repeated, so small inputs still give mixed columns.
            const size_t period = 1 + in.next() % 64;
            std::vector<uint16_t> pattern(period);
            for (uint16_t& state : pattern) state = in.next16() % 8;
            for (size_t c = 0; c < kSectionCells; ++c) section.cells[c] = pattern[c % period];
        } else {
            section.uniform = in.next16() % 8;
        }
        chunk.sections.push_back(std::move(section));
    }
    int32_t player_y = 0;
    for (int k = 0; k < 4; ++k) player_y = static_cast<int32_t>(static_cast<uint32_t>(player_y) << 8 | in.next());
    const int64_t bottom = int64_t{chunk.min_section} * 16;
    const int64_t top = bottom + static_cast<int64_t>(sections) * 16;
    const MinimapTile surface = minimap_surface_tile(colours, chunk);
    for (int16_t h : surface.heights)
        if (h != kMinimapNoHeight && (h < bottom || h >= top)) std::abort();
    const MinimapTile cave = minimap_cave_tile(colours, chunk, player_y);
    for (int16_t h : cave.heights)
        if (h != kMinimapNoHeight && (h < bottom || h >= top)) std::abort();
    return 0;
}
