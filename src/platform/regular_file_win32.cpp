#include "platform/regular_file.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/files.h"
#include "platform/os_error.h"

namespace {

HANDLE regular_native(const RegularFile& file) { return reinterpret_cast<HANDLE>(file.handle); }

Error regular_last_error() { return os_error(static_cast<int>(GetLastError())); }

}  // namespace

RegularFile::RegularFile(RegularFile&& other) noexcept : handle(std::exchange(other.handle, -1)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        if (handle != -1) CloseHandle(regular_native(*this));
        handle = std::exchange(other.handle, -1);
    }
    return *this;
}

RegularFile::~RegularFile() {
    if (handle != -1) CloseHandle(regular_native(*this));
}

Result<RegularFile> regular_file_open(const std::filesystem::path& path) {
    // Others may go on writing, renaming or deleting it: a game file being replaced
    // must not fail the reader, nor the reader the replacement.
    const HANDLE native = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (native == INVALID_HANDLE_VALUE) {
        // A folder cannot be opened without backup semantics; say what it is.
        if (GetLastError() == ERROR_ACCESS_DENIED) {
            const DWORD attributes = GetFileAttributesW(path.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
                return other_error(path_to_utf8(path) + " is geen gewoon bestand");
            SetLastError(ERROR_ACCESS_DENIED);
        }
        return regular_last_error();
    }
    RegularFile file;
    file.handle = reinterpret_cast<intptr_t>(native);
    // Pipes and character devices (CON, NUL, COM1) answer with another type.
    if (GetFileType(native) != FILE_TYPE_DISK) return other_error(path_to_utf8(path) + " is geen gewoon bestand");
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (GetFileInformationByHandleEx(native, FileAttributeTagInfo, &tag, sizeof(tag)) &&
        (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return other_error(path_to_utf8(path) + " is geen gewoon bestand");
    return file;
}

Result<uint64_t> regular_file_size(const RegularFile& file) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(regular_native(file), &size)) return regular_last_error();
    return static_cast<uint64_t>(size.QuadPart);
}

Result<size_t> regular_file_read(RegularFile& file, std::span<uint8_t> bytes) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD got = 0;
    if (!ReadFile(regular_native(file), bytes.data(), want, &got, nullptr)) {
        // The end of a file read by another handle that shrank it.
        if (GetLastError() == ERROR_HANDLE_EOF) return size_t{0};
        return regular_last_error();
    }
    return static_cast<size_t>(got);
}

Result<void> regular_file_seek(RegularFile& file, uint64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(regular_native(file), to, nullptr, FILE_BEGIN)) return regular_last_error();
    return {};
}
