#include "platform/java_processes.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>

namespace {

std::string proc_text(uint32_t id, const char* file) {
    std::ifstream in("/proc/" + std::to_string(id) + "/" + file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The state letter and parent id from /proc/PID/stat; the name in parentheses may
// hold anything, so the fields are read after its last ")".
bool proc_stat(uint32_t id, char& state, uint32_t& parent) {
    const std::string stat = proc_text(id, "stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return false;
    unsigned long long ppid = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %llu", &state, &ppid) != 2) return false;
    parent = static_cast<uint32_t>(ppid);
    return true;
}

bool starts_with_java(std::string_view name) {
    if (name.size() < 4) return false;
    for (size_t i = 0; i < 4; ++i)
        if ((name[i] | 0x20) != "java"[i]) return false;
    return true;
}

std::string command_line_of(uint32_t id) {
    std::string raw = proc_text(id, "cmdline");
    while (!raw.empty() && raw.back() == '\0') raw.pop_back();
    for (char& c : raw)
        if (c == '\0') c = ' ';
    return raw;
}

std::vector<uint32_t> process_ids() {
    std::vector<uint32_t> ids;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.size() > 10 || name.find_first_not_of("0123456789") != std::string::npos) continue;
        ids.push_back(static_cast<uint32_t>(std::stoull(name)));
    }
    return ids;
}

int pidfd_open_id(uint32_t id) { return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(id), 0)); }

int pidfd_signal(int pidfd, int signal) { return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0)); }

// The children of `root`, their children and so on, from one look at /proc.
std::vector<uint32_t> descendants_of(uint32_t root) {
    std::multimap<uint32_t, uint32_t> children;
    for (uint32_t id : process_ids()) {
        char state = 0;
        uint32_t parent = 0;
        if (proc_stat(id, state, parent)) children.emplace(parent, id);
    }
    std::vector<uint32_t> found;
    std::vector<uint32_t> open = {root};
    while (!open.empty()) {
        const uint32_t id = open.back();
        open.pop_back();
        const auto [begin, end] = children.equal_range(id);
        for (auto it = begin; it != end; ++it) {
            found.push_back(it->second);
            open.push_back(it->second);
        }
    }
    return found;
}

}  // namespace

bool java_process_alive(uint32_t id) {
    char state = 0;
    uint32_t parent = 0;
    if (id == 0 || !proc_stat(id, state, parent) || state == 'Z' || state == 'X') return false;
    char target[4096];
    const ssize_t length = ::readlink(("/proc/" + std::to_string(id) + "/exe").c_str(), target, sizeof target - 1);
    if (length > 0 && starts_with_java(std::filesystem::path(std::string(target, static_cast<size_t>(length))).filename().string()))
        return true;
    // Another user's process hides its program file; its short name still shows.
    return starts_with_java(proc_text(id, "comm"));
}

std::vector<JavaProcess> java_processes_list() {
    std::vector<JavaProcess> found;
    for (uint32_t id : process_ids())
        if (java_process_alive(id)) found.push_back({id, command_line_of(id)});
    return found;
}

HeldProcess& HeldProcess::operator=(HeldProcess&& other) noexcept {
    if (this != &other) {
        if (handle_ >= 0) ::close(static_cast<int>(handle_));
        id_ = other.id_;
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

HeldProcess::~HeldProcess() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::optional<HeldProcess> process_hold(uint32_t id) {
    if (id == 0) return std::nullopt;
    const int pidfd = pidfd_open_id(id);
    if (pidfd < 0) return std::nullopt;
    return HeldProcess(id, pidfd);
}

std::optional<std::string> held_process_command_line(const HeldProcess& process) {
    if (process.handle() < 0) return std::nullopt;
    std::string line = command_line_of(process.id());
    // Read by id: when the held process is still there afterwards, the id was its own
    // all along, so the text is its own too.
    if (pidfd_signal(static_cast<int>(process.handle()), 0) != 0 || line.empty()) return std::nullopt;
    return line;
}

void held_process_kill_tree(HeldProcess& process) {
    const int pidfd = static_cast<int>(process.handle());
    if (pidfd < 0) return;
    // Stopped first, so it starts nothing new while its descendants are found.
    if (pidfd_signal(pidfd, SIGSTOP) != 0) return;
    for (uint32_t child : descendants_of(process.id())) (void)::kill(static_cast<pid_t>(child), SIGKILL);
    (void)pidfd_signal(pidfd, SIGKILL);
    // Up to 5 s for it to end, as taskkill waits for its targets: a pidfd reads as
    // ready once its process has ended.
    pollfd ended{pidfd, POLLIN, 0};
    (void)::poll(&ended, 1, 5000);
}
