// The server-list status ping and the parser of the host[:port] texts that users type.
//
// The ping asks a server for its status without logging in: version, protocol,
// description, player counts and the round-trip time. It runs on its own socket with
// plain frames (no compression, no encryption, nothing shared with the game
// connection) and blocks its caller until it ends; several pings may run at once on
// different threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/socket.h"
#include "net/conn.h"
#include "net/protocol_version.h"

inline constexpr uint16_t kDefaultServerPort = 25565;
inline constexpr size_t kStatusJsonMaxBytes = 0x100000;
inline constexpr uint32_t kPingFrameMaxLength = 0x800000;
// Sent in every ping and expected back in every pong. Any constant serves; this one
// spells "zarnping".
inline constexpr uint64_t kPingValue = 0x7A61726E70696E67;
// The whole ping, however the server spreads its bytes, ends within this (plus at
// most one read time-out).
inline constexpr std::chrono::milliseconds kPingDeadline{10000};

struct ServerAddress {
    std::string host;
    uint16_t port = kDefaultServerPort;
    friend bool operator==(const ServerAddress&, const ServerAddress&) = default;
};

struct ServerStatus {
    std::string version_name;       // "onbekend" when the reply has none
    int64_t protocol_version = -1;  // -1 when the reply has none
    std::string description_text;   // the description flattened to plain text
    std::string description_legacy; // the same with its colours and styles as section-sign codes
    int64_t players_online = 0;
    int64_t players_max = 0;
    std::chrono::nanoseconds latency{0};  // from sending the ping to reading the pong
};

// One plain frame as read: its packet id and every byte after the id.
struct PlainPacket {
    int32_t id = 0;
    std::vector<uint8_t> body;
};

// "host", "host:port", with white space around the whole allowed. IPv6 literals are
// refused. The errors are messages for people ("geen serveradres opgegeven",
// "ongeldig adres: {}", "ongeldige poort: {}").
Result<ServerAddress> parse_server_address(std::string_view text);

// Resolves and connects (each with the caller's time-out), then asks for the status
// and measures one ping. A server still sending after `deadline` ends it with
// conn_deadline_error. The socket is closed on every path.
Result<ServerStatus> server_status_ping(std::string_view host, uint16_t port,
                                        uint32_t timeout_seconds,
                                        std::chrono::milliseconds deadline = kPingDeadline);

// The status reply's JSON text with the latency measured by the caller. Members that
// are missing or of the wrong type take their defaults; only text that is not JSON
// fails.
Result<ServerStatus> parse_server_status(std::string_view json_text,
                                         std::chrono::nanoseconds latency);

// A JSON number as a count: truncated toward zero, saturating at the 64-bit limits,
// NaN as 0.
int64_t json_number_to_i64(double number);

// Plain frames: VarInt(length), one id byte (only 0 and 1 are sent), body.
Result<void> socket_send_packet(Socket& socket, uint8_t id, std::span<const uint8_t> body);
// Both fail with conn_deadline_error once a read would start after `deadline`.
Result<PlainPacket> socket_read_packet(Socket& socket, std::optional<ConnDeadline> deadline = std::nullopt);
// Fills the whole buffer; a peer that closes first gives "failed to fill whole buffer".
Result<void> socket_read_exact(Socket& socket, std::span<uint8_t> buffer,
                               std::optional<ConnDeadline> deadline = std::nullopt);
