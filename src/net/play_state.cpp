#include "net/play_state.h"

#include "platform/console.h"

void session_diagnostics_to_stderr(std::string_view line) { console_write(ConsoleStream::Err, line); }
