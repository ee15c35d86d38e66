#include "client/game_release.h"

#include <memory>

#include "client/frame_loop.h"
#include "client/game_state.h"
#include "client/local_world.h"
#include "addons/addon_state.h"
#include "menu/in_game_menu.h"
#include "menu/title_menu.h"
#include "render/cosmetics_worker.h"
#include "render/entity_textures.h"
#include "render/skins_worker.h"

void game_release_connection(FrameState& state, GameState& game) {
    // No last activity is sent: the presence thread sees its channel close and ends.
    state.presence.reset();
    game.play_sender.reset();
    // The local world's server saves and stops before anything of the world goes.
    local_world_drop(game);
    game.last_server.reset();
    game.game_events = {};
}

void game_release_world(GameState& game) {
    // Changed world-map regions younger than the last save are not written.
    game.addons = std::make_unique<AddonState>();
    game.in_game_menu = std::make_unique<InGameMenu>();
    game.mesh_results = {};
    game.world = {};
    game.skins = std::make_unique<SkinsClient>();
    game.cosmetics = std::make_unique<CosmeticsClient>();
    *game.entity_textures = {};
    game.entities = {};
    game.title_menu = std::make_unique<TitleMenu>();
    game.renderer.reset();
    game.blocks.reset();
    game.items.reset();
}

void game_release_sound(FrameState& state, GameState& game) {
    game_state_set_sounds(game, {});
    state.sound.reset();
    state.mixer.reset();
    game.player_name.clear();
}
