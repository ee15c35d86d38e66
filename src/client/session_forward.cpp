/*
 * Turns the events of a server session into messages on the game's channel. An event is dispatched
 * by its kind to a forward_event overload, which moves the payload into the matching message or
 * keeps it in the GameEventHandler for later events. That makes the order matter: dimension types
 * and timelines have to come before the dimension that uses them, and the dimension before its
 * chunks. Chunks are decoded here, so the game receives them ready, and failures are counted to
 * limit what is reported. The connection's handles take a separate path through
 * GameSessionHandler.
 */
#include "client/session_forward.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "client/kind_dispatch.h"
#include "world/chunk_decode.h"

namespace {

// A type that is not known gives no height rather than a guessed one; the chunk decoder and the
// WorldJoined message both receive that absence.
std::optional<DimensionHeight> dimension_of(const DimensionType& type) {
    if (!type.known) return std::nullopt;
    return DimensionHeight{type.min_y, type.height};
}

// The body of the first undecodable chunk of a connection, for a bug report; a write
// that fails is not worth telling anyone about.
void write_dump(const std::string& path, const std::vector<uint8_t>& body) {
    // Binary mode keeps the bytes unchanged on platforms that translate line ends, and truncation
    // leaves nothing of an older, longer dump behind the new one.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) file.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
}

// Decodes with the height the latest Dimension event left in the handler, so a chunk handled ahead
// of its dimension would be read with the previous one's. The body stays intact through decoding
// because a failure needs its bytes and size.
void on_chunk_data(GameEventHandler& handler, std::vector<uint8_t> body) {
    auto chunk = chunk_decode_packet(body, handler.dimension);
    if (chunk.ok()) {
        handler.game_channel.send(GameMessage{GameMessage::ChunkLoaded{std::move(chunk).value()}});
        return;
    }
    // The count before this failure decides what happens: 0 writes the dump and sends a line, 1
    // and 2 send a line only, and from 3 on the failure is silent.
    const uint32_t before = handler.chunk_failures;
    // The counter stops at its maximum. Wrapping round to 0 would overwrite the dump of the first
    // failure and start the lines again.
    if (handler.chunk_failures < UINT32_MAX) ++handler.chunk_failures;
    if (before == 0) write_dump(handler.dump_path, body);
    if (before < 3)
        handler.game_channel.send(GameMessage{
            GameMessage::TextLine{chunk_failure_line(chunk.error().message, handler.dimension, body.size())}});
}

// One plain function per kind of session event; each sends the game its record.
using E = SessionEvent;
using M = GameMessage;

// The result tells whether the channel took the message; a caller with a second message to send
// can stop on false.
bool send_game(GameEventHandler& to, GameMessage message) { return to.game_channel.send(std::move(message)); }

// The rest waits for the screens that show it; each brings its own record.
template <class Kind>
void forward_event(GameEventHandler&, Kind&) {}
// A plain overload is preferred over the template above when both match, so giving a kind its own
// function is enough to have it forwarded. A kind without one is dropped without any sign.
void forward_event(GameEventHandler& to, E::LoggedIn& e) {
    // The name is copied, not moved, because the line below still needs it. If the first send
    // fails, the line is skipped.
    if (!send_game(to, M::LoggedIn{e.name})) return;
    send_game(to, M::TextLine{"Ingelogd als " + e.name});
}
void forward_event(GameEventHandler& to, E::Dimension& e) {
    // Set before anything is sent, as the chunks that follow are decoded with it. An unknown type
    // clears the previous dimension's height instead of leaving it in force.
    to.dimension = dimension_of(e.dimension_type);
    const std::vector<JsonValue>& data = to.dimension_types.data;
    JsonValue dimension_data;
    // With four types, index 3 picks the last, while -1 and 4 leave the data at its default and
    // the join still goes out. The entry is copied because a later dimension change may ask for it
    // again.
    if (e.index >= 0 && size_t(e.index) < data.size()) dimension_data = data[size_t(e.index)];
    // The height and the timelines are copied as well, since the handler needs them for later
    // chunks and joins.
    send_game(to, M::WorldJoined{static_cast<uint64_t>(e.hashed_seed), to.dimension, std::move(dimension_data),
                                 to.timelines, e.name});
}
// Sends nothing by itself: the list waits in the handler until a Dimension event picks an entry by
// index. A new list replaces the old one whole.
void forward_event(GameEventHandler& to, E::DimensionTypes& e) { to.dimension_types = std::move(e.types); }
void forward_event(GameEventHandler& to, E::Timelines& e) { to.timelines = std::move(e.timelines); }
void forward_event(GameEventHandler& to, E::ChunkData& e) { on_chunk_data(to, std::move(e.body)); }
void forward_event(GameEventHandler& to, E::ChunkUnload& e) { send_game(to, M::ChunkUnloaded{e.chunk_x, e.chunk_z}); }
void forward_event(GameEventHandler& to, E::BlockChanges& e) { send_game(to, M::BlocksChanged{std::move(e.changes)}); }
// Unlike a chunk, the light body goes on as it came, so any decoding of it is left to the
// receiver.
void forward_event(GameEventHandler& to, E::LightData& e) { send_game(to, M::LightUpdate{std::move(e.body)}); }
void forward_event(GameEventHandler& to, E::WorldTime& e) { send_game(to, M::TimeUpdate{e.time, e.rate}); }
void forward_event(GameEventHandler& to, E::Entity& e) {
    // The message kind is named outright, so it does not depend on which alternative the packet's
    // type would convert to.
    send_game(to, GameMessage{std::in_place_type<M::EntityUpdate>, std::move(e.packet)});
}
void forward_event(GameEventHandler& to, E::PlayerEntityId& e) { send_game(to, M::LocalEntityId{e.entity_id}); }
void forward_event(GameEventHandler& to, E::PlayerPosition& e) {
    send_game(to, M::PlayerPosition{e.x, e.y, e.z, e.yaw, e.pitch});
}
void forward_event(GameEventHandler& to, E::GameMode& e) { send_game(to, M::GameModeChanged{e.game_mode}); }
void forward_event(GameEventHandler& to, E::Abilities& e) { send_game(to, M::Abilities{e.may_fly, e.flying}); }
void forward_event(GameEventHandler& to, E::PermissionLevel& e) { send_game(to, M::PermissionLevel{e.level}); }
void forward_event(GameEventHandler& to, E::Biomes& e) { send_game(to, M::BiomesReceived{std::move(e.biomes)}); }
void forward_event(GameEventHandler& to, E::CommandTree& e) { send_game(to, M::CommandTree{std::move(e.tree)}); }
void forward_event(GameEventHandler& to, E::CommandSuggestions& e) {
    send_game(to, M::CommandSuggestions{std::move(e.suggestions)});
}
void forward_event(GameEventHandler& to, E::Chat& e) { send_game(to, M::ChatMessage{std::move(e.text)}); }
// A notice becomes the same TextLine the client uses for its own lines, whereas chat has a message
// of its own, so the game can treat the two differently.
void forward_event(GameEventHandler& to, E::Notice& e) { send_game(to, M::TextLine{std::move(e.text)}); }
void forward_event(GameEventHandler& to, E::Health& e) { send_game(to, M::Health{e.health, e.food, e.saturation}); }
void forward_event(GameEventHandler& to, E::Attributes& e) { send_game(to, M::Attributes{std::move(e.attributes)}); }
void forward_event(GameEventHandler& to, E::ContainerContent& e) {
    send_game(to, M::ContainerContent{e.window_id, e.state_id, std::move(e.items), std::move(e.cursor)});
}
void forward_event(GameEventHandler& to, E::ContainerSlot& e) {
    send_game(to, M::ContainerSlot{e.window_id, e.state_id, e.slot, std::move(e.item)});
}
void forward_event(GameEventHandler& to, E::InventorySlot& e) {
    send_game(to, M::InventorySlot{e.slot, std::move(e.item)});
}
void forward_event(GameEventHandler& to, E::HeldSlot& e) { send_game(to, M::HeldSlot{e.slot}); }
void forward_event(GameEventHandler& to, E::BlockChangeAck& e) { send_game(to, M::BlockChangeAck{e.sequence}); }
void forward_event(GameEventHandler& to, E::VariantRegistry& e) {
    send_game(to, M::EntityVariants{std::move(e.registry)});
}
void forward_event(GameEventHandler& to, E::LevelEvent& e) {
    send_game(to, M::LevelEvent{e.event_type, e.position, e.data});
}
void forward_event(GameEventHandler& to, E::BlockEntityData& e) {
    send_game(to, M::BlockEntityData{e.position, std::move(e.data)});
}
void forward_event(GameEventHandler& to, E::BlockEvent& e) {
    send_game(to, M::BlockEvent{e.position, e.action, e.parameter});
}
void forward_event(GameEventHandler& to, E::BlockBreakProgress& e) {
    // The entity's id goes along as the breaker's, which the receiver uses to tell one breaker's
    // progress from another's.
    send_game(to, M::BlockBreakProgress{e.entity_id, e.position, e.stage});
}
void forward_event(GameEventHandler& to, E::RainLevel& e) {
    // Rain and thunder share one message; false stands for rain and true for thunder. The level is
    // clamped before it is sent, so the game only gets values from 0 to 1.
    send_game(to, M::WeatherLevel{false, weather_level_clamped(e.level)});
}
void forward_event(GameEventHandler& to, E::ThunderLevel& e) {
    send_game(to, M::WeatherLevel{true, weather_level_clamped(e.level)});
}
void forward_event(GameEventHandler& to, E::Sound& e) { send_game(to, M::SoundAt{std::move(e.sound)}); }
void forward_event(GameEventHandler& to, E::EntitySound& e) { send_game(to, M::EntitySound{std::move(e.sound)}); }
void forward_event(GameEventHandler& to, E::StopSound& e) {
    send_game(to, M::StopSound{e.category, std::move(e.name)});
}
void forward_event(GameEventHandler& to, E::Particles& e) { send_game(to, M::Particles{std::move(e.particles)}); }
void forward_event(GameEventHandler& to, E::Explosion& e) { send_game(to, M::Explosion{std::move(e.explosion)}); }
void forward_event(GameEventHandler& to, E::DamageTypes& e) { send_game(to, M::DamageTypes{std::move(e.effects)}); }
void forward_event(GameEventHandler& to, E::DamageEvent& e) {
    send_game(to, M::DamageEvent{e.entity_id, e.damage_type});
}
void forward_event(GameEventHandler& to, E::EffectAdded& e) {
    send_game(to, M::EffectAdded{e.entity_id, e.effect_id, e.amplifier, e.duration, e.flags});
}
void forward_event(GameEventHandler& to, E::EffectRemoved& e) {
    send_game(to, M::EffectRemoved{e.entity_id, e.effect_id});
}
void forward_event(GameEventHandler& to, E::Experience& e) {
    send_game(to, M::Experience{e.progress, e.level, e.total});
}
void forward_event(GameEventHandler& to, E::ActionBar& e) { send_game(to, M::ActionBar{std::move(e.text)}); }
void forward_event(GameEventHandler& to, E::Title& e) { send_game(to, M::Title{std::move(e.text)}); }
void forward_event(GameEventHandler& to, E::Subtitle& e) { send_game(to, M::Subtitle{std::move(e.text)}); }
void forward_event(GameEventHandler& to, E::TitleTimes& e) {
    send_game(to, M::TitleTimes{e.fade_in, e.stay, e.fade_out});
}
void forward_event(GameEventHandler& to, E::ClearTitles&) { send_game(to, M::ClearTitles{}); }
void forward_event(GameEventHandler& to, E::TabList& e) {
    send_game(to, M::TabList{std::move(e.header), std::move(e.footer)});
}
void forward_event(GameEventHandler& to, E::DeathMessage& e) { send_game(to, M::Death{std::move(e.text)}); }
void forward_event(GameEventHandler& to, E::OpenContainer& e) {
    send_game(to, M::OpenContainer{e.window_id, e.kind, std::move(e.title)});
}
void forward_event(GameEventHandler& to, E::CloseContainer& e) { send_game(to, M::CloseContainer{e.window_id}); }
void forward_event(GameEventHandler& to, E::ContainerProperty& e) {
    send_game(to, M::ContainerProperty{e.window_id, e.property, e.value});
}
void forward_event(GameEventHandler& to, E::CursorItem& e) { send_game(to, M::CursorItem{std::move(e.item)}); }
void forward_event(GameEventHandler& to, E::MerchantOffers& e) {
    send_game(to, M::MerchantOffers{e.window_id, std::move(e.offers), e.level, e.experience, e.regular_villager,
                                            e.can_restock});
}
void forward_event(GameEventHandler& to, E::OpenBook& e) { send_game(to, M::OpenBook{e.hand}); }
void forward_event(GameEventHandler& to, E::ItemTags& e) { send_game(to, M::ItemTags{std::move(e.tags)}); }
void forward_event(GameEventHandler& to, E::RecipesAdded& e) { send_game(to, M::RecipesAdded{std::move(e.additions)}); }
void forward_event(GameEventHandler& to, E::RecipesRemoved& e) {
    send_game(to, M::RecipesRemoved{std::move(e.display_ids)});
}
void forward_event(GameEventHandler& to, E::RecipeBookSettings& e) {
    M::RecipeBookSettings settings;
    // The flags are an array, which cannot be assigned as a whole. The copy is as long as the
    // event's array, so the message's must be at least that long.
    std::copy(std::begin(e.flags), std::end(e.flags), settings.flags);
    send_game(to, std::move(settings));
}
void forward_event(GameEventHandler& to, E::PlaceGhostRecipe& e) {
    send_game(to, M::GhostRecipe{std::move(e.display), e.container_id});
}
void forward_event(GameEventHandler& to, E::Scoreboard& e) { send_game(to, M::ScoreboardChange{std::move(e.event)}); }
void forward_event(GameEventHandler& to, E::BossBar& e) { send_game(to, M::BossBarChange{e.uuid, std::move(e.event)}); }
void forward_event(GameEventHandler& to, E::ServerFeatures& e) {
    send_game(to, M::ServerFeatures{std::move(e.names)});
}

// The handlers by kind, for dispatch_by_kind.
struct EventForwarder {
    // An overload has to be declared above this struct. One added below it would not be found from
    // here, and its events would go to the empty template without a compile error.
    template <class Kind>
    static void apply(GameEventHandler& to, Kind& event) { forward_event(to, event); }
};

}  // namespace

// With minimum -64, height 384 and a body of 1200 bytes, the dimension reads "Some((-64, 384))"
// and the line ends in "1200 bytes)"; without a known dimension it reads "None".
std::string chunk_failure_line(const std::string& error, const std::optional<DimensionHeight>& dimension,
                               size_t body_bytes) {
    std::string dimension_text = "None";
    if (dimension)
        dimension_text = "Some((" + std::to_string(dimension->min_y) + ", " + std::to_string(dimension->height) + "))";
    return "Chunk niet te lezen: " + error + " (dimensie " + dimension_text + ", " + std::to_string(body_bytes) +
           " bytes)";
}

float weather_level_clamped(float level) {
    // The level becomes a count of rain attempts a tick and a tint of the sky: a huge
    // level would stall the tick, a negative one darken the sky past black.
    if (std::isnan(level)) return 0.0f;
    // NaN has to be gone by now, because it compares false with both bounds and the clamp would
    // hand it back. 1.7 gives 1, -0.5 gives 0 and 0.4 stays.
    return std::clamp(level, 0.0f, 1.0f);
}

// The event is taken by value and passed on as a modifiable object, so the forwarders can move its
// payload out. The handler changes too, through its dimension data and failure count, so one
// handler must see a connection's events in their order.
void game_on_session_event(GameEventHandler& handler, SessionEvent event) {
    // With the game thread gone nothing is sent or kept, and nothing is worth decoding.
    if (!handler.game_channel.is_open()) return;
    dispatch_by_kind<EventForwarder>(handler, event.value);
}

void session_send_connection_event(const GameChannelSender& game_channel, SessionHandles handles) {
    game_channel.send(GameMessage{GameMessage::Connected{std::move(handles)}});
}

// The sender is copied into state and then moved into connection_sender_. Members are initialised
// in the order the class declares them, not the order written here, so state has to be declared
// first; otherwise the copy would be made from a moved-from sender. The failure count starts at 0,
// so each new handler can write a dump and send three lines again.
GameSessionHandler::GameSessionHandler(GameChannelSender game_channel)
    : state{game_channel, std::nullopt, 0, kChunkDumpFile, {}, {}}, connection_sender_(std::move(game_channel)) {}

void GameSessionHandler::on_event(SessionEvent event) { game_on_session_event(state, std::move(event)); }

// Goes straight to the channel without the open check that events get; the result of the send is
// ignored.
void GameSessionHandler::on_play_start(SessionHandles handles) {
    session_send_connection_event(connection_sender_, std::move(handles));
}
