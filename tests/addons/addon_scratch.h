// A scratch folder for the addon files, removed when the test ends.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

// Keeps one test's files apart from another's by giving each instance a directory of its own under
// the system temp path, named with a random number. Reads and writes are binary, so line endings
// reach the test exactly as stored.
struct AddonScratch {
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("zarn-addons-" + std::to_string(std::random_device{}()));
    AddonScratch() { std::filesystem::create_directories(root); }
    ~AddonScratch() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::string path(const std::string& name) const { return (root / name).string(); }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(root / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(root / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};
