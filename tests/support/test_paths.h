// Where the tests find the source tree (fixtures, scripts) and the build tree (the
// programs they start). Only test_paths.cpp sees the two folders, so that every other test
// object is the same in any checkout and a build in a fresh clone reuses the compiler cache.
#pragma once

#include <string>
#include <string_view>

const std::string& test_source_dir();
const std::string& test_binary_dir();

// A path below one of the two trees; `below` starts with a slash: "/tests/tools/x.py".
std::string test_source_path(std::string_view below);
std::string test_binary_path(std::string_view below);
