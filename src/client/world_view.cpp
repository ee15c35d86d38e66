#include "client/world_view.h"

#include <algorithm>
#include <cstdint>

#include "client/addon_contexts.h"
#include "client/first_person_hand.h"
#include "client/hand_motion.h"
#include "client/frame_environment.h"
#include "client/game_log.h"
#include "client/world_effects_frame.h"
#include "client/world_overlays.h"
#include "render/world_lines.h"
#include "render/world_renderer_data.h"

FrameCamera world_view_camera(const GameState& game) { return game.camera.view; }

void world_view_draw(WorldRenderer& renderer, GameState& game, float partial_tick, uint32_t width, uint32_t height,
                     float frame_seconds) {
    renderer.animation_ticks += double(frame_seconds) * 20.0;
    world_renderer_animate_textures(renderer, animation_clock_ticks(renderer.animation_ticks));
    renderer.render_distance = static_cast<float>(game.view_distance) * 16.0f;
    FrameEnvironment environment = frame_environment_sample(game, partial_tick);
    const AddonHooks& hooks = addon_hooks();
    const SkyContext sky = addon_sky_context(game, environment.attributes);
    for (auto hook : hooks.sky) hook(sky);
    frame_environment_apply(renderer, environment, game.camera.in_fluid);
    world_overlays_frame(renderer, game);
    const FrameCamera camera = world_view_camera(game);
    world_effects_frame(renderer, game, camera, partial_tick);
    const WorldEffectsContext effects = addon_world_effects_context(game, renderer, camera);
    for (auto hook : hooks.world_effects) hook(effects);
    renderer.bob_matrix = view_base_matrix(game.in_game, game.view_bobbing, view_bobbing_at(game.walk, partial_tick));
    const ViewContext view = addon_view_context(game, partial_tick, renderer.bob_matrix);
    for (auto hook : hooks.view) hook(view);
    (void)world_render_frame(renderer, camera, width, height);
    // The hand over the finished world, with its own projection and depth.
    if (first_person_hand_shown(game))
        hand_render(renderer, first_person_hand_frame(game, renderer, partial_tick, game.view_bobbing, width, height));
    world_view_post_passes(renderer, game, width, height);
}

void world_view_post_passes(WorldRenderer& renderer, const GameState& game, uint32_t width, uint32_t height) {
    const PostProcessContext context = addon_post_process_context(game, renderer, width, height);
    for (auto hook : addon_hooks().post_process) hook(context);
}

std::shared_ptr<WorldRendererSink> world_view_start(const GlFunctions& gl, const BlockStateTable& blocks,
                                                    const WorldViewImages& images) {
    auto built = world_renderer_new(gl, world_renderer_data_from_blocks(blocks), game_log_line);
    if (!built) {
        game_log_line("Wereldweergave niet beschikbaar: " + built.error().message);
        return nullptr;
    }
    auto sink = std::make_shared<WorldRendererSink>(std::move(built).value());
    WorldRenderer& renderer = sink->renderer;
    if (images.font) {
        std::vector<FontPage> pages;
        for (const std::string& name : images.font->page_names) {
            const auto it = std::find_if(images.sprites.begin(), images.sprites.end(),
                                         [&name](const GuiSprite& s) { return s.name == name; });
            if (it == images.sprites.end()) {
                pages.push_back(FontPage{});
                continue;
            }
            const bool fits = it->width <= UINT32_MAX && it->height <= UINT32_MAX;
            pages.push_back(fits ? FontPage{uint32_t(it->width), uint32_t(it->height), it->pixels} : FontPage{});
        }
        world_renderer_install_text(renderer, images.font->glyphs, pages);
    }
    std::optional<SkyImage> clouds;
    if (images.clouds) clouds = SkyImage{images.clouds->width, images.clouds->height, images.clouds->rgba};
    world_renderer_install_sky(renderer, sky_images_from_png(images.celestial), clouds ? &*clouds : nullptr);
    hand_renderer_new(renderer, images.item_textures);
    std::vector<std::span<const uint8_t>> stages;
    for (const CrackStage& stage : images.crack_stages) stages.emplace_back(stage);
    world_renderer_install_cracks(renderer, stages);
    world_renderer_install_particles(renderer, images.particle_sprites);
    if (images.weather) world_renderer_install_weather(renderer, images.weather->first, images.weather->second);
    return sink;
}
