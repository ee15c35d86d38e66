// The small fonts of tests/tools/make_test_fonts.py, written once per build folder (and
// again whenever the script changes size) and read back by name.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/test_paths.h"

// Test programs run side by side: each writes the fonts into a folder of its own and
// moves it into place, so none reads a half-written file.
inline const std::filesystem::path& test_font_folder() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path script = test_source_path("/tests/tools/make_test_fonts.py");
        std::error_code ec;
        const std::filesystem::path out = std::filesystem::path(test_binary_dir()) /
                                          ("test_fonts-" + std::to_string(std::filesystem::file_size(script, ec)));
        if (std::filesystem::exists(out)) return out;
        std::filesystem::path mine = out;
        mine += "." + std::to_string(std::random_device{}());
        std::string command = "python3 " + script.string() + " " + mine.string();
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
        std::filesystem::rename(mine, out, ec);
        if (ec) std::filesystem::remove_all(mine, ec);
        return out;
    }();
    return folder;
}

inline std::vector<uint8_t> test_font_bytes(const char* name) {
    std::ifstream in(test_font_folder() / name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
