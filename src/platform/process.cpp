// The lifetime of a child record, the same on every system; what giving a record up
// means to the OS is process_release_child in the system's own file.
#include "platform/process.h"

#include <utility>

#include "platform/process_release.h"

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : id(std::exchange(other.id, -1)),
      handle(std::exchange(other.handle, -1)),
      exit_code(std::exchange(other.exit_code, std::nullopt)),
      stdin_pipe(std::move(other.stdin_pipe)),
      stdout_pipe(std::move(other.stdout_pipe)),
      stderr_pipe(std::move(other.stderr_pipe)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        process_release_child(*this);
        id = std::exchange(other.id, -1);
        handle = std::exchange(other.handle, -1);
        exit_code = std::exchange(other.exit_code, std::nullopt);
        stdin_pipe = std::move(other.stdin_pipe);
        stdout_pipe = std::move(other.stdout_pipe);
        stderr_pipe = std::move(other.stderr_pipe);
    }
    return *this;
}

ChildProcess::~ChildProcess() { process_release_child(*this); }
