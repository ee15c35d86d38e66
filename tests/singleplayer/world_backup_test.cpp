// World backups into a scratch backups folder: the tree without its locks, a folder of
// its own for each backup of one second, and links and pipes refused by name.
#include "singleplayer/world_backup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "support/platform_skip.h"

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct BackupScratch {
    fs::path root = fs::temp_directory_path() / ("zarn-backup-" + std::to_string(std::random_device{}()));
    WorldEntry world;

    BackupScratch() {
        world.saves_folder = root / "saves";
        world.folder = "Mijn wereld";
        const fs::path w = world_folder_path(world);
        fs::create_directories(w / "region");
        fs::create_directories(w / "DIM-1" / "region");
        std::ofstream(w / "level.dat", std::ios::binary) << "niveau";
        std::ofstream(w / "region" / "r.0.0.mca", std::ios::binary) << std::string(70'000, 'r');
        std::ofstream(w / "DIM-1" / "region" / "r.1.1.mca", std::ios::binary) << "onder";
        std::ofstream(w / "session.lock", std::ios::binary) << "x";
        std::ofstream(w / "DIM-1" / "session.lock", std::ios::binary) << "x";
    }
    ~BackupScratch() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path backups() const { return root / "backups"; }
};

TEST(WorldBackup, CopiesTheTreeWithoutLocksAndNeverIntoAnEarlierBackup) {
    BackupScratch s;
    Result<fs::path> first = world_backup_at(s.world, s.backups(), 1'700'000'000);
    ASSERT_TRUE(first.ok()) << first.error().message;
    EXPECT_EQ(*first, s.backups() / "Mijn wereld_1700000000");
    EXPECT_EQ(read_text(*first / "level.dat"), "niveau");
    EXPECT_EQ(read_text(*first / "region" / "r.0.0.mca"), std::string(70'000, 'r'));
    EXPECT_EQ(read_text(*first / "DIM-1" / "region" / "r.1.1.mca"), "onder");
    EXPECT_FALSE(fs::exists(*first / "session.lock"));
    EXPECT_FALSE(fs::exists(*first / "DIM-1" / "session.lock"));

    // The same second again: the first copy stays as it was.
    std::ofstream(world_folder_path(s.world) / "level.dat", std::ios::binary) << "later";
    for (const char* expected : {"Mijn wereld_1700000000_2", "Mijn wereld_1700000000_3"}) {
        Result<fs::path> again = world_backup_at(s.world, s.backups(), 1'700'000'000);
        ASSERT_TRUE(again.ok()) << again.error().message;
        EXPECT_EQ(*again, s.backups() / expected);
        EXPECT_EQ(read_text(*again / "level.dat"), "later");
    }
    EXPECT_EQ(read_text(*first / "level.dat"), "niveau");
}

TEST(WorldBackup, AMissingWorldFailsWithoutLeavingAFolder) {
    BackupScratch s;
    s.world.folder = "weg";
    Result<fs::path> made = world_backup_at(s.world, s.backups(), 5);
    ASSERT_FALSE(made.ok());
    EXPECT_TRUE(made.error().message.starts_with("reservekopie mislukt: ")) << made.error().message;
    EXPECT_FALSE(fs::exists(s.backups() / "weg_5"));
}

TEST(WorldBackup, LinksAndPipesAreNamedNotFollowed) {
    ZARN_SKIP_ON_WINDOWS("makes a symbolic link and a named pipe");
    for (const char* kind : {"link", "pipe"}) {
        BackupScratch s;
        const fs::path odd = world_folder_path(s.world) / "region" / "vreemd";
        if (std::string(kind) == "link") {
            fs::create_directory_symlink(s.root, odd);  // a loop back above the world
        } else {
            ASSERT_EQ(std::system(("mkfifo '" + odd.string() + "'").c_str()), 0);
        }
        Result<fs::path> made = world_backup_at(s.world, s.backups(), 9);
        ASSERT_FALSE(made.ok()) << kind;
        EXPECT_EQ(made.error().message, "reservekopie mislukt: geen gewoon bestand of map: " + odd.string()) << kind;
    }
}

}  // namespace
