#include "client/session_forward.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "world/chunk_decode.h"

namespace {

std::optional<DimensionHeight> dimension_of(const DimensionType& type) {
    if (!type.known) return std::nullopt;
    return DimensionHeight{type.min_y, type.height};
}

// The body of the first undecodable chunk of a connection, for a bug report; a write
// that fails is not worth telling anyone about.
void write_dump(const std::string& path, const std::vector<uint8_t>& body) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) file.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
}

void on_chunk_data(GameEventHandler& handler, std::vector<uint8_t> body) {
    auto chunk = chunk_decode_packet(body, handler.dimension);
    if (chunk.ok()) {
        handler.game_channel.send(GameMessage{GameMessage::ChunkLoaded{std::move(chunk).value()}});
        return;
    }
    const uint32_t before = handler.chunk_failures;
    if (handler.chunk_failures < UINT32_MAX) ++handler.chunk_failures;
    if (before == 0) write_dump(handler.dump_path, body);
    if (before < 3)
        handler.game_channel.send(GameMessage{
            GameMessage::TextLine{chunk_failure_line(chunk.error().message, handler.dimension, body.size())}});
}

}  // namespace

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
    return std::clamp(level, 0.0f, 1.0f);
}

void game_on_session_event(GameEventHandler& handler, SessionEvent event) {
    // With the game thread gone nothing is sent or kept, and nothing is worth decoding.
    if (!handler.game_channel.is_open()) return;
    const GameChannelSender& out = handler.game_channel;
    auto send = [&out](auto message) { return out.send(GameMessage{std::move(message)}); };
    using E = SessionEvent;
    using M = GameMessage;
    std::visit(
        [&](auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, E::LoggedIn>) {
                if (!send(M::LoggedIn{e.name})) return;
                send(M::TextLine{"Ingelogd als " + e.name});
            } else if constexpr (std::is_same_v<T, E::ConfigurationDone> || std::is_same_v<T, E::JoinedWorld> ||
                                 std::is_same_v<T, E::ChunkBatchDone>) {
            } else if constexpr (std::is_same_v<T, E::Dimension>) {
                handler.dimension = dimension_of(e.dimension_type);
                const std::vector<JsonValue>& data = handler.dimension_types.data;
                JsonValue dimension_data;
                if (e.index >= 0 && size_t(e.index) < data.size()) dimension_data = data[size_t(e.index)];
                send(M::WorldJoined{static_cast<uint64_t>(e.hashed_seed), handler.dimension, std::move(dimension_data),
                                    handler.timelines, e.name});
            } else if constexpr (std::is_same_v<T, E::DimensionTypes>) {
                handler.dimension_types = std::move(e.types);
            } else if constexpr (std::is_same_v<T, E::Timelines>) {
                handler.timelines = std::move(e.timelines);
            } else if constexpr (std::is_same_v<T, E::ChunkData>) {
                on_chunk_data(handler, std::move(e.body));
            } else if constexpr (std::is_same_v<T, E::ChunkUnload>) {
                send(M::ChunkUnloaded{e.chunk_x, e.chunk_z});
            } else if constexpr (std::is_same_v<T, E::BlockChanges>) {
                send(M::BlocksChanged{std::move(e.changes)});
            } else if constexpr (std::is_same_v<T, E::LightData>) {
                send(M::LightUpdate{std::move(e.body)});
            } else if constexpr (std::is_same_v<T, E::WorldTime>) {
                send(M::TimeUpdate{e.time, e.rate});
            } else if constexpr (std::is_same_v<T, E::Entity>) {
                send(M::EntityUpdate{std::move(e.packet)});
            } else if constexpr (std::is_same_v<T, E::PlayerEntityId>) {
                send(M::LocalEntityId{e.entity_id});
            } else if constexpr (std::is_same_v<T, E::PlayerPosition>) {
                send(M::PlayerPosition{e.x, e.y, e.z, e.yaw, e.pitch});
            } else if constexpr (std::is_same_v<T, E::GameMode>) {
                send(M::GameModeChanged{e.game_mode});
            } else if constexpr (std::is_same_v<T, E::Abilities>) {
                send(M::Abilities{e.may_fly, e.flying});
            } else if constexpr (std::is_same_v<T, E::PermissionLevel>) {
                send(M::PermissionLevel{e.level});
            } else if constexpr (std::is_same_v<T, E::Biomes>) {
                send(M::BiomesReceived{std::move(e.biomes)});
            } else if constexpr (std::is_same_v<T, E::CommandTree>) {
                send(M::CommandTree{std::move(e.tree)});
            } else if constexpr (std::is_same_v<T, E::CommandSuggestions>) {
                send(M::CommandSuggestions{std::move(e.suggestions)});
            } else if constexpr (std::is_same_v<T, E::Chat>) {
                send(M::TextLine{"[chat] " + e.text});
            } else if constexpr (std::is_same_v<T, E::Notice>) {
                send(M::TextLine{std::move(e.text)});
            } else if constexpr (std::is_same_v<T, E::Health>) {
                send(M::Health{e.health, e.food, e.saturation});
            } else if constexpr (std::is_same_v<T, E::Attributes>) {
                send(M::Attributes{std::move(e.attributes)});
            } else if constexpr (std::is_same_v<T, E::ContainerContent>) {
                send(M::ContainerContent{e.window_id, e.state_id, std::move(e.items), std::move(e.cursor)});
            } else if constexpr (std::is_same_v<T, E::ContainerSlot>) {
                send(M::ContainerSlot{e.window_id, e.state_id, e.slot, std::move(e.item)});
            } else if constexpr (std::is_same_v<T, E::InventorySlot>) {
                send(M::InventorySlot{e.slot, std::move(e.item)});
            } else if constexpr (std::is_same_v<T, E::HeldSlot>) {
                send(M::HeldSlot{e.slot});
            } else if constexpr (std::is_same_v<T, E::BlockChangeAck>) {
                send(M::BlockChangeAck{e.sequence});
            } else if constexpr (std::is_same_v<T, E::VariantRegistry>) {
                send(M::EntityVariants{std::move(e.registry)});
            } else if constexpr (std::is_same_v<T, E::LevelEvent>) {
                send(M::LevelEvent{e.event_type, e.position, e.data});
            } else if constexpr (std::is_same_v<T, E::BlockEntityData>) {
                send(M::BlockEntityData{e.position, std::move(e.data)});
            } else if constexpr (std::is_same_v<T, E::BlockEvent>) {
                send(M::BlockEvent{e.position, e.action, e.parameter});
            } else if constexpr (std::is_same_v<T, E::BlockBreakProgress>) {
                send(M::BlockBreakProgress{e.entity_id, e.position, e.stage});
            } else if constexpr (std::is_same_v<T, E::RainLevel>) {
                send(M::WeatherLevel{false, weather_level_clamped(e.level)});
            } else if constexpr (std::is_same_v<T, E::ThunderLevel>) {
                send(M::WeatherLevel{true, weather_level_clamped(e.level)});
            } else if constexpr (std::is_same_v<T, E::Sound>) {
                send(M::SoundAt{std::move(e.sound)});
            } else if constexpr (std::is_same_v<T, E::EntitySound>) {
                send(M::EntitySound{std::move(e.sound)});
            } else if constexpr (std::is_same_v<T, E::StopSound>) {
                send(M::StopSound{e.category, std::move(e.name)});
            } else if constexpr (std::is_same_v<T, E::Particles>) {
                send(M::Particles{std::move(e.particles)});
            } else if constexpr (std::is_same_v<T, E::Explosion>) {
                send(M::Explosion{std::move(e.explosion)});
            } else if constexpr (std::is_same_v<T, E::DamageTypes>) {
                send(M::DamageTypes{std::move(e.effects)});
            } else if constexpr (std::is_same_v<T, E::DamageEvent>) {
                send(M::DamageEvent{e.entity_id, e.damage_type});
            } else if constexpr (std::is_same_v<T, E::EffectAdded>) {
                send(M::EffectAdded{e.entity_id, e.effect_id, e.amplifier, e.duration, e.flags});
            } else if constexpr (std::is_same_v<T, E::EffectRemoved>) {
                send(M::EffectRemoved{e.entity_id, e.effect_id});
            } else if constexpr (std::is_same_v<T, E::Experience>) {
                send(M::Experience{e.progress, e.level, e.total});
            } else if constexpr (std::is_same_v<T, E::ActionBar>) {
                send(M::ActionBar{std::move(e.text)});
            } else if constexpr (std::is_same_v<T, E::Title>) {
                send(M::Title{std::move(e.text)});
            } else if constexpr (std::is_same_v<T, E::Subtitle>) {
                send(M::Subtitle{std::move(e.text)});
            } else if constexpr (std::is_same_v<T, E::TitleTimes>) {
                send(M::TitleTimes{e.fade_in, e.stay, e.fade_out});
            } else if constexpr (std::is_same_v<T, E::ClearTitles>) {
                send(M::ClearTitles{});
            } else if constexpr (std::is_same_v<T, E::TabList>) {
                send(M::TabList{std::move(e.header), std::move(e.footer)});
            } else if constexpr (std::is_same_v<T, E::DeathMessage>) {
                send(M::Death{std::move(e.text)});
            } else if constexpr (std::is_same_v<T, E::OpenContainer>) {
                send(M::OpenContainer{e.window_id, e.kind, std::move(e.title)});
            } else if constexpr (std::is_same_v<T, E::CloseContainer>) {
                send(M::CloseContainer{e.window_id});
            } else if constexpr (std::is_same_v<T, E::ContainerProperty>) {
                send(M::ContainerProperty{e.window_id, e.property, e.value});
            } else if constexpr (std::is_same_v<T, E::CursorItem>) {
                send(M::CursorItem{std::move(e.item)});
            } else if constexpr (std::is_same_v<T, E::MerchantOffers>) {
                send(M::MerchantOffers{e.window_id, std::move(e.offers), e.level, e.experience, e.regular_villager,
                                       e.can_restock});
            } else if constexpr (std::is_same_v<T, E::OpenBook>) {
                send(M::OpenBook{e.hand});
            } else if constexpr (std::is_same_v<T, E::ItemTags>) {
                send(M::ItemTags{std::move(e.tags)});
            } else if constexpr (std::is_same_v<T, E::RecipesAdded>) {
                send(M::RecipesAdded{std::move(e.additions)});
            } else if constexpr (std::is_same_v<T, E::RecipesRemoved>) {
                send(M::RecipesRemoved{std::move(e.display_ids)});
            } else if constexpr (std::is_same_v<T, E::RecipeBookSettings>) {
                M::RecipeBookSettings settings;
                std::copy(std::begin(e.flags), std::end(e.flags), settings.flags);
                send(std::move(settings));
            } else if constexpr (std::is_same_v<T, E::PlaceGhostRecipe>) {
                send(M::GhostRecipe{std::move(e.display), e.container_id});
            } else if constexpr (std::is_same_v<T, E::Scoreboard>) {
                send(M::ScoreboardChange{std::move(e.event)});
            } else if constexpr (std::is_same_v<T, E::BossBar>) {
                send(M::BossBarChange{e.uuid, std::move(e.event)});
            } else if constexpr (std::is_same_v<T, E::ServerFeatures>) {
                send(M::ServerFeatures{std::move(e.names)});
            }
            // The rest waits for the screens that show it; each brings its own record.
        },
        event.value);
}

void session_send_connection_event(const GameChannelSender& game_channel, SessionHandles handles) {
    game_channel.send(GameMessage{GameMessage::Connected{std::move(handles)}});
}

GameSessionHandler::GameSessionHandler(GameChannelSender game_channel)
    : state{game_channel, std::nullopt, 0, kChunkDumpFile, {}, {}}, connection_sender_(std::move(game_channel)) {}

void GameSessionHandler::on_event(SessionEvent event) { game_on_session_event(state, std::move(event)); }

void GameSessionHandler::on_play_start(SessionHandles handles) {
    session_send_connection_event(connection_sender_, std::move(handles));
}
