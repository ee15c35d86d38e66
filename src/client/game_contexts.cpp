/*
 * Gathers, for each step of a tick or frame, the parts of GameState it works with into one context
 * value. The braces match values to members by position, so the order here must follow each
 * context's declaration; two values of the same type can trade places without a compile error.
 * Contexts are built on request and nothing is kept here between calls.
 */
#include "client/game_contexts.h"

#include "client/addon_contexts.h"
#include "client/game_state.h"
#include "hud/gui_state.h"
#include "hud/world_screens.h"
#include "render/block_entity_state.h"
#include "render/entity_textures.h"

namespace {

// What the local player's own model wears: the held item, the offhand and the armour.
std::array<ItemStack, kEntityEquipmentSlots> local_equipment(const GameState& game) {
    // An index past the end of the inventory yields an empty stack, so a short or still empty
    // inventory is no special case.
    const auto slot = [&game](size_t index) {
        return index < game.server_hud->inventory.size() ? game.server_hud->inventory[index] : ItemStack{};
    };
    // Selected slot 0 reads index 36 and slot 8 reads index 44, just before the offhand at 45. The
    // armour runs backwards, from 8 down to 5, and the last two places stay empty.
    return {slot(36 + size_t(game.server_hud->selected_slot)), slot(45), slot(8), slot(7), slot(6), slot(5), ItemStack{},
            ItemStack{}};
}

}  // namespace

BlockEffects block_effects_of(GameState& game) {
    return BlockEffects{game.world, game.particles, game.blocks.get(), game.tables, game.sounds};
}

WalkContext walk_context_of(GameState& game) {
    return WalkContext{game.walk,  game.player,          game.yaw,      game.pitch, game.hand.initialised,
                       game.game_mode, block_effects_of(game)};
}

CameraPlacing camera_placing_of(const GameState& game) {
    return CameraPlacing{game.world,       game.player,    game.sleep,       game.blocks.get(),
                         game.spawned,     game.yaw,       game.pitch,       game.perspective,
                         game.freelook_active, game.freelook_yaw, game.freelook_pitch};
}

ViewEasing view_easing_of(GameState& game) {
    bool zooming = false;
    const HeldKeysContext keys = addon_held_keys_context(game);
    // Once a hook answers true, the later ones are not called: answers of false, true, true leave
    // the third hook unasked. A hook therefore can't count on being called each time. Without
    // hooks the view does not zoom.
    for (auto hook : addon_hooks().zoom) zooming = zooming || hook(keys);
    return ViewEasing{game.zoom_current, game.zoom_target, zooming, game.fov_modifier, game.previous_fov_modifier,
                      game.world, game.blocks.get()};
}

EnvironmentSampling environment_sampling_of(const GameState& game) {
    // The flash countdown is reduced to yes or no at this moment; a context kept past a change of
    // sky_flash_ticks would still hold the old answer.
    return EnvironmentSampling{game.environment, game.day_time,   game.world,    game.biomes,
                               game.camera.block_origin, game.rain_level, game.thunder_level,
                               game.sky_flash_ticks > 0, game.brightness, game.effects, addon_switches(game)};
}

WorldEffectsSources world_effects_sources_of(const GameState& game) {
    return WorldEffectsSources{game.world,      game.particles, game.biomes, game.animation_ticks,
                               game.rain_level, game.spawned,   game.environment.has_skylight};
}

OverlaySources overlay_sources_of(GameState& game) {
    return OverlaySources{game.world,        game.entities,       game.mining,
                          game.crosshair_targets_living, game.blocks.get(), game.camera.view,
                          game.spawned,      game.screens->creative_open, game.game_mode,
                          addon_switches(game), game.gui.chat,    game.player_name};
}

EntityFrameSources entity_frame_sources_of(GameState& game) {
    // entity_textures and block_entities are dereferenced here, so both must exist before the
    // call, as must server_hud, which local_equipment reads.
    return EntityFrameSources{game.entities,
                              game.world,
                              game.player,
                              game.spawned,
                              game.game_mode,
                              game.camera.third_person_view,
                              game.player_name,
                              game.yaw,
                              game.pitch,
                              game.hand.attack_animation,
                              local_equipment(game),
                              game.items,
                              game.blocks,
                              *game.entity_textures,
                              *game.block_entities,
                              game.entity_vertices,
                              game.animation_ticks,
                              game.entity_variants,
                              game.scoreboard.get(),
                              addon_switches(game)};
}

HandSources hand_sources_of(GameState& game) {
    return HandSources{game.hand,     game.walk,          game.camera,   game.items.get(), *game.entity_textures,
                       game.entities, game.player_name,   game.world,    game.spawned,     game.sleep.sleeping,
                       game.game_mode};
}
