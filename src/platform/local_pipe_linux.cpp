// Unix domain stream sockets. The handle is close-on-exec so children never inherit it,
// and writes use MSG_NOSIGNAL so a vanished server is an error, not SIGPIPE.
#include "platform/local_pipe.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/env.h"
#include "platform/os_error.h"

namespace {

int fd_of(const LocalPipe& pipe) { return static_cast<int>(pipe.handle()); }

}  // namespace

void LocalPipe::close() {
    // The handle is swapped for kInvalid as it is closed, so a second close, or the destructor
    // after one, does nothing.
    if (handle_ == kInvalid) return;
    ::close(static_cast<int>(std::exchange(handle_, kInvalid)));
}

// With XDG_RUNTIME_DIR set to "/run/user/1000/", the name "demo" gives "/run/user/1000/demo".
std::string local_pipe_path(std::string_view name) {
    std::string folder = "/tmp";
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        std::optional<std::string> value = env_get(variable);
        if (value && !value->empty()) {
            folder = *value;
            break;
        }
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder + "/" + std::string(name);
}

Result<LocalPipe> local_pipe_open(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit with its terminating zero; a longer one would name another file.
    if (path.empty() || path.size() >= sizeof(address.sun_path) || path.find('\0') != std::string::npos) {
        return os_error(ENAMETOOLONG);
    }
    // The zeroed structure supplies the terminating zero that this copy leaves out.
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return os_error(errno);
    // Owned from here on, so the failing return below closes the socket too. The error value is
    // built from errno before that close can change it.
    LocalPipe pipe(fd);
    int result;
    // A signal may interrupt the connect, which is then tried again.
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (result != 0 && errno == EINTR);
    if (result != 0) return os_error(errno);
    return pipe;
}

Result<void> local_pipe_write_all(LocalPipe& pipe, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // The socket may take only part of the bytes, so the next round goes on from what was
        // sent. An empty span succeeds without any call.
        const ssize_t n = ::send(fd_of(pipe), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        done += static_cast<size_t>(n);
    }
    return {};
}

Result<void> local_pipe_read_exact(LocalPipe& pipe, std::span<uint8_t> out) {
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::recv(fd_of(pipe), out.data() + done, out.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        // The loop never asks for 0 bytes, so a result of 0 can only mean that the other side
        // closed the stream.
        if (n == 0) return unexpected_eof();
        done += static_cast<size_t>(n);
    }
    return {};
}

uint32_t process_current_id() { return static_cast<uint32_t>(::getpid()); }
