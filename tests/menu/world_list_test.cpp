// The world list: level.dat files written by an independent Python writer
// (tests/tools/level_dat_worlds.py), read into their summaries; the list's order and
// selection across a reload; and the refusals and the link rule of deleting a world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "menu/level_dat.h"
#include "menu/title_menu.h"
#include "menu/world_folders.h"
#include "menu_fixture.h"
#include "stored_gzip.h"
#include "support/platform_skip.h"
#include "support/reference_run.h"
#include "support/test_paths.h"

namespace {

struct WorldsFolder {
    MenuScratchDir dir;
    std::filesystem::path saves = dir.path / "saves";
    bool written = false;
    WorldsFolder() {
        const ReferenceRun run = reference_run("python3 " + test_source_path("/tests/tools/level_dat_worlds.py") + " " +
                                               saves.string());
        written = run.status == 0;
    }
};

std::map<std::string, WorldEntry> by_folder(const std::vector<WorldEntry>& worlds) {
    std::map<std::string, WorldEntry> out;
    for (const WorldEntry& world : worlds) out[world.folder] = world;
    return out;
}

TEST(WorldList, SummariesOfWhatTheWriterWrote) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    WorldsFolder folder;
    ASSERT_TRUE(folder.written);
    std::vector<WorldEntry> worlds;
    list_worlds(worlds, folder.saves, true);
    const std::map<std::string, WorldEntry> found = by_folder(worlds);

    // Not listed: no level.dat, not gzip, nested past the limit, a gzip bomb, a loose file.
    std::vector<std::string> names;
    for (const auto& [name, world] : found) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"blank-name", "difficulty-7", "difficulty-neg", "empty-data", "full",
                                               "new-difficulty", "root-list", "sp-uuid", "uuid-three"}));

    WorldEntry full;
    full.saves_folder = folder.saves;
    full.folder = "full";
    full.name = " Mijn wereld ";
    full.last_played = 1704067200000;
    full.game_type = 1;
    full.difficulty = "normal";
    full.hardcore = true;
    full.cheats = true;
    full.version = "26.3";
    full.data_version = 5023;
    full.player_uuid = std::array<uint32_t, 4>{1, 2, 3, 0xFFFFFFFF};
    full.from_launcher = true;
    EXPECT_EQ(found.at("full"), full);

    // Every fallback at once.
    for (const char* name : {"empty-data", "root-list"}) {
        const WorldEntry& world = found.at(name);
        EXPECT_EQ(world.name, name);
        EXPECT_EQ(world.last_played, 0);
        EXPECT_EQ(world.game_type, 0);
        EXPECT_EQ(world.difficulty, "peaceful");
        EXPECT_FALSE(world.hardcore || world.cheats);
        EXPECT_EQ(world.version, "?");
        EXPECT_EQ(world.data_version, 0);
        EXPECT_FALSE(world.player_uuid);
    }

    const WorldEntry& newer = found.at("new-difficulty");
    EXPECT_EQ(newer.difficulty, "hard");
    EXPECT_TRUE(newer.hardcore);
    EXPECT_EQ(found.at("difficulty-7").difficulty, "normal");
    EXPECT_EQ(found.at("difficulty-neg").difficulty, "peaceful");
    EXPECT_EQ(found.at("blank-name").name, "blank-name");
    EXPECT_EQ(found.at("uuid-three").player_uuid, (std::array<uint32_t, 4>{4, 5, 6, 7}));
    EXPECT_EQ(found.at("sp-uuid").player_uuid, (std::array<uint32_t, 4>{10, 11, 12, 5}));  // low 32 bits

    // Singleplayer's second read gives the same summary.
    EXPECT_EQ(read_level_dat(folder.saves, "full", true), full);
    EXPECT_FALSE(read_level_dat(folder.saves, "missing", false));
}

TEST(WorldList, ShortAndDamagedFilesGiveNoEntry) {
    const std::vector<std::vector<uint8_t>> files = {
        {},
        {0x1F, 0x8B, 0x08},
        // gzip of a single 0x0A byte: the root's name length is cut off.
        {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0xE3, 0x02, 0x00,
         0x93, 0x06, 0xD7, 0x32, 0x01, 0x00, 0x00, 0x00},
    };
    for (const auto& bytes : files) EXPECT_FALSE(level_dat_summary(bytes, "/w", "x", false));
}

// A FIFO (or anything else that is not a file) as a world's level.dat: the list is
// built at once without that world, and the log names the file; the world's level.dat
// edit on the server's side refuses it the same way.
TEST(WorldList, AFifoAsLevelDatIsPassedOverWithAMessage) {
    ZARN_SKIP_ON_WINDOWS("makes a named pipe");
    MenuScratchDir dir;
    const std::filesystem::path world = dir.path / "saves" / "pijp";
    std::filesystem::create_directories(world);
    ASSERT_EQ(std::system(("mkfifo '" + (world / "level.dat").string() + "'").c_str()), 0);
    std::vector<WorldEntry> worlds;
    std::vector<std::string> log;
    list_worlds(worlds, dir.path / "saves", false, &log);
    EXPECT_TRUE(worlds.empty());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "Wereld overgeslagen: " + (world / "level.dat").string() + " is geen gewoon bestand");
    EXPECT_FALSE(read_level_dat(dir.path / "saves", "pijp", false));
}

// NBT written by hand: tag type, name, payload.
struct Nbt {
    std::vector<uint8_t> bytes;
    Nbt& u8(uint8_t v) { return bytes.push_back(v), *this; }
    Nbt& be(uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) u8(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Nbt& name(uint8_t type, const std::string& text) {
        u8(type).be(text.size(), 2);
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    Nbt& text(const std::string& key, const std::string& value) {
        name(8, key).be(value.size(), 2);
        bytes.insert(bytes.end(), value.begin(), value.end());
        return *this;
    }
};

std::optional<WorldEntry> summary_of(const Nbt& document) {
    return level_dat_summary(stored_gzip(document.bytes), "/w", "x", false);
}

// Tags the summary does not read are passed over, but by the reader's rules: damage
// there still refuses the file, and what follows them is read as usual.
TEST(WorldList, TagsPassedOverAreStillChecked) {
    Nbt big;
    big.name(10, "").name(10, "Data").name(7, "Fill").be(1u << 20, 4);
    big.bytes.resize(big.bytes.size() + (1u << 20), 0x55);
    big.text("LevelName", "eerst").text("LevelName", "laatst").u8(0).u8(0);
    std::optional<WorldEntry> read = summary_of(big);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "laatst");  // of equal names the last counts

    Nbt unknown;
    unknown.name(10, "").name(10, "Data").name(10, "Player").name(13, "Vreemd").u8(0).u8(0).u8(0);
    EXPECT_FALSE(summary_of(unknown));

    Nbt cut_string;
    cut_string.name(10, "").name(10, "Data").name(8, "Pet").be(40, 2);
    EXPECT_FALSE(summary_of(cut_string));

    Nbt long_list;  // claims more elements than its bytes hold
    long_list.name(10, "").name(10, "Data").name(9, "Recipes").u8(3).be(1000, 4).be(1, 4).u8(0).u8(0);
    EXPECT_FALSE(summary_of(long_list));

    // Lists of end tags take no bytes; the whole document may hold 2^20 such
    // elements, however they are spread over kept and skipped members.
    Nbt free_elements;
    free_elements.name(10, "").name(10, "Data");
    for (int i = 0; i < 1100; ++i) free_elements.name(9, i % 2 ? "singleplayer_uuid" : "Pad").u8(0).be(1000, 4);
    free_elements.u8(0).u8(0);
    EXPECT_FALSE(summary_of(free_elements));

    Nbt list_root;  // checked, then all fallbacks
    list_root.name(9, "").u8(1).be(2, 4).u8(1).u8(2);
    read = summary_of(list_root);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "x");
}

TEST(WorldList, ReloadSortsNewestFirstAndKeepsTheSelection) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    WorldsFolder folder;
    ASSERT_TRUE(folder.written);
    TitleMenu menu;
    menu.own_saves = folder.saves;
    menu.launcher_saves = folder.dir.path / "no-such-folder";
    worlds_list_load(menu);
    ASSERT_GE(menu.worlds.size(), 4u);
    EXPECT_EQ(menu.worlds[0].folder, "new-difficulty");
    EXPECT_EQ(menu.worlds[1].folder, "full");
    EXPECT_EQ(menu.worlds[2].folder, "difficulty-7");
    EXPECT_EQ(menu.worlds[3].folder, "difficulty-neg");
    EXPECT_TRUE(std::is_sorted(menu.worlds.begin(), menu.worlds.end(),
                               [](const auto& a, const auto& b) { return a.last_played > b.last_played; }));

    // The selected world moves to the front; the selection follows it.
    menu.world_selection = 3;
    menu.world_scroll = 50;
    std::filesystem::copy_file(folder.saves / "full" / "level.dat", folder.saves / "difficulty-neg" / "level.dat",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::create_directories(folder.saves / "copy");
    std::filesystem::copy_file(folder.saves / "new-difficulty" / "level.dat", folder.saves / "copy" / "level.dat");
    worlds_list_load(menu);
    ASSERT_TRUE(menu.world_selection);
    EXPECT_EQ(menu.worlds[*menu.world_selection].folder, "difficulty-neg");
    EXPECT_EQ(menu.world_scroll, menu.worlds.size() - 1);

    // The launcher's worlds come after the own ones when their times are equal.
    menu.launcher_saves = folder.saves;
    worlds_list_load(menu);
    EXPECT_FALSE(menu.worlds[*menu.world_selection].from_launcher);

    // A vanished world leaves nothing selected.
    std::filesystem::remove_all(folder.saves / "difficulty-neg");
    menu.launcher_saves.reset();
    worlds_list_load(menu);
    EXPECT_FALSE(menu.world_selection);
}

WorldEntry world_in(const std::filesystem::path& saves, const std::string& folder) {
    WorldEntry world;
    world.saves_folder = saves;
    world.folder = folder;
    return world;
}

TEST(WorldDelete, RefusesWhatIsNoWorldFolder) {
    MenuScratchDir dir;
    const auto saves = dir.path / "saves";
    std::filesystem::create_directories(saves / "echt");
    write_text(saves / "echt" / "level.dat", "x");
    std::filesystem::create_directories(saves / "leeg");
    std::filesystem::create_directories(saves / "map" / "level.dat");
    write_text(dir.path / "level.dat", "buiten");
    for (const char* name : {"", ".", "..", "echt/..", "a\\b", "/echt", "leeg", "map", "ontbreekt"}) {
        SCOPED_TRACE(name);
        Result<void> deleted = world_delete(world_in(saves, name));
        ASSERT_FALSE(deleted.ok());
        EXPECT_EQ(deleted.error().message, "dit is geen wereldmap");
    }
    EXPECT_TRUE(std::filesystem::exists(dir.path / "level.dat"));
    EXPECT_TRUE(std::filesystem::exists(saves / "echt" / "level.dat"));

    std::filesystem::create_directories(saves / "echt" / "region");
    write_text(saves / "echt" / "region" / "r.0.0.mca", "data");
    ASSERT_TRUE(world_delete(world_in(saves, "echt")).ok());
    EXPECT_FALSE(std::filesystem::exists(saves / "echt"));
    EXPECT_TRUE(std::filesystem::exists(saves / "leeg"));
}

// A world folder that is a link to a world elsewhere loses the link; the world it
// pointed to stays whole.
TEST(WorldDelete, LinkedWorldLosesTheLinkOnly) {
    ZARN_SKIP_ON_WINDOWS("symbolic links need rights there");
    MenuScratchDir dir;
    const auto saves = dir.path / "saves";
    const auto elsewhere = dir.path / "elders";
    std::filesystem::create_directories(saves);
    std::filesystem::create_directories(elsewhere);
    write_text(elsewhere / "level.dat", "x");
    std::filesystem::create_directory_symlink(elsewhere, saves / "gelinkt");
    ASSERT_TRUE(world_delete(world_in(saves, "gelinkt")).ok());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(saves / "gelinkt")));
    EXPECT_TRUE(std::filesystem::exists(elsewhere / "level.dat"));
}

}  // namespace
