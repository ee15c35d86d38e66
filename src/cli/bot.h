// The text-only client of `join`: the session runs on the main thread and every event
// it reports becomes zero, one or a few Dutch lines on standard output. It keeps no
// world of its own; apart from the chunk-progress counter every line follows from the
// event alone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "net/session.h"
#include "net/session_events.h"

inline constexpr const char* kBotConsoleHint = "Typ een bericht of /commando en druk op Enter. Stoppen: Ctrl+C.\n";

// The lines the event prints (each ending in a line feed), or the empty text. Server
// text is made safe for a terminal. Updates the chunk-progress counter.
std::string bot_event_text(uint32_t& last_chunks_printed, const SessionEvent& event);

using BotOutput = std::function<void(std::string_view)>;

// Whether play start also starts the console input thread. Tests that run a session
// inside the test program turn it off, so the thread cannot read the test's own input.
enum class BotConsoleInput { Start, Off };

// Reports to the printer; the lines go to standard output unless another output is given.
class BotHandler final : public SessionHandler {
public:
    explicit BotHandler(uint32_t& last_chunks_printed, BotOutput out = {},
                        BotConsoleInput console = BotConsoleInput::Start);
    void on_event(SessionEvent event) override;
    void on_play_start(SessionHandles handles) override;

private:
    uint32_t& last_chunks_printed_;
    BotOutput out_;
    BotConsoleInput console_;
    SessionHandles handles_;
};

// The text-only client's whole session on this thread with the given stages. The value
// is the server's reason when it closed the connection.
Result<std::string> bot_session_run_with(const std::string& host, uint16_t port, const std::string& name,
                                         uint32_t& last_chunks_printed, const SessionStages& stages);

// `join`: the session with the real login and configuration stages.
Result<std::string> session_run_bot(const std::string& host, uint16_t port, const std::string& name,
                                    uint32_t& last_chunks_printed);
