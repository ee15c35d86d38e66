/*
 * Binds each frame step's record to the live game state. The initialisers are positional, so their
 * order must follow the record's members; two neighbours of the same type could be swapped
 * unnoticed.
 */
#include "client/screen_contexts.h"

#include "client/game_state.h"

InterfaceSync interface_sync_of(GameState& game) {
    return InterfaceSync{game.gui,        game.third_person, *game.in_game_menu, game.input,   game.mouse_grabbed,
                         *game.server_hud, game.game_mode,    game.boss_bars,     *game.scoreboard, game.player,
                         game.entities,   game.spawned,      *game.screens};
}

StatsOverlayGame stats_overlay_game_of(const GameState& game) {
    // An absent sender becomes null; a present one is borrowed from the game.
    return StatsOverlayGame{game.play_sender ? &*game.play_sender : nullptr, game.player, game.yaw, game.pitch,
                            game.local_server.has_value()};
}

std::optional<SoundWorld> sound_world_of(const GameState& game) {
    if (!game.in_game) return std::nullopt;
    return SoundWorld{game.world,   game.biomes,         game.environment, game.player,
                      game.spawned, game.camera.in_fluid, game.game_mode};
}
