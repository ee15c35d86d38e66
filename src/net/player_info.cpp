// Player-info update and removal bodies. The update sends one action set for all its
// entries, and each entry carries the fields of the set actions in bit order; a field
// of an action the client does not use (the chat session) is read past, because
// nothing tells its length.
#include "net/player_info.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <utility>

#include "foundation/nbt.h"
#include "net/text_component.h"
#include "base/utf8.h"

namespace {

constexpr std::string_view kTexturesProperty = "textures";

// packet_read_string's checks and messages, as a view into the packet: a full server
// sends a kilobyte of property value and signature per player, most of it dropped.
Result<std::string_view> read_string_view(PacketReader& reader, size_t max) {
    int32_t length = TRY(packet_read_varint(reader));
    if (length < 0 || static_cast<uint64_t>(length) > max) return invalid_data("tekst heeft een ongeldige lengte");
    if (reader.remaining < static_cast<size_t>(length)) {
        reader.position += reader.remaining;
        reader.remaining = 0;
        return unexpected_eof();
    }
    std::span<const uint8_t> bytes = TRY(packet_read_bytes(reader, static_cast<size_t>(length)));
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!text_is_utf8(text)) return invalid_data("tekst is geen geldige UTF-8");
    return text;
}

Result<void> read_profile(PacketReader& reader, PlayerInfoEntry& entry) {
    entry.name = TRY(packet_read_string(reader, kPlayerNameMaxBytes));
    size_t properties = TRY(packet_read_count(reader, kProfilePropertyMax));
    for (size_t i = 0; i < properties; i++) {
        std::string_view name = TRY(read_string_view(reader, kProfilePropertyNameMaxBytes));
        std::string_view value = TRY(read_string_view(reader, kProfilePropertyValueMaxBytes));
        // The signature only matters to servers that check skins; it is dropped.
        if (TRY(packet_read_bool(reader))) TRY(read_string_view(reader, kProfileSignatureMaxBytes));
        if (name == kTexturesProperty) entry.textures = std::string(value);
    }
    return {};
}

Result<void> skip_counted_bytes(PacketReader& reader, size_t max) {
    size_t length = TRY(packet_read_count(reader, max));
    TRY(packet_read_bytes(reader, length));
    return {};
}

Result<void> skip_chat_session(PacketReader& reader) {
    if (!TRY(packet_read_bool(reader))) return {};
    TRY(packet_read_uuid(reader));
    TRY(packet_read_u64(reader));  // key expiry
    TRY(skip_counted_bytes(reader, kChatSessionKeyMaxBytes));
    TRY(skip_counted_bytes(reader, kChatSessionSignatureMaxBytes));
    return {};
}

Result<void> read_entry(PacketReader& reader, uint8_t actions, PlayerInfoEntry& entry) {
    entry.uuid = TRY(packet_read_uuid(reader));
    if (actions & kPlayerInfoAddPlayer) TRY(read_profile(reader, entry));
    if (actions & kPlayerInfoChatSession) TRY(skip_chat_session(reader));
    if (actions & kPlayerInfoGameMode) entry.game_mode = TRY(packet_read_varint(reader));
    if (actions & kPlayerInfoListed) entry.listed = TRY(packet_read_bool(reader));
    if (actions & kPlayerInfoLatency) entry.latency = TRY(packet_read_varint(reader));
    if (actions & kPlayerInfoDisplayName) {
        if (TRY(packet_read_bool(reader))) {
            JsonValue component = TRY(packet_read_nbt(reader));
            entry.display_name = text_component_to_legacy(component);
            entry.display_name_change = DisplayNameChange::Set;
        } else {
            entry.display_name_change = DisplayNameChange::Cleared;
        }
    }
    if (actions & kPlayerInfoListOrder) entry.list_order = TRY(packet_read_varint(reader));
    if (actions & kPlayerInfoShowHat) entry.show_hat = TRY(packet_read_bool(reader));
    return {};
}

}  // namespace

Result<std::vector<PlayerInfoEntry>> player_info_read_update(PacketReader& reader) {
    uint8_t actions = TRY(packet_read_u8(reader));
    size_t count = TRY(packet_read_count(reader, kPlayerInfoMaxEntries));
    std::vector<PlayerInfoEntry> entries;
    // Every entry holds at least its 16-byte UUID, so the body caps the reservation.
    entries.reserve(std::min(count, reader.remaining / 16));
    for (size_t i = 0; i < count; i++) {
        PlayerInfoEntry entry;
        TRY(read_entry(reader, actions, entry));
        entries.push_back(std::move(entry));
    }
    return entries;
}

Result<std::vector<Uuid>> player_info_read_remove(PacketReader& reader) {
    size_t count = TRY(packet_read_count(reader, kPlayerInfoMaxEntries));
    if (count > reader.remaining / 16) return invalid_data(kPacketTooShortMessage);
    std::vector<Uuid> uuids;
    uuids.reserve(count);
    for (size_t i = 0; i < count; i++) uuids.push_back(TRY(packet_read_uuid(reader)));
    return uuids;
}
