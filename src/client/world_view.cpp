#include "client/world_view.h"

#include "client/game_log.h"
#include "foundation/shared_settings.h"
#include "render/world_renderer_data.h"

FrameCamera world_view_camera(const GameState& game, float partial_tick, float fov_degrees) {
    const EyePosition eye = player_eye_position(game.player, partial_tick);
    FrameCamera camera;
    camera.x = eye.x;
    camera.y = eye.y;
    camera.z = eye.z;
    camera.yaw = game.yaw;
    camera.pitch = game.pitch;
    camera.fov = fov_degrees;
    return camera;
}

void world_view_draw(WorldRenderer& renderer, const GameState& game, float partial_tick, float fov_degrees,
                     uint32_t width, uint32_t height, float frame_seconds) {
    renderer.animation_ticks += double(frame_seconds) * 20.0;
    world_renderer_animate_textures(renderer, animation_clock_ticks(renderer.animation_ticks));
    renderer.render_distance = static_cast<float>(view_distance_setting.load()) * 16.0f;
    (void)world_render_frame(renderer, world_view_camera(game, partial_tick, fov_degrees), width, height);
}

std::shared_ptr<WorldRendererSink> world_view_start(const GlFunctions& gl, const BlockStateTable& blocks,
                                                    std::span<const PngImage> celestial) {
    auto built = world_renderer_new(gl, world_renderer_data_from_blocks(blocks), game_log_line);
    if (!built) {
        game_log_line("Wereldweergave niet beschikbaar: " + built.error().message);
        return nullptr;
    }
    auto sink = std::make_shared<WorldRendererSink>(std::move(built).value());
    world_renderer_install_sky(sink->renderer, sky_images_from_png(celestial));
    return sink;
}
