#include "client/game_drain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/addon_contexts.h"
#include "client/block_sound.h"
#include "client/chat_keys.h"
#include "client/connection.h"
#include "client/entity_event_sounds.h"
#include "client/frame_environment.h"
#include "client/game_log.h"
#include "client/kind_dispatch.h"
#include "client/local_world.h"
#include "client/game_state.h"
#include "client/session_apply.h"
#include "client/session_contexts.h"
#include "client/tick_contexts.h"
#include "client/session_world.h"
#include "hud/chat_suggestions.h"
#include "hud/gui_state.h"
#include "hud/world_screens.h"
#include "render/chunk_mesh_sink.h"
#include "world/light_update.h"
#include "menu/in_game_menu.h"
#include "menu/title_menu.h"

namespace {

constexpr uint32_t kLoggedSetbacksMax = 10;

std::string one_decimal(double x, double y, double z) {
    char text[128];
    std::snprintf(text, sizeof(text), "%.1f / %.1f / %.1f", x, y, z);
    return text;
}

const char* game_mode_name(uint8_t mode) {
    switch (mode) {
        case 0: return "survival";
        case 1: return "creative";
        case 2: return "adventure";
        default: return "spectator";
    }
}

void new_world(GameState& game, const GameMessage::WorldJoined& joined) {
    // The old world's record goes whole: its model, entities, particles, predictions,
    // weather, sky flash, breaking progress, effects and sounds; the next position is a
    // first spawn again.
    game_state_new_world(game);
    game.world.dimension = joined.dimension;
    game.environment = dimension_environment(joined.dimension_data, joined.timelines, game.default_timelines);
    const bool flat = game.play_sender && game.play_sender->dimension &&
                      game.play_sender->dimension->flat_world.load() != 0;
    const double lowest = joined.dimension ? static_cast<double>(joined.dimension->min_y) : -64.0;
    game.renderer->set_sky_levels(lowest, flat ? lowest : 63.0, flat ? 1.0f : 32.0f);
    game.renderer->clear_chunks();
    game.renderer->clear_biomes(joined.hashed_seed);
    const WorldJoinedContext context = addon_world_joined_context(game, joined.dimension_name);
    for (auto hook : addon_hooks().world_joined) hook(context);
    // The old record's sounds stopped and its effects went with it (the server sends the
    // ones that stay).
    game_log_line("Nieuwe wereld (laagste y en hoogte: " + world_range_text(joined.dimension) + ")");
}

// The first change at the used cell, or across its face, that puts a different block
// there sounds like placing it; the window closes with it.
void place_sound(WorldState& world, const BlockEffects& effects, const std::vector<BlockChange>& changes) {
    for (const BlockChange& change : changes) {
        const BlockPosition cell{change.x, change.y, change.z};
        if (cell != world.use_clicked_pos && cell != world.use_adjacent_pos) continue;
        const uint16_t state = static_cast<uint16_t>(static_cast<uint32_t>(change.state) & 0xFFFF);
        if (state == 0) continue;
        const uint16_t now = world_get_block(world.world, cell.x, cell.y, cell.z).value_or(0);
        if (block_state_name(*effects.blocks, state) == block_state_name(*effects.blocks, now)) continue;
        if (const std::optional<BlockSound> sound = block_sound(effects.tables, *effects.blocks, state, BlockSoundKind::Place))
            sound_play_event(effects.sounds, block_sound_at(*sound, cell, (sound->volume + 1.0f) * 0.5f, sound->pitch * 0.8f));
        world.place_sound_pending = false;
        return;
    }
}

// The world's blocks change, with the sound of a block the player placed; the addons
// hear of the changes after.
void block_changes(WorldState& world, const BlockEffects& effects, AddonState& addons, std::vector<BlockChange> changes) {
    if (!world.block_predictions.empty()) {
        // A change at a predicted cell becomes the state to put back when the server
        // acknowledges; the prediction stays in the world until then.
        std::erase_if(changes, [&world](const BlockChange& change) {
            auto found = world.block_predictions.find(BlockPosition{change.x, change.y, change.z});
            if (found == world.block_predictions.end()) return false;
            found->second.previous_state = static_cast<uint16_t>(static_cast<uint32_t>(change.state) & 0xFFFF);
            return true;
        });
    }
    if (world.place_sound_pending) place_sound(world, effects, changes);
    world_set_blocks(world.world, changes);
    for (auto hook : addon_hooks().blocks_changed) hook(addons, changes);
}

void entity_effects(const EntityEventRecords& records, const EntityPacket& packet) {
    WorldState& world = records.effects.world;
    const std::optional<int32_t> local = world.entities.local_player_id;
    if (const auto* hurt = std::get_if<EntityPacket::Hurt>(&packet.value)) {
        if (local && *local == hurt->entity_id) {
            world.hurt_direction = std::bit_cast<float>(hurt->direction_bits);
            world.hurt_time = 10;
        }
        return;
    }
    entity_event_sounds(records, packet);
}

void player_position(GameState& game, const GameMessage::PlayerPosition& at) {
    PlayerState& player = game.player;
    player.x = player.prev_x = at.x;
    player.y = player.prev_y = at.y;
    player.z = player.prev_z = at.z;
    player.vx = player.vy = player.vz = 0;
    player.on_ground = false;
    // Nothing of the movement before the server's placement may carry over.
    player.supporting_block.reset();
    player.prev_forward_impulse = 0;
    if (game.play_sender && game.play_sender->pending_teleports) {
        std::atomic<uint32_t>& pending = *game.play_sender->pending_teleports;
        uint32_t value = pending.load();
        while (value > 0 && !pending.compare_exchange_weak(value, value - 1)) {
        }
    }
    float yaw = std::fmod(at.yaw, 360.0f);
    if (yaw < 0) yaw += 360.0f;
    game.yaw = yaw;
    player.yaw = yaw;
    game.pitch = std::clamp(at.pitch, -90.0f, 90.0f);
    // The ticks cast their ray from the eyes the last frame kept; until a frame shows
    // the new place, those are the eyes the server just placed, not the old ones.
    const EyePosition eye = player_eye_position(player, 1.0);
    if (std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z)) {
        game.camera.eye_x = eye.x, game.camera.eye_y = eye.y, game.camera.eye_z = eye.z;
        game.camera.eye_yaw = game.yaw, game.camera.eye_pitch = game.pitch;
    }
    if (game.spawned) {
        game.setback_log_count += 1;
        if (game.setback_log_count <= kLoggedSetbacksMax)
            game_log_line("De server zette je terug naar " + one_decimal(at.x, at.y, at.z));
    } else {
        if (!game.in_game) {
            title_menu_set_screen(*game.title_menu, MenuScreen{MenuScreen::Title{}});
            *game.in_game_menu = {};
            game_grab_mouse(game, true);
        }
        game_log_line("Gespawnd op " + one_decimal(at.x, at.y, at.z));
        game.in_game = true;
    }
    game.spawned = true;
    game.report.first_report = 2;
}

void game_mode(GameState& game, uint8_t m) {
    const uint8_t mode = m > 3 ? 3 : m;
    if (mode != game.game_mode) {
        game.previous_game_mode = game.game_mode;
        game.previous_game_mode_known = true;
    }
    game_log_line(std::string("Spelmodus: ") + game_mode_name(mode));
    game.player.no_clip = m >= 3;
    if (m >= 3) {
        game.player.flying = true;
    } else if (m != 1) {
        game.player.flying = false;
    }
    game.game_mode = mode;
    if (mode != 1 && game.screens->creative_open) {
        game.screens->creative_open = false;
        game_grab_mouse(game, true);
    }
}

void disconnected(GameState& game, const std::string& text) {
    game_log_line(text);
    clear_connection_state(game);
    // The reason is the server's text: the title gets what the log gets, never its controls.
    game.window_title_extra = " | " + game_log_entry(text);
    const char* title = game.in_game ? "Verbinding verbroken" : "Kan geen verbinding maken met de server";
    // The local world's server is of no use without its connection: it saves and stops.
    if (local_world_request_stop(game)) title = game.in_game ? "Wereld gesloten" : kWorldFailedTitle;
    // The socket has ended and the connection's record goes with it, and the world's with
    // its open screens; the channel stays, now without a sender.
    game_state_new_connection(game);
    std::string message = text.starts_with(kServerClosedPrefix) ? text.substr(kServerClosedPrefix.size()) : text;
    title_menu_set_screen(*game.title_menu, MenuScreen{MenuScreen::Message{title, std::move(message)}});
    *game.in_game_menu = {};
    // The chat is the run's, not the world's: it closes by hand.
    game.gui.chat.open = false;
    game.gui.chat.bed_mode = false;
    game_grab_mouse(game, false);
}

// The messages whose handlers here touch only the world's or the connection's record.
void apply_session_message(WorldState& world, GameMessage::LightUpdate& m) {
    (void)world_apply_light_update(world.world, m.body);
}
void apply_session_message(ConnectionState& connection, GameMessage::TimeUpdate& m) {
    connection.day_time = static_cast<double>(m.time);
    connection.day_time_rate = m.rate;
}
void apply_session_message(WorldState& world, GameMessage::LocalEntityId& m) {
    world.entities.local_player_id = m.entity_id;
}
void apply_session_message(ConnectionState& connection, GameMessage::Connected& m) {
    connection.play_sender = std::move(m.handles);
    connection.report.last_sprinting = false;
    connection.report.input_sent = false;
}
void apply_session_message(ConnectionState& connection, GameMessage::PermissionLevel& m) {
    game_log_line("Rechtenniveau op deze server: " + std::to_string(m.level) + (m.level >= 2 ? " (operator)" : ""));
    connection.permission_level = m.level;
}

// One plain function per kind of message. The handlers of the session's files
// (session_apply.h, session_world.h, container_apply.h, recipe_book_apply.h) name the
// records they take: the world's, the connection's or the run's record is the game
// itself converted; the templates below hand the other common ones over, made here,
// and the overloads after them the few records of one kind alone.
template <class Kind>
void apply_message(GameState& game, Kind& m) { apply_session_message(game, m); }
template <class Kind>
    requires requires(ServerHud& hud, Kind& m) { apply_session_message(hud, m); }
void apply_message(GameState& game, Kind& m) { apply_session_message(*game.server_hud, m); }
template <class Kind>
    requires requires(WorldScreens& screens, Kind& m) { apply_session_message(screens, m); }
void apply_message(GameState& game, Kind& m) { apply_session_message(*game.screens, m); }
template <class Kind>
    requires requires(ServerHud& hud, WorldScreens& screens, Kind& m) { apply_session_message(hud, screens, m); }
void apply_message(GameState& game, Kind& m) { apply_session_message(*game.server_hud, *game.screens, m); }
template <class Kind>
    requires requires(const HudNews& news, Kind& m) { apply_session_message(news, m); }
void apply_message(GameState& game, Kind& m) { apply_session_message(hud_news_of(game), m); }
template <class Kind>
    requires requires(const ScreenRecords& screen, Kind& m) { apply_session_message(screen, m); }
void apply_message(GameState& game, Kind& m) { apply_session_message(screen_records_of(game), m); }
template <class Kind>
    requires requires(const SessionEffects& effects, Kind& m) { apply_session_message(effects, m); }
void apply_message(GameState& game, Kind& m) { apply_session_message(session_effects_of(game), m); }

void apply_message(GameState& game, GameMessage::LoggedIn& m) { apply_session_message(game, game.window_title_extra, m); }
void apply_message(GameState& game, GameMessage::ServerFeatures& m) { apply_session_message(game, game.now_nanos, m); }
void apply_message(GameState& game, GameMessage::TitleTimes& m) { apply_session_message(game.gui, m); }
void apply_message(GameState& game, GameMessage::Death& m) {
    apply_session_message(screen_records_of(game), addon_death_context(game), m);
}
// The blocks, sounds and particles of the world (session_apply.h, session_world.h).
void apply_message(GameState& game, GameMessage::LevelEvent& m) { apply_session_message(block_effects_of(game), m); }
void apply_message(GameState& game, GameMessage::BlockEvent& m) { apply_session_message(game, game.world, m); }
void apply_message(GameState& game, GameMessage::Explosion& m) {
    const Vec3d centre{m.explosion.x, m.explosion.y, m.explosion.z};
    apply_session_message(session_effects_of(game), addon_explosion_context(game, centre), m);
}
void apply_message(GameState& game, GameMessage::DamageEvent& m) {
    apply_session_message(session_effects_of(game), game.damage_type_names, m);
}

// The world, the player and the connection's life, applied here.
void apply_message(GameState& game, GameMessage::WorldJoined& m) { new_world(game, m); }
void apply_message(GameState& game, GameMessage::ChunkLoaded& m) {
    game.renderer->update_chunk_biomes(m.chunk);
    const int32_t chunk_x = m.chunk.x, chunk_z = m.chunk.z;
    world_insert_chunk(game.world, std::move(m.chunk));
    for (auto hook : addon_hooks().chunk_loaded) hook(*game.addons, chunk_x, chunk_z);
}
void apply_message(GameState& game, GameMessage::ChunkUnloaded& m) {
    world_remove_chunk(game.world, m.chunk_x, m.chunk_z);
    game.renderer->remove_chunk(m.chunk_x, m.chunk_z);
    game.renderer->remove_chunk_biomes(m.chunk_x, m.chunk_z);
    for (auto hook : addon_hooks().chunk_unloaded) hook(*game.addons, m.chunk_x, m.chunk_z);
}
void apply_message(GameState& game, GameMessage::BlocksChanged& m) {
    block_changes(game, block_effects_of(game), *game.addons, std::move(m.changes));
}
void apply_message(GameState& game, GameMessage::EntityUpdate& m) {
    entity_effects(entity_event_records_of(game), m.packet);
    entity_store_apply_event(game.entities, std::move(m.packet));
}
void apply_message(GameState& game, GameMessage::PlayerPosition& m) { player_position(game, m); }
void apply_message(GameState& game, GameMessage::GameModeChanged& m) { game_mode(game, m.game_mode); }
void apply_message(GameState& game, GameMessage::Abilities& m) {
    game.player.flying = m.flying || game.game_mode == 3;
    game.player.may_fly = m.may_fly;
}
void apply_message(GameState& game, GameMessage::BiomesReceived& m) {
    game_log_line(std::to_string(m.biomes.size()) + " biomen ontvangen");
    game.biomes = std::move(m.biomes);
    const BlockStateTable* blocks = game.blocks.get();
    game.renderer->set_biome_colours(biome_build_colour_table(
        game.biomes, blocks && blocks->grass_colormap ? &*blocks->grass_colormap : nullptr,
        blocks && blocks->foliage_colormap ? &*blocks->foliage_colormap : nullptr));
}
void apply_message(GameState& game, GameMessage::TextLine& m) {
    game_log_line(m.text);
    chat_add_line(game, m.text);
}
void apply_message(GameState& game, GameMessage::ChatMessage& m) {
    // The log tells the server's chat from its notices by the prefix.
    game_log_line("[chat] " + m.body);
    const ChatLineContext context = addon_chat_line_context(game, m.body);
    for (auto hook : addon_hooks().chat_line) hook(context);
    chat_add_line(game, m.body);
}
void apply_message(GameState& game, GameMessage::CommandTree& m) {
    chat_take_command_tree(game.command_tree, game.gui.chat.input, std::move(m.tree));
}
void apply_message(GameState& game, GameMessage::CommandSuggestions& m) {
    chat_apply_server_suggestions(game.gui.chat.input, m.reply);
}
void apply_message(GameState& game, GameMessage::Disconnected& m) { disconnected(game, m.text); }

// The handlers by kind, for dispatch_by_kind.
struct MessageApplier {
    template <class Kind>
    static void apply(GameState& game, Kind& message) { apply_message(game, message); }
};

}  // namespace

std::string world_range_text(const std::optional<DimensionHeight>& range) {
    if (!range) return "None";
    return "Some((" + std::to_string(range->min_y) + ", " + std::to_string(range->height) + "))";
}

void apply_game_message(GameState& game, GameMessage message) {
    dispatch_by_kind<MessageApplier>(game, message);
}

size_t drain_game_events(GameState& game) {
    size_t applied = 0;
    for (;;) {
        auto taken = game.game_events.try_receive();
        auto* message = std::get_if<GameMessage>(&taken);
        if (!message) break;
        apply_game_message(game, std::move(*message));
        ++applied;
    }
    session_overlays_refresh(game, game.player_name);
    return applied;
}
