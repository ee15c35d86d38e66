/*
 * Turns each typed line into at most one outgoing request. A line is first classified by how it
 * begins, then a click has its numbers parsed, and the result goes out through the sender made
 * from the session's handles. Parsing and classifying touch no shared state; the reading loop runs
 * on a detached thread that holds the handles until it ends.
 */
#include "cli/bot_console.h"

#include <vector>

#include "platform/thread.h"
#include "base/utf8.h"

namespace {

// The console thread only reads lines and frames small packets; 2 MiB is plenty and
// the same on every platform.
constexpr size_t kConsoleThreadStack = 2 * 1024 * 1024;

// The White_Space property of Unicode.
bool is_white_space(char32_t c) {
    // The range stops at 0x200A, so a zero-width space (0x200B) does not split pieces.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// A signed 32-bit decimal: an optional sign, then digits only, within range.
std::optional<int32_t> parse_i32(std::string_view piece) {
    bool negative = false;
    if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
        negative = piece.front() == '-';
        piece.remove_prefix(1);
    }
    // Catches a lone sign as well as an empty piece.
    if (piece.empty()) return std::nullopt;
    int64_t magnitude = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // The bound is 2147483648, one above INT32_MAX, so that "-2147483648" gets through; the
        // same digits without a minus are refused by the range check below.
        if (magnitude > int64_t{1} << 31) return std::nullopt;  // stops long digit runs early
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

}  // namespace

std::optional<std::array<int32_t, 5>> parse_click_numbers(std::string_view rest) {
    std::array<int32_t, 5> numbers{};
    size_t found = 0;
    size_t pos = 0;
    while (pos < rest.size()) {
        // Skip white space, then take everything up to the next white space.
        Utf8Char ch = utf8_decode(rest, pos);
        // An undecodable byte is not white space: it stays inside its piece, which parse_i32 then
        // rejects as a whole.
        if (ch.valid && is_white_space(ch.code_point)) {
            pos += ch.length;
            continue;
        }
        const size_t start = pos;
        while (pos < rest.size()) {
            ch = utf8_decode(rest, pos);
            if (ch.valid && is_white_space(ch.code_point)) break;
            pos += ch.length;
        }
        // "0 5 x 12 0 1" gives 0, 5, 12, 0, 1; a piece such as "12a" is dropped whole, not read as
        // 12.
        if (std::optional<int32_t> number = parse_i32(rest.substr(start, pos - start))) {
            if (found == numbers.size()) return std::nullopt;  // a sixth number
            numbers[found++] = *number;
        }
    }
    if (found != numbers.size()) return std::nullopt;
    return numbers;
}

ConsoleLineAction console_line_action(std::string_view line) {
    // The prefix ends in a blank, so a bare "#click" is chat.
    if (line.size() >= kClickPrefix.size() && line.starts_with(kClickPrefix)) return ConsoleLineAction::Click;
    if (!line.empty() && line.front() == '?') return ConsoleLineAction::Suggestion;
    return ConsoleLineAction::Chat;
}

ConsoleLineOutcome console_handle_line(std::string_view line, const PlaySender& sender) {
    switch (console_line_action(line)) {
    case ConsoleLineAction::Click:
        // A click line without exactly five numbers sends nothing, and reading goes on.
        if (std::optional<std::array<int32_t, 5>> n = parse_click_numbers(line.substr(kClickPrefix.size()))) {
            (void)send_container_click(sender, (*n)[0], (*n)[1], static_cast<int16_t>((*n)[2]),
                                       static_cast<uint8_t>((*n)[3]), (*n)[4], {}, ItemStack{});
        }
        return ConsoleLineOutcome::Continue;
    case ConsoleLineAction::Suggestion:
        (void)send_command_suggestion_request(sender, kConsoleSuggestionTransaction, line.substr(1));
        return ConsoleLineOutcome::Continue;
    case ConsoleLineAction::Chat:
        break;
    }
    // Lines starting with "/" come here too.
    return send_chat(sender, line).ok() ? ConsoleLineOutcome::Continue : ConsoleLineOutcome::Stop;
}

void bot_stdin_reader_main(SessionHandles handles, ConsoleLineSource source) {
    const PlaySender sender = play_sender_of(handles);
    // Declared outside the loop so one reader state serves all lines; the default source refers to
    // it.
    ConsoleInput input;
    if (!source) source = [&input] { return console_read_line(input); };
    for (;;) {
        const ConsoleLine line = source();
        // Text that comes with any other end is dropped unhandled.
        if (line.end != ConsoleLineEnd::Line) return;
        if (console_handle_line(line.text, sender) == ConsoleLineOutcome::Stop) return;
    }
}

Result<void> bot_console_thread_start(SessionHandles handles) {
    // The closure owns the handles, and is mutable so that it can move them on into the thread's
    // body.
    return thread_start_detached(
        [handles = std::move(handles)]() mutable { bot_stdin_reader_main(std::move(handles)); },
        kConsoleThreadStack);
}
