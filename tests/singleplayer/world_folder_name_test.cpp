/*
 * Checks how a typed world name becomes a folder name: first the cleaning of the text alone, then
 * the choice of a free name against folders on disk.
 */
#include "singleplayer/world_folder_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

// Trailing dots are taken off once, with blanks trimmed around that: "My World. ." loses its last
// dot and the blank, and keeps the other dot. A name with nothing left gets the default.
TEST(WorldFolderName, CleansTheTypedName) {
    const std::pair<const char*, const char*> cases[] = {
        {"a:b?", "a_b_"},
        {"  My World.  ", "My World"},
        {"My World. .", "My World."},
        {"...", "Nieuwe wereld"},
        {"   ", "Nieuwe wereld"},
        {"", "Nieuwe wereld"},
        {"con", "_con_"},
        {"LPT9", "_LPT9_"},
        {"con.txt", "_con.txt_"},
        {"Nul.tar.gz", "_Nul.tar.gz_"},
        {"COM10", "COM10"},
        {"console", "console"},
        {"a\tb", "a_b"},
        {"x\xC2\x85y", "x_y"},  // U+0085, a C1 control
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"<>\"/\\|*", "_______"},
        {"bad\xFF", "bad\xEF\xBF\xBD"},
    };
    for (const auto& [desired, expected] : cases) EXPECT_EQ(world_folder_clean_name(desired), expected) << desired;
}

// "Test" and "Test (1)" both exist, so the count goes on to 2.
TEST(WorldFolderName, SkipsNamesTakenInTheWorldsFolder) {
    const auto dir = std::filesystem::temp_directory_path() / ("zarn-folders-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir / "Test");
    std::filesystem::create_directories(dir / "Test (1)");
    EXPECT_EQ(world_folder_name(dir, "Test"), "Test (2)");
    EXPECT_EQ(world_folder_name(dir, "Ander"), "Ander");
    std::filesystem::remove_all(dir);
}

}  // namespace
