/*
 * Asks a server for its status over one socket and turns the JSON answer into a ServerStatus. The
 * call connects, sends the handshake and the status request, reads the reply, then times a ping on
 * the same connection; the JSON is parsed only after a matching pong. The packet functions at the
 * end add and remove the length prefix, and every read goes through one loop that checks the
 * deadline.
 */
#include "net/ping.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "foundation/json.h"
#include "foundation/packet_reader.h"
#include "platform/clock.h"
#include "net/packet_buffer.h"
#include "net/packet_ids.h"
#include "base/terminal_text.h"
#include "net/text_component.h"

namespace {

constexpr uint32_t kNextStateStatus = 1;

// A port is digits only, after at most one '+'; leading zeros are allowed.
bool parse_port(std::string_view text, uint16_t& port) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return false;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
        // Testing after each digit keeps the value at 655359 or less before it is refused, so a
        // long run of digits cannot overflow. The caller's port is written only on success.
        if (value > 65535) return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

// Top byte first, as the packet writers do it; the same array is sent and later compared with the
// pong.
std::array<uint8_t, 8> ping_value_bytes() {
    std::array<uint8_t, 8> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(kPingValue >> (56 - 8 * i));
    }
    return bytes;
}

// The fallback stands in only when there is no number; a fraction such as 3.9 is cut to 3.
int64_t number_member_or(const JsonValue& object, std::string_view key, int64_t fallback) {
    std::optional<double> number = object[key].as_number();
    return number ? json_number_to_i64(*number) : fallback;
}

}  // namespace

// Splits at the last colon: "host:25566" gives port 25566 and "host" alone the default port, while
// "host:" fails on its empty port and ":25566" on its missing host.
Result<ServerAddress> parse_server_address(std::string_view text) {
    std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return other_error("geen serveradres opgegeven");
    size_t colon = trimmed.rfind(':');
    if (colon == std::string_view::npos) return ServerAddress{std::string(trimmed), kDefaultServerPort};
    // Only one colon may appear, so IPv6 literals (bracketed or not) never get here.
    if (colon == 0 || trimmed.substr(0, colon).find(':') != std::string_view::npos) {
        return other_error("ongeldig adres: " + std::string(trimmed));
    }
    std::string_view port_text = trimmed.substr(colon + 1);
    uint16_t port = 0;
    if (!parse_port(port_text, port)) return other_error("ongeldige poort: " + std::string(port_text));
    return ServerAddress{std::string(trimmed.substr(0, colon)), port};
}

int64_t json_number_to_i64(double number) {
    // NaN compares false with everything, so it would pass both limit tests below and reach a cast
    // that is undefined for it.
    if (std::isnan(number)) return 0;
    // 2^63 is exact as a double; everything at or above it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    if (number >= kLimit) return std::numeric_limits<int64_t>::max();
    if (number <= -kLimit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(number);
}

Result<ServerStatus> parse_server_status(std::string_view json_text, std::chrono::nanoseconds latency) {
    Result<JsonValue> parsed = json_parse(json_text);
    if (!parsed) return invalid_data(parsed.error().message);
    const JsonValue& root = parsed.value();
    const JsonValue& version = root["version"];
    const JsonValue& players = root["players"];

    ServerStatus status;
    const std::string* name = version["name"].as_string();
    status.version_name = name ? *name : "onbekend";
    status.protocol_version = number_member_or(version, "protocol", -1);
    status.players_online = number_member_or(players, "online", 0);
    status.players_max = number_member_or(players, "max", 0);
    status.description_text = text_component_to_plain(root["description"]);
    status.description_legacy = text_component_to_legacy(root["description"]);
    status.latency = latency;
    return status;
}

Result<ServerStatus> server_status_ping(std::string_view host, uint16_t port, uint32_t timeout_seconds,
                                        std::chrono::milliseconds deadline_length) {
    // Fixed once, before connecting, and shared by both reads, so time spent connecting leaves
    // less for the replies. The timeout below limits single socket operations instead; a server
    // that trickles bytes could stay within it, but not within the deadline.
    const ConnDeadline deadline{std::chrono::steady_clock::now() + deadline_length, deadline_length};
    // Widened to 64 bits before multiplying, as large second counts times 1000 do not fit in 32
    // bits.
    const std::chrono::milliseconds timeout{static_cast<int64_t>(timeout_seconds) * 1000};
    // Every address of the host is tried in turn: "localhost" often resolves to ::1
    // first while a server listens on 127.0.0.1 only.
    Socket socket = TRY(socket_connect_host(host, port, timeout));
    TRY(socket_set_receive_timeout(socket, timeout));
    TRY(socket_set_send_timeout(socket, timeout));
    TRY(socket_set_nodelay(socket));

    PacketBuffer handshake;
    packet_write_varint(handshake, static_cast<uint32_t>(kProtocolVersion));
    packet_write_string(handshake, host);
    packet_write_u16(handshake, port);
    packet_write_varint(handshake, kNextStateStatus);
    // The handshake must go first, because it switches the server to the status state in which the
    // empty request is understood.
    TRY(socket_send_packet(socket, kHandshakeSbIntention, handshake.bytes));
    TRY(socket_send_packet(socket, kStatusSbStatusRequest, {}));

    PlainPacket reply = TRY(socket_read_packet(socket, deadline));
    if (reply.id != kStatusCbStatusResponse) return invalid_data("onverwacht antwoord op de statusvraag");
    PacketReader reader = packet_reader(reply.body);
    std::string json_text = TRY(packet_read_string(reader, kStatusJsonMaxBytes));

    const std::array<uint8_t, 8> ping = ping_value_bytes();
    // The clock starts after the status reply is in, so the latency covers the ping's round trip
    // and not the connecting or the status request.
    const uint64_t sent_at = clock_monotonic_nanos();
    TRY(socket_send_packet(socket, kStatusSbPingRequest, ping));
    PlainPacket pong = TRY(socket_read_packet(socket, deadline));
    const std::chrono::nanoseconds latency{clock_monotonic_nanos() - sent_at};

    // The comparison below reads eight bytes from the pong's body, so a shorter body has to be
    // ruled out first. A longer one passes if its first eight bytes match.
    if (pong.id == kStatusCbPongResponse && pong.body.size() < ping.size()) return unexpected_eof();
    if (pong.id != kStatusCbPongResponse || !std::equal(ping.begin(), ping.end(), pong.body.begin())) {
        return invalid_data("server stuurde een verkeerde pong terug");
    }
    return parse_server_status(json_text, latency);
}

// The length counts the id byte as well, so an empty body gives length 1 and a frame of two bytes.
// The id is written as one raw byte, which is a valid VarInt only below 128.
Result<void> socket_send_packet(Socket& socket, uint8_t id, std::span<const uint8_t> body) {
    uint8_t length[5];
    size_t length_size = varint_encode(static_cast<uint32_t>(body.size() + 1), length);
    std::vector<uint8_t> frame;
    frame.reserve(length_size + 1 + body.size());
    frame.insert(frame.end(), length, length + length_size);
    frame.push_back(id);
    frame.insert(frame.end(), body.begin(), body.end());
    return socket_send_all(socket, frame);
}

Result<PlainPacket> socket_read_packet(Socket& socket, std::optional<ConnDeadline> deadline) {
    uint32_t length = 0;
    // The length is read byte by byte, since reading further would take bytes of the packet
    // itself. 0xAC, 0x02 gives 44 + (2 << 7) = 300.
    for (int i = 0; i < 5; ++i) {
        uint8_t byte = 0;
        TRY(socket_read_exact(socket, std::span<uint8_t>(&byte, 1), deadline));
        // Four bytes have filled 28 bits, so the fifth adds only its low four and may not announce
        // another.
        if (i == 4) {
            if (byte & 0x80) return invalid_data("VarInt is te lang");
            length |= static_cast<uint32_t>(byte & 0x0F) << 28;
            break;
        }
        length |= static_cast<uint32_t>(byte & 0x7F) << (7 * i);
        if (!(byte & 0x80)) break;
    }
    // Checked before the allocation, so the server's number cannot ask for an arbitrarily large
    // buffer; 0 would leave no room for an id.
    if (length < 1 || length > kPingFrameMaxLength) {
        return invalid_data("pakket heeft een ongeldige lengte");
    }
    std::vector<uint8_t> frame(length);
    TRY(socket_read_exact(socket, frame, deadline));
    PacketReader reader = packet_reader(frame);
    PlainPacket packet;
    packet.id = TRY(packet_read_varint(reader));
    packet.body.assign(reader.position, reader.position + reader.remaining);
    return packet;
}

// A receive may deliver only part of what was asked for, so this repeats until the buffer is full.
// An empty buffer succeeds at once, without looking at the deadline.
Result<void> socket_read_exact(Socket& socket, std::span<uint8_t> buffer, std::optional<ConnDeadline> deadline) {
    size_t filled = 0;
    while (filled < buffer.size()) {
        const auto past = [&] { return deadline && std::chrono::steady_clock::now() >= deadline->at; };
        if (past()) return conn_deadline_error(deadline->length);
        Result<size_t> got = socket_receive(socket, buffer.subspan(filled));
        // A receive that fails once the deadline has passed is reported as the deadline's error,
        // not as the socket's own.
        if (!got && past()) return conn_deadline_error(deadline->length);
        size_t received = TRY(std::move(got));
        // Zero bytes means the other side has closed the connection; without this test the loop
        // would never advance.
        if (received == 0) return unexpected_eof();
        filled += received;
    }
    return {};
}
