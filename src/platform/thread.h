// Threads with a stack size of the caller's choice. The standard library's threads
// take the platform's default stack, which is not the same everywhere (8 MiB on most
// Linux systems, 1 MiB on Windows), so a thread whose needs are known asks for them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "base/error.h"

// Starts `body` on a new thread with at least `stack_size` bytes of stack and lets it
// run on its own: nobody joins it, and its resources go when it returns. The error is
// the system's when the thread cannot be made; `body` is then never run.
Result<void> thread_start_detached(std::function<void()> body, size_t stack_size);

// The same, with the thread named (as debuggers and system monitors show it; Linux
// keeps the first 15 bytes). The name is a label only: a system that cannot set it
// still runs the thread.
Result<void> thread_start_named(std::string name, std::function<void()> body, size_t stack_size);
