// Other processes that run a program file from one folder: an uninstaller or an
// installer must end the copies of the program it is about to remove or replace.
// Only program files directly in that exact folder count: "…/Zarn" never matches
// "…/Zarn 2" or a folder below it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

// The ids of the processes, this one left out, whose program file lies in `folder`.
std::vector<int64_t> processes_running_from(const std::filesystem::path& folder);

// Ends each of them at once; failures (a process already gone, one of another user)
// are ignored.
void stop_processes_running_from(const std::filesystem::path& folder);

// Waits until the process with that id has ended, at most `limit`; true when it has.
bool wait_for_process_end(int64_t id, std::chrono::milliseconds limit);

// This process's id.
int64_t current_process_id();
