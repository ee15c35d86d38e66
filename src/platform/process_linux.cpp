/*
 * Starts children with posix_spawn, moves bytes through their pipes and collects their exit codes
 * with waitpid. process_start resolves the program, builds the argument and environment arrays,
 * and hands the parent's pipe ends to the returned ChildProcess. process_communicate then drives
 * those pipes from one thread with poll, calls process_kill where a limit is passed, and collects
 * the child with process_wait. The exit_code field is the shared mark of a reaped child: once it
 * is set the id may belong to another process, so waiting, killing and releasing leave the id
 * alone.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/env.h"
#include "platform/os_error.h"
#include "platform/process_release.h"

extern char** environ;

namespace {

// A write to a pipe whose reader is gone raises SIGPIPE, which would end the whole
// program. The signal is held back in this thread for the one write, and a SIGPIPE
// that the write itself raised is taken off the pending set before the old mask
// comes back, so neither this program's handlers nor other threads ever see it.
ssize_t write_without_sigpipe(int fd, const void* data, size_t size) {
    sigset_t pipe_only, old_mask, pending;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask);
    sigemptyset(&pending);
    sigpending(&pending);
    // A SIGPIPE already pending before the write did not come from it and must stay; only one
    // newly raised here is removed below.
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    ssize_t n;
    do {
        n = ::write(fd, data, size);
    } while (n < 0 && errno == EINTR);
    const int saved = errno;
    if (n < 0 && saved == EPIPE && !was_pending) {
        timespec zero{};
        while (sigtimedwait(&pipe_only, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    // The callers read errno after a negative result, and the calls above may have changed it.
    errno = saved;
    return n;
}

// Pipe ends below 3 (possible when this program runs with a standard stream closed)
// would collide with the child's standard streams during set-up; move them up.
int above_standard_streams(int fd) {
    if (fd >= 3) return fd;
    // F_DUPFD_CLOEXEC picks the lowest free number from 3 up and keeps close-on-exec set; with 3
    // and 4 in use, descriptor 1 becomes 5.
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

Result<void> make_pipe(int& read_end, int& write_end) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return other_error(os_error_text(errno));
    read_end = above_standard_streams(fds[0]);
    write_end = above_standard_streams(fds[1]);
    if (read_end < 0 || write_end < 0) {
        const int saved = errno;
        // One end may be valid while the other failed to move, so each is closed on its own.
        if (read_end >= 0) ::close(read_end);
        if (write_end >= 0) ::close(write_end);
        return other_error(os_error_text(saved));
    }
    return {};
}

// A child that calls exit(3) gives 3; one killed by SIGKILL, number 9, gives 137.
int exit_code_from_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 255;
}

bool is_executable_file(const std::string& path) {
    struct stat info {};
    // Folders can carry the execute bit too, hence the test for a regular file.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Closes the fds of a failed start; the spawn objects have their own cleanup.
struct FdList {
    // Entries of -1 are empty slots; whoever takes a descriptor over must put -1 in its place, or
    // it is closed twice.
    std::vector<int> fds;
    ~FdList() {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
};

}  // namespace

Pipe& Pipe::operator=(Pipe&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

void Pipe::close() {
    if (handle_ != -1) {
        ::close(static_cast<int>(handle_));
        handle_ = -1;
    }
}

Result<size_t> Pipe::read(std::span<uint8_t> out) {
    for (;;) {
        ssize_t n = ::read(static_cast<int>(handle_), out.data(), out.size());
        if (n >= 0) return static_cast<size_t>(n);
        if (errno == EINTR) continue;
        // On a non-blocking descriptor this waits for data without spinning, so the call still
        // blocks as promised.
        if (errno == EAGAIN) {
            pollfd p{static_cast<int>(handle_), POLLIN, 0};
            poll(&p, 1, -1);
            continue;
        }
        return other_error(os_error_text(errno));
    }
}

Result<void> Pipe::write_all(std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write_without_sigpipe(static_cast<int>(handle_), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EAGAIN) {
                pollfd p{static_cast<int>(handle_), POLLOUT, 0};
                poll(&p, 1, -1);
                continue;
            }
            return other_error(os_error_text(errno));
        }
        // A write may take only part: after 4096 of 10000 bytes the next starts at offset 4096
        // with 5904 left.
        done += static_cast<size_t>(n);
    }
    return {};
}

// Reaps a child that has already ended so it does not linger as a zombie; one that
// still runs is left alone (the caller may have meant it to outlive the handle).
void process_release_child(ChildProcess& child) {
    if (child.id > 0 && !child.exit_code) {
        int status = 0;
        // WNOHANG returns at once if the child still runs. The status is dropped because the
        // record is going away or being overwritten.
        waitpid(static_cast<pid_t>(child.id), &status, WNOHANG);
    }
}

std::optional<std::string> find_program(std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string_view::npos) return std::string(name);
    auto path = env_get("PATH");
    if (!path) return std::nullopt;
    std::string_view rest = *path;
    while (true) {
        const size_t colon = rest.find(':');
        // Without a further colon, substr takes the whole rest and the loop ends after this entry.
        std::string_view entry = rest.substr(0, colon);
        // Empty and relative entries name the current folder or something under it.
        if (!entry.empty() && entry.front() == '/') {
            std::string candidate(entry);
            if (candidate.back() != '/') candidate += '/';
            candidate += name;
            if (is_executable_file(candidate)) return candidate;
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

Result<ChildProcess> process_start(const ProcessOptions& options) {
    auto found = find_program(options.program);
    if (!found) return other_error(os_error_text(ENOENT));
    std::string program = std::move(*found);
    // A relative path is meant from this program's folder, also when the child is
    // given another working folder.
    if (program.front() != '/' && !options.working_dir.empty()) {
        // The spawn changes folder before it executes the program, so a relative path would be
        // looked up in the child's folder.
        std::string here = TRY(current_dir());
        program = here + "/" + program;
    }

    std::vector<std::string> argv_text;
    argv_text.reserve(options.args.size() + 1);
    // The child sees the name as the caller gave it, not the path that was found.
    argv_text.push_back(options.program);
    for (const auto& a : options.args) argv_text.push_back(a);
    // For the child an argument ends at its first zero byte, so one inside would silently cut it
    // short.
    for (const auto& a : argv_text)
        if (a.find('\0') != std::string::npos) return other_error(os_error_text(EINVAL));
    // These pointers lead into argv_text, which must not change or go away until posix_spawn
    // returns.
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_text;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        std::string_view entry(*e);
        // The entry PATH=/bin has the key PATH. It is left out if env or env_remove names that
        // key, so a value from env does not stand beside the inherited one.
        const std::string_view key = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(options.env.begin(), options.env.end(),
                                          [&](const auto& kv) { return kv.first == key; }) ||
                              std::find(options.env_remove.begin(), options.env_remove.end(), key) !=
                                  options.env_remove.end();
        if (!replaced) env_text.emplace_back(entry);
    }
    for (const auto& [key, value] : options.env) env_text.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    // Parent ends in [stream][0], child ends in [stream][1].
    FdList fds;
    // Stream 1, standard output, uses slots 2 and 3. Until a descriptor is handed over, an early
    // return closes it through this list.
    fds.fds.assign(6, -1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    struct SpawnCleanup {
        posix_spawn_file_actions_t* a;
        posix_spawnattr_t* b;
        ~SpawnCleanup() {
            posix_spawn_file_actions_destroy(a);
            posix_spawnattr_destroy(b);
        }
    } cleanup{&actions, &attr};

    const StdioMode modes[3] = {options.stdin_mode, options.stdout_mode, options.stderr_mode};
    for (int stream = 0; stream < 3; ++stream) {
        int& ours = fds.fds[stream * 2];
        int& theirs = fds.fds[stream * 2 + 1];
        if (modes[stream] == StdioMode::Pipe) {
            // The child reads its standard input and writes the other two, so the pipe's ends swap
            // roles here.
            if (stream == 0) TRY(make_pipe(theirs, ours));
            else TRY(make_pipe(ours, theirs));
            // dup2 leaves close-on-exec off on the copy, while the original closes when the
            // program is executed. make_pipe keeps theirs at 3 or higher, so the two numbers
            // differ.
            posix_spawn_file_actions_adddup2(&actions, theirs, stream);
        } else if (modes[stream] == StdioMode::Null) {
            posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", stream == 0 ? O_RDONLY : O_WRONLY, 0);
        }
    }
    if (!options.working_dir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.working_dir.c_str());

    // The child starts with no blocked signals and default actions for those a host
    // program commonly ignores, whatever this program has set for itself.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Without these flags posix_spawn ignores the mask and the default set above.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    // posix_spawn returns the error number itself instead of setting errno.
    if (rc != 0) return other_error(os_error_text(rc));

    ChildProcess child;
    child.id = pid;
    child.handle = pid;
    // While this program holds a child's output end, reading that pipe can never reach end of
    // input, so the copies go now.
    for (int stream = 0; stream < 3; ++stream) {
        int& theirs = fds.fds[stream * 2 + 1];
        if (theirs >= 0) {
            ::close(theirs);
            theirs = -1;
        }
    }
    // Writing -1 into the slot passes ownership to the Pipe, so that fds does not close it on
    // return.
    if (fds.fds[0] >= 0) child.stdin_pipe = Pipe(std::exchange(fds.fds[0], -1));
    if (fds.fds[2] >= 0) child.stdout_pipe = Pipe(std::exchange(fds.fds[2], -1));
    if (fds.fds[4] >= 0) child.stderr_pipe = Pipe(std::exchange(fds.fds[4], -1));
    return child;
}

Result<int> process_wait(ChildProcess& child) {
    if (child.exit_code) return *child.exit_code;
    if (child.id <= 0) return other_error(os_error_text(ECHILD));
    int status = 0;
    while (waitpid(static_cast<pid_t>(child.id), &status, 0) < 0) {
        if (errno != EINTR) return other_error(os_error_text(errno));
    }
    child.exit_code = exit_code_from_status(status);
    return *child.exit_code;
}

Result<std::optional<int>> process_try_wait(ChildProcess& child) {
    if (child.exit_code) return std::optional<int>(*child.exit_code);
    if (child.id <= 0) return other_error(os_error_text(ECHILD));
    int status = 0;
    pid_t r;
    do {
        r = waitpid(static_cast<pid_t>(child.id), &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return other_error(os_error_text(errno));
    if (r == 0) return std::optional<int>();
    child.exit_code = exit_code_from_status(status);
    return std::optional<int>(*child.exit_code);
}

Result<void> process_kill(ChildProcess& child) {
    if (child.exit_code) return {};
    if (child.id <= 0) return other_error(os_error_text(ESRCH));
    // A child that has ended but is not yet reaped still has its id, so this cannot
    // hit an unrelated process that took the number over.
    if (kill(static_cast<pid_t>(child.id), SIGKILL) != 0 && errno != ESRCH)
        return other_error(os_error_text(errno));
    return {};
}

Result<ProcessOutput> process_communicate(ChildProcess& child, std::string_view input,
                                          const CommunicateLimits& limits) {
    ProcessOutput output;
    const uint64_t deadline = limits.timeout_millis ? clock_monotonic_millis() + limits.timeout_millis : 0;

    size_t written = 0;
    if (child.stdin_pipe.is_open()) {
        const int fd = static_cast<int>(child.stdin_pipe.native_handle());
        // Only this end is made non-blocking: writing a large input would otherwise block while
        // the child waits for its output to be read.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        if (input.empty()) child.stdin_pipe.close();
    }

    auto stop_child = [&](CommunicateEnd why) -> Result<void> {
        output.end = why;
        TRY(process_kill(child));
        return {};
    };

    uint8_t buffer[65536];
    while (child.stdin_pipe.is_open() || child.stdout_pipe.is_open() || child.stderr_pipe.is_open()) {
        pollfd polls[3];
        // Closed pipes get no entry, so positions shift and owners tells which pipe each poll
        // entry is for.
        Pipe* owners[3];
        nfds_t count = 0;
        if (child.stdin_pipe.is_open()) {
            polls[count] = {static_cast<int>(child.stdin_pipe.native_handle()), POLLOUT, 0};
            owners[count++] = &child.stdin_pipe;
        }
        for (Pipe* p : {&child.stdout_pipe, &child.stderr_pipe}) {
            if (!p->is_open()) continue;
            polls[count] = {static_cast<int>(p->native_handle()), POLLIN, 0};
            owners[count++] = p;
        }
        int wait_ms = -1;
        if (deadline) {
            const uint64_t now = clock_monotonic_millis();
            if (now >= deadline) {
                TRY(stop_child(CommunicateEnd::TimedOut));
                break;
            }
            // At most a second, which also keeps the value within int; if poll then returns 0, the
            // loop checks the deadline again.
            wait_ms = static_cast<int>(std::min<uint64_t>(deadline - now, 1000));
        }
        const int ready = poll(polls, count, wait_ms);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return other_error(os_error_text(errno));
        }
        bool too_large = false;
        for (nfds_t i = 0; i < count; ++i) {
            if (polls[i].revents == 0) continue;
            Pipe* p = owners[i];
            const int fd = polls[i].fd;
            if (p == &child.stdin_pipe) {
                if (polls[i].revents & (POLLERR | POLLHUP)) {
                    p->close();  // the child stopped reading
                    continue;
                }
                ssize_t n = write_without_sigpipe(fd, input.data() + written, input.size() - written);
                if (n < 0) {
                    // EAGAIN keeps the pipe for the next round; other errors end the input without
                    // failing the call.
                    if (errno != EAGAIN) p->close();
                    continue;
                }
                written += static_cast<size_t>(n);
                // Closing is what shows the child the end of its input.
                if (written == input.size()) p->close();
                continue;
            }
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                p->close();
                continue;
            }
            if (n == 0) {
                p->close();
                continue;
            }
            const bool is_out = p == &child.stdout_pipe;
            std::string& sink = is_out ? output.out : output.err;
            const size_t cap = is_out ? limits.max_stdout : limits.max_stderr;
            // With a cap of 10 and 8 bytes held, room is 2: of 5 new bytes 2 are kept. Standard
            // output then counts as too large, while exactly 2 new bytes would still fit. Standard
            // error goes on being read with the excess dropped, so the child does not stall on a
            // full pipe.
            const size_t room = cap - std::min(cap, sink.size());
            sink.append(reinterpret_cast<const char*>(buffer), std::min(room, static_cast<size_t>(n)));
            if (is_out && static_cast<size_t>(n) > room) too_large = true;
        }
        if (too_large) {
            TRY(stop_child(CommunicateEnd::OutputTooLarge));
            break;
        }
    }
    child.stdin_pipe.close();
    child.stdout_pipe.close();
    child.stderr_pipe.close();

    // The streams can end before the child does; keep to the deadline while waiting.
    if (deadline && output.end == CommunicateEnd::Exited) {
        for (;;) {
            auto done = TRY(process_try_wait(child));
            if (done) break;
            if (clock_monotonic_millis() >= deadline) {
                TRY(stop_child(CommunicateEnd::TimedOut));
                break;
            }
            clock_sleep_millis(5);
        }
    }
    // A child stopped by SIGKILL gives 137, unless it ended by itself before the signal came.
    output.exit_code = TRY(process_wait(child));
    return output;
}
