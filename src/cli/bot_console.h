// The text-only client's console input: a thread that reads typed lines and turns each
// into a chat message, a command, a command-suggestion request or a container click.
// It only sends; what the server answers reaches the console through the session's
// printer on the main thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "net/play_send.h"
#include "platform/console_input.h"
#include "net/session_events.h"

inline constexpr std::string_view kClickPrefix = "#click ";
inline constexpr int32_t kConsoleSuggestionTransaction = 1;

// What one typed line asks for.
enum class ConsoleLineAction { Chat, Suggestion, Click };

// Whether the thread goes on reading after a line.
enum class ConsoleLineOutcome { Continue, Stop };

// The five numbers of "#click" (window, state, slot, button, mode), or nothing when
// the rest of the line does not hold exactly five signed 32-bit integers; pieces
// between white space that are not integers are skipped.
std::optional<std::array<int32_t, 5>> parse_click_numbers(std::string_view rest);

// Which action a line is, before anything is sent.
ConsoleLineAction console_line_action(std::string_view line);

// Acts on one line through the sender. Only a failing chat send stops the thread;
// the errors of clicks and suggestion requests are dropped.
ConsoleLineOutcome console_handle_line(std::string_view line, const PlaySender& sender);

// Where the thread gets its lines; the console unless a test gives another.
using ConsoleLineSource = std::function<ConsoleLine()>;

// The thread's body: reads and handles lines until end of input, a read error, a line
// that is not UTF-8, or a failing chat send. It owns the handles and lets go of them
// when it returns; its end does not end the session.
void bot_stdin_reader_main(SessionHandles handles, ConsoleLineSource source = {});

// Starts the console input thread on a 2 MiB stack with the handles and leaves it
// running on its own (it is never joined). An error when the thread cannot be made.
Result<void> bot_console_thread_start(SessionHandles handles);
