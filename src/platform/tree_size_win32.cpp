/*
 * Sums the sizes that the directory search itself reports, so no file below the folder is opened.
 * Both public calls check that the path is a folder, strip its trailing separators and let
 * folder_bytes recurse over path strings.
 */
#include "platform/tree_size.h"

#include <windows.h>

#include <string>

namespace {

uint64_t folder_bytes(const std::wstring& folder, int depth, const std::wstring* watched = nullptr,
                      uint64_t* watched_bytes = nullptr) {
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                       nullptr, FIND_FIRST_EX_LARGE_FETCH);
    // The search handle is closed at the end of the loop, after the recursion, so each level keeps
    // one open.
    if (search == INVALID_HANDLE_VALUE) return 0;
    uint64_t total = 0;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const bool folder_entry = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        uint64_t bytes = 0;
        // A junction or folder link carries the reparse flag and takes the other branch, which
        // keeps the walk out of cycles.
        if (folder_entry && !link) {
            if (depth < 256) bytes = folder_bytes(folder + L"\\" + name, depth + 1);
        } else {
            // The size comes in two halves: high 1 and low 0 give 4294967296.
            bytes = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        }
        total += bytes;
        // Compared without regard to case, as Windows file names normally are.
        if (watched && ::CompareStringOrdinal(name.c_str(), -1, watched->c_str(), -1, TRUE) == CSTR_EQUAL)
            *watched_bytes += bytes;
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return total;
}

}  // namespace

uint64_t tree_size(const std::filesystem::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info)) return 0;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // folder_bytes adds its own backslash: "C:\" becomes "C:" here and is searched as "C:\*".
        std::wstring folder = path.wstring();
        while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
        return folder_bytes(folder, 0);
    }
    return (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

TreeSizes tree_size_with_entry(const std::filesystem::path& path, const std::filesystem::path& entry_name) {
    TreeSizes sizes;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        sizes.total = tree_size(path);
        return sizes;
    }
    std::wstring folder = path.wstring();
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    const std::wstring watched = entry_name.wstring();
    sizes.total = folder_bytes(folder, 0, &watched, &sizes.of_entry);
    return sizes;
}
