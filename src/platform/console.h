// The console side of the process: its command-line words, its own program path, and
// the standard streams the console tools print on.
//
// The program is built as a windowed program where the OS makes that distinction, so
// it may start without standard streams; `console_attach_parent` then borrows the
// console of the program that started it. Writing never fails visibly: a missing or
// closed stream swallows the text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class ConsoleStream { Out, Err };

// The words after the program's own name, as UTF-8. A word the OS gives as bytes that
// are not UTF-8 is passed on unchanged (the dispatcher refuses such a command line);
// an OS that hands out UTF-16 maps a word it cannot convert to the byte 0xFF, which
// is never UTF-8.
std::vector<std::string> console_arguments(int argc, char** argv);

// Where standard output or standard error is missing, attaches to the console of the
// parent process and points only the missing ones at it; streams that are present
// (a redirection to a file, say) are never replaced. Any failure is silent.
void console_attach_parent();

// Writes the whole text (UTF-8) to the stream, unbuffered, or nothing when the stream
// is missing or closed (a pipe whose reader has gone does not end the process).
void console_write(ConsoleStream stream, std::string_view text);

// The running program's own path, or nothing when the OS cannot say.
std::optional<std::string> console_program_path();
