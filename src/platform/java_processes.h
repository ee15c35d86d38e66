// Java processes of this user, for clearing away a local game server that an earlier
// run left behind: whether an id is a running Java program, the command lines of all
// Java programs, and a hold on one process that keeps its id from passing to another
// process while it is examined and ended.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Whether the process runs a Java program (its program file's name starts with "java"
// in any letter case). A process that has ended but was not yet collected counts as
// ended.
bool java_process_alive(uint32_t id);

struct JavaProcess {
    uint32_t id = 0;
    std::string command_line;  // the arguments joined with blanks, program first
};

// Every running Java process with its command line; empty when they cannot be listed.
std::vector<JavaProcess> java_processes_list();

// A process held by a handle (Linux: a pidfd; Windows: a process handle): what is
// done through the hold reaches this process or, once it has ended, none, never
// another that got its id since. Move-only.
class HeldProcess {
public:
    HeldProcess() = default;
    HeldProcess(uint32_t id, intptr_t handle) : id_(id), handle_(handle) {}
    HeldProcess(HeldProcess&& other) noexcept
        : id_(other.id_), handle_(std::exchange(other.handle_, -1)) {}
    HeldProcess& operator=(HeldProcess&& other) noexcept;
    HeldProcess(const HeldProcess&) = delete;
    HeldProcess& operator=(const HeldProcess&) = delete;
    ~HeldProcess();

    uint32_t id() const { return id_; }
    intptr_t handle() const { return handle_; }

private:
    uint32_t id_ = 0;
    intptr_t handle_ = -1;
};

// Nothing when no process has that id (or it may not be examined).
std::optional<HeldProcess> process_hold(uint32_t id);

// The held process's command line as above, read now; nothing when it has ended or
// cannot be read.
std::optional<std::string> held_process_command_line(const HeldProcess& process);

// Ends the held process and every process it started, at once, and waits briefly
// for the held one to be gone. Failures are ignored.
void held_process_kill_tree(HeldProcess& process);
