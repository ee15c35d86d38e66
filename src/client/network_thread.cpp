/*
 * Runs one connection's session on a detached thread and reports its end to the game.
 * session_thread_start makes the channel and the shutdown handle, and network_thread_main runs the
 * session through session_run_game, shuts the socket and sends the closing message last.
 * ConnectionShutdown is shared by both threads under its mutex: attaching the socket and giving up
 * may come in either order, and whichever comes second does the shutting.
 */
#include "client/network_thread.h"

#include <utility>

#include "client/session_forward.h"
#include "net/session.h"
#include "net/session_login.h"
#include "net/session_stages.h"
#include "platform/thread.h"

namespace {

// Chunk and text decoding recurse; the same stack on every platform.
constexpr size_t kNetworkThreadStack = 8 * 1024 * 1024;

// conn_shutdown wants a play flag to work on; nothing here reads it afterwards, so a local one
// serves.
void shut_socket(ConnWriter& writer) {
    std::atomic<bool> in_play_unused{false};
    conn_shutdown(writer, in_play_unused);
}

}  // namespace

void connection_shutdown_attach(ConnectionShutdown& shutdown, std::shared_ptr<ConnWriter> writer) {
    // Without this a missing writer would replace one already attached, and giving up could no
    // longer reach the socket.
    if (!writer) return;
    std::lock_guard guard(shutdown.lock);
    shutdown.writer = std::move(writer);
    if (shutdown.abandoned) shut_socket(*shutdown.writer);
}

void connection_shutdown_now(ConnectionShutdown& shutdown) {
    std::lock_guard guard(shutdown.lock);
    // Nothing here clears the flag again, so a socket attached later is shut on arrival. The
    // writer is kept too, and a repeated call goes through the same shutdown.
    shutdown.abandoned = true;
    if (shutdown.writer) shut_socket(*shutdown.writer);
}

bool connection_abandoned(ConnectionShutdown& shutdown) {
    std::lock_guard guard(shutdown.lock);
    return shutdown.abandoned;
}

Result<std::string> session_run_game(const std::string& host, uint16_t port, const std::string& player_name,
                                     uint8_t view_distance, GameChannelSender game_channel,
                                     GameSessionHandler& handler,
                                     std::shared_ptr<ConnectionShutdown> shutdown,
                                     const SessionStages& stages) {
    // The handler's play-start step owns the sender from here on.
    game_channel.reset();
    // The caller's stages are const, so a copy gets the wrapped login. The wrapper holds the inner
    // login and the handle by value and doesn't depend on this call's parameters.
    SessionStages watched = stages;
    watched.login = [inner = stages.login, shutdown](const std::string& h, uint16_t p, const std::string& n,
                                                     SessionHandler& events, const ClientSettings& settings)
        -> Result<LoginStageResult> {
        // A connection given up while the thread was still starting never dials.
        if (shutdown && connection_abandoned(*shutdown)) return other_error("verbinding afgebroken");
        LoginStageResult result = TRY(inner(h, p, n, events, settings));
        // For stages passed in by the caller this is the first time the handle sees the socket.
        // The default login has attached the same connection already, and attaching again merely
        // stores the writer anew.
        if (result.connection && shutdown) connection_shutdown_attach(*shutdown, result.connection->writer);
        return result;
    };
    auto settings = std::make_shared<ClientSettings>();
    // Stored before the session starts, so that the login already finds the chosen distance.
    settings->view_distance.store(view_distance);
    return session_run(host, port, player_name, handler, watched, std::move(settings));
}

std::string session_closing_text(const Result<std::string>& end) {
    // A value means the server closed the session and holds its reason; an error means it broke
    // off on this side or on the way.
    if (end) return std::string(kServerClosedPrefix) + end.value();
    return "Verbinding verbroken: " + end.error().message;
}

void network_thread_main(NetworkThreadArgs args) {
    SessionStages stages;
    if (args.stages) {
        stages = *args.stages;
    } else {
        stages = session_default_stages();
        // The real login hands the socket to the shutdown handle the moment it opens,
        // so a connection given up during the login is shut at once, not after it.
        stages.login = [shutdown = args.shutdown](const std::string& host, uint16_t port, const std::string& name,
                                                  SessionHandler& handler, const ClientSettings& settings) {
            return session_login_stage(host, port, name, handler, settings, kSessionSetupDeadline,
                                       [&shutdown](const std::shared_ptr<ConnWriter>& writer) {
                                           if (shutdown) connection_shutdown_attach(*shutdown, writer);
                                       });
        };
    }
    // The lambda's scope ends the handler before the closing message is sent. The session gets a
    // copy of the sender, and the one left in args is what sends that last message.
    Result<std::string> end = [&] {
        GameSessionHandler handler(args.game_channel);
        return session_run_game(args.host, args.port, args.player_name, args.view_distance, args.game_channel, handler,
                                args.shutdown, stages);
    }();
    // The session is over: whatever path ended it, the socket is shut now, not when
    // the game lets go of its handles.
    if (args.shutdown) connection_shutdown_now(*args.shutdown);
    args.game_channel.send(GameMessage{GameMessage::Disconnected{session_closing_text(end)}});
}

StartedSession session_thread_start(const std::string& host, uint16_t port, const std::string& player_name,
                                    uint8_t view_distance, std::shared_ptr<const SessionStages> stages) {
    auto [sender, receiver] = channel_new<GameMessage>();
    StartedSession started{std::move(receiver), std::make_shared<ConnectionShutdown>()};
    // The sender is copied, not moved, because the failure path below still needs one. The handle
    // is shared with the thread, so the game can give up before the thread has run at all.
    NetworkThreadArgs args{sender, host, port, player_name, view_distance, started.shutdown, std::move(stages)};
    // The lambda is mutable so that it can move its captured arguments on into the thread's body.
    Result<void> thread = thread_start_detached(
        [args = std::move(args)]() mutable { network_thread_main(std::move(args)); }, kNetworkThreadStack);
    // No thread will ever send the closing message in this case, so it is put in the channel here
    // and the game handles it like any ended session.
    if (!thread) sender.send(GameMessage{GameMessage::Disconnected{session_closing_text(thread.error())}});
    return started;
}
