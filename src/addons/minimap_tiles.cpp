/*
 * Turns loaded chunks into 16 x 16 tiles and the tiles into one RGBA image around the player.
 * Changed chunks wait in a queue; minimap_update_tiles takes some of them each frame, nearest
 * first, marks the image dirty and composes it again at most once per period. The tile builders
 * look each block up in tiles.colours, where a state without a colour is seen through, so that
 * table has to be filled before chunks are rebuilt. Surface tiles are rebuilt whichever view is
 * shown, because each rebuild also puts a shaded copy for the world map in the outbox.
 */
#include "addons/minimap_tiles.h"

#include <algorithm>
#include <optional>

#include "gamedata/direction.h"

namespace {

// 50 ms, so at most 20 compositions a second however fast the player moves.
constexpr uint64_t kComposePeriodNanos = 50'000'000;
constexpr size_t kSurfaceTilesPerFrame = 12;
constexpr size_t kCaveTilesPerFrame = 16;
constexpr uint32_t kMinimapBackground = 12 | 13 << 8 | 16 << 16;
// Entries of one tint in the grid; the tints lie one after another, so this is also the step
// between them.
constexpr size_t kTintLayerEntries = 1024 * 1024;

// Indices 2 to 4 share one tint here; an index outside 1 to 5 leaves the texture's own colour.
MinimapTint tint_of_index(uint8_t index) {
    if (index == 1) return MinimapTint::Grass;
    if (index >= 2 && index <= 4) return MinimapTint::Foliage;
    if (index == 5) return MinimapTint::Water;
    return MinimapTint::None;
}

// The mean of a layer's mostly opaque pixels; none when too few of them are.
std::optional<uint32_t> layer_colour(const BlockStateTable& blocks, size_t layer) {
    if (layer >= blocks.texture_layers.size()) return std::nullopt;
    const TextureLayer& pixels = blocks.texture_layers[layer];
    uint64_t count = 0, r = 0, g = 0, b = 0;
    for (size_t i = 0; i < kTextureLayerBytes; i += 4) {
        // Mostly transparent pixels would pull the mean towards a colour that is never seen.
        if (pixels[i + 3] < 128) continue;
        ++count;
        r += pixels[i];
        g += pixels[i + 1];
        b += pixels[i + 2];
    }
    // Needs at least 342 counted pixels: 341 * 3 = 1023 fails, 342 * 3 = 1026 passes. This also
    // keeps a count of zero out of the divisions below.
    if (count * 3 < 1024) return std::nullopt;
    return static_cast<uint32_t>(r / count | (g / count) << 8 | (b / count) << 16);
}

// Each channel times num / den, rounded half up and clamped. The factors are exact
// fractions, so a product that lands on a half rounds the same on every machine.
struct ColourFactor {
    int64_t num = 1, den = 1;
};

uint32_t scale_colour(uint32_t colour, ColourFactor f) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        // Adding half the divisor before dividing rounds half up without floating point: channel 5
        // at 3/10 is 1.5, and (2 * 5 * 3 + 10) / 20 gives 2.
        const int64_t channel = (2 * int64_t{(colour >> shift) & 0xFF} * f.num + f.den) / (2 * f.den);
        out |= static_cast<uint32_t>(std::clamp<int64_t>(channel, 0, 255)) << shift;
    }
    return out;
}

constexpr ColourFactor kWallFactor{3, 10}, kDeepWaterFactor{6, 10};

// 1 - 0.035 d for water d deep over a floor.
ColourFactor water_depth_factor(int32_t depth) { return {1000 - 35 * std::clamp(depth, 1, 12), 1000}; }
// 1 - 0.55 min(d, 32) / 32 for a cave floor d below the player.
ColourFactor cave_floor_factor(int64_t depth) { return {3200 - 55 * std::min<int64_t>(depth, 32), 3200}; }

// Null means see-through, both for a state past the table and for one without a colour, so callers
// need only one test.
const MinimapBlockColour* colour_of(const std::vector<MinimapBlockColour>& colours, uint16_t state) {
    if (state >= colours.size()) return nullptr;
    const MinimapBlockColour& c = colours[state];
    return c.has_colour ? &c : nullptr;
}

// The state at a block of the chunk; sections outside its range read as air.
uint16_t chunk_state_at(const Chunk& chunk, int32_t local_x, int32_t y, int32_t local_z) {
    // The shift rounds down for negative heights too: y = -1 lies in section -1, not 0. The 64-bit
    // type keeps the subtraction from overflowing.
    const int64_t index = (static_cast<int64_t>(y) >> 4) - chunk.min_section;
    if (index < 0 || index >= static_cast<int64_t>(chunk.sections.size())) return 0;
    return section_state(chunk.sections[static_cast<size_t>(index)], section_cell_index(local_x, y, local_z));
}

// The height alone marks a column as empty; colour 0 is also a valid black.
void clear_minimap_tile(MinimapTile& tile) {
    tile.colours.fill(0);
    tile.heights.fill(kMinimapNoHeight);
    tile.tints.fill(0);
}

// The tint colour of a world column, or white without a grid.
uint32_t tint_colour(std::span<const uint32_t> grid, MinimapTint tint, int32_t x, int32_t z) {
    // The grid has no layer for None, and subtracting 1 from it would wrap round; tinted_colour
    // returns before it gets here with None.
    const size_t layer = static_cast<size_t>(tint) - 1;
    // The grid repeats every 1024 blocks, and the unsigned cast makes negative coordinates wrap
    // the same way. Foliage at x = -1, z = 2 reads 1048576 + 2 * 1024 + 1023 = 1051647.
    const size_t index = layer * kTintLayerEntries + (static_cast<uint32_t>(z) & 1023) * 1024 +
                         (static_cast<uint32_t>(x) & 1023);
    // White multiplies each channel by 255 / 255, so an empty or short grid leaves the colour as
    // it was.
    return index < grid.size() ? grid[index] : 0xFFFFFFFFu;
}

// Multiplies channel by channel and rounds down: 200 under a tint of 128 becomes 200 * 128 / 255 =
// 100.
uint32_t tinted_colour(uint32_t colour, MinimapTint tint, std::span<const uint32_t> grid, int32_t x, int32_t z) {
    if (tint == MinimapTint::None) return colour;
    const uint32_t t = tint_colour(grid, tint, x, z);
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= (((colour >> shift) & 0xFF) * ((t >> shift) & 0xFF) / 255) << shift;
    return out;
}

// The height shading against the column to the north (none: no neighbour known).
ColourFactor north_factor(MinimapTint tint, int16_t height, std::optional<int16_t> north) {
    // Water keeps one even shade whatever lies north of it; its depth is already in the tile's
    // colour. An unknown or empty neighbour gets the same middle shade.
    if (tint == MinimapTint::Water || !north || *north == kMinimapNoHeight) return {220, 255};
    // A column higher than its northern neighbour keeps full brightness and a lower one is
    // darkest. A channel of 200 stays 200, becomes 173 on level ground and 141 below a higher
    // neighbour.
    if (*north < height) return {1, 1};
    if (*north > height) return {180, 255};
    return {220, 255};
}

// Applies the same tint and shading as the minimap image, but for one whole chunk. A null
// north_tile gives the chunk's first row the middle shade.
WorldMapTile world_map_tile(const MinimapTile& tile, const MinimapTile* north_tile, std::span<const uint32_t> grid,
                            int32_t chunk_x, int32_t chunk_z) {
    WorldMapTile out;
    out.heights.fill(kMinimapNoHeight);
    const int32_t x0 = chunk_origin(chunk_x), z0 = chunk_origin(chunk_z);
    for (int32_t z = 0; z < 16; ++z) {
        for (int32_t x = 0; x < 16; ++x) {
            const size_t i = static_cast<size_t>(z * 16 + x);
            const int16_t height = tile.heights[i];
            if (height == kMinimapNoHeight) continue;
            const MinimapTint tint = static_cast<MinimapTint>(tile.tints[i]);
            std::optional<int16_t> north;
            // Sixteen entries back is the same x one block north; row 0 has no such entry and
            // reads the last row of the northern chunk's tile instead.
            if (z > 0) north = tile.heights[i - 16];
            else if (north_tile) north = north_tile->heights[static_cast<size_t>(15 * 16 + x)];
            const uint32_t colour = tinted_colour(tile.colours[i], tint, grid, wrapping_add(x0, x), wrapping_add(z0, z));
            out.colours[i] = scale_colour(colour, north_factor(tint, height, north));
            out.heights[i] = height;
        }
    }
    return out;
}

// The larger of both axis distances, so chunks are ranked in square rings: an offset of (3, -5)
// counts as 5. Widening first keeps far apart coordinates from overflowing.
int64_t minimap_chunk_distance(ChunkPos pos, int32_t centre_x, int32_t centre_z) {
    return std::max(std::llabs(static_cast<int64_t>(pos.x) - centre_x), std::llabs(static_cast<int64_t>(pos.z) - centre_z));
}

void sort_chunks_nearest(std::vector<ChunkPos>& positions, int32_t centre_x, int32_t centre_z) {
    // Stable, so chunks at equal distance keep the order in which they were waiting.
    std::stable_sort(positions.begin(), positions.end(), [&](ChunkPos a, ChunkPos b) {
        return minimap_chunk_distance(a, centre_x, centre_z) < minimap_chunk_distance(b, centre_x, centre_z);
    });
}

void rebuild_surface(MinimapTiles& tiles, const World& world, std::span<const uint32_t> grid, int32_t px, int32_t pz) {
    if (tiles.queue.empty()) return;
    // The queue is emptied whole and sorted afresh, as the player may have moved since the chunks
    // were added. queue and queued must always hold the same chunks, so both are cleared here and
    // refilled together below.
    std::vector<ChunkPos> order(tiles.queue.begin(), tiles.queue.end());
    tiles.queue.clear();
    tiles.queued.clear();
    sort_chunks_nearest(order, px >> 4, pz >> 4);
    const size_t take = std::min(order.size(), kSurfaceTilesPerFrame);
    for (size_t k = 0; k < take; ++k) {
        const ChunkPos pos = order[k];
        const auto* slot = world.chunks.find_slot(pos);
        // The chunk has left the world while it waited; it is dropped from the queue but still
        // uses one of this frame's places.
        if (!slot) continue;
        MinimapTile& tile = tiles.surface[pos] = minimap_surface_tile(tiles.colours, *slot->second);
        tiles.dirty = true;
        // Taken from the tiles built so far: a northern chunk that is still waiting gives its old
        // tile, or none.
        const auto north = tiles.surface.find(ChunkPos{pos.x, wrapping_add(pos.z, -1)});
        const MinimapTile* north_tile = north == tiles.surface.end() ? nullptr : &north->second;
        tiles.outbox.push_back(RebuiltChunk{pos.x, pos.z, world_map_tile(tile, north_tile, grid, pos.x, pos.z)});
    }
    // With 30 chunks waiting, 12 are handled and the other 18 return here, nearest first.
    for (size_t k = take; k < order.size(); ++k) {
        tiles.queue.push_back(order[k]);
        tiles.queued.insert(order[k]);
    }
}

// Fills in missing cave tiles and those built for another height. Tiles of the old height stay in
// the map and in the image until their turn comes, so a step up or down does not blank the view.
void rebuild_caves(MinimapTiles& tiles, const World& world, uint32_t range, int32_t px, int32_t py, int32_t pz) {
    // Two chunks more than the range on each side: range 64 gives r = 6, a square of 13 x 13 = 169
    // chunks. When all are loaded, a change of height takes 11 frames at 16 tiles each.
    const int32_t r = static_cast<int32_t>(range >> 4) + 2;
    const int32_t cx = px >> 4, cz = pz >> 4;
    std::vector<ChunkPos> wanted;
    for (int32_t j = -r; j <= r; ++j) {
        for (int32_t i = -r; i <= r; ++i) {
            const ChunkPos pos{wrapping_add(cx, i), wrapping_add(cz, j)};
            if (!world.chunks.contains(pos)) continue;
            const auto found = tiles.cave.find(pos);
            if (found == tiles.cave.end() || found->second.built_for_y != py) wanted.push_back(pos);
        }
    }
    sort_chunks_nearest(wanted, cx, cz);
    const size_t take = std::min(wanted.size(), kCaveTilesPerFrame);
    for (size_t k = 0; k < take; ++k) {
        const ChunkPos pos = wanted[k];
        // The slot can be read without a test because only chunks found in the world above entered
        // the list.
        tiles.cave[pos] = CaveTile{py, minimap_cave_tile(tiles.colours, *world.chunks.find_slot(pos)->second, py)};
        tiles.dirty = true;
    }
}

// One image row's tiles: the tile of a chunk looked up once while the row stays in it.
struct MinimapRowReader {
    const MinimapTiles& tiles;
    bool cave;
    ChunkPos pos{};
    const MinimapTile* tile = nullptr;
    // Needed because pos starts as chunk (0, 0): without it, a first request for that chunk would
    // look already answered and return no tile.
    bool valid = false;

    // A missing tile is remembered as well. A row of 256 columns touches at most 17 chunks, so it
    // costs at most 17 lookups instead of 256.
    const MinimapTile* at(int32_t x, int32_t z) {
        const ChunkPos want{x >> 4, z >> 4};
        if (!valid || !(want == pos)) {
            pos = want;
            valid = true;
            tile = nullptr;
            if (cave) {
                const auto found = tiles.cave.find(want);
                if (found != tiles.cave.end()) tile = &found->second.tile;
            } else {
                const auto found = tiles.surface.find(want);
                if (found != tiles.surface.end()) tile = &found->second;
            }
        }
        return tile;
    }
};

// The mask also works below zero: x = -1, z = 18 gives column 15 of row 2, index 47.
size_t column_index(int32_t x, int32_t z) { return static_cast<size_t>((z & 15) * 16 + (x & 15)); }

// Writes all pixels of the image anew. The player's column lands at row 128, column 128, with
// north at the top; what has no tile or no height shows the background.
void compose_minimap_image(MinimapTiles& tiles, std::span<const uint32_t> grid, int32_t px, int32_t pz, bool cave) {
    constexpr int32_t side = static_cast<int32_t>(kMinimapImageSide);
    std::array<std::optional<int16_t>, kMinimapImageSide> north{};
    for (int32_t row = 0; row < side; ++row) {
        const int32_t z = wrapping_add(pz, row - 128);
        // The row to the north gets its own reader and its own pass. On a chunk's first row z - 1
        // lies in another chunk, and one reader switching between the two would do a lookup for
        // nearly each pixel.
        MinimapRowReader above{tiles, cave};
        for (int32_t c = 0; c < side; ++c) {
            const int32_t x = wrapping_add(px, c - 128);
            const MinimapTile* tile = above.at(x, wrapping_add(z, -1));
            north[static_cast<size_t>(c)] =
                tile ? std::optional<int16_t>(tile->heights[column_index(x, wrapping_add(z, -1))]) : std::nullopt;
        }
        MinimapRowReader here{tiles, cave};
        uint8_t* out = tiles.image.data() + static_cast<size_t>(row) * kMinimapImageSide * 4;
        for (int32_t c = 0; c < side; ++c, out += 4) {
            const int32_t x = wrapping_add(px, c - 128);
            uint32_t colour = kMinimapBackground;
            // The outer ring stays background: the map's corners may reach past the image,
            // and the texture repeats its edge there.
            const bool edge = row == 0 || c == 0 || row == side - 1 || c == side - 1;
            const MinimapTile* tile = edge ? nullptr : here.at(x, z);
            if (tile) {
                const size_t i = column_index(x, z);
                const int16_t height = tile->heights[i];
                if (height != kMinimapNoHeight) {
                    const MinimapTint tint = static_cast<MinimapTint>(tile->tints[i]);
                    colour = scale_colour(tinted_colour(tile->colours[i], tint, grid, x, z),
                                          north_factor(tint, height, north[static_cast<size_t>(c)]));
                }
            }
            out[0] = static_cast<uint8_t>(colour);
            out[1] = static_cast<uint8_t>(colour >> 8);
            out[2] = static_cast<uint8_t>(colour >> 16);
            out[3] = 255;
        }
    }
}

}  // namespace

std::vector<MinimapBlockColour> minimap_colour_table(const BlockStateTable& blocks) {
    // At least one entry, and long enough for states that appear only in the fluid list.
    const size_t count = std::max<size_t>({blocks.states.size(), blocks.state_fluid.size(), 1});
    std::vector<MinimapBlockColour> table(count);
    // The outer optional tells whether a layer was averaged yet, the inner one whether that gave a
    // colour. Layers without a colour are thus not averaged again for the next state that uses
    // them.
    std::vector<std::optional<std::optional<uint32_t>>> cache(blocks.texture_layers.size());
    auto from_layer = [&](size_t layer, MinimapTint tint) {
        MinimapBlockColour out;
        std::optional<uint32_t> colour;
        if (layer < cache.size()) {
            if (!cache[layer]) cache[layer] = layer_colour(blocks, layer);
            colour = *cache[layer];
        }
        if (colour) out = MinimapBlockColour{true, *colour, tint};
        return out;
    };
    const uint16_t still_water = blocks.fluid_layers[0], still_lava = blocks.fluid_layers[3];
    // State 0 keeps its empty entry, so it is see-through; chunk_state_at relies on that when it
    // returns 0 outside the sections.
    for (size_t s = 1; s < count; ++s) {
        const uint8_t fluid = s < blocks.state_fluid.size() ? blocks.state_fluid[s] : 0;
        const bool water = (fluid & kFluidWater) != 0, lava = !water && (fluid & kFluidLava) != 0;
        // States known only from the fluid list have no render data and take layer 0: with 100
        // states and 120 fluid entries these are 100 to 119.
        if (s >= blocks.states.size()) {
            table[s] = from_layer(0, MinimapTint::None);
            continue;
        }
        const StateInfo& info = blocks.states[s];
        const size_t up = static_cast<size_t>(Direction::Up);
        switch (info.render_kind) {
            case RenderKind::Hidden:
                // Lava has a colour although its kind is Hidden; other hidden states stay
                // see-through.
                if (lava) table[s] = from_layer(still_lava, MinimapTint::None);
                break;
            case RenderKind::OpaqueCube:
            case RenderKind::TransparentCube:
                // The map looks down, so the upper face and its tint stand for the block.
                table[s] = from_layer(info.face_layers[up], tint_of_index(info.face_tints[up]));
                break;
            case RenderKind::Water: table[s] = from_layer(still_water, MinimapTint::Water); break;
            case RenderKind::Model:
                // A model in water whose collision_shape is 0 counts as water, so the column is
                // shaded by depth instead of showing the model. Other models use their particle
                // texture, and a particle layer of 0 leaves them see-through.
                if (water && info.collision_shape == 0) {
                    table[s] = from_layer(still_water, MinimapTint::Water);
                } else if (s < blocks.state_particle.size() && blocks.state_particle[s].layer != 0) {
                    const ParticleTexture& particle = blocks.state_particle[s];
                    table[s] = from_layer(particle.layer, tint_of_index(particle.tint));
                }
                break;
        }
    }
    return table;
}

// The old surface tile stays visible until the rebuild, while the cave tile goes at once, since a
// missing tile is what makes rebuild_caves build it again.
void minimap_queue_chunk(MinimapTiles& tiles, int32_t chunk_x, int32_t chunk_z) {
    const ChunkPos pos{chunk_x, chunk_z};
    if (tiles.queued.insert(pos).second) tiles.queue.push_back(pos);
    tiles.cave.erase(pos);
}

// A waiting queue entry is left alone: rebuild_surface skips it when the world no longer has the
// chunk.
void minimap_drop_chunk(MinimapTiles& tiles, int32_t chunk_x, int32_t chunk_z) {
    const ChunkPos pos{chunk_x, chunk_z};
    tiles.surface.erase(pos);
    tiles.cave.erase(pos);
    tiles.dirty = true;
}

// Keeps the colour table, the outbox and the current image. Cave tiles come back by themselves,
// but surface tiles only after their chunks are queued again.
void minimap_clear_tiles(MinimapTiles& tiles) {
    tiles.surface.clear();
    tiles.cave.clear();
    tiles.queue.clear();
    tiles.queued.clear();
    tiles.dirty = true;
}

MinimapTile minimap_surface_tile(const std::vector<MinimapBlockColour>& colours, const Chunk& chunk) {
    MinimapTile tile;
    clear_minimap_tile(tile);
    size_t top = chunk.sections.size();
    while (top > 0) {
        const ChunkSection& section = chunk.sections[top - 1];
        // Only sections filled entirely with state 0 are skipped; this saves a walk through the
        // empty sky in all 256 columns.
        if (section.kind == SectionKind::Array || section.uniform != 0) break;
        --top;
    }
    if (top == 0) return tile;
    // With min_section -4 and 20 sections left this is (-4 + 20 - 1) * 16 + 15 = 255.
    const int32_t top_y = (chunk.min_section + static_cast<int32_t>(top) - 1) * 16 + 15;
    const int32_t bottom_y = chunk.min_section * 16;
    for (int32_t z = 0; z < 16; ++z) {
        for (int32_t x = 0; x < 16; ++x) {
            const size_t i = static_cast<size_t>(z * 16 + x);
            std::optional<int32_t> water_y;
            uint32_t water_colour = 0;
            bool done = false;
            for (int32_t y = top_y; y >= bottom_y && !done; --y) {
                const MinimapBlockColour* c = colour_of(colours, chunk_state_at(chunk, x, y, z));
                if (!c) continue;
                // Until water is met, the first coloured block settles the column. After that the
                // search goes on down for the floor, which only supplies the depth.
                if (!water_y) {
                    if (c->tint == MinimapTint::Water) {
                        water_y = y;
                        water_colour = c->colour;
                        continue;
                    }
                    tile.colours[i] = c->colour;
                    tile.tints[i] = static_cast<uint8_t>(c->tint);
                    // The clamp keeps real heights off -32768, the mark of an empty column.
                    tile.heights[i] = static_cast<int16_t>(std::clamp(y, -32767, 32767));
                    done = true;
                    continue;
                }
                const int32_t depth = *water_y - y;
                if (c->tint == MinimapTint::Water) {
                    // Twelve blocks below the surface there is still water: with the surface at y
                    // = 62, water at y = 50 ends the search and the column gets the fixed deep
                    // shade below.
                    if (depth > 11) break;  // deep water
                    continue;
                }
                // The colour is the water's, not the floor's: a floor 3 deep gives 1000 - 105 =
                // 895 thousandths. The stored height is the surface, so the land beside it is
                // shaded against the water level.
                tile.colours[i] = scale_colour(water_colour, water_depth_factor(depth));
                tile.tints[i] = static_cast<uint8_t>(MinimapTint::Water);
                tile.heights[i] = static_cast<int16_t>(std::clamp(*water_y, -32767, 32767));
                done = true;
            }
            // Reached by deep water and by water with no coloured block under it.
            if (!done && water_y) {
                tile.colours[i] = scale_colour(water_colour, kDeepWaterFactor);
                tile.tints[i] = static_cast<uint8_t>(MinimapTint::Water);
                tile.heights[i] = static_cast<int16_t>(std::clamp(*water_y, -32767, 32767));
            }
        }
    }
    return tile;
}

MinimapTile minimap_cave_tile(const std::vector<MinimapBlockColour>& colours, const Chunk& chunk, int32_t player_y) {
    MinimapTile tile;
    clear_minimap_tile(tile);
    // Looks no further than 64 blocks below the player; a column without a floor by then stays
    // empty and shows the background.
    const int64_t lowest = std::max<int64_t>(static_cast<int64_t>(chunk.min_section) * 16, int64_t{player_y} - 64);
    for (int32_t z = 0; z < 16; ++z) {
        for (int32_t x = 0; x < 16; ++x) {
            const size_t i = static_cast<size_t>(z * 16 + x);
            const MinimapBlockColour* wall = colour_of(colours, chunk_state_at(chunk, x, player_y, z));
            // Water at the player's height is not a wall: the search goes on below it. Further
            // down, water does count as a floor.
            if (wall && wall->tint != MinimapTint::Water) {
                tile.colours[i] = scale_colour(wall->colour, kWallFactor);
                tile.tints[i] = static_cast<uint8_t>(wall->tint);
                tile.heights[i] = static_cast<int16_t>(std::clamp(player_y, -32767, 32767));
                continue;
            }
            for (int64_t y = int64_t{player_y} - 1; y >= lowest; --y) {
                const MinimapBlockColour* c = colour_of(colours, chunk_state_at(chunk, x, static_cast<int32_t>(y), z));
                if (!c) continue;
                // A floor 8 below the player keeps 2760 / 3200 of its brightness; from 32 down it
                // stays at 1440 / 3200, so deep floors remain visible.
                tile.colours[i] = scale_colour(c->colour, cave_floor_factor(player_y - y));
                tile.tints[i] = static_cast<uint8_t>(c->tint);
                tile.heights[i] = static_cast<int16_t>(std::clamp<int64_t>(y, -32767, 32767));
                break;
            }
        }
    }
    return tile;
}

void minimap_update_tiles(Minimap& minimap, const World& world, std::span<const uint32_t> tint_grid,
                          int32_t player_x, int32_t player_z, bool cave, int32_t player_y, uint64_t now_nanos) {
    MinimapTiles& tiles = minimap.tiles;
    // Tiles come before the image, so a rebuilt tile can show in the same frame, and rebuilding
    // goes on while the composition waits for its period.
    rebuild_surface(tiles, world, tint_grid, player_x, player_z);
    if (cave) rebuild_caves(tiles, world, minimap.settings.range, player_x, player_y, player_z);

    const MinimapMode mode = cave ? MinimapMode::Cave : MinimapMode::Surface;
    // Height matters only in the cave view; a fixed 0 keeps a jump on the surface from composing
    // the image again.
    const int32_t y_key = cave ? player_y : 0;
    const bool unchanged = tiles.last_mode != MinimapMode::Nothing && tiles.last_x == player_x &&
                           tiles.last_z == player_z && tiles.last_mode == mode && tiles.last_y == y_key && !tiles.dirty;
    if (unchanged) return;
    // Leaves dirty and the last_ values alone, so the change is still seen in a later frame. The
    // first test guards the unsigned subtraction, which would wrap if the clock read earlier than
    // last time.
    if (now_nanos < tiles.last_composed || now_nanos - tiles.last_composed < kComposePeriodNanos) return;
    compose_minimap_image(tiles, tint_grid, player_x, player_z, cave);
    // The image can lag behind the player, so the centre it was composed for is kept with it.
    tiles.image_x = player_x;
    tiles.image_z = player_z;
    tiles.image_cave = cave;
    tiles.upload = true;
    tiles.dirty = false;
    tiles.last_x = player_x;
    tiles.last_z = player_z;
    tiles.last_mode = mode;
    tiles.last_y = y_key;
    tiles.last_composed = now_nanos;
}
