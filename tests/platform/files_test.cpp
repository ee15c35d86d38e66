// Renames and whole-file replacement over names that already exist: a download lands
// as a part file beside the old one and must take its place, on Windows as on Linux
// (the Windows test program runs this under Wine).
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/clock.h"

namespace {

namespace fs = std::filesystem;

class FilesReplace : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               path_from_utf8("zarn-files-" + std::to_string(clock_monotonic_millis()) + "-" +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(dir_create_all(dir_).ok());
    }
    void TearDown() override { (void)path_remove_all(dir_); }
    fs::path at(std::string_view name) const { return dir_ / path_from_utf8(name); }
    void write(std::string_view name, std::string_view bytes) {
        ASSERT_TRUE(file_write_replace(at(name), bytes).ok()) << name;
    }
    std::string read(std::string_view name) const { return file_read_all(at(name)).value_or("<missing>"); }

    fs::path dir_;
};

TEST_F(FilesReplace, RenameTakesThePlaceOfAnExistingFile) {
    // A name outside ASCII, so a path that fell back to the ANSI code page would show.
    for (const std::string name : {"server.jar", "r\xC3\xA9sum\xC3\xA9.json"}) {
        write(name, "old contents, longer than the new");
        write(name + ".part", "new");
        ASSERT_TRUE(file_rename(at(name + ".part"), at(name)).ok()) << name;
        EXPECT_EQ(read(name), "new");
        EXPECT_FALSE(path_exists(at(name + ".part")));
    }
}

TEST_F(FilesReplace, WriteAndCopyReplaceAnExistingFile) {
    write("options.txt", "fov:70\nrender_distance:12\n");
    write("options.txt", "fov:90\n");
    EXPECT_EQ(read("options.txt"), "fov:90\n");
    write("source.bin", std::string("\0\x01\x02", 3));
    ASSERT_TRUE(file_copy_replace(at("source.bin"), at("options.txt")).ok());
    EXPECT_EQ(read("options.txt"), std::string("\0\x01\x02", 3));
    EXPECT_FALSE(path_exists(part_path(at("options.txt"))));
    // Nothing but the two files: no temporary names left behind.
    EXPECT_EQ(fs_list_entries(dir_).size(), 2u);
}

TEST_F(FilesReplace, FolderMovesToAFreeNameAndFailuresSayWhy) {
    ASSERT_TRUE(dir_create_all(at("staging/bin")).ok());
    write("staging/bin/java", "program");
    ASSERT_TRUE(file_rename(at("staging"), at("runtime")).ok());
    EXPECT_EQ(read("runtime/bin/java"), "program");
    EXPECT_FALSE(path_exists(at("staging")));

    auto missing = file_rename(at("nothing-here"), at("runtime2"));
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("(os error "), std::string::npos) << missing.error().message;
}

}  // namespace
