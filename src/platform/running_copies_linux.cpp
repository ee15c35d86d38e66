/*
 * Finds processes by walking the numeric entries of /proc and comparing the target of each exe
 * link with the resolved folder and the names. Stopping takes that list once, kills what is in it
 * and polls until all are gone, so a copy started after the walk is not covered. Waiting for one
 * process uses the same test for life.
 */
#include "platform/running_copies.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

namespace {

// The exe link holds a resolved path, so symbolic links in the wanted folder are resolved too. A
// trailing slash leaves an empty file name and is dropped: "/opt/Zarn/" becomes "/opt/Zarn", the
// form that parent_path() of a program has.
std::filesystem::path exact_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::path real = std::filesystem::weakly_canonical(folder, error);
    if (error) real = folder.lexically_normal();
    if (!real.has_filename() && real.has_parent_path() && real != real.root_path()) real = real.parent_path();
    return real;
}

// Still running: a process that has ended but whose parent has not collected it yet
// (a zombie) counts as gone.
bool still_running(int64_t id) {
    // Signal 0 delivers nothing; the call only checks the id.
    if (::kill(static_cast<pid_t>(id), 0) != 0) return false;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%lld/stat", static_cast<long long>(id));
    FILE* file = std::fopen(path, "r");
    if (!file) return false;
    char text[512];
    const size_t length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    const std::string_view stat(text, length);
    // The program name stands in parentheses and may hold spaces or ')' itself, so the search
    // starts from the end. In "42 (a) b) Z 1" the state letter is two places after the last ')'.
    // Text too short to hold a state counts as running.
    const size_t close = stat.rfind(')');
    return close == std::string_view::npos || close + 2 >= stat.size() || stat[close + 2] != 'Z';
}

}  // namespace

std::vector<int64_t> processes_running_from(const std::filesystem::path& folder, const std::vector<std::string>& names) {
    const std::filesystem::path wanted = exact_folder(folder);
    const int64_t self = ::getpid();
    std::vector<int64_t> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Only names made of digits are processes; this also keeps stoll from throwing on entries
        // such as "self".
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const int64_t id = std::stoll(name);
        if (id == self) continue;
        char target[4096];
        const ssize_t length = ::readlink((it->path() / "exe").c_str(), target, sizeof target);
        // readlink adds no closing zero, and a result that fills the buffer may have been cut off,
        // so it is skipped like a failure.
        if (length <= 0 || static_cast<size_t>(length) >= sizeof target) continue;
        std::string_view exe(target, static_cast<size_t>(length));
        // A program file that was replaced or removed while it ran.
        constexpr std::string_view kGone = " (deleted)";
        if (exe.ends_with(kGone)) exe.remove_suffix(kGone.size());
        const std::filesystem::path program(exe);
        if (program.parent_path() != wanted) continue;
        for (const std::string& name : names) {
            if (program.filename() == name) {
                found.push_back(id);
                break;
            }
        }
    }
    return found;
}

void stop_processes_running_from(const std::filesystem::path& folder, const std::vector<std::string>& names) {
    const std::vector<int64_t> ids = processes_running_from(folder, names);
    for (const int64_t id : ids) (void)::kill(static_cast<pid_t>(id), SIGKILL);
    // The caller replaces or removes their files next: give them up to 2 s to go.
    for (int round = 0; round < 200; ++round) {
        bool alive = false;
        for (const int64_t id : ids) alive = alive || still_running(id);
        if (!alive) return;
        ::usleep(10000);
    }
}

bool wait_for_process_end(int64_t id, std::chrono::milliseconds limit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (still_running(id)) {
        // The process is tested before the clock, so a limit of zero still gives true for one that
        // has already ended.
        if (std::chrono::steady_clock::now() >= give_up) return false;
        ::usleep(20000);
    }
    return true;
}

int64_t current_process_id() { return ::getpid(); }
