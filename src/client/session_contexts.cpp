/*
 * Fills the handlers' records with references into the game, so a record must not outlive it and
 * writes reach the game directly; the clock and view angles are copies of the moment.
 */
#include "client/session_contexts.h"

#include "client/game_state.h"

HudNews hud_news_of(GameState& game) { return HudNews{*game.server_hud, game.gui, game.now_nanos}; }

ScreenRecords screen_records_of(GameState& game) {
    return ScreenRecords{game, *game.server_hud, *game.screens, game.play_sender ? &*game.play_sender : nullptr};
}

SessionEffects session_effects_of(GameState& game) {
    return SessionEffects{game, game.sounds, game.sound_rng, game.blocks.get()};
}

EntityEventRecords entity_event_records_of(GameState& game) {
    return EntityEventRecords{session_effects_of(game), *game.server_hud, game.yaw, game.pitch};
}
