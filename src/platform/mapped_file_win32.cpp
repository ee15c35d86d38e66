/*
 * Opens a path read-only, measures it and maps all of it through a mapping object, after which
 * only the view is kept. Each failed step closes the handles opened so far and reports the
 * system's text. The destructor and move assignment release the view.
 */
#include "platform/mapped_file.h"

#include <windows.h>

#include "platform/os_error.h"
#include "platform/utf16_win32.h"

namespace {

void unmap(const uint8_t* data) {
    if (data) UnmapViewOfFile(data);
}

}  // namespace

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        unmap(data_);
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

MappedFile::~MappedFile() { unmap(data_); }

Result<MappedFile> mapped_file_open(const std::string& path) {
    auto wide = utf8_to_wide_exact(path);
    if (!wide) return other_error(os_error_text(ERROR_INVALID_NAME));
    // Others may keep reading the file, and replace it by renaming another over it.
    HANDLE file = CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return os_error(static_cast<int>(GetLastError()));
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        Error error = os_error(static_cast<int>(GetLastError()));
        CloseHandle(file);
        return error;
    }
    // CreateFileMappingW fails on a file of zero bytes, so an empty file gets an object without a
    // view.
    if (size.QuadPart == 0) {
        CloseHandle(file);
        return MappedFile();
    }
    // Matters where size_t has 32 bits: a 5 GiB file would otherwise be cut to 1 GiB by the cast
    // below.
    if (static_cast<uint64_t>(size.QuadPart) > SIZE_MAX) {
        CloseHandle(file);
        return other_error(os_error_text(ERROR_FILE_TOO_LARGE));
    }
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping) {
        Error error = os_error(static_cast<int>(GetLastError()));
        CloseHandle(file);
        return error;
    }
    // Offset 0 and length 0 map from the start to the end of the file.
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    // Read before the handles are closed, as those calls may change the last error.
    Error error = view ? Error{} : os_error(static_cast<int>(GetLastError()));
    // The view keeps the mapping and the file open until it is unmapped.
    CloseHandle(mapping);
    CloseHandle(file);
    if (!view) return error;
    return MappedFile(static_cast<const uint8_t*>(view), static_cast<size_t>(size.QuadPart));
}
