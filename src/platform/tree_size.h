// The bytes a folder holds, counted from the folder listings themselves: the sizes
// the listing records for files and links, added over every folder below it (links
// to folders are counted as links, never followed).
#pragma once

#include <cstdint>
#include <filesystem>

// For a path that is no folder, the size recorded for the path itself; 0 when that
// cannot be read either. Entries that cannot be read add nothing.
uint64_t tree_size(const std::filesystem::path& path);

struct TreeSizes {
    uint64_t total = 0;
    uint64_t of_entry = 0;  // the part of total below the named entry
};
// One walk for a folder's size and the size of one of its entries.
TreeSizes tree_size_with_entry(const std::filesystem::path& path, const std::filesystem::path& entry_name);
