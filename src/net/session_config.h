// The configuration phase: between login and play the server sends its registries,
// tags, packs and settings, and the client answers until the server finishes. Also
// the small answers the login and play stages share with it: the client
// information, the cookie answer, the resource-pack refusal and the server's brand.
//
// The text-only client cannot show the server's code of conduct as a screen, so it
// accepts it at once; the text goes to the handler first, so whoever prints events
// shows exactly what was accepted.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "foundation/packet_reader.h"
#include "net/conn.h"
#include "net/packet_buffer.h"
#include "net/packet_ids.h"
#include "net/registry.h"
#include "net/session_events.h"
#include "net/session_shared.h"

inline constexpr size_t kCodeOfConductMax = 0x40000;
inline constexpr size_t kPluginStringMax = 32767;

inline constexpr const char* kCodeOfConductNotice = "Gedragsregels van deze server (geaccepteerd):\n";
inline constexpr const char* kResourcePackNotice =
    "De server bood een resource pack aan; die kan Tovi nog niet laden";

enum class ConfigurationEnd { Finished, Disconnected, Failed };

struct ConfigurationOutcome {
    ConfigurationEnd end = ConfigurationEnd::Finished;
    std::string reason;  // Disconnected: plain text
    Error error;         // Failed
};

// Locale of the selected language, the view distance, and fixed settings: chat shown
// with colours, all skin parts, right hand, no text filtering, listed, all particles.
std::vector<uint8_t> build_client_information(uint8_t view_distance);

// One packet of the given id and body, framed and sent.
Result<void> send_packet(ConnWriter& writer, int32_t id, const PacketBuffer& body);

// Reads the cookie identifier and answers with answer_id that we hold no such cookie.
Result<void> reply_cookie_absent(ConnWriter& writer, int32_t answer_id, PacketReader& reader);

// Declines a pushed resource pack (answer_id with the pack's UUID and result 1), then
// tells the handler.
Result<void> decline_resource_pack(ConnWriter& writer, int32_t answer_id, PacketReader& reader,
                                   SessionHandler& handler);

// Keeps the brand of a "minecraft:brand" plugin message; anything unreadable or any
// other channel leaves the kept brand alone.
void store_server_brand(ServerBrand& brand, std::span<const uint8_t> body);

// The running state of one configuration run.
struct ConfigurationRun {
    uint32_t registry_packets = 0;
};

// Hands one registry-data body to the registry readers and reports what they give;
// the session's dimension types are replaced when that registry arrives intact.
void configuration_read_registry(std::span<const uint8_t> body, SessionHandler& handler,
                                 std::vector<DimensionType>& dimension_types);

// Hands an update-tags body to the tag decoder and reports the item tags; a body
// that does not decode is dropped.
void configuration_read_tags(std::span<const uint8_t> body, SessionHandler& handler);

// One configuration packet: nothing while the run goes on, else how it ended. The
// session's dimension types and server brand are replaced as the server sends them.
std::optional<ConfigurationOutcome> configuration_handle_packet(
    ConfigurationRun& run, const ReceivedPacket& packet, ConnWriter& writer,
    SessionHandler& handler, std::vector<DimensionType>& dimension_types, ServerBrand& brand);

// After a send has failed: the reason of a disconnect the server had already sent
// (packet `disconnect_id`), so the user reads it rather than the broken write.
std::optional<std::string> session_reason_sent_before(Connection& connection, int32_t disconnect_id);

// One whole configuration run, until the server finishes, disconnects or an error.
ConfigurationOutcome session_configure(Connection& connection, ConnWriter& writer,
                                       SessionHandler& handler,
                                       std::vector<DimensionType>& dimension_types, ServerBrand& brand);
