/*
 * Carries out the client's half of the configuration phase. session_configure reads one packet at
 * a time and passes it to configuration_handle_packet, which answers on the writer, reports to the
 * handler and gives back an outcome only when the run is over. Registry, tag and brand bodies that
 * do not decode are dropped and the run goes on; a failed read or send, or an unreadable body in
 * the other cases that parse one, ends it. The dimension types and brand belong to the caller and
 * are changed in place, so they outlast the run.
 */
#include "net/session_config.h"

#include <utility>

#include "net/biome.h"
#include "foundation/lang.h"
#include "foundation/nbt.h"
#include "net/play_tags.h"
#include "net/packet_buffer.h"
#include "net/text_component.h"

namespace {

constexpr std::string_view kBrandChannel = "minecraft:brand";

ConfigurationOutcome failed(Error error) {
    return ConfigurationOutcome{ConfigurationEnd::Failed, {}, std::move(error)};
}

}  // namespace

// The fields go out without names or lengths, so their order and widths are the format: moving one
// or changing its type shifts everything after it. Only the body is built here; the caller
// supplies the packet id.
std::vector<uint8_t> build_client_information(uint8_t view_distance) {
    PacketBuffer body;
    packet_write_string(body, lang_selected_code());
    packet_write_u8(body, view_distance);
    packet_write_varint(body, 0);     // chat shown
    packet_write_bool(body, true);    // chat colours
    // One bit per part, bits 0 to 6: 1+2+4+8+16+32+64 = 127 = 0x7F.
    packet_write_u8(body, 0x7F);      // all seven skin parts
    packet_write_varint(body, 1);     // right hand
    packet_write_bool(body, false);   // no text filtering
    packet_write_bool(body, true);    // may appear in server listings
    packet_write_varint(body, 0);     // all particles
    // body.bytes is a member of a local, which a plain return would copy; the move hands the
    // buffer over.
    return std::move(body.bytes);
}

// The identifier is echoed so the server can tell which request is answered. If it cannot be read,
// the error returns before anything is sent.
Result<void> reply_cookie_absent(ConnWriter& writer, int32_t answer_id, PacketReader& reader) {
    std::string identifier = TRY(packet_read_string(reader, kPluginStringMax));
    PacketBuffer body;
    packet_write_string(body, identifier);
    // Presence flag: zero means no cookie data follows, so the body ends here.
    packet_write_u8(body, 0);
    return send_packet(writer, answer_id, body);
}

Result<void> decline_resource_pack(ConnWriter& writer, int32_t answer_id, PacketReader& reader,
                                   SessionHandler& handler) {
    Uuid pack = TRY(packet_read_uuid(reader));
    PacketBuffer body;
    packet_write_uuid(body, pack);
    packet_write_varint(body, 1);  // declined
    // Sent before the notice: when the send fails, TRY returns here and the handler hears nothing
    // about the pack.
    TRY(send_packet(writer, answer_id, body));
    handler.on_event(SessionEvent::Notice{kResourcePackNotice});
    return {};
}

// Returns nothing, so an unreadable plugin message cannot end the run. Both strings come from one
// reader, the name starting where the channel ended, and the brand is touched only after both were
// read.
void store_server_brand(ServerBrand& brand, std::span<const uint8_t> body) {
    PacketReader reader = packet_reader(body);
    Result<std::string> channel = packet_read_string(reader, kPluginStringMax);
    if (!channel || channel.value() != kBrandChannel) return;
    Result<std::string> name = packet_read_string(reader, kPluginStringMax);
    if (!name) return;
    shared_text_set(brand, std::move(name.value()));
}

void configuration_read_registry(std::span<const uint8_t> body, SessionHandler& handler,
                                 std::vector<DimensionType>& dimension_types) {
    // Each reader looks at the registry name itself and answers "not mine" for the
    // others, so the body goes to all of them; a broken registry is left out and the
    // phase goes on without it.
    if (auto types = registry_read_dimension_types(body); types && types.value()) {
        DimensionTypeRegistry registry = std::move(*types.value());
        // Copied before the next line moves the registry into the event; the other way round, this
        // would read a moved-from list. The whole list is replaced, not merged.
        dimension_types = registry.types;
        handler.on_event(SessionEvent::DimensionTypes{std::move(registry)});
    }
    if (auto timelines = registry_read_timelines(body); timelines && timelines.value()) {
        handler.on_event(SessionEvent::Timelines{std::move(*timelines.value())});
    }
    if (auto biomes = registry_read_biomes(body); biomes && biomes.value()) {
        handler.on_event(SessionEvent::Biomes{std::move(*biomes.value())});
    }
    if (auto damage = registry_read_damage_types(body); damage && damage.value()) {
        handler.on_event(SessionEvent::DamageTypes{std::move(*damage.value())});
    }
    if (auto variants = registry_read_variants(body); variants && variants.value()) {
        handler.on_event(SessionEvent::VariantRegistry{std::move(*variants.value())});
    }
}

void configuration_read_tags(std::span<const uint8_t> body, SessionHandler& handler) {
    PacketReader reader = packet_reader(body);
    Result<ItemTags> tags = decode_update_tags(reader);
    if (tags) handler.on_event(SessionEvent::ItemTags{std::move(tags).value()});
}

// An empty optional means "keep reading". The brand, registry and tag cases start their own reader
// on packet.body; the others share the one made here.
std::optional<ConfigurationOutcome> configuration_handle_packet(
    ConfigurationRun& run, const ReceivedPacket& packet, ConnWriter& writer,
    SessionHandler& handler, std::vector<DimensionType>& dimension_types, ServerBrand& brand) {
    PacketReader reader = packet_reader(packet.body);
    switch (packet.id) {
        case kConfigCbCookieRequest: {
            if (Result<void> sent = reply_cookie_absent(writer, kConfigSbCookieResponse, reader); !sent)
                return failed(std::move(sent).error());
            return std::nullopt;
        }
        case kConfigCbPluginMessage:
            store_server_brand(brand, packet.body);
            return std::nullopt;
        case kConfigCbDisconnect: {
            // The reason arrives as NBT and is flattened to plain text. If it cannot be read, the
            // run ends as Failed rather than Disconnected.
            Result<JsonValue> reason = packet_read_nbt(reader);
            if (!reason) return failed(std::move(reason).error());
            return ConfigurationOutcome{ConfigurationEnd::Disconnected,
                                        text_component_to_plain(reason.value()), {}};
        }
        case kConfigCbFinish: {
            // Acknowledge first, so ConfigurationDone is reported only once the acknowledgement
            // has been sent without error.
            if (Result<void> sent = conn_send_packet(writer, kConfigSbFinishAck, {}); !sent)
                return failed(std::move(sent).error());
            handler.on_event(SessionEvent::ConfigurationDone{run.registry_packets});
            // The default outcome has end set to Finished.
            return ConfigurationOutcome{};
        }
        case kConfigCbKeepAlive: {
            // The eight bytes are echoed untouched, so their byte order does not matter here. A
            // server drops a client that leaves keep-alives unanswered.
            Result<std::span<const uint8_t>> value = packet_read_bytes(reader, 8);
            if (!value) return failed(std::move(value).error());
            if (Result<void> sent = conn_send_packet(writer, kConfigSbKeepAlive, value.value()); !sent)
                return failed(std::move(sent).error());
            return std::nullopt;
        }
        case kConfigCbPing: {
            Result<std::span<const uint8_t>> value = packet_read_bytes(reader, 4);
            if (!value) return failed(std::move(value).error());
            if (Result<void> sent = conn_send_packet(writer, kConfigSbPong, value.value()); !sent)
                return failed(std::move(sent).error());
            return std::nullopt;
        }
        case kConfigCbRegistryData:
            configuration_read_registry(packet.body, handler, dimension_types);
            // Counts packets received, not registries understood: three packets of which one is
            // broken still give 3.
            ++run.registry_packets;
            return std::nullopt;
        case kConfigCbResourcePackPush: {
            if (Result<void> sent = decline_resource_pack(writer, kConfigSbResourcePack, reader, handler); !sent)
                return failed(std::move(sent).error());
            return std::nullopt;
        }
        case kConfigCbUpdateTags:
            configuration_read_tags(packet.body, handler);
            return std::nullopt;
        case kConfigCbSelectKnownPacks: {
            PacketBuffer body;
            // The server's own list is not read. Claiming no packs makes the server send registry
            // entries in full instead of leaving out the data of packs both sides know.
            packet_write_varint(body, 0);  // we bring no packs of our own
            if (Result<void> sent = send_packet(writer, kConfigSbKnownPacks, body); !sent)
                return failed(std::move(sent).error());
            return std::nullopt;
        }
        case kConfigCbCodeOfConduct: {
            // The limit is 0x40000 = 262144, well above the 32767 for plugin strings; a longer
            // text fails the run before anything is shown or accepted.
            Result<std::string> text = packet_read_string(reader, kCodeOfConductMax);
            if (!text) return failed(std::move(text).error());
            handler.on_event(SessionEvent::Notice{kCodeOfConductNotice + text.value()});
            if (Result<void> sent = conn_send_packet(writer, kConfigSbAcceptCodeOfConduct, {}); !sent)
                return failed(std::move(sent).error());
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

std::optional<std::string> session_reason_sent_before(Connection& connection, int32_t disconnect_id) {
    // Without a failed send there is nothing to look up, so a malformed packet keeps its own
    // error. The flag is read from the connection's writer, so session_configure relies on being
    // given that same writer.
    if (!connection.writer->send_failed.load()) return std::nullopt;
    std::optional<ReceivedPacket> packet = conn_find_sent_disconnect(connection, disconnect_id);
    if (!packet) return std::nullopt;
    PacketReader reader = packet_reader(packet->body);
    Result<JsonValue> reason = packet_read_nbt(reader);
    // An unreadable reason gives nothing, and the caller keeps the original send error.
    if (!reason) return std::nullopt;
    return text_component_to_plain(reason.value());
}

ConfigurationOutcome session_configure(Connection& connection, ConnWriter& writer,
                                       SessionHandler& handler,
                                       std::vector<DimensionType>& dimension_types, ServerBrand& brand) {
    // Fresh for each call, so a later reconfiguration counts its registry packets from zero again.
    ConfigurationRun run;
    while (true) {
        Result<ReceivedPacket> packet = conn_read_packet(connection);
        if (!packet) return failed(std::move(packet).error());
        std::optional<ConfigurationOutcome> outcome =
            configuration_handle_packet(run, packet.value(), writer, handler, dimension_types, brand);
        if (!outcome) continue;
        // Failed covers both parse and send errors; session_reason_sent_before tells them apart
        // and turns only a failed send into Disconnected.
        if (outcome->end == ConfigurationEnd::Failed) {
            if (std::optional<std::string> reason = session_reason_sent_before(connection, kConfigCbDisconnect))
                return ConfigurationOutcome{ConfigurationEnd::Disconnected, std::move(*reason), {}};
        }
        return std::move(*outcome);
    }
}

Result<void> send_packet(ConnWriter& writer, int32_t id, const PacketBuffer& body) {
    return conn_send_packet(writer, id, body.bytes);
}
