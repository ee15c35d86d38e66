// Child processes: start a program with each standard stream inherited, discarded or
// connected to a pipe, feed and drain those pipes, wait for the exit code, or end
// the child.
//
// Programs named without a folder are looked up over PATH, and only over its
// absolute entries: the current folder and the program's own folder are never
// searched, so a file dropped there cannot stand in for a system tool.
//
// Writing to a pipe whose reader has gone is an error value (the OS text for a
// broken pipe), never a signal that ends this program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

enum class StdioMode : uint8_t {
    Inherit,  // the child shares this program's stream
    Null,     // the null device: reads see end of input, writes vanish
    Pipe,     // a pipe whose other end this program holds in ChildProcess
};

// Whether a console child gets a window of its own. Only Windows shows one; elsewhere
// the choice has no effect.
enum class ConsoleWindow : uint8_t { Shared, Hidden };

struct ProcessOptions {
    std::string program;            // an absolute path, or a bare name looked up over PATH
    std::vector<std::string> args;  // the arguments after the program, one each
    StdioMode stdin_mode = StdioMode::Inherit;
    StdioMode stdout_mode = StdioMode::Inherit;
    StdioMode stderr_mode = StdioMode::Inherit;
    ConsoleWindow window = ConsoleWindow::Shared;
    std::string working_dir;  // empty: this program's current folder
    // Variables set (or replaced) in the child's copy of this program's environment.
    std::vector<std::pair<std::string, std::string>> env;
    // Variables left out of the child's copy (a name also in env is set all the same).
    std::vector<std::string> env_remove;
};

// One end of a pipe to a child. Closed when destroyed; movable, not copyable.
class Pipe {
public:
    Pipe() = default;
    explicit Pipe(intptr_t handle) : handle_(handle) {}
    Pipe(Pipe&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
    Pipe& operator=(Pipe&& other) noexcept;
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() { close(); }

    bool is_open() const { return handle_ != -1; }
    // Blocks until some bytes arrive; 0 means the other end has closed.
    Result<size_t> read(std::span<uint8_t> out);
    // Writes every byte or fails with the OS text (a broken pipe included).
    Result<void> write_all(std::span<const uint8_t> bytes);
    Result<void> write_all(std::string_view text) {
        return write_all(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }
    void close();
    intptr_t native_handle() const { return handle_; }

private:
    intptr_t handle_ = -1;
};

// A started child. The pipes are present for the streams started as StdioMode::Pipe;
// they may be moved out to reader threads. Destroying the record does not end the
// child; a child that has already ended is reaped then.
struct ChildProcess {
    ChildProcess() = default;
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    int64_t id = -1;                     // the OS process id
    intptr_t handle = -1;                // OS handle where the OS has one (else the id)
    std::optional<int> exit_code;        // set once the child has been waited for
    Pipe stdin_pipe;
    Pipe stdout_pipe;
    Pipe stderr_pipe;
};

// The full path of a program: a name holding a folder separator is returned as it
// stands; a bare name is searched in the absolute entries of PATH and must be an
// executable regular file. Nothing when it is not found.
std::optional<std::string> find_program(std::string_view name);

// Starts the child. Fails ("Other") with the OS text: "No such file or directory
// (os error 2)" for a program that is not found.
Result<ChildProcess> process_start(const ProcessOptions& options);

// Waits for the end of the child and returns its exit code. A child ended by a
// signal reports 128 plus the signal number, as shells do. Returns the stored code
// when it was already waited for.
Result<int> process_wait(ChildProcess& child);

// The exit code when the child has ended, nothing while it runs; never blocks.
Result<std::optional<int>> process_try_wait(ChildProcess& child);

// Ends the child at once (it cannot catch this). Not an error when it had already
// ended. Call process_wait afterwards to collect it.
Result<void> process_kill(ChildProcess& child);

enum class CommunicateEnd : uint8_t {
    Exited,          // the child ended by itself
    TimedOut,        // the time limit passed; the child was killed
    OutputTooLarge,  // standard output passed its limit; the child was killed
};

struct CommunicateLimits {
    uint64_t timeout_millis = 0;          // 0: no time limit
    size_t max_stdout = SIZE_MAX;         // beyond this the child is killed
    size_t max_stderr = 64 * 1024;        // beyond this standard error is dropped
};

struct ProcessOutput {
    std::string out;
    std::string err;
    int exit_code = 0;
    CommunicateEnd end = CommunicateEnd::Exited;
};

// Writes input to the child's standard input pipe (when it has one) and closes it,
// while reading its standard output and error pipes (those it has) to their ends, all
// at the same time so that no pipe can fill up and stall the child; then waits for
// the child. A failed write to standard input (the child stopped reading) is not an
// error: what the child did is in its output and exit code.
Result<ProcessOutput> process_communicate(ChildProcess& child, std::string_view input,
                                          const CommunicateLimits& limits = {});
