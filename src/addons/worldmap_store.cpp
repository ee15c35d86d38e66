/*
 * Keeps the chunks seen in one world and dimension in memory and moves them to and from region
 * files, normally on other threads. Opening starts a reading whose tiles a later call takes in
 * once it is done; chunks put meanwhile mark their regions dirty, and saving or closing writes
 * those regions back whole. Because a file is replaced as a whole, the reading must be in the map
 * before a region is written. The jobs hand over through a WorldMapLoad and its mutex; the map has
 * no lock of its own, so calls on it must not overlap.
 */
#include "addons/worldmap_store.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "base/decimal_text.h"
#include "base/utf8.h"
#include "foundation/folders.h"
#include "foundation/math.h"
#include "platform/files.h"
#include "platform/thread.h"

// One background job, shared by the thread that runs it and the maps that wait for it. A reading
// hands over its tiles here; a save uses it just for the done signal and leaves the tiles empty.
struct WorldMapLoad {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    WorldMapTiles tiles;
};

namespace {

constexpr size_t kWorldMapLoaderStack = 256 * 1024;

// The read tiles under the ones put since the opening, which are newer.
void worldmap_take_in(WorldMap& map, WorldMapTiles&& loaded) {
    // After the swap `loaded` holds the tiles put since the opening, so the loop copies just those
    // over the read ones instead of copying everything read.
    std::swap(map.tiles, loaded);
    for (auto& [key, tile] : loaded) map.tiles.insert_or_assign(key, tile);
    map.changed = true;
}

// True when no reading is outstanding, either because there was none or because its tiles came in
// just now; false, with `wait` off, while the thread is still reading.
bool worldmap_take_if_done(WorldMap& map, bool wait) {
    if (!map.loading) return true;
    WorldMapTiles loaded;
    {
        std::unique_lock guard(map.loading->lock);
        if (wait) map.loading->finished.wait(guard, [&] { return map.loading->done; });
        if (!map.loading->done) return false;
        loaded = std::move(map.loading->tiles);
    }
    // Dropped after the guard's scope has ended: this may be the last reference, and the mutex
    // must not be destroyed while it is held.
    map.loading.reset();
    worldmap_take_in(map, std::move(loaded));
    return true;
}

std::filesystem::path worldmap_folder_of(const WorldMap& map, std::string_view world_key, std::string_view dimension) {
    const std::filesystem::path root = map.maps_dir.empty() ? data_dir() / "maps" : map.maps_dir;
    return root / path_from_utf8(worldmap_folder_name(world_key)) / path_from_utf8(worldmap_folder_name(dimension));
}

void worldmap_wait_done(WorldMapLoad& job) {
    std::unique_lock guard(job.lock);
    job.finished.wait(guard, [&] { return job.done; });
}

void worldmap_finish(WorldMapLoad& job, WorldMapTiles&& tiles) {
    std::lock_guard guard(job.lock);
    job.tiles = std::move(tiles);
    job.done = true;
    job.finished.notify_all();
}

}  // namespace

size_t WorldMapChunkHash::operator()(uint64_t key) const {
    return static_cast<size_t>(fx_hash_chunk(static_cast<int32_t>(key >> 32), static_cast<int32_t>(key & 0xFFFFFFFFu)));
}

std::string worldmap_folder_name(std::string_view text) {
    std::string out;
    bool dots_only = true;
    for (size_t i = 0; i < text.size(); i += utf8_char_length(text, i)) {
        const char c = text[i];
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        out += kept ? c : '_';
        if (c != '.') dots_only = false;
    }
    if (dots_only) out.assign(std::max<size_t>(out.size(), 1), '_');
    return out;
}

std::optional<std::array<int32_t, 2>> worldmap_region_of_name(std::string_view name) {
    // The length test comes first because "r.bin" passes both affix tests by sharing its dot, and
    // size() - 6 would wrap around. For "r.-1.2.bin" the middle is the four characters "-1.2".
    if (name.size() < 6 || !name.starts_with("r.") || !name.ends_with(".bin")) return std::nullopt;
    const std::string_view middle = name.substr(2, name.size() - 6);
    const size_t dot = middle.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view second = middle.substr(dot + 1);
    const std::optional<int32_t> x = decimal_i32(middle.substr(0, dot));
    const std::optional<int32_t> z = decimal_i32(second.substr(0, second.find('.')));
    if (!x || !z) return std::nullopt;
    return std::array<int32_t, 2>{*x, *z};
}

std::string worldmap_region_name(int32_t region_x, int32_t region_z) {
    return "r." + std::to_string(region_x) + "." + std::to_string(region_z) + ".bin";
}

namespace {

bool worldmap_read_region_into(WorldMapTiles& tiles, int32_t region_x, int32_t region_z, std::string_view bytes) {
    if (bytes.size() < 4 || !bytes.starts_with(kWorldMapMagic)) return false;
    // The division drops an incomplete record at the end, so a cut-off file still gives its whole
    // records.
    const size_t records = (bytes.size() - 4) / kWorldMapRecordBytes;
    for (size_t r = 0; r < records; ++r) {
        const auto* record = reinterpret_cast<const uint8_t*>(bytes.data()) + 4 + r * kWorldMapRecordBytes;
        WorldMapTile tile;
        for (size_t i = 0; i < 256; ++i) {
            // A record is two bytes of chunk place, 256 colours of three bytes from offset 2, then
            // 256 heights of two bytes from offset 770, low byte first: 2 + 768 + 512 = 1282.
            // worldmap_region_bytes must write the same layout.
            const uint8_t* c = record + 2 + i * 3;
            tile.colours[i] = c[0] | (uint32_t{c[1]} << 8) | (uint32_t{c[2]} << 16);
            const uint8_t* h = record + 770 + i * 2;
            tile.heights[i] = static_cast<int16_t>(h[0] | (h[1] << 8));
        }
        // Wrapping arithmetic: a region far outside the world still names some chunk.
        const auto chunk_x = static_cast<int32_t>(static_cast<uint32_t>(region_x) * 32u + (record[0] & 31u));
        // Region -1 with place 5 gives chunk -32 + 5 = -27, and -27 >> 5 leads back to region -1.
        const auto chunk_z = static_cast<int32_t>(static_cast<uint32_t>(region_z) * 32u + (record[1] & 31u));
        tiles.insert_or_assign(worldmap_key(chunk_x, chunk_z), tile);
    }
    return true;
}

}  // namespace

bool worldmap_read_region(WorldMap& map, int32_t region_x, int32_t region_z, std::string_view bytes) {
    return worldmap_read_region_into(map.tiles, region_x, region_z, bytes);
}

WorldMapTiles worldmap_read_folder(const std::filesystem::path& folder) {
    WorldMapTiles tiles;
    for (const std::filesystem::path& entry : fs_list_entries(folder)) {
        const std::optional<std::array<int32_t, 2>> region = worldmap_region_of_name(path_to_utf8(entry.filename()));
        if (!region) continue;
        const Result<std::string> bytes = file_read_all(entry);
        if (bytes) worldmap_read_region_into(tiles, (*region)[0], (*region)[1], *bytes);
    }
    return tiles;
}

std::string worldmap_region_bytes(const WorldMap& map, int32_t region_x, int32_t region_z) {
    std::string out(kWorldMapMagic);
    for (uint32_t z = 0; z < 32; ++z) {
        for (uint32_t x = 0; x < 32; ++x) {
            const auto chunk_x = static_cast<int32_t>(static_cast<uint32_t>(region_x) * 32u + x);
            const auto chunk_z = static_cast<int32_t>(static_cast<uint32_t>(region_z) * 32u + z);
            const WorldMapTile* tile = worldmap_tile(map, chunk_x, chunk_z);
            if (!tile) continue;
            const size_t at = out.size();
            out.resize(at + kWorldMapRecordBytes);
            auto* record = reinterpret_cast<uint8_t*>(out.data()) + at;
            record[0] = static_cast<uint8_t>(x);
            record[1] = static_cast<uint8_t>(z);
            for (size_t i = 0; i < 256; ++i) {
                record[2 + i * 3] = static_cast<uint8_t>(tile->colours[i]);
                record[3 + i * 3] = static_cast<uint8_t>(tile->colours[i] >> 8);
                record[4 + i * 3] = static_cast<uint8_t>(tile->colours[i] >> 16);
                const auto h = static_cast<uint16_t>(tile->heights[i]);
                record[770 + i * 2] = static_cast<uint8_t>(h);
                record[771 + i * 2] = static_cast<uint8_t>(h >> 8);
            }
        }
    }
    return out;
}

void worldmap_open(WorldMap& map, std::string_view world_key, std::string_view dimension) {
    // The folder test matters after a close, which empties the names: without it, opening two
    // empty names would look already open.
    if (map.folder && map.world_key == world_key && map.dimension == dimension) {
        worldmap_take_if_done(map, false);
        return;
    }
    worldmap_close(map);
    map.world_key = std::string(world_key);
    map.dimension = std::string(dimension);
    const std::filesystem::path folder = worldmap_folder_of(map, world_key, dimension);
    map.folder = folder;
    auto load = std::make_shared<WorldMapLoad>();
    // A world left a moment ago may be this one: its regions are read once written.
    const auto read = [load, folder, before = map.saving] {
        if (before) worldmap_wait_done(*before);
        worldmap_finish(*load, worldmap_read_folder(folder));
    };
    map.loading = load;
    // If no thread starts, the reading runs here, since a job that never finishes would leave its
    // waiters blocked.
    if (map.load_on_this_thread || !thread_start_named("worldmap-load", read, kWorldMapLoaderStack)) read();
    if (map.load_on_this_thread) worldmap_take_if_done(map, true);
}

void worldmap_close(WorldMap& map) {
    if (map.folder && !map.dirty_regions.empty()) {
        WorldMap left;
        left.folder = map.folder;
        // The changes move into a map of their own, together with any unfinished reading, so the
        // caller's map can be reused at once while the writer works.
        left.tiles = std::move(map.tiles);
        left.dirty_regions = std::move(map.dirty_regions);
        left.loading = std::move(map.loading);
        auto saved = std::make_shared<WorldMapLoad>();
        // The writing waits for the reading; the save of an earlier world goes first, so
        // two writers never race over one folder.
        auto write = [saved, before = map.saving, left = std::make_shared<WorldMap>(std::move(left))] {
            if (before) worldmap_wait_done(*before);
            // Must come before the save, which would otherwise return without writing while the
            // reading is unfinished.
            worldmap_take_if_done(*left, true);
            (void)worldmap_save_dirty(*left);
            worldmap_finish(*saved, {});
        };
        // Replaces the earlier save, which the new writer has captured; waiting for this one
        // therefore covers the whole chain.
        map.saving = saved;
        if (map.load_on_this_thread || !thread_start_named("worldmap-save", write, kWorldMapLoaderStack)) write();
    }
    // Without changes the reading is simply dropped.
    map.loading.reset();
    // Also needed after the moves above, which leave the containers in an unspecified state.
    map.tiles.clear();
    map.dirty_regions.clear();
    map.folder.reset();
    map.world_key.clear();
    map.dimension.clear();
    map.changed = true;
}

bool worldmap_wait_saved(const WorldMap& map, uint32_t timeout_ms) {
    if (!map.saving) return true;
    std::unique_lock guard(map.saving->lock);
    return map.saving->finished.wait_for(guard, std::chrono::milliseconds(timeout_ms),
                                         [&] { return map.saving->done; });
}

void worldmap_wait_loaded(WorldMap& map) { worldmap_take_if_done(map, true); }

// Turns false as soon as the thread is done, which can be before the tiles are in the map.
bool worldmap_reading(const WorldMap& map) {
    if (!map.loading) return false;
    std::lock_guard guard(map.loading->lock);
    return !map.loading->done;
}

void worldmap_put_chunk(WorldMap& map, int32_t chunk_x, int32_t chunk_z, const WorldMapTile& tile) {
    map.tiles.insert_or_assign(worldmap_key(chunk_x, chunk_z), tile);
    // The shift rounds down for negative chunks too: chunk (-1, 40) dirties region (-1, 1).
    map.dirty_regions.insert(worldmap_key(chunk_x >> 5, chunk_z >> 5));
    map.changed = true;
}

Result<void> worldmap_save_dirty(WorldMap& map) {
    if (!map.folder) {
        map.dirty_regions.clear();
        return {};
    }
    // With nothing dirty the reading is left alone; otherwise this also takes in a finished
    // reading, so regions are built from disk and memory together.
    if (map.dirty_regions.empty() || !worldmap_take_if_done(map, false)) return {};
    (void)dir_create_all(*map.folder);
    Result<void> outcome;
    for (auto it = map.dirty_regions.begin(); it != map.dirty_regions.end();) {
        const auto region_x = static_cast<int32_t>(*it >> 32), region_z = static_cast<int32_t>(*it & 0xFFFFFFFFu);
        Result<void> written = file_write_replace(*map.folder / worldmap_region_name(region_x, region_z),
                                                  worldmap_region_bytes(map, region_x, region_z));
        if (written) {
            it = map.dirty_regions.erase(it);
        } else {
            // Kept dirty: the next save tries again instead of the region waiting for
            // one of its chunks to change.
            outcome = std::move(written);
            ++it;
        }
    }
    return outcome;
}

// The pointer is for short use: clearing or closing the map, or taking in a reading, which swaps
// the tile containers, may leave it dangling.
const WorldMapTile* worldmap_tile(const WorldMap& map, int32_t chunk_x, int32_t chunk_z) {
    const auto it = map.tiles.find(worldmap_key(chunk_x, chunk_z));
    return it == map.tiles.end() ? nullptr : &it->second;
}
