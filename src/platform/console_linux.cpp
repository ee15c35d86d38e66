#include "platform/console.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

std::vector<std::string> console_arguments(int argc, char** argv) {
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
    return words;
}

// A Linux process always inherits its standard streams: nothing to attach.
void console_attach_parent() {}

namespace {

// Writes with SIGPIPE held back for this thread, so that `zarn ping host | head -1`
// is not killed when it prints past the reader's end. The signal's disposition is
// left alone: an ignored SIGPIPE would be inherited by every child program.
void write_without_sigpipe(int fd, std::string_view text) {
    sigset_t pipe_signal, old_mask;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);

    size_t done = 0;
    bool broken = false;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            broken = errno == EPIPE;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (broken && !was_pending) {
        // Take the signal our own write raised before the old mask comes back.
        const timespec no_wait{0, 0};
        while (sigtimedwait(&pipe_signal, nullptr, &no_wait) == -1 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
}

}  // namespace

void console_write(ConsoleStream stream, std::string_view text) {
    write_without_sigpipe(stream == ConsoleStream::Out ? STDOUT_FILENO : STDERR_FILENO, text);
}

std::optional<std::string> console_program_path() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || path.empty()) return std::nullopt;
    return path.string();
}
