/*
 * Runs a client session from login to its end and turns the server's play packets into events for
 * a SessionHandler. session_run logs in and configures, then session_play greets the server and
 * loops, reading and handling one packet at a time. A packet is offered to the entity decoder,
 * then to the decoded rows, and last to the switch in handle_inline, which also sends the answers
 * the server expects. PlayState keeps what must outlive a packet, and its handles are shared with
 * other threads, so the order of flags, stored position and sends matters. Each packet yields a
 * step that tells the loop to go on, to return to configuration or to end.
 */
#include "net/session.h"

#include <cmath>
#include <thread>
#include <utility>

#include "foundation/nbt.h"
#include "net/play_decode.h"
#include "net/packet_buffer.h"
#include "net/session_config.h"
#include "net/session_play_rows.h"
#include "base/terminal_text.h"
#include "net/text_component.h"
#include "base/utf8.h"

namespace {

constexpr std::string_view kRegisterChannel = "minecraft:register";
constexpr std::string_view kFeaturesChannel = "zarn:features";
constexpr std::string_view kHelloChannel = "zarn:hello";
constexpr std::string_view kClientVersion = "0.40.2";
// Sent as the answer to each finished chunk batch. It is a constant, so the requested rate does
// not follow how fast chunks are really processed.
constexpr float kChunksPerTick = 64.0f;

// Lower case for the scripts feature names can reasonably use: Latin, Greek and
// Cyrillic capitals map to their small letters; everything else stays.
char32_t lower_code_point(char32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp + 32;
    // 0xD7 is the multiplication sign, which sits among the capitals. Adding 32 would turn it into
    // the division sign, 0xF7.
    if ((cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)) return cp + 32;
    // Capitals are even here and their small letters the odd number after them, so setting the low
    // bit lowers a capital and leaves a small letter alone: 0x100 gives 0x101, and 0x101 stays.
    // 0x130, the dotted capital I, is left out because 0x131 is the dotless i and not its small
    // letter.
    if (cp >= 0x100 && cp <= 0x137 && cp != 0x130) return cp | 1;
    // The parity is reversed in this stretch: capitals are odd, so 0x139 gives 0x13A and 0x13A
    // stays. 0x138 and 0x149, on either side of it, are small letters without a single capital and
    // fall through unchanged.
    if (cp >= 0x139 && cp <= 0x148) return (cp & 1) ? cp + 1 : cp;
    if (cp >= 0x14A && cp <= 0x177) return cp | 1;
    // 0x3A2 is an unassigned gap among the Greek capitals.
    if (cp >= 0x391 && cp <= 0x3AB && cp != 0x3A2) return cp + 32;
    // These sixteen Cyrillic capitals lie 80 below their small letters, while the main alphabet on
    // the next line lies 32 below: 0x401 gives 0x451, but 0x410 gives 0x430.
    if (cp >= 0x400 && cp <= 0x40F) return cp + 80;
    if (cp >= 0x410 && cp <= 0x42F) return cp + 32;
    return cp;
}

std::string lower_case(std::string_view text) {
    std::string out;
    // None of the mappings above changes the UTF-8 length of a character, so the input's byte
    // count is also the size of the result.
    out.reserve(text.size());
    // The text came through the strict string reader, so every character is whole.
    for (size_t at = 0; at < text.size();) {
        const Utf8Char ch = utf8_decode(text, at);
        utf8_append(out, lower_code_point(ch.code_point));
        // The position counts bytes, so it moves on by the length of the decoded character. A step
        // of one would land inside a two-byte letter.
        at += ch.length;
    }
    return out;
}

// An unreadable string gives nothing, which makes parse_server_features give up the whole list.
// Lowering the case here makes names such as FlyMode and flymode come out equal, so later lookups
// need not care how a server writes them.
std::optional<std::string> next_server_feature(PacketReader& reader) {
    Result<std::string> name = packet_read_string(reader, kServerFeatureNameMax);
    if (!name) return std::nullopt;
    return lower_case(trim_white_space(name.value()));
}

float clamp01(float value) { return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value; }

// All fields are read before anything changes, so a short body fails without a sleep, an answer or
// a raised teleport count.
Result<void> handle_position(PlayState& state, PacketReader& reader, SessionHandler& handler) {
    int32_t teleport_id = TRY(packet_read_varint(reader));
    double x = TRY(packet_read_f64(reader));
    double y = TRY(packet_read_f64(reader));
    double z = TRY(packet_read_f64(reader));
    for (int i = 0; i < 3; ++i) TRY(packet_read_f64(reader));  // velocity, not used
    float yaw = TRY(packet_read_f32(reader));
    float pitch = TRY(packet_read_f32(reader));
    uint32_t flags = static_cast<uint32_t>(TRY(packet_read_i32(reader)));

    double cx, cy, cz, cyaw, cpitch;
    {
        // The lock covers just the copy. The sleep and the send further down run without it, so a
        // thread that needs the position is not held up by them.
        std::lock_guard guard(state.handles.sent_position->lock);
        const SentPosition& sent = *state.handles.sent_position;
        cx = sent.x, cy = sent.y, cz = sent.z, cyaw = sent.yaw, cpitch = sent.pitch;
    }
    // A set bit makes its field an offset from the last stored position: 1, 2 and 4 for x, y and
    // z, 8 and 16 for yaw and pitch. With flags 2, a stored y of 64 and a sent y of 3, the result
    // is y 67, while x and z are taken as sent.
    double ax = (flags & 1) ? cx + x : x;
    double ay = (flags & 2) ? cy + y : y;
    double az = (flags & 4) ? cz + z : z;
    float ayaw = (flags & 8) ? static_cast<float>(cyaw) + yaw : yaw;
    float apitch = (flags & 16) ? static_cast<float>(cpitch) + pitch : pitch;

    // Only the first placement waits. The sleep is on the thread that reads packets, so keep-alive
    // answers are put off for just as long.
    if (!state.first_position_answered && state.first_position_delay.count() > 0) {
        std::this_thread::sleep_for(state.first_position_delay);
    }
    // The answer repeats the position the client settles on, so the server can check
    // it against the one it sent; no separate movement packet follows.
    PacketBuffer confirm;
    // The cast keeps the bit pattern, so a negative id goes back to the server as the same 32 bits
    // it sent.
    packet_write_varint(confirm, static_cast<uint32_t>(teleport_id));
    packet_write_f64(confirm, ax);
    packet_write_f64(confirm, ay);
    packet_write_f64(confirm, az);
    packet_write_f32(confirm, ayaw);
    packet_write_f32(confirm, apitch);
    // The game thread holds back its movement reports from before the answer leaves
    // until it has applied the placement: counted first, or a tick in between could
    // still send a report of the old place after the answer.
    state.handles.pending_teleports->fetch_add(1);
    {
        // Storing the result at once lets a second relative placement build on this one, even if
        // the game thread has not yet applied the first.
        std::lock_guard guard(state.handles.sent_position->lock);
        SentPosition& sent = *state.handles.sent_position;
        sent.x = ax, sent.y = ay, sent.z = az, sent.yaw = ayaw, sent.pitch = apitch;
    }
    TRY(state.send(kPlaySbAcceptTeleport, confirm.bytes));
    // Goes out once, directly after the first accepted placement. The flag is set at the end of
    // the function, so it stays false if one of the two sends fails.
    if (!state.first_position_answered) TRY(state.send(kPlaySbPlayerLoaded, {}));
    handler.on_event(SessionEvent::PlayerPosition{ax, ay, az, ayaw, apitch});
    state.first_position_answered = true;
    return {};
}

// Returns nothing, so a join packet that does not decode cannot end the session.
void handle_join_game(PlayState& state, std::span<const uint8_t> body, SessionHandler& handler) {
    Result<JoinGameInfo> info = decode_join_game(body, *state.handles.dimension);
    if (!info) {
        // The handler still hears of a join and a dimension, but with empty values: no world name,
        // and a DimensionType whose known is false because no height range could be found. The own
        // entity id and the respawn setting keep their earlier values.
        handler.on_event(SessionEvent::JoinedWorld{std::nullopt, false, 0});
        handler.on_event(SessionEvent::Dimension{0, DimensionType{}, 0, {}});
        return;
    }
    handler.on_event(SessionEvent::JoinedWorld{info->dimension_name, true, info->game_mode});
    handler.on_event(SessionEvent::GameMode{info->game_mode});
    handler.on_event(SessionEvent::PlayerEntityId{info->entity_id});
    DimensionType type = dimension_type_of_join(state.dimension_types, info->dimension_type);
    // handle_inline compares this id with those in entity events and combat kills to recognise the
    // own player. respawn_screen decides in handle_health whether the client revives by itself.
    state.own_entity_id = info->entity_id;
    state.respawn_screen = info->respawn_screen;
    handler.on_event(SessionEvent::Dimension{info->hashed_seed, type, info->dimension_type, info->dimension_name});
}

// The float behind the event number is read only in the cases that use it, so rain starting or
// stopping, or an unknown event, does not fail when it is missing.
Result<void> handle_game_event(PlayState& state, PacketReader& reader, SessionHandler& handler) {
    uint8_t event = TRY(packet_read_u8(reader));
    switch (event) {
        case 1: handler.on_event(SessionEvent::RainLevel{0.0f}); return {};
        case 2: handler.on_event(SessionEvent::RainLevel{1.0f}); return {};
        case 3: {
            float value = TRY(packet_read_f32(reader));
            // NaN compares false both ways and lands on 0.
            float clamped = value >= 255.0f ? 255.0f : value > 0.0f ? value : 0.0f;
            // The clamp has to come before this cast, because converting a float that does not fit
            // in uint8_t is undefined behaviour. So 300 gives 255, -1 gives 0, and 1.9 is
            // truncated to 1.
            handler.on_event(SessionEvent::GameMode{static_cast<uint8_t>(clamped)});
            return {};
        }
        case 7: handler.on_event(SessionEvent::RainLevel{clamp01(TRY(packet_read_f32(reader)))}); return {};
        case 8: handler.on_event(SessionEvent::ThunderLevel{clamp01(TRY(packet_read_f32(reader)))}); return {};
        // Exactly 0 turns the respawn screen on, and another value turns it off, after which
        // handle_health asks for the respawn itself.
        case 11: state.respawn_screen = TRY(packet_read_f32(reader)) == 0.0f; return {};
        default: return {};
    }
}

Result<void> handle_health(PlayState& state, PacketReader& reader, SessionHandler& handler) {
    float health = TRY(packet_read_f32(reader));
    int32_t food = TRY(packet_read_varint(reader));
    // A missing saturation counts as 0, whereas a missing health or food value fails the packet.
    float saturation = packet_read_f32(reader).value_or(0.0f);
    handler.on_event(SessionEvent::Health{health, food, saturation});
    // With the respawn screen on, nothing is sent and the choice is left to the player. Otherwise
    // each health packet at or below 0 sends a request. The Health event has gone out by then, so
    // the handler learns of the death before it gets the notice.
    if (health <= 0.0f && !state.respawn_screen) {
        const uint8_t perform_respawn[] = {0};
        TRY(state.send(kPlaySbClientCommand, perform_respawn));
        handler.on_event(SessionEvent::Notice{kRespawnNotice});
    }
    return {};
}

void handle_plugin_message(PlayState& state, std::span<const uint8_t> body, SessionHandler& handler) {
    // The brand store is given each plugin message, whatever its channel, so this call must stay
    // ahead of the channel test that returns early.
    store_server_brand(*state.handles.server_brand, body);
    PacketReader reader = packet_reader(body);
    Result<std::string> channel = packet_read_string(reader, kPlayStringMax);
    if (!channel || channel.value() != kFeaturesChannel) return;
    // A damaged list raises no event at all, so the handler never sees part of one.
    if (std::optional<std::vector<std::string>> names = parse_server_features(reader)) {
        handler.on_event(SessionEvent::ServerFeatures{std::move(*names)});
    }
}

// The body is a changeable reference because chunk and light packets move it out undecoded. The
// reader is a view into that same body, so nothing may be read through it after such a move. A TRY
// that fails in a case ends the session through play_loop; fields that may be missing use value_or
// or a tested Result instead.
Result<PlayStep> handle_inline(PlayState& state, int32_t id, std::vector<uint8_t>& body,
                               SessionHandler& handler) {
    PacketReader reader = packet_reader(body);
    switch (id) {
        case kPlayCbBlockChangeAck:
            handler.on_event(SessionEvent::BlockChangeAck{TRY(packet_read_varint(reader))});
            break;
        case kPlayCbBlockDestruction: {
            int32_t entity = TRY(packet_read_varint(reader));
            BlockPosition position = TRY(read_block_position(reader));
            uint8_t stage = TRY(packet_read_u8(reader));
            handler.on_event(SessionEvent::BlockBreakProgress{entity, position, stage});
            break;
        }
        case kPlayCbBlockEntityData: {
            BlockPosition position = TRY(read_block_position(reader));
            int32_t kind = TRY(packet_read_varint(reader));
            JsonValue data = TRY(packet_read_nbt(reader));
            handler.on_event(SessionEvent::BlockEntityData{position, kind, std::move(data)});
            break;
        }
        case kPlayCbBlockEvent: {
            BlockPosition position = TRY(read_block_position(reader));
            uint8_t action = TRY(packet_read_u8(reader));
            uint8_t parameter = TRY(packet_read_u8(reader));
            int32_t block = TRY(packet_read_varint(reader));
            handler.on_event(SessionEvent::BlockEvent{position, action, parameter, block});
            break;
        }
        case kPlayCbChunkBatchFinished: {
            PacketBuffer answer;
            packet_write_f32(answer, kChunksPerTick);
            TRY(state.send(kPlaySbChunkBatchReceived, answer.bytes));
            // This is the running total of chunk packets, not the size of the batch, as the count
            // is not reset here. The handler can compare it with the number of chunks it has
            // worked through.
            handler.on_event(SessionEvent::ChunkBatchDone{state.chunk_packets});
            break;
        }
        case kPlayCbClearTitles: handler.on_event(SessionEvent::ClearTitles{}); break;
        case kPlayCbCloseContainer:
            handler.on_event(SessionEvent::CloseContainer{TRY(packet_read_varint(reader))});
            break;
        case kPlayCbContainerProperty: {
            int32_t window = TRY(packet_read_varint(reader));
            int16_t property = TRY(packet_read_i16(reader));
            int16_t value = TRY(packet_read_i16(reader));
            handler.on_event(SessionEvent::ContainerProperty{window, property, value});
            break;
        }
        case kPlayCbCookieRequest: {
            std::string identifier = TRY(packet_read_string(reader, kPlayStringMax));
            PacketBuffer answer;
            packet_write_string(answer, identifier);
            packet_write_u8(answer, 0);  // no cookie held
            TRY(state.send(kPlaySbCookieResponse, answer.bytes));
            break;
        }
        case kPlayCbResourcePackPush: {
            // The first 16 bytes identify the pack and are copied unchanged to the front of the
            // answer, so the server can tell which pack was declined. The rest of the body is left
            // unread.
            std::span<const uint8_t> uuid = TRY(packet_read_bytes(reader, 16));
            PacketBuffer answer{std::vector<uint8_t>(uuid.begin(), uuid.end())};
            packet_write_varint(answer, 1);  // declined
            TRY(state.send(kPlaySbResourcePack, answer.bytes));
            handler.on_event(SessionEvent::Notice{kResourcePackNotice});
            break;
        }
        case kPlayCbDamageEvent: {
            int32_t entity = TRY(packet_read_varint(reader));
            int32_t type = TRY(packet_read_varint(reader));
            handler.on_event(SessionEvent::DamageEvent{entity, type});
            break;
        }
        case kPlayCbDisconnect: {
            JsonValue reason = TRY(packet_read_nbt(reader));
            return PlayStep{PlayStepKind::Disconnected, text_component_to_plain(reason)};
        }
        case kPlayCbChatText: {
            Result<std::string> text = read_legacy_text(reader);
            // Unreadable text is dropped here and the session goes on, unlike in the system chat
            // case, where it fails the packet.
            if (text) handler.on_event(SessionEvent::Chat{std::move(text.value())});
            break;
        }
        case kPlayCbEntityEvent: {
            // The entity id is a plain 32-bit integer in this packet, not a varint as in the
            // damage and effect packets.
            int32_t entity = TRY(packet_read_i32(reader));
            uint8_t status = TRY(packet_read_u8(reader));
            // Statuses 24 to 28 on the own player stand for permission levels 0 to 4, so 26 gives
            // level 2. The general entity event below is raised in this case as well.
            if (state.own_entity_id == entity && status >= 24 && status <= 28) {
                handler.on_event(SessionEvent::PermissionLevel{static_cast<uint8_t>(status - 24)});
            }
            handler.on_event(SessionEvent::Entity{EntityPacket{EntityPacket::Event{entity, status}}});
            break;
        }
        case kPlayCbForgetChunk: {
            // z comes before x on the wire, the reverse of the event's order. Read the other way
            // round, a request to unload chunk x 3, z 5 would unload x 5, z 3.
            int32_t chunk_z = TRY(packet_read_i32(reader));
            int32_t chunk_x = TRY(packet_read_i32(reader));
            handler.on_event(SessionEvent::ChunkUnload{chunk_x, chunk_z});
            break;
        }
        case kPlayCbGameEvent: TRY(handle_game_event(state, reader, handler)); break;
        case kPlayCbKeepAlive: {
            // The eight bytes go back exactly as they came, so their value and byte order never
            // need decoding.
            std::span<const uint8_t> keep_alive = TRY(packet_read_bytes(reader, 8));
            TRY(state.send(kPlaySbKeepAlive, keep_alive));
            break;
        }
        case kPlayCbChunkData:
            handler.on_event(SessionEvent::ChunkData{std::move(body)});
            state.chunk_packets += 1;
            break;
        case kPlayCbLevelEvent: {
            int32_t type = TRY(packet_read_i32(reader));
            BlockPosition position = TRY(read_block_position(reader));
            int32_t data = TRY(packet_read_i32(reader));
            handler.on_event(SessionEvent::LevelEvent{type, position, data});
            break;
        }
        case kPlayCbLightUpdate: handler.on_event(SessionEvent::LightData{std::move(body)}); break;
        case kPlayCbJoinGame: handle_join_game(state, body, handler); break;
        case kPlayCbOpenBook: handler.on_event(SessionEvent::OpenBook{TRY(packet_read_varint(reader))}); break;
        case kPlayCbOpenScreen: {
            int32_t window = TRY(packet_read_varint(reader));
            int32_t kind = TRY(packet_read_varint(reader));
            // A container whose title cannot be read still opens, with an empty title. The window
            // and kind are required.
            std::string title = read_legacy_text(reader).value_or(std::string());
            handler.on_event(SessionEvent::OpenContainer{window, kind, std::move(title)});
            break;
        }
        case kPlayCbPing: {
            std::span<const uint8_t> ping = TRY(packet_read_bytes(reader, 4));
            TRY(state.send(kPlaySbPong, ping));
            break;
        }
        case kPlayCbAbilities: {
            uint8_t flags = TRY(packet_read_u8(reader));
            // Bit 4 fills the first field and bit 2 the second: flags 6 set both, flags 4 just the
            // first.
            handler.on_event(SessionEvent::Abilities{(flags & 4) != 0, (flags & 2) != 0});
            break;
        }
        case kPlayCbCombatKill: {
            int32_t player = TRY(packet_read_varint(reader));
            std::string message = TRY(read_legacy_text(reader));
            // When the respawn screen is off, handle_health revives the player at once and the
            // death message is not reported. The text is read before this test, so a malformed one
            // fails the packet either way.
            if (state.own_entity_id == player && state.respawn_screen) {
                handler.on_event(SessionEvent::DeathMessage{std::move(message)});
            }
            break;
        }
        case kPlayCbPlayerPosition: TRY(handle_position(state, reader, handler)); break;
        case kPlayCbRecipeBookRemove: {
            size_t count = TRY(packet_read_count(reader, 65536));
            std::vector<int32_t> ids;
            // The count is just the server's claim. Each id takes at least one byte, so the bytes
            // left are an upper limit: a count of 65536 with 10 bytes remaining reserves 10
            // places, and the loop then fails when the bytes run out.
            ids.reserve(std::min(count, reader.remaining));
            for (size_t i = 0; i < count; ++i) ids.push_back(TRY(packet_read_varint(reader)));
            handler.on_event(SessionEvent::RecipesRemoved{std::move(ids)});
            break;
        }
        case kPlayCbRecipeBookSettings: {
            SessionEvent::RecipeBookSettings settings;
            for (bool& flag : settings.flags) flag = TRY(packet_read_bool(reader));
            handler.on_event(std::move(settings));
            break;
        }
        case kPlayCbRemoveEffect: {
            int32_t entity = TRY(packet_read_varint(reader));
            int32_t effect = TRY(packet_read_varint(reader));
            handler.on_event(SessionEvent::EffectRemoved{entity, effect});
            break;
        }
        case kPlayCbRespawn: {
            // Only the dimension is renewed here. The own entity id and the respawn setting stay
            // as they were, since this packet does not touch them.
            RespawnInfo info = decode_respawn(body, *state.handles.dimension);
            DimensionType type = dimension_type_of_join(state.dimension_types, info.dimension_type);
            handler.on_event(SessionEvent::Dimension{info.hashed_seed, type, info.dimension_type, info.dimension_name});
            break;
        }
        case kPlayCbActionBar: handler.on_event(SessionEvent::ActionBar{TRY(read_legacy_text(reader))}); break;
        case kPlayCbSetExperience: {
            float progress = TRY(packet_read_f32(reader));
            int32_t level = TRY(packet_read_varint(reader));
            int32_t total = TRY(packet_read_varint(reader));
            handler.on_event(SessionEvent::Experience{progress, level, total});
            break;
        }
        case kPlayCbSetHealth: TRY(handle_health(state, reader, handler)); break;
        case kPlayCbSetHeldSlot: handler.on_event(SessionEvent::HeldSlot{TRY(packet_read_varint(reader))}); break;
        case kPlayCbSubtitle: handler.on_event(SessionEvent::Subtitle{TRY(read_legacy_text(reader))}); break;
        case kPlayCbTitle: handler.on_event(SessionEvent::Title{TRY(read_legacy_text(reader))}); break;
        case kPlayCbTitleTimes: {
            int32_t fade_in = TRY(packet_read_i32(reader));
            int32_t stay = TRY(packet_read_i32(reader));
            int32_t fade_out = TRY(packet_read_i32(reader));
            handler.on_event(SessionEvent::TitleTimes{fade_in, stay, fade_out});
            break;
        }
        // Nothing is sent yet: play_loop performs the switch, because it holds the connection and
        // the configuration stage.
        case kPlayCbStartConfiguration: return PlayStep{PlayStepKind::Reconfigure, {}};
        case kPlayCbStopSound: {
            uint8_t flags = TRY(packet_read_u8(reader));
            SessionEvent::StopSound stop;
            // Each bit announces one field, the category before the name. With flags 3 both are
            // read in that order, and with flags 0 both stay empty and no bytes follow.
            if (flags & 1) stop.category = TRY(packet_read_varint(reader));
            if (flags & 2) {
                std::string name = TRY(packet_read_string(reader, kPlayStringMax));
                stop.name = std::string(strip_minecraft_prefix(name));
            }
            handler.on_event(std::move(stop));
            break;
        }
        case kPlayCbSystemChat: {
            std::string text = TRY(read_legacy_text(reader));
            // A missing overlay flag counts as false, which makes the text ordinary chat. An empty
            // chat line is dropped, but an empty overlay is passed on, so it can replace the line
            // shown before.
            bool overlay = packet_read_bool(reader).value_or(false);
            if (overlay) {
                handler.on_event(SessionEvent::ActionBar{std::move(text)});
            } else if (!text.empty()) {
                handler.on_event(SessionEvent::Chat{std::move(text)});
            }
            break;
        }
        case kPlayCbTabList: {
            std::string header = TRY(read_legacy_text(reader));
            std::string footer = TRY(read_legacy_text(reader));
            handler.on_event(SessionEvent::TabList{std::move(header), std::move(footer)});
            break;
        }
        case kPlayCbUpdateEffect: {
            int32_t entity = TRY(packet_read_varint(reader));
            int32_t effect = TRY(packet_read_varint(reader));
            int32_t amplifier = TRY(packet_read_varint(reader));
            int32_t duration = TRY(packet_read_varint(reader));
            uint8_t flags = TRY(packet_read_u8(reader));
            handler.on_event(SessionEvent::EffectAdded{entity, effect, amplifier, duration, flags});
            break;
        }
        default: break;  // not ours to look at
    }
    return PlayStep{};
}

}  // namespace

// The list is all or nothing: an unreadable count, too many names or one bad name gives nothing. A
// count of 0 is valid and gives an empty list.
std::optional<std::vector<std::string>> parse_server_features(PacketReader& reader) {
    Result<int32_t> count = packet_read_varint(reader);
    if (!count) return std::nullopt;
    // Unsigned, a negative count becomes a huge one, -1 for instance 4294967295, so a single
    // comparison rejects negative and oversized counts. It must come before the reserve, which
    // would otherwise allocate whatever the server claims.
    uint32_t wanted = static_cast<uint32_t>(count.value());
    if (wanted > kServerFeaturesMax) return std::nullopt;
    std::vector<std::string> names;
    names.reserve(wanted);
    for (uint32_t i = 0; i < wanted; ++i) {
        std::optional<std::string> name = next_server_feature(reader);
        if (!name) return std::nullopt;
        names.push_back(std::move(*name));
    }
    return names;
}

// The parts made here are held by shared pointers, so a thread with a copy of the handles can
// still use them after the session has returned. in_play starts true although configuration is yet
// to run; play_loop clears it for later returns to configuration, and session_play has it shut
// down at the end.
SessionHandles session_new_handles(std::shared_ptr<ConnWriter> writer, std::shared_ptr<ClientSettings> settings) {
    SessionHandles handles;
    handles.conn_writer = std::move(writer);
    handles.in_play = std::make_shared<std::atomic<bool>>(true);
    handles.sent_position = std::make_shared<SentPosition>();
    handles.pending_teleports = std::make_shared<std::atomic<uint32_t>>(0);
    handles.dimension = std::make_shared<CurrentDimension>();
    handles.server_brand = std::make_shared<ServerBrand>();
    handles.settings = std::move(settings);
    return handles;
}

// Registers the channel that handle_plugin_message listens on, then sends the client version on
// the hello channel. Both travel as plugin messages, and a failed first send skips the second.
Result<void> session_send_plugin_greeting(const PacketSend& send) {
    PacketBuffer registration;
    packet_write_string(registration, kRegisterChannel);
    // The channel list is raw bytes: no length prefix, no terminator.
    registration.bytes.insert(registration.bytes.end(), kFeaturesChannel.begin(), kFeaturesChannel.end());
    TRY(send(kPlaySbPluginMessage, registration.bytes));
    PacketBuffer hello;
    packet_write_string(hello, kHelloChannel);
    packet_write_string(hello, kClientVersion);
    TRY(send(kPlaySbPluginMessage, hello.bytes));
    return {};
}

// The packet is taken by value, so handle_inline can move its body to the handler without a copy.
Result<PlayStep> play_handle_packet(PlayState& state, ReceivedPacket packet, SessionHandler& handler) {
    // There is no return here, so a plugin message also passes through the steps below. Its body
    // is still whole, since the helper gets a read-only view.
    if (packet.id == kPlayCbPluginMessage) handle_plugin_message(state, packet.body, handler);
    // Entity packets first; one that does not decode is dropped like a skipped row.
    if (std::optional<Result<EntityPacket>> entity = session_decode_entity_packet(packet.id, packet.body)) {
        if (*entity) handler.on_event(SessionEvent::Entity{std::move(entity->value())});
        return PlayStep{};
    }
    // A true result means a row has taken the packet. An id handled both there and in
    // handle_inline would therefore never reach its case in the switch. An error here fails the
    // packet.
    if (TRY(play_handle_decoded_row(state, packet.id, packet.body, handler))) return PlayStep{};
    return handle_inline(state, packet.id, packet.body, handler);
}

namespace {

// A failed answer may be the server having left with a disconnect we have not read
// yet: its reason, else the error.
Result<PlayStep> disconnect_or(Connection& connection, Error error) {
    // A reason that is found turns the error into a successful step of kind Disconnected. Callers
    // wrap this function in TRY, so they either return the original error or go on with a step
    // whose reason is filled.
    if (std::optional<std::string> reason = session_reason_sent_before(connection, kPlayCbDisconnect))
        return PlayStep{PlayStepKind::Disconnected, std::move(*reason)};
    return error;
}

Result<std::string> play_loop(Connection& connection, PlayState& state, SessionHandler& handler,
                              const SessionStages& stages) {
    for (;;) {
        // A failed read returns its error directly. disconnect_or serves failures in handling or
        // sending, when packets that have already arrived may still hold the server's reason.
        ReceivedPacket packet = TRY(conn_read_packet(connection));
        Result<PlayStep> handled = play_handle_packet(state, std::move(packet), handler);
        PlayStep step = handled ? std::move(handled).value() : TRY(disconnect_or(connection, std::move(handled).error()));
        if (step.kind == PlayStepKind::Disconnected) return std::move(step.reason);
        if (step.kind != PlayStepKind::Reconfigure) continue;

        // Cleared before the acknowledgement leaves, because after it the server expects
        // configuration packets and no more play packets. Holders of the handles see the change
        // through the shared flag. It becomes true again only when configuration has succeeded.
        state.handles.in_play->exchange(false);
        if (Result<void> acknowledged = state.send(kPlaySbConfigurationAck, {}); !acknowledged)
            return TRY(disconnect_or(connection, std::move(acknowledged).error())).reason;
        // The deadline bounds the configuration stage alone. It is removed as soon as the stage
        // returns, before the outcome is looked at, because play may wait for a packet without a
        // limit.
        conn_set_deadline(connection, stages.setup_deadline);
        // The stage is handed the state's own dimension types, so a join or respawn after the
        // reconfiguration looks up its type in the list the stage leaves there.
        StageOutcome outcome = stages.configure(connection, *connection.writer, handler, state.dimension_types,
                                                *state.handles.server_brand);
        connection.deadline.reset();
        // A failure is returned as an error, while a disconnect is a normal result holding the
        // server's reason, so the caller can tell the two endings apart.
        if (outcome.end == StageEnd::Failed) return std::move(outcome.error);
        if (outcome.end == StageEnd::Disconnected) return std::move(outcome.reason);
        state.handles.in_play->exchange(true);
    }
}

}  // namespace

Result<std::string> session_play(Connection& connection, SessionHandler& handler,
                                 const SessionStages& stages,
                                 std::vector<DimensionType> dimension_types, SessionHandles handles) {
    std::shared_ptr<ConnWriter> writer = connection.writer;
    PlayState state;
    state.dimension_types = std::move(dimension_types);
    state.handles = std::move(handles);
    // The function holds its own share of the writer and not a reference to the connection, so a
    // copy of it keeps the writer alive.
    state.send = [writer](int32_t id, std::span<const uint8_t> body) {
        return conn_send_packet(*writer, id, body);
    };
    // The handler gets the handles before the greeting is sent and the first packet is read, so it
    // has them when the first play event arrives.
    handler.on_play_start(state.handles);

    // The lambda catches each way out of the greeting and the loop, including the early returns
    // hidden in TRY. Written directly in session_play, those returns would skip the shutdown
    // below.
    Result<std::string> result = [&]() -> Result<std::string> {
        if (Result<void> greeted = session_send_plugin_greeting(state.send); !greeted)
            return TRY(disconnect_or(connection, std::move(greeted).error())).reason;
        return play_loop(connection, state, handler, stages);
    }();
    // Whoever still holds the handles must see that play is over, and their sends
    // must fail rather than go out on a connection the session has left.
    conn_shutdown(*writer, *state.handles.in_play);
    return result;
}

Result<std::string> session_run(const std::string& host, uint16_t port, const std::string& name,
                                SessionHandler& handler, const SessionStages& stages,
                                std::shared_ptr<ClientSettings> settings) {
    LoginStageResult login = TRY(stages.login(host, port, name, handler, *settings));
    // A login that succeeds as a call but brings no connection means the server turned the client
    // away, so its reason is the session's result and not an error.
    if (!login.connection) return std::move(login.disconnect_reason);
    Connection connection = std::move(*login.connection);
    // The handles exist before configuration because that stage is given the server brand stored
    // in them. The settings can be moved now, as the login stage that borrowed them has finished.
    SessionHandles handles = session_new_handles(connection.writer, std::move(settings));
    std::vector<DimensionType> dimension_types;
    StageOutcome outcome =
        stages.configure(connection, *connection.writer, handler, dimension_types, *handles.server_brand);
    // A session that ends in this stage never reaches on_play_start, so the handler sees no start
    // of play for it.
    if (outcome.end == StageEnd::Failed) return std::move(outcome.error);
    if (outcome.end == StageEnd::Disconnected) return std::move(outcome.reason);
    // A deadline left over from the set-up stages must be gone before play, or it would cut off a
    // session that merely lasts longer than the set-up may take.
    connection.deadline.reset();
    return session_play(connection, handler, stages, std::move(dimension_types), std::move(handles));
}
