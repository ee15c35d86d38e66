// A mapped file shows the file's bytes; an empty file maps to none; a missing file or
// a folder is an error; on Linux a file renamed over the mapped one leaves the mapping
// its old bytes (Windows refuses such a rename while the file is mapped).
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/mapped_file.h"

namespace {
namespace mapped_file_test {

std::string text_of(const MappedFile& file) {
    return std::string(reinterpret_cast<const char*>(file.bytes().data()), file.bytes().size());
}

TEST(MappedFile, BytesEmptyFilesErrorsAndReplacement) {
    const auto dir = std::filesystem::temp_directory_path() / ("zarn-mapped-" + std::to_string(std::random_device{}()));
    ASSERT_TRUE(dir_create_all(dir));
    const auto path = dir / "data.bin";
    std::string bytes(100000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 1);
    ASSERT_TRUE(file_write_replace(path, bytes));

    Result<MappedFile> mapped = mapped_file_open(path_to_utf8(path));
    ASSERT_TRUE(mapped) << mapped.error().message;
    EXPECT_EQ(text_of(*mapped), bytes);

#ifndef _WIN32
    // Replaced by a rename: the mapping keeps what it showed, a new one shows the new file.
    ASSERT_TRUE(file_write_replace(path, std::string_view("new")));
    EXPECT_EQ(text_of(*mapped), bytes);
    EXPECT_EQ(text_of(mapped_file_open(path_to_utf8(path)).value()), "new");
#endif

    // Moved: the new owner keeps the bytes, the old one holds none.
    MappedFile moved = std::move(*mapped);
    EXPECT_EQ(moved.bytes().size(), bytes.size());
    EXPECT_TRUE(mapped->bytes().empty());

    ASSERT_TRUE(file_write_replace(dir / "empty.bin", std::string_view()));
    Result<MappedFile> empty = mapped_file_open(path_to_utf8(dir / "empty.bin"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->bytes().empty());

    EXPECT_FALSE(mapped_file_open(path_to_utf8(dir / "missing.bin")));
    EXPECT_FALSE(mapped_file_open(path_to_utf8(dir)));
    moved = MappedFile();
    (void)path_remove_all(dir);
}

}  // namespace mapped_file_test
}  // namespace
