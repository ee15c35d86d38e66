// Lines typed on the console (or piped into standard input) as UTF-8 text, for the
// text-only client's input thread.
//
// A console that hands out UTF-16 is read as such and converted, so typed text in any
// script arrives intact; anything else is read as bytes, which must already be UTF-8.
// On a console, Ctrl+Z at the start of a line is end of input and elsewhere it is
// dropped, as the console's own line editing would treat it.
#pragma once

#include <cstddef>
#include <string>

// Lines longer than this are handed out in pieces of at most this many bytes, cut
// between characters: a program piping one endless line in cannot make the reader hold
// more than this.
inline constexpr size_t kConsoleLineMax = 1 << 20;

// One input stream and what has been read from it past the last line handed out.
struct ConsoleInput {
    int fd = 0;  // the C runtime's descriptor; 0 is standard input
    std::string pending;     // bytes
    std::u16string pending_wide;  // console units
    bool ended = false;      // end of input was seen; the pending text is the last line
};

enum class ConsoleLineEnd { Line, EndOfInput, ReadError, NotUtf8 };

struct ConsoleLine {
    ConsoleLineEnd end = ConsoleLineEnd::Line;
    std::string text;  // without the line feed or carriage return plus line feed
};

// Blocks until one whole line (or the last, unterminated one) has been read. Reads
// interrupted by a signal are retried. A line is handed out only when it is UTF-8;
// console text holding an unpaired surrogate is NotUtf8 as well.
ConsoleLine console_read_line(ConsoleInput& input);

// The line handed out from bytes read so far, when they hold one: the text up to the
// first line feed (a carriage return before it removed), or the first kConsoleLineMax
// bytes cut between characters, or, at the end of input, whatever is left. Plain code
// shared by the platform files.
bool console_take_line(ConsoleInput& input, ConsoleLine& line);

// The same for console text read as UTF-16 units: up to the first line feed (a
// carriage return before it removed), or everything left at the end of input. Ctrl+Z
// (unit 26) at the start of a line is end of input, and anywhere else it is dropped.
// A line holding an unpaired surrogate is NotUtf8.
bool console_take_wide_line(ConsoleInput& input, ConsoleLine& line);
