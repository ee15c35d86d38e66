#include "client/world_view.h"

#include "foundation/shared_settings.h"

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
                     uint32_t width, uint32_t height) {
    renderer.render_distance = static_cast<float>(view_distance_setting.load()) * 16.0f;
    (void)world_render_frame(renderer, world_view_camera(game, partial_tick, fov_degrees), width, height);
    ++renderer.frame_counter;
}
