/*
 * Builds the body of each outgoing play packet in a local buffer and hands it to the connection's
 * writer. Senders that take a PlaySender pass through send_in_play, which drops the packet and
 * reports success outside the play phase. Those that take a ConnWriter go through send_body
 * without that check, so their caller must know that the phase is right. Besides the connection,
 * the code changes the shared view distance, the record of the last sent position, and the swing
 * state and sequence counter that the caller lends it.
 */
#include "net/play_send.h"

#include <array>

#include "platform/clock.h"
#include "net/item_component.h"
#include "net/packet_buffer.h"
#include "net/session_config.h"
#include "base/terminal_text.h"
#include "base/utf8.h"

namespace {

// A sender lacking the writer or the flag counts as outside the play phase. The functions below
// rely on this when they dereference both after a true result.
bool in_play(const PlaySender& sender) {
    return sender.conn_writer && sender.in_play && sender.in_play->load();
}

// The writer comes by reference, so the caller must already have found that there is one.
Result<void> send_body(ConnWriter& writer, int32_t id, const PacketBuffer& body) {
    return conn_send_packet(writer, id, body.bytes);
}

// The sender of every checking packet: nothing at all outside the play phase. The early
// check spares building a packet; the one that counts is made under the writer's lock,
// so that no play packet follows the acknowledgement of a reconfiguration.
Result<void> send_in_play(const PlaySender& sender, int32_t id, std::span<const uint8_t> body) {
    // Success here means only that nothing went wrong: a caller cannot tell a dropped packet from
    // a sent one.
    if (!in_play(sender)) return {};
    return conn_send_packet_while(*sender.conn_writer, *sender.in_play, id, body);
}
Result<void> send_in_play(const PlaySender& sender, int32_t id, const PacketBuffer& body) {
    return send_in_play(sender, id, std::span<const uint8_t>(body.bytes));
}

// Keeps the two's complement bits, so slot -1 goes out as 0xFFFF.
void write_i16(PacketBuffer& buffer, int16_t value) { packet_write_u16(buffer, static_cast<uint16_t>(value)); }

// The first `max_characters` Unicode characters of the text; a broken UTF-8 piece counts
// as one character, as it would reach the server as one replacement character.
std::string_view first_characters(std::string_view text, size_t max_characters) {
    size_t pos = 0;
    // Steps over whole characters, so the cut never falls inside one. With a limit of 3, "aé€x"
    // advances by 1, 2 and 3 bytes and keeps the first 6.
    for (size_t count = 0; pos < text.size() && count < max_characters; ++count) pos += utf8_char_length(text, pos);
    return text.substr(0, pos);
}

// Hashed form: the server compares the item with its own copy and resends the slot
// when they differ, so sending no component hashes costs at most one slot update.
void write_hashed_item(PacketBuffer& buffer, const ItemStack& item) {
    // A count below 1 is treated as no item, which also keeps a negative count from turning into a
    // huge unsigned one below. The single 0 byte is then the item's whole form, with no id or
    // count after it.
    if (item.empty || item.count < 1) {
        packet_write_u8(buffer, 0);
        return;
    }
    packet_write_u8(buffer, 1);
    packet_write_varint(buffer, item.item_id);
    packet_write_varint(buffer, static_cast<uint32_t>(item.count));
    packet_write_varint(buffer, 0);  // component hashes added
    packet_write_varint(buffer, 0);  // component types removed
}

// Bounds a count before it drives a loop. A VarInt can carry a negative number, so both ends are
// checked.
Result<int32_t> read_patch_count(PacketReader& reader) {
    const int32_t count = TRY(packet_read_varint(reader));
    if (count < 0 || static_cast<size_t>(count) > kMaxPatchComponentCount)
        return invalid_data("te veel voorwerp-onderdelen");
    return count;
}

// Copies a received component patch into the form the creative slot packet wants, where each added
// component has its byte length in front of its data. The received form has no lengths, so a
// component's end is found only by parsing it: one with 3 bytes of data goes out as its type id,
// the number 3 and those 3 bytes. A failure leaves `out` partly written, so the caller must
// discard it.
Result<void> rebuild_creative_patch(PacketReader& reader, PacketBuffer& out) {
    const int32_t added = TRY(read_patch_count(reader));
    const int32_t removed = TRY(read_patch_count(reader));
    packet_write_varint(out, static_cast<uint32_t>(added));
    packet_write_varint(out, static_cast<uint32_t>(removed));
    ItemStack scratch;  // the component reader keeps what it reads; only its length counts here
    for (int32_t i = 0; i < added; ++i) {
        const int32_t type_id = TRY(packet_read_varint(reader));
        // Taken after the type id has been read, so the length covers the data alone. It points
        // into the received bytes, which must outlive this loop.
        const uint8_t* start = reader.position;
        TRY(read_item_component(reader, type_id, scratch));
        const size_t length = static_cast<size_t>(reader.position - start);
        packet_write_varint(out, static_cast<uint32_t>(type_id));
        packet_write_varint(out, static_cast<uint32_t>(length));
        packet_write_bytes(out, std::span<const uint8_t>(start, length));
    }
    // A removed component is only an id with no data to parse, so its range is checked here.
    for (int32_t i = 0; i < removed; ++i) {
        const int32_t type_id = TRY(packet_read_varint(reader));
        if (type_id < 0 || type_id >= kItemComponentTypeCount)
            return invalid_data(kUnknownItemComponentPrefix + std::to_string(type_id));
        packet_write_varint(out, static_cast<uint32_t>(type_id));
    }
    return {};
}

void restart_swing(HandSwing& swing) {
    // The unsigned cast turns the starting value -1 into a huge number, so only times 0, 1 and 2
    // count as just begun. A swing still at -1 is restarted, which changes nothing.
    const uint32_t time = static_cast<uint32_t>(swing.time);
    if (swing.swinging && time <= 2) return;  // a swing that has only just begun goes on
    swing.time = -1;
    swing.swinging = true;
}

// The local swing starts whatever becomes of the packet: outside the play phase, or when the send
// fails, the hand still moves on screen.
void swing_hand(const PlaySender& sender, HandSwing& swing) {
    restart_swing(swing);
    (void)send_arm_swing(sender);
}

}  // namespace

Result<void> send_arm_swing(const PlaySender& sender) { return send_in_play(sender, kPlaySbSwingArm, PacketBuffer{}); }

Result<void> send_player_abilities(const PlaySender& sender, uint8_t flags) {
    PacketBuffer body;
    packet_write_u8(body, flags);
    return send_in_play(sender, kPlaySbPlayerAbilities, body);
}

// Handles may be unset: the phase check and send_client_information test them before use.
PlaySender play_sender_of(const SessionHandles& handles) {
    return PlaySender{handles.conn_writer, handles.in_play, handles.settings};
}

// Ends the play phase for this sender. Without a writer there is no connection to close, so
// clearing the flag is enough; with both, the overload that takes the writer and the flag handles
// them together.
void conn_shutdown(const PlaySender& sender) {
    if (!sender.in_play) return;
    if (!sender.conn_writer) {
        sender.in_play->store(false);
        return;
    }
    conn_shutdown(*sender.conn_writer, *sender.in_play);
}

// Translates the client's face index to the protocol's number. Index 2 gives 0, and anything above
// 5 is treated as 5 and gives 3, so the table is never read past its end.
uint8_t protocol_face(uint8_t face_index) {
    static constexpr uint8_t kFaces[6] = {4, 5, 0, 1, 2, 3};
    return kFaces[face_index > 5 ? 5 : face_index];
}

// Packs x into the top 26 bits, z into the next 26 and y into the low 12. The masks cut off the
// sign bits of negative coordinates, which would otherwise spill into the neighbouring fields: x
// 1, y 64, z -1 gives 0x7FFFFFF040. Values that do not fit lose their high bits; y fits from -2048
// to 2047.
uint64_t pack_block_position(BlockPosition position) {
    return ((static_cast<uint64_t>(static_cast<uint32_t>(position.x)) & 0x3FFFFFF) << 38) |
           ((static_cast<uint64_t>(static_cast<uint32_t>(position.z)) & 0x3FFFFFF) << 12) |
           (static_cast<uint64_t>(static_cast<uint32_t>(position.y)) & 0xFFF);
}

// Gives nothing if any part of the patch cannot be read, so a half-built patch never gets out.
// Bytes left over after the patch are ignored.
std::optional<std::vector<uint8_t>> creative_patch_from_received(std::span<const uint8_t> received) {
    PacketReader reader = packet_reader(received);
    PacketBuffer out;
    if (!rebuild_creative_patch(reader, out).ok()) return std::nullopt;
    return std::move(out.bytes);
}

Result<void> send_attack(const PlaySender& sender, int32_t entity_id) {
    PacketBuffer body;
    // The cast keeps the bits, so a negative id becomes a five-byte VarInt instead of being
    // refused.
    packet_write_varint(body, static_cast<uint32_t>(entity_id));
    return send_in_play(sender, kPlaySbAttack, body);
}

Result<void> send_change_game_mode(const PlaySender& sender, uint8_t mode) {
    PacketBuffer body;
    packet_write_varint(body, mode);
    return send_in_play(sender, kPlaySbChangeGameMode, body);
}

Result<void> send_chat(const PlaySender& sender, std::string_view text) {
    // Trimming comes before the cut and the slash test, so outer white space does not use up the
    // character limit and "  /help" still counts as a command. A text of white space alone sends
    // nothing, which also means that there is a first character to look at below.
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty() || !in_play(sender)) return {};
    const std::string_view kept = first_characters(trimmed, kChatMaxCharacters);
    PacketBuffer body;
    if (kept.front() == '/') {
        // A command travels without its slash: "/time set day" is sent as "time set day". The
        // slash has already counted towards the character limit.
        packet_write_string(body, kept.substr(1));
        return send_in_play(sender, kPlaySbChatCommand, body);
    }
    packet_write_string(body, kept);
    packet_write_i64(body, clock_unix_nanos() / 1000000);  // 0 when the clock is before 1970
    packet_write_i64(body, 0);                              // salt
    packet_write_bool(body, false);                         // never signed
    packet_write_varint(body, 0);                           // acknowledged message count
    packet_write_bytes(body, std::array<uint8_t, 3>{});     // acknowledged bit set, 20 bits
    packet_write_u8(body, 0);                               // checksum
    return send_in_play(sender, kPlaySbChatMessage, body);
}

Result<void> send_respawn(const PlaySender& sender) {
    PacketBuffer body;
    // Action 0 of the client command packet is the request to respawn.
    packet_write_varint(body, 0);
    return send_in_play(sender, kPlaySbClientCommand, body);
}

Result<void> send_client_information(const PlaySender& sender, uint8_t view_distance) {
    // Stored before the phase check, so a change made outside the play phase is kept in the shared
    // settings although no packet goes out.
    if (sender.settings) sender.settings->view_distance.store(view_distance);
    if (!in_play(sender)) return {};
    return send_in_play(sender, kPlaySbClientInformation, build_client_information(view_distance));
}

Result<void> send_command_suggestion_request(const PlaySender& sender, int32_t transaction_id,
                                             std::string_view text) {
    if (!in_play(sender)) return {};
    PacketBuffer body;
    packet_write_varint(body, static_cast<uint32_t>(transaction_id));
    // Cut like chat but not trimmed, so a space at the end of the typed text reaches the server.
    packet_write_string(body, first_characters(text, kSuggestionMaxCharacters));
    return send_in_play(sender, kPlaySbCommandSuggestion, body);
}

// Writes the click, then the slots the caller lists as changed, then the item on the cursor. The
// lists are sent as given: slot numbers are neither checked nor sorted here.
Result<void> send_container_click(const PlaySender& sender, int32_t container_id, int32_t state_id, int16_t slot,
                                  uint8_t button, int32_t mode, std::span<const ChangedSlot> changed_slots,
                                  const ItemStack& carried) {
    if (!in_play(sender)) return {};
    PacketBuffer body;
    packet_write_varint(body, static_cast<uint32_t>(container_id));
    packet_write_varint(body, static_cast<uint32_t>(state_id));
    write_i16(body, slot);
    packet_write_u8(body, button);
    packet_write_varint(body, static_cast<uint32_t>(mode));
    // The count must match the entries that follow, as nothing else marks where they end and the
    // carried item begins.
    packet_write_varint(body, static_cast<uint32_t>(changed_slots.size()));
    for (const ChangedSlot& changed : changed_slots) {
        write_i16(body, changed.slot);
        write_hashed_item(body, changed.item);
    }
    write_hashed_item(body, carried);
    return send_in_play(sender, kPlaySbContainerClick, body);
}

Result<void> send_close_container(const PlaySender& sender, int32_t container_id) {
    PacketBuffer body;
    packet_write_varint(body, static_cast<uint32_t>(container_id));
    return send_in_play(sender, kPlaySbCloseContainer, body);
}

// The caller supplies the sequence number, which the server uses to acknowledge block changes, so
// it should come from the same counter as the one for using items.
Result<void> send_player_action(const PlaySender& sender, PlayerActionCode action, BlockPosition position, uint8_t face,
                                uint32_t sequence) {
    PacketBuffer body;
    packet_write_u8(body, static_cast<uint8_t>(action));
    packet_write_i64(body, pack_block_position(position));
    // Takes the client's face index, not the protocol's number; translating it beforehand would
    // map it twice.
    packet_write_u8(body, protocol_face(face));
    packet_write_varint(body, sequence);
    return send_in_play(sender, kPlaySbPlayerAction, body);
}

Result<void> send_player_command(const PlaySender& sender, int32_t entity_id, uint8_t action) {
    PacketBuffer body;
    packet_write_varint(body, static_cast<uint32_t>(entity_id));
    packet_write_u8(body, action);
    packet_write_u8(body, 0);  // jump boost
    return send_in_play(sender, kPlaySbPlayerCommand, body);
}

Result<void> send_player_input(const PlaySender& sender, const PlayerInput& input) {
    // One bit for each input held down, so a packet describes the complete state rather than a
    // change. Forward, jump and sprint together give 0x01 + 0x10 + 0x40 = 0x51.
    const uint8_t flags = static_cast<uint8_t>((input.forward ? 0x01 : 0) | (input.backward ? 0x02 : 0) |
                                               (input.left ? 0x04 : 0) | (input.right ? 0x08 : 0) |
                                               (input.jump ? 0x10 : 0) | (input.sneak ? 0x20 : 0) |
                                               (input.sprint ? 0x40 : 0));
    PacketBuffer body;
    packet_write_u8(body, flags);
    return send_in_play(sender, kPlaySbPlayerInput, body);
}

Result<void> send_set_held_item(const PlaySender& sender, uint8_t slot) {
    PacketBuffer body;
    write_i16(body, slot);
    return send_in_play(sender, kPlaySbSetHeldItem, body);
}

Result<void> send_creative_hotbar_slot(const PlaySender& sender, uint8_t hotbar_index, int32_t item_id) {
    PacketBuffer body;
    // The hotbar index counts from 0 and is shifted to the slot numbering of the inventory. It is
    // not range-checked, so the caller must pass a real hotbar position.
    write_i16(body, static_cast<int16_t>(hotbar_index + kCreativeHotbarFirstSlot));
    packet_write_varint(body, 1);  // count
    packet_write_varint(body, static_cast<uint32_t>(item_id));
    packet_write_varint(body, 0);  // components added
    packet_write_varint(body, 0);  // components removed
    return send_in_play(sender, kPlaySbCreativeSlot, body);
}

Result<void> send_creative_slot(const PlaySender& sender, int16_t slot, const ItemStack& stack) {
    // Checked early because re-encoding the component patch below means parsing it.
    if (!in_play(sender)) return {};
    PacketBuffer body;
    write_i16(body, slot);
    // A count of 0 ends the packet: no item id or patch may follow it.
    if (stack.empty || stack.count < 1) {
        packet_write_varint(body, 0);
        return send_in_play(sender, kPlaySbCreativeSlot, body);
    }
    packet_write_varint(body, static_cast<uint32_t>(stack.count));
    packet_write_varint(body, stack.item_id);
    // The patch is kept as it was received and has to be re-encoded for this direction. If there
    // is none, or it cannot be read, two zero counts are written instead, so the item is still
    // sent but without its component changes.
    std::optional<std::vector<uint8_t>> patch;
    if (stack.raw_patch) patch = creative_patch_from_received(*stack.raw_patch);
    if (patch) {
        packet_write_bytes(body, *patch);
    } else {
        packet_write_varint(body, 0);
        packet_write_varint(body, 0);
    }
    return send_in_play(sender, kPlaySbCreativeSlot, body);
}

Result<void> send_use_item(const PlaySender& sender, uint32_t sequence, float yaw, float pitch) {
    PacketBuffer body;
    packet_write_varint(body, 0);  // main hand
    packet_write_varint(body, sequence);
    packet_write_f32(body, yaw);
    packet_write_f32(body, pitch);
    return send_in_play(sender, kPlaySbUseItem, body);
}

// Sends a tick's movement, if any, and then the end-of-tick packet. That last packet goes out even
// without an update, but not when sending the movement has failed.
Result<void> send_movement(const SessionHandles& handles, const std::optional<MovementUpdate>& update) {
    const PlaySender sender = play_sender_of(handles);
    if (!in_play(sender)) return {};
    // While a teleport is pending the update is dropped entirely: no movement packet is sent and
    // the recorded position stays as it was. The tick still ends normally.
    const bool teleport_waiting = handles.pending_teleports && handles.pending_teleports->load() > 0;
    if (update && !teleport_waiting) {
        if (handles.sent_position) {
            // The lock keeps other threads from seeing a half-written position, and it is released
            // before the packet is sent. Only the parts present in the update are replaced, so a
            // pure rotation leaves x, y and z alone.
            std::lock_guard<std::mutex> guard(handles.sent_position->lock);
            if (update->has_position) {
                handles.sent_position->x = update->x;
                handles.sent_position->y = update->y;
                handles.sent_position->z = update->z;
            }
            if (update->has_rotation) {
                handles.sent_position->yaw = update->yaw;
                handles.sent_position->pitch = update->pitch;
            }
        }
        PacketBuffer body;
        if (update->has_position) {
            packet_write_f64(body, update->x);
            packet_write_f64(body, update->y);
            packet_write_f64(body, update->z);
        }
        if (update->has_rotation) {
            packet_write_f32(body, update->yaw);
            packet_write_f32(body, update->pitch);
        }
        packet_write_u8(body, static_cast<uint8_t>((update->on_ground ? 0x01 : 0) |
                                                   (update->horizontal_collision ? 0x02 : 0)));
        // The id tells the server which fields the body holds, so it must follow the same two
        // flags as the writes above. Position alone is three doubles and the flag byte, 25 bytes;
        // rotation alone is 9; with neither, only the flag byte remains.
        const int32_t id = update->has_position
                               ? (update->has_rotation ? int32_t{kPlaySbMovePlayerPosRot} : int32_t{kPlaySbMovePosition})
                               : (update->has_rotation ? int32_t{kPlaySbMoveRotation} : int32_t{kPlaySbMoveFlags});
        TRY(send_in_play(sender, id, body));
    }
    return send_in_play(sender, kPlaySbClientTickEnd, PacketBuffer{});
}

// Tries the targeted entity first, then the targeted block, then the held item by itself, and
// stops at the first that applies. Send errors are dropped. The returned hit is the block that was
// used, or an empty one in the other cases.
RaycastHit send_use_item_on_block(const std::optional<PlaySender>& sender, uint32_t& sequence,
                                  const UseRequest& request, HandSwing& swing) {
    // Without a writer neither the sequence nor the swing changes. Outside the play phase, though,
    // both still advance while the packets are dropped.
    if (!sender || !sender->conn_writer) return RaycastHit{};
    if (request.entity_targeted) {
        PacketBuffer body;
        packet_write_varint(body, static_cast<uint32_t>(request.entity_id));
        packet_write_varint(body, 0);  // interact
        packet_write_varint(body, 0);  // main hand
        packet_write_bool(body, request.interact_flag);
        (void)send_in_play(*sender, kPlaySbInteract, body);
        swing_hand(*sender, swing);
        return RaycastHit{};
    }
    if (request.block_target && request.block_target->hit) {
        const RaycastHit& target = *request.block_target;
        // Each sequenced packet takes a fresh number from the caller's counter. Starting at 7, the
        // block use gets 8 and an item use sent along with it gets 9; interacting with an entity
        // takes none.
        const uint32_t block_sequence = ++sequence;
        PacketBuffer body;
        packet_write_varint(body, 0);  // main hand
        packet_write_i64(body, pack_block_position(BlockPosition{target.x, target.y, target.z}));
        // Written as a VarInt here and as a plain byte in send_player_action. Faces 0 to 5 look
        // the same either way.
        packet_write_varint(body, protocol_face(target.face));
        packet_write_f32(body, target.hit_x);
        packet_write_f32(body, target.hit_y);
        packet_write_f32(body, target.hit_z);
        packet_write_bool(body, false);  // inside the block
        packet_write_bool(body, false);  // against the world border
        packet_write_varint(body, block_sequence);
        (void)send_in_play(*sender, kPlaySbUseItemOnBlock, body);
        // Follows the block packet, so the sequence numbers reach the writer in rising order.
        if (request.use_item_too) (void)send_use_item(*sender, ++sequence, request.yaw, request.pitch);
        swing_hand(*sender, swing);
        return target;
    }
    (void)send_use_item(*sender, ++sequence, request.yaw, request.pitch);
    // Using the item on its own does not start a swing here.
    return RaycastHit{};
}

// Any failure of the writer comes back to the caller, as in the three functions below.
Result<void> send_container_button(ConnWriter& writer, int32_t container_id, int32_t button_id) {
    PacketBuffer body;
    packet_write_varint(body, static_cast<uint32_t>(container_id));
    packet_write_varint(body, static_cast<uint32_t>(button_id));
    return send_body(writer, kPlaySbContainerButton, body);
}

Result<void> send_place_recipe(ConnWriter& writer, int32_t container_id, int32_t recipe_id, bool make_all) {
    PacketBuffer body;
    packet_write_varint(body, static_cast<uint32_t>(container_id));
    packet_write_varint(body, static_cast<uint32_t>(recipe_id));
    packet_write_bool(body, make_all);
    return send_body(writer, kPlaySbPlaceRecipe, body);
}

// The packet carries both flags, so a caller that changes one must pass the current value of the
// other as well.
Result<void> send_recipe_book_settings(ConnWriter& writer, uint8_t book_id, bool open, bool filtering) {
    PacketBuffer body;
    packet_write_varint(body, book_id);
    packet_write_bool(body, open);
    packet_write_bool(body, filtering);
    return send_body(writer, kPlaySbRecipeBookSettings, body);
}

// The index is not checked against any list of trades here, so the caller must pass a valid one.
Result<void> send_select_trade(ConnWriter& writer, int32_t index) {
    PacketBuffer body;
    packet_write_varint(body, static_cast<uint32_t>(index));
    return send_body(writer, kPlaySbSelectTrade, body);
}
