// The game's network thread: one per connection, running the same session routine as
// the text-only client with the game's handler, which forwards everything to the game
// thread over the game channel. The last message of every session says how it ended.
//
// The game thread may give up a connection at any moment (leave, cancel, reconnect, a
// new connect, quit). It holds a shutdown handle from the moment the thread starts:
// before the socket exists the handle remembers the wish, and the socket is shut the
// moment it opens; afterwards the handle shuts it at once. Either way the session's
// next read fails and the thread ends.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/error.h"
#include "net/conn.h"
#include "client/game_message.h"

class GameSessionHandler;
struct SessionStages;

struct ConnectionShutdown {
    std::mutex lock;
    bool abandoned = false;
    std::shared_ptr<ConnWriter> writer;  // once the socket is open
};

// The network side: the socket is open. Shuts it at once when the game has already
// given the connection up.
void connection_shutdown_attach(ConnectionShutdown& shutdown, std::shared_ptr<ConnWriter> writer);
// The game side: gives the connection up. Safe to call more than once.
void connection_shutdown_now(ConnectionShutdown& shutdown);
bool connection_abandoned(ConnectionShutdown& shutdown);

// The session with the game's handler, telling the server the view distance (chunks)
// until the game's sender changes it. The shutdown handle sees the socket as soon as
// it is open.
Result<std::string> session_run_game(const std::string& host, uint16_t port, const std::string& player_name,
                                     uint8_t view_distance, GameChannelSender game_channel,
                                     GameSessionHandler& handler,
                                     std::shared_ptr<ConnectionShutdown> shutdown,
                                     const SessionStages& stages);

// The closing text of a session the server ended starts with this; the rest is the
// server's reason.
inline constexpr std::string_view kServerClosedPrefix = "Verbinding gesloten door de server: ";

// "Verbinding gesloten door de server: {}" or "Verbinding verbroken: {}".
std::string session_closing_text(const Result<std::string>& end);

struct NetworkThreadArgs {
    GameChannelSender game_channel;
    std::string host;
    uint16_t port = 0;
    std::string player_name;
    uint8_t view_distance = 12;  // chunks, as the options said when the connection started
    std::shared_ptr<ConnectionShutdown> shutdown;
    // The login and configuration; the real ones when empty.
    std::shared_ptr<const SessionStages> stages;
};

// The thread's body: the session, then the closing message on the game channel.
void network_thread_main(NetworkThreadArgs args);

struct StartedSession {
    GameChannelReceiver game_events;
    std::shared_ptr<ConnectionShutdown> shutdown;
};

// Starts the network thread for one connection; returns the new game channel's
// receiving end and the connection's shutdown handle. When no thread can be made, the
// channel already holds the closing message with the error.
StartedSession session_thread_start(const std::string& host, uint16_t port, const std::string& player_name,
                                    uint8_t view_distance, std::shared_ptr<const SessionStages> stages = nullptr);
