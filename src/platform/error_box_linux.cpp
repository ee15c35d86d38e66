#include "platform/error_box.h"

#include <unistd.h>

#include <cerrno>
#include <string>

// There is no toolkit-free message box on Linux desktops, and the roles that use it
// are normally started from a terminal here, so the text goes to standard error. The
// caption is left out: the message already says what failed.
void platform_error_box(std::string_view /*caption*/, std::string_view message) {
    std::string text(message);
    text += '\n';
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        done += static_cast<size_t>(n);
    }
}
