// What the title-menu tests share: a scratch folder and whole-file helpers.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

// Creates a randomly named folder under the system's temporary directory and removes it again on
// destruction, beside two helpers that write and read whole files byte for byte.
struct MenuScratchDir {
    std::filesystem::path path;
    MenuScratchDir() {
        path = std::filesystem::temp_directory_path() / ("zarn-menu-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(path);
    }
    ~MenuScratchDir() {
        // The overload with an error code does not throw, which a destructor must not do.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

inline void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
