#include "platform/running_copies.h"

#include <windows.h>
#include <tlhelp32.h>

#include <string>

namespace {

std::wstring folder_text(const std::filesystem::path& folder) {
    std::wstring text = std::filesystem::absolute(folder).lexically_normal().wstring();
    while (text.size() > 3 && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
    return text;
}

// The folder of a process's program file; empty when it cannot be read.
std::wstring program_folder_of(DWORD id) {
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process) return {};
    wchar_t buffer[32768];
    DWORD size = 32768;
    std::wstring folder;
    if (::QueryFullProcessImageNameW(process, 0, buffer, &size)) {
        folder = std::filesystem::path(std::wstring(buffer, size)).parent_path().lexically_normal().wstring();
        while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    }
    ::CloseHandle(process);
    return folder;
}

bool same_folder(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

}  // namespace

std::vector<int64_t> processes_running_from(const std::filesystem::path& folder) {
    const std::wstring wanted = folder_text(folder);
    const DWORD self = ::GetCurrentProcessId();
    std::vector<int64_t> found;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return found;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self || entry.th32ProcessID == 0) continue;
        const std::wstring folder_of = program_folder_of(entry.th32ProcessID);
        if (!folder_of.empty() && same_folder(folder_of, wanted)) found.push_back(entry.th32ProcessID);
    }
    ::CloseHandle(snapshot);
    return found;
}

void stop_processes_running_from(const std::filesystem::path& folder) {
    for (const int64_t id : processes_running_from(folder)) {
        HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
        if (!process) continue;
        if (::TerminateProcess(process, 1)) ::WaitForSingleObject(process, 5000);
        ::CloseHandle(process);
    }
}

bool wait_for_process_end(int64_t id, std::chrono::milliseconds limit) {
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (!process) return true;
    const DWORD waited = ::WaitForSingleObject(process, static_cast<DWORD>(limit.count()));
    ::CloseHandle(process);
    return waited == WAIT_OBJECT_0;
}

int64_t current_process_id() { return ::GetCurrentProcessId(); }
