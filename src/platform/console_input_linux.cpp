/*
 * Appends blocking reads to the pending bytes, but only once those no longer hold a line to hand
 * out.
 */
#include "platform/console_input.h"

#include <cerrno>
#include <unistd.h>

ConsoleLine console_read_line(ConsoleInput& input) {
    char chunk[4096];
    for (;;) {
        ConsoleLine line;
        if (console_take_line(input, line)) return line;
        if (input.ended) return ConsoleLine{ConsoleLineEnd::EndOfInput, {}};
        const ssize_t got = read(input.fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            return ConsoleLine{ConsoleLineEnd::ReadError, {}};
        }
        // Goes round once more so that an unterminated last line still comes out.
        if (got == 0) {
            input.ended = true;
            continue;
        }
        input.pending.append(chunk, static_cast<size_t>(got));
    }
}
