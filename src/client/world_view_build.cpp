/*
 * Builds the world renderer in small steps, so the work can be spread over frames or finished at
 * once on demand. A build takes the renderer's steps below kWorldRendererWorldSteps, then the
 * queued installs, then the renderer's remaining steps. world_view_build_title_step covers the
 * first two parts and world_view_build_finish all three. Progress is kept in WorldViewBuild as
 * step counters and a failed flag, and once that flag is set no further step runs.
 */
#include "client/world_view_build.h"

#include <algorithm>
#include <optional>

#include "client/game_log.h"
#include "render/world_lines.h"
#include "render/world_renderer_data.h"

namespace {

// A step that failed leaves the world frame the plain clear, as a renderer that could
// not be made at all does.
bool step_renderer(WorldViewBuild& build) {
    if (build.failed || !build.sink) return false;
    const Result<void> stepped = world_renderer_build_step(build.sink->renderer, build.renderer_steps);
    // True means that a step was taken, not that the build is complete, so callers repeat until
    // they get false or see the build done.
    if (stepped) return true;
    game_log_line("Wereldweergave niet beschikbaar: " + stepped.error().message);
    build.failed = true;
    return false;
}

}  // namespace

// The sky, hand, cracks and particles are queued in every case, the font and the weather only when
// their pointers are set, so the list holds four to six installs.
std::vector<std::function<void(WorldRenderer&)>> world_view_installs(const WorldViewImages& images) {
    std::vector<std::function<void(WorldRenderer&)>> out;
    if (images.font) {
        out.push_back([font = images.font, sprites = images.sprites](WorldRenderer& renderer) {
            std::vector<FontPage> pages;
            for (const std::string& name : font->page_names) {
                const auto it = std::find_if(sprites.begin(), sprites.end(),
                                             [&name](const GuiSprite& s) { return s.name == name; });
                if (it == sprites.end()) {
                    // An empty page holds the place of a missing sprite, so the list keeps the
                    // order and length of page_names; skipping it would shift every later page by
                    // one.
                    pages.push_back(FontPage{});
                    continue;
                }
                // The sizes are narrowed to 32 bits in the next statement; an image too large for
                // that gets an empty page instead of a wrapped size.
                const bool fits = it->width <= UINT32_MAX && it->height <= UINT32_MAX;
                pages.push_back(fits ? FontPage{uint32_t(it->width), uint32_t(it->height), it->pixels} : FontPage{});
            }
            world_renderer_install_text(renderer, font->glyphs, pages);
        });
    }
    out.push_back([celestial = images.celestial, clouds_image = images.clouds](WorldRenderer& renderer) {
        // Declared outside the condition so that the pointer handed to the installer stays valid
        // during the call; without a cloud image that pointer is null.
        std::optional<SkyImage> clouds;
        if (clouds_image) clouds = SkyImage{clouds_image->width, clouds_image->height, clouds_image->rgba};
        world_renderer_install_sky(renderer, sky_images_from_png(celestial), clouds ? &*clouds : nullptr);
    });
    out.push_back([items = images.item_textures](WorldRenderer& renderer) { hand_renderer_new(renderer, items); });
    out.push_back([crack_stages = images.crack_stages](WorldRenderer& renderer) {
        std::vector<std::span<const uint8_t>> stages;
        for (const CrackStage& stage : crack_stages) stages.emplace_back(stage);
        world_renderer_install_cracks(renderer, stages);
    });
    out.push_back([sprites = images.particle_sprites](WorldRenderer& renderer) {
        world_renderer_install_particles(renderer, sprites);
    });
    if (images.weather) {
        out.push_back([weather = images.weather](WorldRenderer& renderer) {
            world_renderer_install_weather(renderer, weather->first, weather->second);
        });
    }
    return out;
}

std::shared_ptr<WorldViewBuild> world_view_build_start(const GlFunctions& gl, const BlockStateTable& blocks,
                                                       std::vector<std::function<void(WorldRenderer&)>> installs) {
    auto build = std::make_shared<WorldViewBuild>();
    // The sink has to exist first, because the renderer is built in place inside it.
    build->sink = std::make_shared<WorldRendererSink>();
    build->installs = std::move(installs);
    build->renderer_steps =
        world_renderer_build_start(build->sink->renderer, gl, world_renderer_data_from_blocks(blocks), game_log_line);
    // The sink's first change finishes everything; the build outlives it only by
    // accident of order at the end of the run, hence the weak hold.
    build->sink->finish_build = [weak = std::weak_ptr<WorldViewBuild>(build)] {
        // Locking keeps the build alive while it finishes; if the build is already gone, the
        // callback answers false.
        const std::shared_ptr<WorldViewBuild> held = weak.lock();
        return held && world_view_build_finish(*held) != nullptr;
    };
    return build;
}

bool world_view_build_title_step(WorldViewBuild& build) {
    if (build.failed || !build.sink) return false;
    // The renderer's steps from this limit on are left to world_view_build_finish, so false here
    // can still mean an unfinished renderer.
    if (build.renderer_steps.next_step < kWorldRendererWorldSteps) return step_renderer(build);
    if (build.next_install < build.installs.size()) {
        build.installs[build.next_install++](build.sink->renderer);
        return true;
    }
    return false;
}

WorldRenderer* world_view_build_finish(WorldViewBuild& build) {
    // Title steps go first here too, so the installs run before the remaining renderer steps, just
    // as in a build spread over frames. A failure ends both loops.
    while (world_view_build_title_step(build)) {
    }
    while (!build.failed && build.sink && !world_renderer_build_done(build.renderer_steps)) (void)step_renderer(build);
    if (build.failed || !build.sink) return nullptr;
    // Whoever asked first, the sink has nothing left to finish.
    build.sink->finish_build = nullptr;
    // next_install keeps its value while the list becomes empty, so world_view_built still counts
    // the installs as done, and a second finish runs none of them again.
    build.installs.clear();
    return &build.sink->renderer;
}

WorldRenderer* world_view_built(const WorldViewBuild& build) {
    const bool done = !build.failed && build.sink && world_renderer_build_done(build.renderer_steps) &&
                      build.next_install >= build.installs.size();
    return done ? &build.sink->renderer : nullptr;
}
