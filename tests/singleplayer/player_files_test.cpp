// The player's three files between the world's own player UUID and the offline one:
// copied when the target is missing or older, a newer target kept.
#include "singleplayer/player_files.h"
#include "support/file_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;

// Parent folders come first because std::ofstream does not create them. The stream is a temporary
// that closes at the end of its statement, so the time set afterwards is not overwritten by a late
// flush.
void write_at(const fs::path& path, const std::string& text, fs::file_time_type time) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    fs::last_write_time(path, time);
}

// Only names a folder with a random suffix; write_at creates it. The destructor uses the
// error_code form of remove_all, so a failed removal does not throw while a test is being unwound.
struct PlayerWorld {
    fs::path path = fs::temp_directory_path() / ("zarn-players-" + std::to_string(std::random_device{}()));
    ~PlayerWorld() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// Four 32-bit words, highest first. The dashes do not follow the words: 0x9abcdef0 is split into
// 9abc-def0.
constexpr PlayerUuid kOwn = {0x12345678, 0x9abcdef0, 0x0fedcba9, 0x87654321};
constexpr PlayerUuid kOffline = {0x0000000a, 0x1111b222, 0xb3333333, 0x44444444};

TEST(PlayerFiles, NamesTheThreeFilesByTheDashedUuid) {
    const std::vector<fs::path> files = player_file_paths("w", kOwn);
    EXPECT_EQ(files, (std::vector<fs::path>{fs::path("w") / "players" / "data" / "12345678-9abc-def0-0fed-cba987654321.dat",
                                            fs::path("w") / "players" / "stats" / "12345678-9abc-def0-0fed-cba987654321.json",
                                            fs::path("w") / "players" / "advancements" /
                                                "12345678-9abc-def0-0fed-cba987654321.json"}));
    // The first word is 0x0000000a, so this fails if leading zeros are dropped.
    EXPECT_EQ(player_file_paths("w", kOffline)[0].filename(), "0000000a-1111-b222-b333-333344444444.dat");
}

TEST(PlayerFiles, CopiesMissingAndOlderTargetsAndKeepsNewerOnes) {
    PlayerWorld world;
    // All three times derive from one clock reading, so their order is fixed however fast the test
    // writes: old, mid an hour later, new two hours later.
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(48);
    const auto mid_time = old_time + std::chrono::hours(1);
    const auto new_time = old_time + std::chrono::hours(2);
    const std::vector<fs::path> own = player_file_paths(world.path, kOwn);
    const std::vector<fs::path> offline = player_file_paths(world.path, kOffline);
    write_at(own[0], "inventaris", mid_time);
    write_at(own[1], "statistiek", mid_time);
    // Advancements: none of the player's own.
    write_at(offline[1], "nieuwere statistiek", new_time);
    write_at(offline[2], "oud", old_time);

    world_copy_player_files(world.path, kOwn, kOffline);
    EXPECT_EQ(file_text(offline[0]), "inventaris");           // missing: copied
    EXPECT_EQ(file_text(offline[1]), "nieuwere statistiek");  // newer: kept
    EXPECT_EQ(file_text(offline[2]), "oud");                  // no source: nothing
    EXPECT_EQ(file_text(own[0]), "inventaris");               // the source stays

    // The run changed the offline copy; back it goes.
    write_at(offline[0], "na het spelen", new_time);
    // Now the offline copy is the source. Its data file at new_time beats the own one at mid_time,
    // and the advancements, which the own side lacks, are copied although they are old.
    world_copy_player_files(world.path, kOffline, kOwn);
    EXPECT_EQ(file_text(own[0]), "na het spelen");
    EXPECT_EQ(file_text(own[2]), "oud");

    // With the same UUID twice, source and target are one path, and the file must survive that
    // with its content whole.
    write_at(own[0], "zelfde", new_time + std::chrono::hours(1));
    world_copy_player_files(world.path, kOwn, kOwn);
    EXPECT_EQ(file_text(own[0]), "zelfde");
}

}  // namespace
