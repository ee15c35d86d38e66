#include "net/play_chat.h"

#include <utility>

#include "foundation/json.h"
#include "foundation/nbt.h"
#include "foundation/packet_reader.h"
#include "net/text_component.h"

namespace {

Result<void> skip_signature(PacketReader& reader) {
    TRY(packet_read_bytes(reader, kChatSignatureLength));
    return {};
}

// Everything after the body: the signing context (skipped), the unsigned content
// (which replaces the body when present), the filter mask and the chat type, and
// finally the sender's name, which is returned.
Result<std::string> read_chat_tail(PacketReader& reader, std::string& body) {
    TRY(packet_read_u64(reader));  // timestamp
    TRY(packet_read_u64(reader));  // salt
    size_t previous = TRY(packet_read_count(reader, kChatMaxPreviousMessages));
    for (size_t i = 0; i < previous; ++i) {
        // Id 0 carries the signature itself; other ids point into the chat cache.
        if (TRY(packet_read_varint(reader)) == 0) TRY(skip_signature(reader));
    }
    if (TRY(packet_read_bool(reader))) {
        JsonValue unsigned_content = TRY(packet_read_nbt(reader));
        body = text_component_to_plain(unsigned_content);
    }
    constexpr int32_t kPartiallyFiltered = 2;
    if (TRY(packet_read_varint(reader)) == kPartiallyFiltered) {
        size_t words = TRY(packet_read_count(reader, kChatMaxFilterMaskWords));
        for (size_t i = 0; i < words; ++i) TRY(packet_read_u64(reader));
    }
    // Id 0 would carry a whole chat type inline, decoration and all; the client
    // only knows the registry's chat types and shows the plain form instead.
    if (TRY(packet_read_varint(reader)) == 0) return invalid_data_error(kInlineChatTypeMessage);
    JsonValue name = TRY(packet_read_nbt(reader));
    return text_component_to_plain(name);
}

}  // namespace

Result<std::string> decode_player_chat(std::span<const uint8_t> packet) {
    PacketReader reader = packet_reader(packet);
    TRY(packet_read_varint(reader));  // global index
    TRY(packet_read_uuid(reader));    // sender
    TRY(packet_read_varint(reader));  // index
    if (TRY(packet_read_u8(reader)) != 0) TRY(skip_signature(reader));
    std::string body = TRY(packet_read_string(reader, kChatBodyMaxLength));

    Result<std::string> name = read_chat_tail(reader, body);
    if (!name || name.value().empty()) return "<?> " + body;
    std::string line;
    line.reserve(name.value().size() + body.size() + 3);
    line += '<';
    line += name.value();
    line += "> ";
    line += body;
    return line;
}
