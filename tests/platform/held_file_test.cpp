// The held file: one holder at a time, readable by others while held, free again once
// the holder lets go, and never a hold on a file that the path no longer names.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/files.h"
#include "platform/held_file.h"

namespace {

TEST(HeldFile, OneHolderOthersReadAndTheHoldEndsWithTheHandle) {
    const auto dir = std::filesystem::temp_directory_path() / ("zarn-held-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "launcher.lock";
    {
        std::optional<HeldFile> first = MUST(held_file_try(path));
        ASSERT_TRUE(first);
        // A second open of the same file, even in this process, does not get it.
        EXPECT_FALSE(MUST(held_file_try(path)).has_value());
        ASSERT_TRUE(held_file_write(*first, "12345 a-long-old-token"));
        ASSERT_TRUE(held_file_write(*first, "80 tok"));
        EXPECT_EQ(MUST(file_read_all(path)), "80 tok");
    }
    std::optional<HeldFile> again = MUST(held_file_try(path));
    ASSERT_TRUE(again);
    EXPECT_EQ(MUST(file_read_all(path)), "80 tok");  // what the last holder wrote stays
    again.reset();
    std::filesystem::remove_all(dir);
}

}  // namespace
