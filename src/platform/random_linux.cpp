/*
 * Fills a span by repeating getrandom, since one call may return fewer bytes than asked.
 */
#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>

#include "platform/os_error.h"

Result<void> os_random_bytes(std::span<uint8_t> out) {
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0) {
            // A signal came before any byte arrived, so the same request repeats.
            if (errno == EINTR) continue;
            return other_error("willekeurige bytes niet beschikbaar: " + os_error_text(errno));
        }
        done += static_cast<size_t>(n);
    }
    return {};
}
