/*
 * Checks the world map store against files on disk: folder and region names, the bytes of a region
 * file, and the way tiles move between memory and disk as worlds are opened, changed, saved and
 * closed. Expected files are built by a separate record writer here, so a mistake shared by the
 * store's own reader and writer would still show. Some tests load on the calling thread for a
 * fixed order, while others let loading and saving run beside them and wait before they compare.
 */
#include "addons/worldmap_store.h"

#include <gtest/gtest.h>

#include "addon_scratch.h"

namespace {

// Tiles of different seeds differ in every colour, as the seed is the third byte. The fourth byte
// stays zero because files do not hold it, so a tile compares equal after a round trip. Every
// fifth column has no height; for seed 1, column 7 gets 7 - 64 + 1 = -56.
WorldMapTile tile_of(uint8_t seed) {
    WorldMapTile tile;
    for (size_t i = 0; i < 256; ++i) {
        tile.colours[i] = ((seed * 7u + i) & 0xFFu) | (((i * 3u) & 0xFFu) << 8) | (uint32_t{seed} << 16);
        tile.heights[i] = static_cast<int16_t>(i % 5 == 0 ? kWorldMapNoHeight : static_cast<int>(i) - 64 + seed);
    }
    return tile;
}

// A record as the format lays it out, written here byte by byte.
std::string record(uint8_t x, uint8_t z, const WorldMapTile& tile) {
    // One record is 2 + 256 * 3 + 256 * 2 = 1282 bytes: the chunk's place in its region, all
    // colours, then all heights.
    std::string out{static_cast<char>(x), static_cast<char>(z)};
    for (uint32_t c : tile.colours)
        for (int shift : {0, 8, 16}) out += static_cast<char>(c >> shift);
    for (int16_t h : tile.heights) {
        // Heights go low byte first. The cast to unsigned keeps the bit pattern of a negative
        // height, so -56 is written as C8 FF.
        out += static_cast<char>(static_cast<uint16_t>(h) & 0xFF);
        out += static_cast<char>(static_cast<uint16_t>(h) >> 8);
    }
    return out;
}

// A null tile compares as different, so a chunk that is not in the store fails the expectation and
// does not crash the test.
bool same_tile(const WorldMapTile* a, const WorldMapTile& b) {
    return a && a->colours == b.colours && a->heights == b.heights;
}

struct MapScratch : AddonScratch {
    // Maps made from one scratch share its maps folder, so a later map finds what an earlier one
    // wrote.
    WorldMap fresh() const {
        WorldMap map;
        map.maps_dir = root / "maps";
        return map;
    }
    std::filesystem::path folder(const std::string& world, const std::string& dimension) const {
        return root / "maps" / world / dimension;
    }
    void put(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(folder);
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // disk before a map is opened. An existing file is replaced.
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
};

}  // namespace

TEST(WorldMapStore, FolderAndRegionNames) {
    struct Name {
        const char* text;
        const char* folder;
    };
    // "." and ".." would mean the folder itself and its parent, so their dots are replaced, while
    // "...a" is an ordinary name and stays.
    for (const Name& n : {Name{"mp:127.0.0.1:25565", "mp_127.0.0.1_25565"},
                          Name{"minecraft:the_nether", "minecraft_the_nether"},
                          Name{"sp:w\xc3\xa9reld \xf0\x9f\x8c\x8d", "sp_w_reld__"},  // one '_' per character
                          Name{".", "_"}, Name{"..", "__"}, Name{"", "_"}, Name{"...a", "...a"}}) {
        SCOPED_TRACE(n.text);
        EXPECT_EQ(worldmap_folder_name(n.text), n.folder);
    }
    struct Region {
        const char* name;
        bool valid;
        int32_t x, z;
    };
    // Both numbers must be whole and fit in int32, and the name must end in ".bin". A third number
    // is let through and ignored.
    for (const Region& r : {Region{"r.-1.2.bin", true, -1, 2}, Region{"r.1.2.3.bin", true, 1, 2},
                            Region{"r.+4.-2147483648.bin", true, 4, INT32_MIN}, Region{"r.1.bin", false, 0, 0},
                            Region{"r.a.2.bin", false, 0, 0}, Region{"r..2.bin", false, 0, 0},
                            Region{"r..bin", false, 0, 0}, Region{"r.1.2.bin.tmp", false, 0, 0},
                            Region{"r.1.2147483648.bin", false, 0, 0}}) {
        SCOPED_TRACE(r.name);
        const auto region = worldmap_region_of_name(r.name);
        ASSERT_EQ(region.has_value(), r.valid);
        if (r.valid) {
            EXPECT_EQ(*region, (std::array<int32_t, 2>{r.x, r.z}));
        }
    }
    EXPECT_EQ(worldmap_region_name(-1, 31), "r.-1.31.bin");
}

TEST(WorldMapStore, RegionFilesLoadRecordsAndSkipWhatIsNot) {
    MapScratch scratch;
    const auto folder = scratch.folder("mp_127.0.0.1_25565", "minecraft_overworld");
    const WorldMapTile a = tile_of(1), b = tile_of(2), c = tile_of(3);
    // x 31 z 0 of region (-1, 2) is chunk (-1, 64); a cut-off record at the end is dropped.
    scratch.put(folder, "r.-1.2.bin", "ZAM1" + record(31, 0, a) + record(0 + 32 + 5, 1, b) + std::string(100, 'x'));
    // This file and the next two are each skipped without harm to the others: wrong opening bytes,
    // no bytes at all, and a name with one number.
    scratch.put(folder, "r.0.0.bin", "ZAM2" + record(0, 0, c));
    scratch.put(folder, "r.1.1.bin", "");
    scratch.put(folder, "r.1.bin", "ZAM1" + record(0, 0, c));
    scratch.put(folder, "r.3.4.5.bin", "ZAM1" + record(2, 3, c));
    WorldMap map = scratch.fresh();
    worldmap_open(map, "mp:127.0.0.1:25565", "minecraft:overworld");
    worldmap_wait_loaded(map);
    ASSERT_EQ(map.tiles.size(), 3u);
    EXPECT_TRUE(same_tile(worldmap_tile(map, -1, 64), a));
    EXPECT_TRUE(same_tile(worldmap_tile(map, -32 + 5, 65), b));  // the stored x is taken modulo 32
    // Region (3, 4) starts at chunk (96, 128), and the record's 2 and 3 are added to that.
    EXPECT_TRUE(same_tile(worldmap_tile(map, 98, 131), c));
    // Loaded tiles already match the disk, so they give nothing to save, but they do mark the map
    // as changed.
    EXPECT_TRUE(map.dirty_regions.empty());
    EXPECT_TRUE(map.changed);

    // The same world again loads nothing: a tile put since stays.
    worldmap_put_chunk(map, 0, 0, c);
    worldmap_open(map, "mp:127.0.0.1:25565", "minecraft:overworld");
    EXPECT_EQ(map.tiles.size(), 4u);
}

TEST(WorldMapStore, PutSaveAndReopenKeepsTheChunksFromDisk) {
    MapScratch scratch;
    WorldMap map = scratch.fresh();
    // With this set, the files are in when worldmap_open returns, so tiles can be checked without
    // waiting.
    map.load_on_this_thread = true;
    worldmap_open(map, "sp:wereld", "minecraft:overworld");
    EXPECT_TRUE(map.tiles.empty());
    const WorldMapTile a = tile_of(4), b = tile_of(5);
    map.changed = false;
    worldmap_put_chunk(map, 33, -1, a);
    EXPECT_TRUE(map.changed);
    // Chunk (33, -1) shifted right by 5 is region (1, -1). Its place inside is the low five bits,
    // (1, 31), as the record below has it.
    EXPECT_EQ(map.dirty_regions, (std::unordered_set<uint64_t>{worldmap_key(1, -1)}));
    ASSERT_TRUE(worldmap_save_dirty(map).ok());
    EXPECT_TRUE(map.dirty_regions.empty());
    const auto folder = scratch.folder("sp_wereld", "minecraft_overworld");
    EXPECT_EQ(scratch.read((folder / "r.1.-1.bin").lexically_relative(scratch.root).string()),
              "ZAM1" + record(1, 31, a));

    // Leaving for another dimension saves what changed; coming back brings it all.
    worldmap_put_chunk(map, 32, -32, b);
    worldmap_open(map, "sp:wereld", "minecraft:the_nether");
    EXPECT_TRUE(map.tiles.empty());
    worldmap_open(map, "sp:wereld", "minecraft:overworld");
    EXPECT_EQ(map.tiles.size(), 2u);
    EXPECT_TRUE(same_tile(worldmap_tile(map, 33, -1), a));
    EXPECT_TRUE(same_tile(worldmap_tile(map, 32, -32), b));
}

// A region whose write failed is written by the next save, not only after one of its
// chunks changes again.
TEST(WorldMapStore, ARegionThatFailedToWriteStaysDirty) {
    MapScratch scratch;
    WorldMap map = scratch.fresh();
    map.load_on_this_thread = true;
    worldmap_open(map, "sp:w", "d");
    const auto folder = scratch.folder("sp_w", "d");
    // A folder in the way of the region file's name.
    std::filesystem::create_directories(folder / "r.0.0.bin" / "in-de-weg");
    worldmap_put_chunk(map, 1, 1, tile_of(6));
    worldmap_put_chunk(map, 40, 1, tile_of(7));
    // Chunk 40 is in region (1, 0), which is written even though (0, 0) fails. The call reports
    // the error, and only the failed region stays dirty.
    EXPECT_FALSE(worldmap_save_dirty(map).ok());
    EXPECT_EQ(map.dirty_regions, (std::unordered_set<uint64_t>{worldmap_key(0, 0)}));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "r.1.0.bin"));
    std::filesystem::remove_all(folder / "r.0.0.bin");
    ASSERT_TRUE(worldmap_save_dirty(map).ok());
    EXPECT_TRUE(map.dirty_regions.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "r.0.0.bin"));
}

// The files come in on the loader's thread: a tile put before they arrive is newer and
// stays, and no region is rewritten before its file is in.
TEST(WorldMapStore, TilesPutWhileTheFilesAreReadAreKeptWithThem) {
    MapScratch scratch;
    const auto folder = scratch.folder("sp_w", "d");
    const WorldMapTile old_tile = tile_of(1), other = tile_of(2), newer = tile_of(3);
    scratch.put(folder, "r.0.0.bin", "ZAM1" + record(0, 0, old_tile) + record(1, 0, other));
    // Whether the first save comes before or after the load differs from run to run, so repeating
    // it gives both orders a chance.
    for (int round = 0; round < 20; ++round) {
        WorldMap map = scratch.fresh();
        worldmap_open(map, "sp:w", "d");
        worldmap_put_chunk(map, 0, 0, newer);
        (void)worldmap_save_dirty(map);  // before or after the files came in
        worldmap_wait_loaded(map);
        ASSERT_TRUE(worldmap_save_dirty(map).ok());
        EXPECT_TRUE(same_tile(worldmap_tile(map, 0, 0), newer));
        EXPECT_TRUE(same_tile(worldmap_tile(map, 1, 0), other));
        const std::string written = scratch.read((folder / "r.0.0.bin").lexically_relative(scratch.root).string());
        // A region is written whole: the tile that was only ever in the file must be there next to
        // the newer one.
        ASSERT_EQ(written, "ZAM1" + record(0, 0, newer) + record(1, 0, other));
        // Puts the older tile back on disk, so that the next round again has something to prefer
        // the new one over.
        scratch.put(folder, "r.0.0.bin", "ZAM1" + record(0, 0, old_tile) + record(1, 0, other));
    }
}

// Leaving a world never waits for its files: the writing takes them in first on a
// thread of its own, and coming straight back reads the folder only once it is written.
TEST(WorldMapStore, LeavingWhileTheFilesAreReadSavesThemAllAndComingBackFindsThem) {
    MapScratch scratch;
    const auto folder = scratch.folder("sp_w", "d");
    const WorldMapTile old_tile = tile_of(1), other = tile_of(2), newer = tile_of(3), far = tile_of(4);
    for (int round = 0; round < 20; ++round) {
        scratch.put(folder, "r.0.0.bin", "ZAM1" + record(0, 0, old_tile) + record(1, 0, other));
        WorldMap map = scratch.fresh();
        worldmap_open(map, "sp:w", "d");
        worldmap_put_chunk(map, 0, 0, newer);
        // Chunk 40 belongs to region (1, 0), so closing has two regions to write, and only one of
        // them must first be merged with the file prepared above.
        worldmap_put_chunk(map, 40, 0, far);
        worldmap_close(map);
        // The map is empty as soon as the close returns, even if its tiles are still being written
        // elsewhere.
        EXPECT_TRUE(map.tiles.empty());
        EXPECT_FALSE(map.folder.has_value());
        // Straight back, before the writing is known to be done.
        worldmap_open(map, "sp:w", "d");
        worldmap_wait_loaded(map);
        // The file is compared below, so the writing must be finished and not just the loading.
        ASSERT_TRUE(worldmap_wait_saved(map, 60'000));
        EXPECT_TRUE(same_tile(worldmap_tile(map, 0, 0), newer));
        EXPECT_TRUE(same_tile(worldmap_tile(map, 1, 0), other));
        EXPECT_TRUE(same_tile(worldmap_tile(map, 40, 0), far));
        EXPECT_EQ(scratch.read((folder / "r.0.0.bin").lexically_relative(scratch.root).string()),
                  "ZAM1" + record(0, 0, newer) + record(1, 0, other));
    }
}

TEST(WorldMapStore, BeforeAnyWorldNothingIsWritten) {
    MapScratch scratch;
    WorldMap map = scratch.fresh();
    worldmap_put_chunk(map, 0, 0, tile_of(1));
    // Without an opened world there is no folder to write to. Saving then counts as a success,
    // leaves no region dirty and does not create the maps folder.
    ASSERT_TRUE(worldmap_save_dirty(map).ok());
    EXPECT_TRUE(map.dirty_regions.empty());
    EXPECT_FALSE(std::filesystem::exists(scratch.root / "maps"));
}
