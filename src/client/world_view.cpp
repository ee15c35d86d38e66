/*
 * Draws one in-world frame in a fixed order: texture animation, environment, overlays, particles
 * and weather, view matrix, world pass, hand and post passes. The early stages only leave their
 * results in the renderer, and world_render_frame draws from them, so whatever feeds the world
 * pass has to come before that call. Addon hooks run between the stages, each group with a context
 * made just before it.
 */
#include "client/world_view.h"

#include <algorithm>
#include <cstdint>

#include "client/addon_contexts.h"
#include "client/first_person_hand.h"
#include "client/hand_motion.h"
#include "client/frame_environment.h"
#include "client/game_contexts.h"
#include "client/game_log.h"
#include "client/game_state.h"
#include "client/world_effects_frame.h"
#include "client/world_overlays.h"
#include "render/world_lines.h"
#include "render/world_renderer_data.h"

FrameCamera world_view_camera(const ProcessState& process) { return process.camera.view; }

void world_view_draw(WorldRenderer& renderer, GameState& game, float partial_tick, uint32_t width, uint32_t height,
                     float frame_seconds) {
    // Seconds become ticks at twenty a second, so a frame of 0.05 seconds advances the clock by
    // one.
    renderer.animation_ticks += double(frame_seconds) * 20.0;
    world_renderer_animate_textures(renderer, animation_clock_ticks(renderer.animation_ticks));
    // From chunks to blocks: a view distance of 12 gives 192.
    renderer.render_distance = static_cast<float>(game.view_distance) * 16.0f;
    FrameEnvironment environment = frame_environment_sample(environment_sampling_of(game), partial_tick);
    const AddonHooks& hooks = addon_hooks();
    const SkyContext sky = addon_sky_context(game, environment.attributes);
    // These hooks sit between sampling and applying because a change to the sampled attributes
    // after the apply would come too late for this frame.
    for (auto hook : hooks.sky) hook(sky);
    frame_environment_apply(renderer, environment, game.camera.in_fluid);
    world_overlays_frame(renderer, overlay_sources_of(game));
    const FrameCamera camera = world_view_camera(game);
    world_effects_frame(renderer, world_effects_sources_of(game), camera, partial_tick);
    const WorldEffectsContext effects = addon_world_effects_context(game, renderer, camera);
    for (auto hook : hooks.world_effects) hook(effects);
    // The bobbing matrix is set before the view hooks, whose context is made from it, and both
    // come before the world pass that uses it.
    renderer.bob_matrix = view_base_matrix(game.in_game, game.view_bobbing, view_bobbing_at(game.walk, partial_tick));
    const ViewContext view = addon_view_context(game, partial_tick, renderer.bob_matrix);
    for (auto hook : hooks.view) hook(view);
    (void)world_render_frame(renderer, camera, width, height);
    // The hand over the finished world, with its own projection and depth.
    const HandSources hand = hand_sources_of(game);
    if (first_person_hand_shown(hand))
        hand_render(renderer, first_person_hand_frame(hand, renderer, partial_tick, game.view_bobbing, width, height));
    world_view_post_passes(renderer, game, width, height);
}

void world_view_post_passes(WorldRenderer& renderer, const GameState& game, uint32_t width, uint32_t height) {
    const PostProcessContext context = addon_post_process_context(game, renderer, width, height);
    for (auto hook : addon_hooks().post_process) hook(context);
}
