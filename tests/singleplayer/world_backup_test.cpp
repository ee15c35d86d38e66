// World backups into a scratch backups folder: the tree without its locks (compared
// with diff -r where it runs), a folder of its own for each backup of one second, and
// links and pipes left out and named while the rest is copied.
#include "singleplayer/world_backup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <random>

#include "support/file_text.h"
#include "support/platform_skip.h"

namespace {
namespace world_backup_test {

namespace fs = std::filesystem;

// A small world with a lock at two depths, so that leaving out only the top one would show. The
// random root keeps runs apart, and the backups lie under it too, so the destructor clears
// everything.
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
        // 70,000 bytes is more than 64 KiB (65,536), so a copy that ended after one block of that
        // size would come out short.
        std::ofstream(w / "region" / "r.0.0.mca", std::ios::binary) << std::string(70'000, 'r');
        std::ofstream(w / "DIM-1" / "region" / "r.1.1.mca", std::ios::binary) << "onder";
        std::ofstream(w / "session.lock", std::ios::binary) << "x";
        std::ofstream(w / "DIM-1" / "session.lock", std::ios::binary) << "x";
    }
    ~BackupScratch() {
        // With the error code, a failed clean-up does not throw out of the destructor. remove_all
        // deletes a symbolic link itself and does not follow it, so the looping link of the last
        // test does no harm here.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path backups() const { return root / "backups"; }
};

TEST(WorldBackup, CopiesTheTreeWithoutLocksAndNeverIntoAnEarlierBackup) {
    BackupScratch s;
    Result<WorldBackup> made = world_backup_at(s.world, s.backups(), 1'700'000'000);
    ASSERT_TRUE(made.ok()) << made.error().message;
    EXPECT_TRUE(made->skipped.empty());
    // Points into made, which stays unchanged to the end of the test; the later backups go into
    // results of their own.
    const fs::path* first = &made->folder;
    EXPECT_EQ(*first, s.backups() / "Mijn wereld_1700000000");
    EXPECT_EQ(file_text(*first / "level.dat"), "niveau");
    EXPECT_EQ(file_text(*first / "region" / "r.0.0.mca"), std::string(70'000, 'r'));
    EXPECT_EQ(file_text(*first / "DIM-1" / "region" / "r.1.1.mca"), "onder");
    EXPECT_FALSE(fs::exists(*first / "session.lock"));
    EXPECT_FALSE(fs::exists(*first / "DIM-1" / "session.lock"));
    if (!running_on_windows()) {
        // Equal but for the two locks, by a tool of its own.
        const std::string diff = "diff -r '" + world_folder_path(s.world).string() + "' '" + first->string() +
                                 "' > '" + (s.root / "diff.txt").string() + "'";
        // diff ends with a nonzero code because the two locks are missing from the copy. That
        // alone would also fit a diff that could not run, so the exact output is compared as well.
        // The quotes are needed for the blank in the world's name, and the report lies outside
        // both trees.
        EXPECT_NE(std::system(diff.c_str()), 0);
        EXPECT_EQ(file_text(s.root / "diff.txt"), "Only in " + (world_folder_path(s.world) / "DIM-1").string() +
                                                      ": session.lock\nOnly in " + world_folder_path(s.world).string() +
                                                      ": session.lock\n");
    }

    // The same second again: the first copy stays as it was.
    std::ofstream(world_folder_path(s.world) / "level.dat", std::ios::binary) << "later";
    // The time is the same, so the names count on from 2. The world has changed in between: the
    // new copies must hold "later" and the first must still hold "niveau".
    for (const char* expected : {"Mijn wereld_1700000000_2", "Mijn wereld_1700000000_3"}) {
        Result<WorldBackup> again = world_backup_at(s.world, s.backups(), 1'700'000'000);
        ASSERT_TRUE(again.ok()) << again.error().message;
        EXPECT_EQ(again->folder, s.backups() / expected);
        EXPECT_EQ(file_text(again->folder / "level.dat"), "later");
    }
    EXPECT_EQ(file_text(*first / "level.dat"), "niveau");
}

// The failure must not leave an empty "weg_5" behind that could pass for a backup.
TEST(WorldBackup, AMissingWorldFailsWithoutLeavingAFolder) {
    BackupScratch s;
    s.world.folder = "weg";
    Result<WorldBackup> made = world_backup_at(s.world, s.backups(), 5);
    ASSERT_FALSE(made.ok());
    EXPECT_TRUE(made.error().message.starts_with("reservekopie mislukt: ")) << made.error().message;
    EXPECT_FALSE(fs::exists(s.backups() / "weg_5"));
}

TEST(WorldBackup, LinksAndPipesAreLeftOutAndNamedWhileTheRestIsCopied) {
    ZARN_SKIP_ON_WINDOWS("makes a symbolic link and a named pipe");
    BackupScratch s;
    const fs::path loop = world_folder_path(s.world) / "region" / "lus";
    // The target holds both the saves and the backups, so following the link would lead back into
    // the world and into the copy being made.
    fs::create_directory_symlink(s.root, loop);  // back above the world: a loop when followed
    const fs::path pipe = world_folder_path(s.world) / "DIM-1" / "pijp";
    // Opening a pipe without a writer for reading normally blocks, so a copy that treated it as a
    // file could hang.
    ASSERT_EQ(std::system(("mkfifo '" + pipe.string() + "'").c_str()), 0);
    Result<WorldBackup> made = world_backup_at(s.world, s.backups(), 9);
    ASSERT_TRUE(made.ok()) << made.error().message;
    std::vector<fs::path> skipped = made->skipped;
    // The order in which a directory is walked is not fixed. Sorted, "DIM-1" comes before
    // "region", so the pipe is first. The names are paths in the world, not in the copy.
    std::sort(skipped.begin(), skipped.end());
    EXPECT_EQ(skipped, (std::vector<fs::path>{pipe, loop}));
    EXPECT_EQ(file_text(made->folder / "region" / "r.0.0.mca"), std::string(70'000, 'r'));
    EXPECT_EQ(file_text(made->folder / "DIM-1" / "region" / "r.1.1.mca"), "onder");
    // symlink_status looks at the link itself, so even a copied link with a missing target would
    // be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(made->folder / "region" / "lus")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(made->folder / "DIM-1" / "pijp")));
}

}  // namespace world_backup_test
}  // namespace
