/*
 * Walks a snapshot of the process list, asks for the full program path of each entry and compares
 * folder and file name without regard to letter case. Both folders are first brought to one form,
 * normalised and without trailing separators. Stopping and waiting open a handle from the id and
 * wait on it, since a process handle becomes signalled when the process ends.
 */
#include "platform/running_copies.h"

#include <windows.h>
#include <tlhelp32.h>

#include <string>

namespace {

// "C:\Games\Zarn\" and "C:\Games\Zarn" give the same text. Texts of three characters or fewer are
// not shortened, which keeps the root "C:\" whole; the folder of each program is trimmed by the
// same rule below.
std::wstring folder_text(const std::filesystem::path& folder) {
    std::wstring text = std::filesystem::absolute(folder).lexically_normal().wstring();
    while (text.size() > 3 && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
    return text;
}

// The program file of a process; empty when it cannot be read.
std::filesystem::path program_of(DWORD id) {
    // The limited right is enough to ask for the program path and is granted for more processes
    // than the full query right.
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process) return {};
    wchar_t buffer[32768];
    DWORD size = 32768;
    std::filesystem::path program;
    // The call changes size from the capacity of the buffer to the length written, without the
    // closing zero.
    if (::QueryFullProcessImageNameW(process, 0, buffer, &size)) program = std::wstring(buffer, size);
    ::CloseHandle(process);
    return program;
}

// Equal texts, letter case ignored as the file system does.
bool same_folder(const std::wstring& a, const std::wstring& b) {
    // An ordinal comparison follows no language rules, so the result does not depend on the user's
    // locale. File names are compared with it too.
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

}  // namespace

std::vector<int64_t> processes_running_from(const std::filesystem::path& folder, const std::vector<std::string>& names) {
    const std::wstring wanted = folder_text(folder);
    const DWORD self = ::GetCurrentProcessId();
    std::vector<int64_t> found;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return found;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails when dwSize is not set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        // Id 0 is the system's idle process, which has no program file.
        if (entry.th32ProcessID == self || entry.th32ProcessID == 0) continue;
        const std::filesystem::path program = program_of(entry.th32ProcessID);
        if (program.empty()) continue;
        std::wstring folder_of = program.parent_path().lexically_normal().wstring();
        while (folder_of.size() > 3 && (folder_of.back() == L'\\' || folder_of.back() == L'/')) folder_of.pop_back();
        if (!same_folder(folder_of, wanted)) continue;
        const std::wstring file = program.filename().wstring();
        for (const std::string& name : names) {
            if (same_folder(file, std::filesystem::path(name).wstring())) {
                found.push_back(entry.th32ProcessID);
                break;
            }
        }
    }
    ::CloseHandle(snapshot);
    return found;
}

void stop_processes_running_from(const std::filesystem::path& folder, const std::vector<std::string>& names) {
    for (const int64_t id : processes_running_from(folder, names)) {
        HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
        if (!process) continue;
        // TerminateProcess returns before the process has gone, hence the wait. The 5 s hold for
        // each process in turn, so three that hang can take 15 s together.
        if (::TerminateProcess(process, 1)) ::WaitForSingleObject(process, 5000);
        ::CloseHandle(process);
    }
}

bool wait_for_process_end(int64_t id, std::chrono::milliseconds limit) {
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (!process) return true;
    const DWORD waited = ::WaitForSingleObject(process, static_cast<DWORD>(limit.count()));
    ::CloseHandle(process);
    // A time-out or a failed wait gives false; only the signalled handle proves the end.
    return waited == WAIT_OBJECT_0;
}

int64_t current_process_id() { return ::GetCurrentProcessId(); }
