// Other processes that run the program from one folder: an uninstaller or an
// installer must end the copies of the program it is about to remove or replace.
// Only program files of the given names directly in that exact folder count:
// "…/Zarn" never matches "…/Zarn 2" or a folder below it, and another program in the
// folder is left alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The ids of the processes, this one left out, whose program file is `folder` + one
// of `names` (letter case ignored on Windows).
std::vector<int64_t> processes_running_from(const std::filesystem::path& folder, const std::vector<std::string>& names);

// Ends each of them at once; failures (a process already gone, one of another user)
// are ignored.
void stop_processes_running_from(const std::filesystem::path& folder, const std::vector<std::string>& names);

// Waits until the process with that id has ended, at most `limit`; true when it has.
bool wait_for_process_end(int64_t id, std::chrono::milliseconds limit);

// This process's id.
int64_t current_process_id();
