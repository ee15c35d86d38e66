// The game's session-event handler: on the network thread, it turns each event of one
// connection's session into game-channel messages, decoding chunk data on the way so
// the game thread only inserts finished chunks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "net/session_events.h"
#include "world/chunk.h"
#include "client/game_message.h"

inline constexpr const char* kChunkDumpFile = "tovi-chunk-fout.bin";

// One per connection, made by the network thread before the session starts.
struct GameEventHandler {
    GameChannelSender game_channel;
    std::optional<DimensionHeight> dimension;  // of the last dimension event
    uint32_t chunk_failures = 0;               // chunk packets of this connection that failed
    std::string dump_path = kChunkDumpFile;    // where the first failed chunk body goes
    DimensionTypeRegistry dimension_types{};   // the server's, for the environment of each world
    std::vector<Timeline> timelines{};         // the server's
};

// Handles one event; never fails and never waits for the game thread. A send on a
// closed channel drops the message and the rest of the event.
void game_on_session_event(GameEventHandler& handler, SessionEvent event);

// A rain or thunder level as the game keeps it: within 0..1, NaN as 0.
float weather_level_clamped(float level);

// The play-start step: hands the game the connection's shared handles.
void session_send_connection_event(const GameChannelSender& game_channel, SessionHandles handles);

// "Chunk niet te lezen: {} (dimensie {}, {} bytes)".
std::string chunk_failure_line(const std::string& error, const std::optional<DimensionHeight>& dimension,
                               size_t body_bytes);

// The game's SessionHandler: events to game_on_session_event, the play start to
// session_send_connection_event.
class GameSessionHandler : public SessionHandler {
public:
    explicit GameSessionHandler(GameChannelSender game_channel);
    void on_event(SessionEvent event) override;
    void on_play_start(SessionHandles handles) override;

    GameEventHandler state;

private:
    GameChannelSender connection_sender_;
};
