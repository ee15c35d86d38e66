// The client side of one server connection: login, configuration and the play loop,
// reporting every decoded packet to a SessionHandler. The routine is written once and
// instantiated per role: the text-only client prints the events, the game forwards
// them to its own thread. A few packets the session answers by itself (keep-alive,
// ping, teleports, chunk batches, automatic respawn, reconfiguration).
//
// The login and configuration stages come in as functions, so the play loop does not
// depend on how they are built and the tests can script them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "foundation/packet_reader.h"
#include "net/conn.h"
#include "net/packet_ids.h"
#include "net/play_state.h"
#include "net/registry.h"
#include "net/session_events.h"

inline constexpr size_t kServerFeaturesMax = 256;
inline constexpr size_t kServerFeatureNameMax = 64;
inline constexpr size_t kPlayStringMax = 32767;

inline constexpr const char* kRespawnNotice = "Je bent doodgegaan en spawnt opnieuw";

// How one configuration run ended, as the play loop needs to know it.
enum class StageEnd { Finished, Disconnected, Failed };

struct StageOutcome {
    StageEnd end = StageEnd::Finished;
    std::string reason;  // Disconnected
    Error error;         // Failed
};

// What the login stage leaves behind: the connection, now in the configuration phase
// with the client information and brand sent, or the server's reason for refusing.
struct LoginStageResult {
    std::optional<Connection> connection;
    std::string disconnect_reason;  // when there is no connection
};

struct SessionStages {
    // Checks the name, connects, logs in (reporting LoggedIn) and sends what precedes
    // the first configuration run, the client's settings among it.
    std::function<Result<LoginStageResult>(const std::string& host, uint16_t port, const std::string& name,
                                           SessionHandler& handler, const ClientSettings& settings)>
        login;
    // One configuration run; replaces the dimension types and the server brand when
    // the server sends them.
    std::function<StageOutcome(Connection& connection, ConnWriter& writer, SessionHandler& handler,
                               std::vector<DimensionType>& dimension_types, ServerBrand& brand)>
        configure;
    // Login and each configuration run must be over within this, however the server
    // spaces its bytes; play has only the per-read time-out.
    std::chrono::milliseconds setup_deadline = kSessionSetupDeadline;
};

enum class PlayStepKind { Continue, Disconnected, Reconfigure };

struct PlayStep {
    PlayStepKind kind = PlayStepKind::Continue;
    std::string reason;  // Disconnected
};

// The whole session; the value is the server's disconnect reason. The settings stay the
// owner's: the session announces them and hands them on in its handles.
Result<std::string> session_run(const std::string& host, uint16_t port, const std::string& name,
                                SessionHandler& handler, const SessionStages& stages,
                                std::shared_ptr<ClientSettings> settings);

// Everything after the first configuration run's success: play start (handing the
// handles to the handler), then the play loop until the end. Clears in_play when it
// returns.
Result<std::string> session_play(Connection& connection, SessionHandler& handler,
                                 const SessionStages& stages,
                                 std::vector<DimensionType> dimension_types, SessionHandles handles);

// Announces the plugin channels: the registration and the greeting.
Result<void> session_send_plugin_greeting(const PacketSend& send);

// One clientbound play packet; the body moves into the events that carry it.
Result<PlayStep> play_handle_packet(PlayState& state, ReceivedPacket packet, SessionHandler& handler);

// A "zarn:features" body after the channel name: at most 256 names of at most 64 bytes,
// trimmed and lower-cased; nothing when the list is unreadable or too long.
std::optional<std::vector<std::string>> parse_server_features(PacketReader& reader);

