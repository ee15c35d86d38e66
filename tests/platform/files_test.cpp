// Renames and whole-file replacement over names that already exist: a download lands
// as a part file beside the old one and must take its place, on Windows as on Linux
// (the Windows test program runs this under Wine).
#include "platform/files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/clock.h"
#include "platform/file_write.h"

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

// A new file is made only under a free name: a taken one keeps its bytes, and a folder
// that does not exist is an error with the system's text.
TEST_F(FilesReplace, NewFileOnlyUnderAFreeName) {
    const std::string path = path_to_utf8(at("shot.png"));
    EXPECT_EQ(file_write_new(path, "first").value(), NewFile::Written);
    EXPECT_EQ(file_write_new(path, "second").value(), NewFile::Taken);
    EXPECT_EQ(read("shot.png"), "first");
    const auto missing = file_write_new(path_to_utf8(at("no-folder/shot.png")), "x");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("(os error "), std::string::npos) << missing.error().message;
}

}  // namespace

// The readers size their buffer from the file: lengths around the 64 KiB chunk and a
// prefix shorter than the file must come back exact, as text and as bytes.
TEST_F(FilesReplace, ReadsReturnEveryByteWhateverTheLength) {
    for (const size_t length : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{200000}}) {
        std::string bytes(length, '\0');
        for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 7 + i / 256);
        write("data.bin", bytes);
        EXPECT_EQ(read("data.bin"), bytes) << length;
        const Result<std::vector<uint8_t>> as_bytes = file_read_all_bytes(at("data.bin"));
        ASSERT_TRUE(as_bytes.ok()) << length;
        EXPECT_EQ(std::string(as_bytes->begin(), as_bytes->end()), bytes) << length;
        EXPECT_EQ(file_read_prefix(at("data.bin"), 70000).value(), bytes.substr(0, 70000)) << length;
        const size_t tail = std::min<size_t>(length, 70000);
        EXPECT_EQ(file_read_tail(at("data.bin"), 70000).value(), bytes.substr(length - tail)) << length;
    }
    EXPECT_FALSE(file_read_tail(dir_, 10).ok());
    EXPECT_FALSE(file_read_tail(at("missing.bin"), 10).ok());
    EXPECT_FALSE(file_read_all_bytes(dir_).ok());
    EXPECT_FALSE(file_read_all_bytes(at("missing.bin")).ok());
}

namespace {

// Every read opens regular files only: what else may sit under a player's file name
// is refused at once with the name in the message, never waited on.
TEST_F(FilesReplace, ReadsRefuseWhatIsNotARegularFileWithoutWaiting) {
    ASSERT_TRUE(dir_create_all(at("map")).ok());
    std::vector<fs::path> refused = {at("map")};
#ifndef _WIN32
    // A FIFO nobody writes to: opened plainly, the read would block for ever.
    ASSERT_EQ(std::system(("mkfifo '" + at("fifo").string() + "'").c_str()), 0);
    refused.push_back(at("fifo"));
    refused.push_back("/dev/zero");  // a device that never ends
#endif
    for (const fs::path& path : refused) {
        SCOPED_TRACE(path_to_utf8(path));
        const std::string named = path_to_utf8(path) + " is geen gewoon bestand";
        const Result<std::string> all = file_read_all(path);
        ASSERT_FALSE(all.ok());
        EXPECT_EQ(all.error().message, named);
        const Result<std::vector<uint8_t>> bytes = file_read_all_bytes(path);
        ASSERT_FALSE(bytes.ok());
        EXPECT_EQ(bytes.error().message, named);
        for (const Result<std::string>& part :
             {file_read_prefix(path, 16), file_read_tail(path, 16), file_read_capped(path, 16)}) {
            ASSERT_FALSE(part.ok());
            EXPECT_EQ(part.error().message, named);
        }
    }
}

TEST_F(FilesReplace, ACappedReadRefusesALargerFileAndReadsOneAtTheCap) {
    write("klein.txt", std::string(1024, 'k'));
    write("groot.txt", std::string(1025, 'g'));
    EXPECT_EQ(file_read_capped(at("klein.txt"), 1024).value_or(""), std::string(1024, 'k'));
    const Result<std::string> large = file_read_capped(at("groot.txt"), 1024);
    ASSERT_FALSE(large.ok());
    EXPECT_EQ(large.error().message, path_to_utf8(at("groot.txt")) + " is groter dan 1 KiB");
    EXPECT_EQ(file_read_tail(at("groot.txt"), 4).value_or(""), "gggg");
    EXPECT_EQ(file_read_prefix(at("groot.txt"), 3).value_or(""), "ggg");
}

// The stamp tells a file's contents apart by size and write time, and fails for a
// file that is not there.
TEST_F(FilesReplace, StampFollowsSizeAndWriteTime) {
    write("jar", "abc");
    const FileStamp first = file_stamp(at("jar")).value();
    EXPECT_EQ(first.size, 3u);
    EXPECT_EQ(file_stamp(at("jar")).value(), first);
    fs::last_write_time(at("jar"), fs::last_write_time(at("jar")) - std::chrono::hours(1));
    const FileStamp older = file_stamp(at("jar")).value();
    EXPECT_EQ(older.size, 3u);
    EXPECT_NE(older.written, first.written);
    write("jar", "abcd");
    EXPECT_EQ(file_stamp(at("jar")).value().size, 4u);
    EXPECT_FALSE(file_stamp(at("nothing")).ok());
}

}  // namespace
