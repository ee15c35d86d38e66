/*
 * Turns the bodies of decoder-backed play packets into session events. The dispatcher at the
 * bottom picks a row by packet id, has a decoder read the body and hands the result to the session
 * handler. The helpers above it serve rows with several fields or a failure rule of their own.
 * Failures take different routes: an error passed up through TRY reaches the caller, a dropped
 * result just raises no event, and some rows report through a notice or the diagnostics callback.
 */
#include "net/session_play_rows.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "net/command_tree.h"
#include "net/item_stack.h"
#include "platform/env.h"
#include "net/play_attributes.h"
#include "net/play_chat.h"
#include "net/play_sound.h"
#include "net/play_tags.h"
#include "net/play_trade.h"
#include "net/play_world.h"
#include "net/recipe_display.h"
#include "net/scoreboard.h"
#include "net/session.h"  // the time-update id, which the session's list holds

namespace {

// The callback is optional: with none set the line is dropped, so callers need no check of their
// own.
void diagnose(const PlayState& state, std::string_view line) {
    if (state.diagnostics) state.diagnostics(line);
}

// The container's slots as far as they read. A bad slot leaves the reader inside it,
// so the cursor item after the list is then taken as empty rather than guessed at.
void handle_container_content(PacketReader& reader, int32_t window, int32_t state_id,
                              SessionHandler& handler) {
    ItemStackList list = packet_read_item_stacks(reader);
    ItemStack cursor;
    if (list.error) {
        // The notice goes out before the content event, which still carries the slots that were
        // read.
        handler.on_event(SessionEvent::Notice{kItemsNoticePrefix + list.error->message});
    } else {
        // The list was read whole, so the reader now stands at the cursor item; if that item
        // fails, it becomes empty without a notice.
        cursor = packet_read_item_stack(reader).value_or(ItemStack{});
    }
    handler.on_event(SessionEvent::ContainerContent{window, state_id, std::move(list.items), std::move(cursor)});
}

// Takes the body rather than the dispatcher's reader because the diagnostic line dumps the bytes
// from the start. A sound that fails to decode raises no event, and only the positioned form can
// leave a diagnostic line.
void handle_sound(const PlayState& state, std::span<const uint8_t> body, SoundForm form,
                  SessionHandler& handler) {
    PacketReader reader = packet_reader(body);
    Result<DecodedSound> sound = decode_sound(reader, form);
    if (!sound) {
        // Read at the moment of the failure, so a test can switch it on and off.
        if (form == SoundForm::AtPosition && env_get("ZARN_DEBUG")) {
            diagnose(state, sound_diagnostic_line(sound.error(), body));
        }
        return;
    }
    // The type held in the decoded value picks the event, not the form that was asked for.
    if (SoundAtPosition* at = std::get_if<SoundAtPosition>(&sound.value())) {
        handler.on_event(SessionEvent::Sound{std::move(*at)});
    } else if (SoundAtEntity* entity = std::get_if<SoundAtEntity>(&sound.value())) {
        handler.on_event(SessionEvent::EntitySound{std::move(*entity)});
    }
}

// The default case stands for the teams packet: the caller passes just its five scoreboard ids. A
// new scoreboard id needs its own case here, or its body is read as teams.
Result<ScoreboardEvent> decode_scoreboard(int32_t id, std::span<const uint8_t> body) {
    switch (id) {
        case kPlayCbUpdateObjectives: return decode_update_objectives(body);
        case kPlayCbDisplayObjective: return decode_display_objective(body);
        case kPlayCbUpdateScore: return decode_update_score(body);
        case kPlayCbResetScore: return decode_reset_score(body);
        default: return decode_update_teams(body);
    }
}

// Reads every field before raising the event, so a body that breaks off halfway reports no partial
// trade list. Keeping the reads as separate statements also fixes the order in which the fields
// come off the reader.
Result<void> handle_merchant_offers(PacketReader& reader, SessionHandler& handler) {
    int32_t window = TRY(packet_read_varint(reader));
    std::vector<MerchantOffer> offers = TRY(decode_merchant_offers(reader));
    int32_t level = TRY(packet_read_varint(reader));
    int32_t experience = TRY(packet_read_varint(reader));
    bool regular = TRY(packet_read_bool(reader));
    bool restock = TRY(packet_read_bool(reader));
    handler.on_event(SessionEvent::MerchantOffers{window, std::move(offers), level, experience, regular, restock});
    return {};
}

// Two failure rules meet here: a bad window, state id or slot number is returned as an error,
// while a bad item merely skips the event and still counts as success.
Result<void> handle_container_slot(PacketReader& reader, SessionHandler& handler) {
    int32_t window = TRY(packet_read_varint(reader));
    int32_t state_id = TRY(packet_read_varint(reader));
    int16_t slot = TRY(packet_read_i16(reader));
    Result<ItemStack> item = packet_read_item_stack(reader);
    if (item) handler.on_event(SessionEvent::ContainerSlot{window, state_id, slot, std::move(item.value())});
    return {};
}

// Splits failures as the container slot does, but the slot number is a varint here and a 16-bit
// number there.
Result<void> handle_inventory_slot(PacketReader& reader, SessionHandler& handler) {
    int32_t slot = TRY(packet_read_varint(reader));
    Result<ItemStack> item = packet_read_item_stack(reader);
    if (item) handler.on_event(SessionEvent::InventorySlot{slot, std::move(item.value())});
    return {};
}

// The container id comes first in the body but last in the event. Failing to read that id is an
// error; an unreadable display is dropped.
Result<void> handle_ghost_recipe(PacketReader& reader, SessionHandler& handler) {
    int32_t container = TRY(packet_read_varint(reader));
    Result<RecipeDisplay> display = read_recipe_display(reader);
    if (display) handler.on_event(SessionEvent::PlaceGhostRecipe{std::move(display.value()), container});
    return {};
}

void handle_attributes(const PlayState& state, PacketReader& reader, SessionHandler& handler) {
    Result<int32_t> entity = packet_read_varint(reader);
    // The entity id is checked before the list is decoded, so packets about other entities cost a
    // single varint read.
    if (!entity || state.own_entity_id != entity.value()) return;
    Result<std::vector<AttributeValueEntry>> attributes = decode_attributes(reader);
    if (attributes) handler.on_event(SessionEvent::Attributes{std::move(attributes.value())});
}

}  // namespace

// For the body 0a ff the result ends in "[0a, ff]" and a line feed. A longer body is cut at the
// limit without a mark, and an empty one gives "[]".
std::string sound_diagnostic_line(const Error& error, std::span<const uint8_t> body) {
    std::string line = kSoundDiagnosticPrefix + error.message + " [";
    size_t shown = std::min(body.size(), kSoundDiagnosticBytes);
    for (size_t i = 0; i < shown; ++i) {
        char hex[8];
        // The widest piece is a comma, a space and two hex digits: five bytes with the terminator,
        // so it fits the buffer.
        std::snprintf(hex, sizeof hex, i ? ", %02x" : "%02x", body[i]);
        line += hex;
    }
    return line + "]\n";
}

// True means the id belongs to a row here, not that the body decoded: skipped bodies return true
// as well.
Result<bool> play_handle_decoded_row(PlayState& state, int32_t id, std::span<const uint8_t> body,
                                     SessionHandler& handler) {
    // Used by the rows that read field by field or whose decoder takes a reader; the others start
    // afresh from the body.
    PacketReader reader = packet_reader(body);
    switch (id) {
        case kPlayCbBlockUpdate: {
            Result<BlockChange> change = decode_block_update(body);
            // The single change is wrapped in a list of one, so handlers get the same event as for
            // a section update.
            if (change) handler.on_event(SessionEvent::BlockChanges{{change.value()}});
            return true;
        }
        case kPlayCbSectionBlocksUpdate: {
            Result<std::vector<BlockChange>> changes = decode_section_blocks_update(body);
            if (changes) handler.on_event(SessionEvent::BlockChanges{std::move(changes.value())});
            return true;
        }
        case kPlayCbBossBar: {
            BossBarPacket bar = TRY(decode_boss_bar(body));
            handler.on_event(SessionEvent::BossBar{bar.uuid, std::move(bar.event)});
            return true;
        }
        case kPlayCbUpdateObjectives:
        case kPlayCbDisplayObjective:
        case kPlayCbUpdateScore:
        case kPlayCbResetScore:
        case kPlayCbUpdateTeams:
            // On a decoding error TRY returns before the event is built, so the handler hears
            // nothing of it.
            handler.on_event(SessionEvent::Scoreboard{TRY(decode_scoreboard(id, body))});
            return true;
        case kPlayCbCommandSuggestions: {
            Result<CommandSuggestions> suggestions = decode_command_suggestions(reader);
            if (suggestions) handler.on_event(SessionEvent::CommandSuggestions{std::move(suggestions.value())});
            return true;
        }
        case kPlayCbCommandTree: {
            Result<CommandTree> tree = decode_commands_tree(reader);
            if (tree) {
                handler.on_event(SessionEvent::CommandTree{std::move(tree.value())});
            } else {
                // An unreadable tree still counts as handled; the notice is its only trace.
                handler.on_event(SessionEvent::Notice{kCommandTreeNoticePrefix + tree.error().message});
            }
            return true;
        }
        case kPlayCbContainerContent: {
            // Errors in these two ids are returned; from the item list on, the helper absorbs
            // failures.
            int32_t window = TRY(packet_read_varint(reader));
            int32_t state_id = TRY(packet_read_varint(reader));
            handle_container_content(reader, window, state_id, handler);
            return true;
        }
        case kPlayCbContainerSlot: TRY(handle_container_slot(reader, handler)); return true;
        case kPlayCbSetInventorySlot: TRY(handle_inventory_slot(reader, handler)); return true;
        case kPlayCbSetCursorItem: {
            Result<ItemStack> item = packet_read_item_stack(reader);
            if (item) handler.on_event(SessionEvent::CursorItem{std::move(item.value())});
            return true;
        }
        case kPlayCbExplosion: {
            Result<ExplosionData> explosion = decode_explosion(reader);
            if (explosion) handler.on_event(SessionEvent::Explosion{std::move(explosion.value())});
            return true;
        }
        case kPlayCbLevelParticles: {
            Result<LevelParticles> particles = decode_particles(reader);
            if (particles) handler.on_event(SessionEvent::Particles{std::move(particles.value())});
            return true;
        }
        case kPlayCbMerchantOffers: TRY(handle_merchant_offers(reader, handler)); return true;
        case kPlayCbPlaceGhostRecipe: TRY(handle_ghost_recipe(reader, handler)); return true;
        case kPlayCbPlayerChat: {
            Result<std::string> line = decode_player_chat(body);
            if (line) handler.on_event(SessionEvent::Chat{std::move(line.value())});
            return true;
        }
        case kPlayCbRecipeBookAdd: {
            Result<RecipeAdditions> additions = decode_recipe_book_add_packet(reader);
            if (additions) {
                handler.on_event(SessionEvent::RecipesAdded{std::move(additions.value())});
            } else {
                // Unlike the sound line, this one does not depend on ZARN_DEBUG.
                diagnose(state, kRecipeBookDiagnosticPrefix + additions.error().message + "\n");
            }
            return true;
        }
        case kPlayCbSoundEntity: handle_sound(state, body, SoundForm::AtEntity, handler); return true;
        case kPlayCbSound: handle_sound(state, body, SoundForm::AtPosition, handler); return true;
        case kPlayCbUpdateAttributes: handle_attributes(state, reader, handler); return true;
        case kPlayCbTimeUpdate: {
            std::optional<WorldTime> time = decode_time_update(body);
            if (time) handler.on_event(SessionEvent::WorldTime{time->time, time->rate});
            return true;
        }
        case kPlayCbUpdateTags: {
            Result<ItemTags> tags = decode_update_tags(reader);
            // An empty set is dropped like a failed one: neither raises an event.
            if (tags && !tags->empty()) handler.on_event(SessionEvent::ItemTags{std::move(tags.value())});
            return true;
        }
        default: return false;
    }
}
