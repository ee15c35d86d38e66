#include "client/game_state.h"

#include <chrono>
#include <utility>

#include "addons/dragonfight.h"
#include "addons/server_rules.h"
#include "addons/addon_state.h"
#include "client/boss_bar_table.h"
#include "client/scoreboard.h"
#include "menu/in_game_menu.h"
#include "menu/title_menu.h"
#include "hud/gui_state.h"
#include "hud/server_hud.h"
#include "hud/world_screens.h"
#include "menu/key_bindings.h"
#include "render/block_entity_state.h"
#include "render/chunk_mesh_sink.h"
#include "render/mob_appearance.h"
#include "render/model_render.h"
#include "singleplayer/local_server.h"
#include "singleplayer/local_server_launch.h"
#include "render/cosmetics_worker.h"
#include "render/skins_worker.h"
#include "world/entity_types.h"

// The shared tables and parts are made here, not by member initialisers in the header,
// so that their making and freeing is compiled once and not in every file of the game.
ProcessState::ProcessState()
    : items(std::make_shared<const ItemTable>()),
      entity_textures(std::make_unique<EntityTextures>(entity_textures_new())),
      block_entities(std::make_unique<BlockEntityState>()),
      skins(std::make_unique<SkinsClient>()),
      cosmetics(std::make_unique<CosmeticsClient>()),
      renderer(std::make_shared<NullChunkMeshSink>()),
      title_menu(std::make_unique<TitleMenu>()),
      in_game_menu(std::make_unique<InGameMenu>()),
      gui_owner(std::make_unique<GuiState>()),
      gui(*gui_owner),
      addons(std::make_unique<AddonState>()),
      dragon_fight(std::make_unique<DragonFight>(dragonfight_new())),
      keys(std::make_unique<KeyBindings>(key_bindings_default())),
      key_actions(key_bindings_actions(*keys)) {}
ProcessState::ProcessState(ProcessState&&) noexcept = default;
ProcessState::~ProcessState() = default;

ConnectionState::ConnectionState()
    : server_rules(std::make_unique<ServerRules>()),
      scoreboard(std::make_unique<Scoreboard>()),
      server_hud(std::make_unique<ServerHud>()) {}
bool ConnectionState::operator==(const ConnectionState&) const = default;
ConnectionState::ConnectionState(ConnectionState&&) noexcept = default;
ConnectionState& ConnectionState::operator=(ConnectionState&&) noexcept = default;
ConnectionState::~ConnectionState() = default;

WorldState::WorldState() : screens(std::make_unique<WorldScreens>()) {}
WorldState::WorldState(WorldState&&) noexcept = default;
WorldState& WorldState::operator=(WorldState&&) noexcept = default;
WorldState::~WorldState() = default;
bool WorldState::operator==(const WorldState&) const = default;

GameState game_state_new(std::shared_ptr<const BlockStateTable> blocks, ChannelSender<MeshJob> mesh_jobs,
                         std::string player_name) {
    GameState game;
    game.blocks = blocks ? std::move(blocks) : std::make_shared<const BlockStateTable>();
    game.physics = block_physics_build_table(*game.blocks);
    game.world = world_new(game.blocks, std::move(mesh_jobs));
    game.entities.types = entity_types_builtin();
    game.player.x = game.player.prev_x = 0.5;
    game.player.y = game.player.prev_y = 100.0;
    game.player.z = game.player.prev_z = 0.5;
    game.player_name = std::move(player_name);
    game.particles = particles_new({});
    const auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
    game.sound_rng = particle_seed_from_clock(std::chrono::duration_cast<std::chrono::milliseconds>(since_1970).count());
    // Nothing arrives until a connection puts its own channel in place.
    auto [sender, receiver] = channel_new<GameMessage>();
    game.game_events = std::move(receiver);
    return game;
}

namespace {

// An empty world over the old one's block tables and mesh channel. Its generations go
// on from the old one's, so that no mesh of the old world still on its way matches a
// column of the new.
World world_after(const World& old) {
    World next;
    next.mesh_jobs = old.mesh_jobs;
    next.smooth_light = old.smooth_light;
    next.blocks = old.blocks;
    next.block_entity_states = old.block_entity_states;
    next.block_entity_ranges = old.block_entity_ranges;
    next.ground_states = old.ground_states;
    next.block_entities = decltype(next.block_entities)(0, old.block_entities.hash_function());
    next.mesh_generation_counter = old.mesh_generation_counter;
    return next;
}

}  // namespace

WorldState world_state_after(const WorldState& old, WorldCarry carry) {
    WorldState next;
    next.world = world_after(old.world);
    // The boot's entity kinds and particle sprites, the clocks and generators of the run.
    next.entities.types = old.entities.types;
    next.entities.clock = old.entities.clock;
    next.particles.item_sprites = old.particles.item_sprites;
    next.particles.sprite_sets = old.particles.sprite_sets;
    next.particles.item_model_index = old.particles.item_model_index;
    next.particles.rng = old.particles.rng;
    next.sounds_playing = old.sounds_playing.next();
    // The option, and where the camera stands until the server places the player.
    PlayerState& player = next.player;
    player.auto_jump = old.player.auto_jump;
    player.x = player.prev_x = old.player.x;
    player.y = player.prev_y = old.player.y;
    player.z = player.prev_z = old.player.z;
    player.yaw = old.player.yaw;
    if (carry == WorldCarry::RunTables) return next;
    // A respawn or a change of dimension comes after the game mode and the abilities the
    // server sent for it, and within one server the player list, its names, the local
    // player's id and its food stay.
    next.entities.players = old.entities.players;
    next.entities.names_by_uuid = old.entities.names_by_uuid;
    next.entities.local_player_id = old.entities.local_player_id;
    player.flying = old.player.flying;
    player.no_clip = old.player.no_clip;
    player.may_fly = old.player.may_fly;
    player.food_level = old.player.food_level;
    return next;
}

// The old world's record goes whole, and with it the sounds it set going.
void game_state_new_connection(GameState& game) {
    static_cast<ConnectionState&>(game) = ConnectionState{};
    static_cast<WorldState&>(game) = world_state_after(game, WorldCarry::RunTables);
    dragonfight_reset(*game.dragon_fight);
}

void game_state_new_world(GameState& game) {
    static_cast<WorldState&>(game) = world_state_after(game, WorldCarry::ConnectionToo);
    dragonfight_reset(*game.dragon_fight);
}

void game_state_set_sounds(GameState& game, GameSounds sounds) {
    game.sounds = std::move(sounds);
    game.sounds_playing = WorldSounds(game.sounds.stop_world);
}

void game_state_set_keys(GameState& game, const KeyBindings& keys) {
    *game.keys = keys;
    game.key_actions = key_bindings_actions(keys);
}
