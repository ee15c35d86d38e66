// The play loop's state for one session, shared by the loop in session.cpp and the
// rows of session_play_rows.cpp that hand bodies to the feature decoders.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "net/registry.h"
#include "net/session_events.h"

inline constexpr std::chrono::milliseconds kFirstPositionDelay{100};

// Sends one serverbound packet; the session's sends all go through it.
using PacketSend = std::function<Result<void>(int32_t id, std::span<const uint8_t> body)>;

// Where the loop's few diagnostic lines go (an unreadable recipe book, and with
// ZARN_DEBUG an unreadable sound); each text ends in a line feed.
using DiagnosticSink = std::function<void(std::string_view line)>;

// Standard error: the diagnostics of a real session.
void session_diagnostics_to_stderr(std::string_view line);

// The play loop's own state for one session.
struct PlayState {
    std::vector<DimensionType> dimension_types;
    bool first_position_answered = false;
    std::optional<int32_t> own_entity_id;
    bool respawn_screen = true;  // false: the session respawns the player itself
    uint32_t chunk_packets = 0;  // over the whole session, never reset
    SessionHandles handles;
    PacketSend send;
    DiagnosticSink diagnostics = session_diagnostics_to_stderr;  // empty: dropped
    std::chrono::milliseconds first_position_delay = kFirstPositionDelay;
};
