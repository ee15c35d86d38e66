/*
 * Gathers the parts of the game that clicks, the wheel and the tick's crosshair step use into one
 * bundle. The initialiser goes by position, so its order must follow the fields of
 * WorldInteraction: neighbours of one type, such as yaw and pitch, would swap without a compile
 * error.
 */
#include "client/world_input_contexts.h"

#include "client/game_state.h"

// Values such as yaw, game_mode and spawned are copies from the moment of the call, while the
// reference members write through to the game. The key bindings and the server HUD are
// dereferenced here and must exist; an absent sender becomes null.
WorldInteraction world_interaction_of(GameState& game) {
    return WorldInteraction{game.blocks.get(),
                            game.items.get(),
                            game.tables,
                            game.camera,
                            game.yaw,
                            game.pitch,
                            game.mouse_grabbed,
                            game.input,
                            *game.keys,
                            game.hand,
                            game.sounds,
                            game.left_clicks,
                            game.right_clicks,
                            game.play_sender ? &*game.play_sender : nullptr,
                            *game.server_hud,
                            game.game_mode,
                            game.use_sequence,
                            game.mining_attributes,
                            game.digging_actions,
                            game.world,
                            game.entities,
                            game.player,
                            game.spawned,
                            game.mining,
                            game.use_repeat_delay,
                            game.use_clicked_pos,
                            game.use_adjacent_pos,
                            game.place_sound_pending,
                            game.place_sound_ticks,
                            game.crosshair};
}
