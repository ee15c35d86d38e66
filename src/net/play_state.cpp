#include "net/play_state.h"

#include "base/terminal_text.h"
#include "platform/console.h"

// A diagnostic line quotes a decoder's error, which may name what the server sent.
void session_diagnostics_to_stderr(std::string_view line) {
    console_write(ConsoleStream::Err, terminal_safe_text(line));
}
