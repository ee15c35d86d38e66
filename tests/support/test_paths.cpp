/*
 * Keeps the source and build folders, given as macros, in strings made on first use, and joins
 * paths by plain concatenation.
 */
#include "support/test_paths.h"

const std::string& test_source_dir() {
    static const std::string dir = ZARN_SOURCE_DIR;
    return dir;
}

const std::string& test_binary_dir() {
    static const std::string dir = ZARN_BINARY_DIR;
    return dir;
}

std::string test_source_path(std::string_view below) { return test_source_dir() + std::string(below); }

std::string test_binary_path(std::string_view below) { return test_binary_dir() + std::string(below); }
