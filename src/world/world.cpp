/*
 * Keeps the loaded chunk columns and the tables derived from them in step, and hands snapshots of
 * columns to the mesh workers. An incoming chunk has its block entities, render positions and
 * heights worked out before it goes into the column table, and then its mesh jobs are queued;
 * single block changes patch the same tables in place. Jobs share ownership of the columns, so a
 * write goes through the copy-on-write step first. Code that changes a column has to update the
 * derived tables before it queues meshes, since a job captures the column as it stands at that
 * moment.
 */
#include "world/world.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>

#include "gamedata/block_entity_kind.h"
#include "platform/random.h"

namespace {

// The arithmetic shift rounds towards negative infinity, so block -1 falls in column -1 and block
// -16 too, while a division by 16 would put both in column 0.
ChunkPos chunk_of(int32_t x, int32_t z) { return {x >> 4, z >> 4}; }

// The section index of block y in the chunk, or -1 outside [0, count).
int64_t section_index(const Chunk& chunk, int32_t y, size_t count) {
    // Subtracting in 64 bits keeps an extreme y from overflowing. With min_section -4, y = -64
    // gives -4 + 4 = 0 and y = -65 gives -1, which is refused. The count is a parameter because
    // the section and biome arrays have their own lengths.
    const int64_t index = static_cast<int64_t>(y >> 4) - chunk.min_section;
    return index >= 0 && index < static_cast<int64_t>(count) ? index : -1;
}

// The pointer is borrowed from the table's shared_ptr, so it must not be kept across a call that
// inserts, removes or copies the column.
const Chunk* find_chunk(const World& world, int32_t x, int32_t z) {
    const ChunkTable::Slot* slot = world.chunks.find_slot(chunk_of(x, z));
    return slot ? slot->second.get() : nullptr;
}

bool flagged(const World& world, uint16_t state) {
    return state < world.block_entity_states.size() && world.block_entity_states[state];
}

void erase_block_entities_of(World& world, ChunkPos column) {
    const auto keys = world.block_entity_keys.find(column);
    if (keys == world.block_entity_keys.end()) return;
    // The key list is what is being walked, so it is erased only after the loop, and by the
    // iterator already found.
    for (const BlockPosition& pos : keys->second) world.block_entities.erase(pos);
    world.block_entity_keys.erase(keys);
}

void put_block_entity(World& world, BlockPosition pos, JsonValue nbt) {
    // The second member is true only for a new position. Replacing the data of a known one leaves
    // the key list alone, so each position is listed once and drop_block_entity can remove it
    // completely.
    if (world.block_entities.insert_or_assign(pos, std::move(nbt)).second)
        world.block_entity_keys[chunk_of(pos.x, pos.z)].push_back(pos);
}

void drop_block_entity(World& world, BlockPosition pos) {
    // Nothing erased means there is nothing in the key list either, because both are filled
    // together in put_block_entity.
    if (world.block_entities.erase(pos) == 0) return;
    const auto keys = world.block_entity_keys.find(chunk_of(pos.x, pos.z));
    if (keys == world.block_entity_keys.end()) return;
    std::erase(keys->second, pos);
    // An emptied list goes with its last position, so columns without block entities take no room
    // in the map.
    if (keys->second.empty()) world.block_entity_keys.erase(keys);
}

// The first ground block scanning down from top_y to the bottom of the chunk.
int32_t scan_height(const BlockStateTable& table, const Chunk& chunk, int32_t x, int32_t z, int32_t top_y) {
    // The lowest height a column can have; compute_heights fills its table with the same value for
    // columns without ground.
    const int32_t bottom = chunk.min_section * 16;
    // Computed for layer 0, so the layer bits of any y can be ORed in below without touching the x
    // and z bits.
    const size_t column_cell = section_cell_index(x, 0, z);
    for (int32_t y = top_y; y >= bottom;) {
        const int64_t index = section_index(chunk, y, chunk.sections.size());
        // A start above the sections walks down one block at a time until it meets the top one.
        if (index < 0) {
            --y;
            continue;
        }
        const ChunkSection& section = chunk.sections[static_cast<size_t>(index)];
        // For y = -1 the shift gives -1 and the section bottom -16, while y & 15 gives layer 15,
        // so negative heights need no special case.
        const int32_t section_bottom = (y >> 4) * 16;
        if (section.kind == SectionKind::Uniform) {
            if (block_counts_as_ground(table, section.uniform)) return y + 1;
            // One state fills the whole section, so a single test rules out all its layers at
            // once.
            y = section_bottom - 1;
            continue;
        }
        for (; y >= section_bottom; --y) {
            const uint16_t state = section.cells[column_cell | static_cast<size_t>((y & 15) << 8)];
            if (block_counts_as_ground(table, state)) return y + 1;
        }
    }
    return bottom;
}

// The world's ground table, or for a world made without a block table one where every
// state but air counts, as ids beyond the table do.
const uint8_t* ground_table(const World& world) {
    constexpr size_t kStates = size_t{1} << 16;
    if (world.ground_states.size() == kStates) return world.ground_states.data();
    // Built on the first call that needs it and shared from then on, so the returned pointer stays
    // valid.
    static const std::vector<uint8_t> not_air = [] {
        std::vector<uint8_t> table(kStates, 1);
        table[0] = 0;
        return table;
    }();
    return not_air.data();
}

// How a layer's ground cells are found: a lookup per cell, or (for a section whose
// palette splits into a few ranges of ground or of other states) eight cells a compare.
struct GroundTest {
    ScanRanges ranges;
    bool lookup = true;
    bool ranges_are_ground = true;
};

// The ground cells of a layer, bit b of word w for cell w * 64 + b.
std::array<uint64_t, 4> ground_bits(const uint16_t* layer, const uint8_t* is_ground, const GroundTest& test) {
    std::array<uint64_t, 4> bits{};
    if (!test.lookup) {
        cells_in_ranges(layer, test.ranges.view(), bits.data(), bits.size());
        // The ranges describe the non-ground states here, so the mask is inverted. That is right
        // only while the palette lists every state in the cells, which is why world_set_blocks
        // clears a palette that misses one.
        if (!test.ranges_are_ground)
            for (uint64_t& word : bits) word = ~word;
        return bits;
    }
    // Each table entry must be exactly 0 or 1: a larger value would spill into the bits of
    // neighbouring cells.
    for (size_t w = 0; w < 4; ++w)
        for (size_t b = 0; b < 64; ++b) bits[w] |= uint64_t{is_ground[layer[w * 64 + b]]} << b;
    return bits;
}

// The heights of a whole column as it comes in, layer by layer from the top down. A
// section whose palette holds no ground state is passed over whole, one whose palette
// holds nothing else settles every column at its top, and the layers of one with a
// palette are tested against its ground states (or its others, whichever make fewer
// ranges) a vector of cells at a time.
void compute_heights(const World& world, const Chunk& chunk, HeightTable& heights) {
    const uint8_t* is_ground = ground_table(world);
    const auto ground = [is_ground](uint16_t state) { return is_ground[state] != 0; };
    // Columns in which no ground turns up keep this bottom height.
    heights.fill(chunk.min_section * 16);
    // Bit c of word c / 64: column c has its height. A layer becomes a mask of its ground
    // cells, without branches on the cells (air and ground alternate unpredictably in a
    // surface layer), and only the columns it settles are written.
    std::array<uint64_t, 4> found{};
    const auto all_found = [&found] { return (found[0] & found[1] & found[2] & found[3]) == ~uint64_t{0}; };
    const auto settle_all = [&](int32_t height) {
        // Writes only the columns still open. Those already in the found mask got their height
        // from a higher layer and must keep it.
        for (size_t column = 0; column < heights.size(); ++column)
            if (!(found[column >> 6] >> (column & 63) & 1)) heights[column] = height;
    };
    // Counts down from the top section; testing before the decrement lets the unsigned index stop
    // after 0 without wrapping.
    for (size_t s = chunk.sections.size(); s-- > 0;) {
        const ChunkSection& section = chunk.sections[s];
        const int32_t base_y = (chunk.min_section + static_cast<int32_t>(s)) * 16;
        if (section.kind == SectionKind::Uniform) {
            if (!ground(section.uniform)) continue;
            // A height is one above the highest ground block, here base_y + 15. With min_section
            // -4 and s = 7, base_y is 48 and the open columns get 64.
            settle_all(base_y + 16);
            break;
        }
        GroundTest test;
        // Without a palette nothing is known of the section's states in advance, so the default
        // test with one lookup per cell stays.
        if (!section.palette.empty()) {
            const ScanRanges grounds = state_ranges_where(section.palette, ground);
            const ScanRanges others = state_ranges_where(section.palette, [&](uint16_t state) { return !ground(state); });
            // A count of zero proves absence only when the ranges fit; otherwise the count says
            // nothing about the states left out.
            if (grounds.fits && grounds.count == 0) continue;
            if (others.fits && others.count == 0) {
                settle_all(base_y + 16);
                break;
            }
            if (grounds.fits && (!others.fits || grounds.count <= others.count))
                test = {grounds, false, true};
            else if (others.fits)
                test = {others, false, false};
        }
        for (int32_t y = 15; y >= 0; --y) {
            const uint16_t* layer = section.cells.data() + (static_cast<size_t>(y) << 8);
            std::array<uint64_t, 4> settled = ground_bits(layer, is_ground, test);
            uint64_t any = 0;
            for (size_t w = 0; w < 4; ++w) {
                // Drops columns settled by a higher layer, so the first hit from the top is the
                // one that stays.
                settled[w] &= ~found[w];
                any |= settled[w];
            }
            if (any == 0) continue;
            for (size_t w = 0; w < 4; ++w) {
                found[w] |= settled[w];
                // Clearing the lowest set bit each round visits only the newly settled columns.
                // Bit 5 of word 2 is column 133, which is z = 8, x = 5 in the height table.
                for (uint64_t bits = settled[w]; bits != 0; bits &= bits - 1)
                    heights[w * 64 + static_cast<size_t>(std::countr_zero(bits))] = base_y + y + 1;
            }
            // Once all 256 columns are settled, lower layers cannot change a height, so the rest
            // of the chunk is not read.
            if (all_found()) return;
        }
    }
}

// The flagged states an array section may hold, as ranges to compare its cells with:
// from its palette when it has one, else the world's flagged ranges that meet the
// section's lowest to highest state. None when the section holds no flagged state;
// `fits` false when the cells must be looked up one by one.
ScanRanges block_entity_targets(const World& world, const ChunkSection& section) {
    if (!section.palette.empty())
        return state_ranges_where(section.palette, [&world](uint16_t state) { return flagged(world, state); });
    if (world.block_entity_ranges.empty()) return {};
    return ranges_within(world.block_entity_ranges, cells_bounds(section.cells.data(), kSectionCells));
}

std::vector<BlockPosition> render_positions(const World& world, const Chunk& chunk) {
    std::vector<BlockPosition> positions;
    for (size_t s = 0; s < chunk.sections.size(); ++s) {
        const ChunkSection& section = chunk.sections[s];
        const int32_t base_y = (chunk.min_section + static_cast<int32_t>(s)) * 16;
        const auto add = [&](size_t cell) {
            // A cell index holds x in its low four bits, z in the next four and the layer above
            // them: cell 679 (0x2A7) is x = 7, z = 10, layer 2.
            const int32_t x = static_cast<int32_t>(cell & 15), z = static_cast<int32_t>((cell >> 4) & 15);
            const int32_t y = static_cast<int32_t>(cell >> 8);
            positions.push_back({chunk_origin(chunk.x) + x, base_y + y, chunk_origin(chunk.z) + z});
        };
        // A uniform section is either wholly flagged, giving a position for each of its cells, or
        // contributes nothing.
        if (section.kind == SectionKind::Uniform) {
            if (flagged(world, section.uniform))
                for (size_t cell = 0; cell < kSectionCells; ++cell) add(cell);
            continue;
        }
        const ScanRanges targets = block_entity_targets(world, section);
        if (targets.fits && targets.count == 0) continue;
        if (!targets.fits) {
            for (size_t cell = 0; cell < kSectionCells; ++cell)
                if (flagged(world, section.cells[cell])) add(cell);
            continue;
        }
        // Each call covers 64 cells and returns a mask of the matches, whose set bits are taken
        // from the lowest up, so positions come out in cell order as in the lookup loop above.
        for (size_t block = 0; block < kSectionCells; block += 64)
            for (uint64_t bits = cells_in_ranges(section.cells.data() + block, targets.view()); bits != 0;
                 bits &= bits - 1)
                add(block + static_cast<size_t>(std::countr_zero(bits)));
    }
    return positions;
}

// Sends the job for the column at (x, z) when it and its four side neighbours are
// loaded, taking the columns from `at` relative to (x, z).
template <class At>
void queue_mesh_job(World& world, int32_t x, int32_t z, const At& at) {
    const std::shared_ptr<Chunk>* centre = at(0, 0);
    const std::shared_ptr<Chunk>* west = at(-1, 0);
    const std::shared_ptr<Chunk>* east = at(1, 0);
    const std::shared_ptr<Chunk>* north = at(0, -1);
    const std::shared_ptr<Chunk>* south = at(0, 1);
    // Leaves before the counter moves, so generations are spent only on jobs that are sent. A
    // column held back here is tried again when a missing neighbour comes in, through
    // queue_mesh_jobs_around.
    if (!centre || !west || !east || !north || !south) return;
    MeshJob job;
    job.centre = *centre;
    job.west = *west;
    job.east = *east;
    job.north = *north;
    job.south = *south;
    job.generation = ++world.mesh_generation_counter;
    // Recorded before the send, so the table already names this job as the newest when a worker
    // can first receive it.
    world.mesh_generations.insert_or_assign(ChunkPos{x, z}, job.generation);
    job.x = x;
    job.z = z;
    // Diagonal columns are optional, so a missing one becomes an empty pointer instead of stopping
    // the job.
    const auto shared = [](const std::shared_ptr<Chunk>* column) { return column ? SharedChunk(*column) : nullptr; };
    job.north_west = shared(at(-1, -1));
    job.north_east = shared(at(1, -1));
    job.south_west = shared(at(-1, 1));
    job.south_east = shared(at(1, 1));
    job.smooth_light = world.smooth_light;
    world.mesh_jobs.send(std::move(job));
}

// Points into the table slot itself, so it holds only until the column table is changed.
const std::shared_ptr<Chunk>* column_at(const World& world, int32_t x, int32_t z) {
    const ChunkTable::Slot* slot = world.chunks.find_slot({x, z});
    return slot ? &slot->second : nullptr;
}

// A column that came in remeshes itself and its four side neighbours: their jobs read
// the 21 columns of the 5 x 5 square around it but its corners, each looked up once.
void queue_mesh_jobs_around(World& world, int32_t x, int32_t z) {
    // These pointers stay good through all five jobs, because queue_mesh_job changes the
    // generation tables and the channel but not the column table.
    std::array<std::array<const std::shared_ptr<Chunk>*, 5>, 5> near{};
    for (int32_t dz = -2; dz <= 2; ++dz)
        for (int32_t dx = -2; dx <= 2; ++dx)
            if (std::abs(dx) + std::abs(dz) < 4)
                near[static_cast<size_t>(dz + 2)][static_cast<size_t>(dx + 2)] =
                    column_at(world, wrapping_add(x, dx), wrapping_add(z, dz));
    constexpr int32_t kCentres[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& centre : kCentres) {
        const int32_t cx = centre[0], cz = centre[1];
        queue_mesh_job(world, wrapping_add(x, cx), wrapping_add(z, cz), [&near, cx, cz](int32_t dx, int32_t dz) {
            // Adding 2 turns offsets from -2 to 2 into indices from 0 to 4.
            return near[static_cast<size_t>(cz + dz + 2)][static_cast<size_t>(cx + dx + 2)];
        });
    }
}

}  // namespace

size_t BlockPositionHash::operator()(const BlockPosition& pos) const {
    FxHash h{key};
    // The cast to 32 unsigned bits keeps a negative coordinate from being sign-extended over the
    // whole 64-bit word.
    h.add_word(static_cast<uint32_t>(pos.x));
    h.add_word(static_cast<uint32_t>(pos.y));
    h.add_word(static_cast<uint32_t>(pos.z));
    // FxHash alone is linear in the key; a final mix spreads the seed over all bits.
    uint64_t mixed = h.hash ^ (h.hash >> 29);
    mixed *= 0xbf58476d1ce4e5b9ULL;
    return static_cast<size_t>(mixed ^ (mixed >> 32));
}

bool block_counts_as_ground(const BlockStateTable& table, uint16_t state) {
    if (state == 0) return false;
    // This test must come before the indexing below; the fluid table has a length of its own and
    // is checked separately.
    if (state >= table.states.size()) return true;
    const StateInfo& info = table.states[state];
    return info.collision_shape != 0 || info.render_kind == RenderKind::Water ||
           (state < table.state_fluid.size() && table.state_fluid[state] != 0);
}

World world_new(std::shared_ptr<const BlockStateTable> blocks, ChannelSender<MeshJob> mesh_jobs) {
    World world;
    world.mesh_jobs = std::move(mesh_jobs);
    uint64_t key = 0;
    std::array<uint8_t, 8> seed{};
    if (os_random_bytes(seed).ok())
        for (uint8_t byte : seed) key = key << 8 | byte;
    // The map gets its keyed hash while still empty, since entries placed under one key could not
    // be found under another.
    world.block_entities = decltype(world.block_entities)(0, BlockPositionHash{key});
    // Even an empty block table gives one entry, which stays unflagged.
    const size_t count = std::max<size_t>(blocks->state_block.size(), 1);
    world.block_entity_states.assign(count, 0);
    for (size_t state = 0; state < blocks->state_block.size(); ++state)
        world.block_entity_states[state] =
            block_entity_kind_for_block(block_state_name(*blocks, static_cast<uint16_t>(state))).has_value();
    // Derived from the flags, so it has to follow the loop that fills them; render_positions
    // relies on the two agreeing.
    world.block_entity_ranges = flag_ranges(world.block_entity_states);
    world.ground_states.assign(size_t{1} << 16, 0);
    // The counter is wider than a state id: a 16-bit one would wrap to 0 after 65,535 and the loop
    // would not end.
    for (size_t state = 0; state < world.ground_states.size(); ++state)
        world.ground_states[state] = block_counts_as_ground(*blocks, static_cast<uint16_t>(state));
    // Moved last, because both loops above still read the table through this pointer.
    world.blocks = std::move(blocks);
    return world;
}

std::optional<uint16_t> world_get_block(const World& world, int32_t x, int32_t y, int32_t z) {
    const Chunk* chunk = find_chunk(world, x, z);
    if (!chunk) return std::nullopt;
    const int64_t index = section_index(*chunk, y, chunk->sections.size());
    // With min_section -4 and 24 sections, y = 320 gives index 20 + 4 = 24, just past the end, and
    // so reads as air.
    if (index < 0) return uint16_t{0};
    return section_state(chunk->sections[static_cast<size_t>(index)], section_cell_index(x, y, z));
}

std::optional<uint8_t> world_get_biome(const World& world, int32_t x, int32_t y, int32_t z) {
    const Chunk* chunk = find_chunk(world, x, z);
    if (!chunk) return std::nullopt;
    // Bounded by the biome array rather than the sections, so a block can have a state here and
    // still no biome.
    const int64_t index = section_index(*chunk, y, chunk->biomes.size());
    if (index < 0) return std::nullopt;
    return chunk->biomes[static_cast<size_t>(index)][biome_cell_index(x, y, z)];
}

uint8_t world_get_light(const World& world, int32_t x, int32_t y, int32_t z) {
    const Chunk* chunk = find_chunk(world, x, z);
    if (!chunk) return 0xF0;
    // section_index would give -1 both below and above the column, but the two cases read
    // differently here, so the index is worked out by hand.
    const int64_t index = static_cast<int64_t>(y >> 4) - chunk->min_section;
    if (index < 0) return 0;
    if (index >= static_cast<int64_t>(chunk->light.size())) return 0xF0;
    const SectionLight& light = chunk->light[static_cast<size_t>(index)];
    const size_t cell = section_cell_index(x, y, z);
    const uint8_t sky = light.sky.empty() ? 15 : light_nibble(light.sky, cell);
    const uint8_t block = light.block.empty() ? 0 : light_nibble(light.block, cell);
    // Sky 15 and block 7 pack into 0xF7.
    return static_cast<uint8_t>(sky << 4 | block);
}

std::optional<int32_t> world_get_height(const World& world, int32_t x, int32_t z) {
    const auto found = world.heights.find(chunk_of(x, z));
    if (found == world.heights.end()) return std::nullopt;
    // The masks also work for negative coordinates: x = -1, z = 17 reads entry 1 * 16 + 15 = 31.
    return found->second[static_cast<size_t>((z & 15) * 16 + (x & 15))];
}

void world_insert_chunk(World& world, Chunk chunk) {
    const ChunkPos pos{chunk.x, chunk.z};
    // The replaced column's block entities go first; otherwise those the new chunk does not
    // mention would live on.
    erase_block_entities_of(world, pos);
    for (ChunkBlockEntity& entity : chunk.block_entities)
        put_block_entity(world, BlockPosition{entity.x, entity.y, entity.z}, std::move(entity.nbt));
    // Their data has been moved into the world's map, so the emptied records are not kept in the
    // stored column.
    chunk.block_entities.clear();
    std::vector<BlockPosition> positions = render_positions(world, chunk);
    // A column without render positions has no entry at all, a rule world_set_blocks keeps as
    // well.
    if (positions.empty())
        world.block_entity_positions.erase(pos);
    else
        world.block_entity_positions.insert_or_assign(pos, std::move(positions));
    // Has to run before the next line moves the chunk away.
    compute_heights(world, chunk, world.heights[pos]);
    // Makes a new object rather than overwriting the old one, so jobs in flight keep the column
    // they were given. It must precede the queueing, which looks the column up in the table.
    world.chunks.insert_or_assign(pos, std::make_shared<Chunk>(std::move(chunk)));
    queue_mesh_jobs_around(world, pos.x, pos.z);
}

// Clears every per-column table along with the column. Jobs already sent keep their own
// references, so the chunk's memory lives until the last of them lets go.
void world_remove_chunk(World& world, int32_t chunk_x, int32_t chunk_z) {
    const ChunkPos pos{chunk_x, chunk_z};
    world.mesh_generations.erase(pos);
    world.heights.erase(pos);
    world.block_entity_positions.erase(pos);
    erase_block_entities_of(world, pos);
    world.chunks.erase(pos);
}

// Because the generation counter keeps running, jobs made after a clear never reuse the number of
// one still in flight.
void world_clear(World& world) {
    world.chunks.clear();
    world.mesh_generations.clear();
    world.heights.clear();
    world.block_entity_positions.clear();
    world.block_entities.clear();
    world.block_entity_keys.clear();
}

Chunk& world_chunk_make_mut(std::shared_ptr<Chunk>& chunk) {
    // With a count of 1 the only reference is the one passed in, so no worker can obtain another
    // while the chunk is being written.
    if (chunk.use_count() == 1) {
        // A worker's last reads of the chunk happen before its release of it.
        std::atomic_thread_fence(std::memory_order_acquire);
        return *chunk;
    }
    // Only the caller's pointer moves to the copy; the jobs keep the old object unchanged.
    chunk = std::make_shared<Chunk>(*chunk);
    return *chunk;
}

void world_set_blocks(World& world, std::span<const BlockChange> changes) {
    // Columns are collected and queued after all changes. Queueing inside the loop would send
    // half-applied states and make the next change to the same column copy it again.
    std::vector<ChunkPos> to_queue;
    auto add = [&to_queue](ChunkPos pos) {
        if (std::find(to_queue.begin(), to_queue.end(), pos) == to_queue.end()) to_queue.push_back(pos);
    };
    for (const BlockChange& change : changes) {
        const ChunkPos pos = chunk_of(change.x, change.z);
        const auto found = world.chunks.find(pos);
        if (found == world.chunks.end()) continue;
        Chunk& chunk = world_chunk_make_mut(found->second);
        const int64_t index = section_index(chunk, change.y, chunk.sections.size());
        if (index < 0) continue;
        const uint16_t state = clamp_state(static_cast<uint32_t>(change.state));
        ChunkSection& section = chunk.sections[static_cast<size_t>(index)];
        const size_t cell = section_cell_index(change.x, change.y, change.z);
        // A uniform section gets its cells only when a different state arrives; writing the state
        // it already holds leaves it as it is.
        if (section.kind == SectionKind::Uniform && section.uniform != state) {
            section.cells.assign(kSectionCells, section.uniform);
            section.kind = SectionKind::Array;
        }
        if (section.kind == SectionKind::Array) {
            section.cells[cell] = state;
            // A state the palette does not list makes it no longer the whole story.
            if (std::find(section.palette.begin(), section.palette.end(), state) == section.palette.end())
                section.palette.clear();
        }

        const BlockPosition block{change.x, change.y, change.z};
        // Most changes touch a column without block entities and make none: no entry
        // is made for them to be removed again.
        const bool renders = flagged(world, state);
        auto* positions = world.block_entity_positions.find(pos);
        if (positions != world.block_entity_positions.end()) {
            // Removed first even if the new block is drawn too, so that replacing one such block
            // by another does not list the position twice.
            std::erase(positions->second, block);
            if (renders)
                positions->second.push_back(block);
            else if (positions->second.empty())
                world.block_entity_positions.erase(pos);
        } else if (renders) {
            world.block_entity_positions[pos].push_back(block);
        }
        // A block that stays flagged keeps its stored data; any other change throws it away.
        if (!renders) drop_block_entity(world, block);

        const auto heights = world.heights.find(pos);
        if (heights != world.heights.end()) {
            int32_t& entry = heights->second[static_cast<size_t>((change.z & 15) * 16 + (change.x & 15))];
            const int64_t above = static_cast<int64_t>(change.y) + 1;
            // Take an entry of 64, so the top ground block is at 63. Ground placed at 70 raises it
            // to 71 and at 50 changes nothing. Removing the block at 63 rescans from 62, while
            // removing one at 50 leaves the entry alone.
            if (block_counts_as_ground(*world.blocks, state))
                entry = static_cast<int32_t>(std::max<int64_t>(entry, above));
            else if (above == entry)
                entry = scan_height(*world.blocks, chunk, change.x & 15, change.z & 15, change.y - 1);
        }

        add(pos);
        const int32_t lx = change.x & 15, lz = change.z & 15;
        // Jobs carry their neighbours' columns, so a block on a border also affects the meshes
        // next door. Block x = 16, z = 31 lies in column (1, 1) with lx = 0 and lz = 15, and
        // queues (1, 1), (0, 1), (1, 2) and (0, 2).
        const int32_t dx = lx == 0 ? -1 : lx == 15 ? 1 : 0;
        const int32_t dz = lz == 0 ? -1 : lz == 15 ? 1 : 0;
        if (dx != 0) add({wrapping_add(pos.x, dx), pos.z});
        if (dz != 0) add({pos.x, wrapping_add(pos.z, dz)});
        if (dx != 0 && dz != 0) add({wrapping_add(pos.x, dx), wrapping_add(pos.z, dz)});
    }
    for (ChunkPos pos : to_queue) world_queue_chunk_mesh(world, pos.x, pos.z);
}

// Stores the data only. Where the renderer draws comes from the block states, so no render
// position is added and no mesh is queued.
void world_set_block_entity(World& world, BlockPosition position, JsonValue nbt) {
    put_block_entity(world, position, std::move(nbt));
}

std::vector<BlockPosition> world_block_entities_near(const World& world, int32_t x, int32_t y, int32_t z) {
    std::vector<BlockPosition> near;
    // Widened to 64 bits so that the margin cannot overflow near the ends of the range. For x = 10
    // this gives columns -4 to 4.
    const int64_t x0 = (static_cast<int64_t>(x) - 64) >> 4, x1 = (static_cast<int64_t>(x) + 64) >> 4;
    const int64_t z0 = (static_cast<int64_t>(z) - 64) >> 4, z1 = (static_cast<int64_t>(z) + 64) >> 4;
    for (int64_t cx = x0; cx <= x1; ++cx) {
        for (int64_t cz = z0; cz <= z1; ++cz) {
            const auto found =
                world.block_entity_positions.find({static_cast<int32_t>(cx), static_cast<int32_t>(cz)});
            if (found == world.block_entity_positions.end()) continue;
            for (const BlockPosition& pos : found->second) {
                const int64_t dx = static_cast<int64_t>(pos.x) - x, dy = static_cast<int64_t>(pos.y) - y,
                              dz = static_cast<int64_t>(pos.z) - z;
                // In whole numbers, below 4097 means at most 64 * 64: an offset of (64, 0, 0) is
                // taken and (64, 1, 0) is not.
                if (dx * dx + dy * dy + dz * dz < 4097) near.push_back(pos);
            }
        }
    }
    return near;
}

void world_queue_chunk_mesh(World& world, int32_t chunk_x, int32_t chunk_z) {
    // Looks each column up when asked, with wrapping sums so that a neighbour at the edge of the
    // coordinate range does not overflow.
    queue_mesh_job(world, chunk_x, chunk_z, [&world, chunk_x, chunk_z](int32_t dx, int32_t dz) {
        return column_at(world, wrapping_add(chunk_x, dx), wrapping_add(chunk_z, dz));
    });
}

void world_remesh_all_chunks(World& world) {
    std::vector<ChunkPos> positions;
    positions.reserve(world.chunks.size());
    for (const ChunkTable::Slot& slot : world.chunks) positions.push_back(slot.first);
    // Columns at the rim of the loaded area lack a side neighbour and send nothing.
    for (ChunkPos pos : positions) world_queue_chunk_mesh(world, pos.x, pos.z);
}

World::World(World&&) noexcept = default;
World& World::operator=(World&&) noexcept = default;
World::~World() = default;
