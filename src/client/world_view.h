// The in-world frame: the world pass and the sky drawn from the frame's camera.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "client/game_data.h"
#include "render/world_pass.h"
#include "foundation/png.h"
#include "gamedata/block_state_table.h"
#include "render/world_renderer.h"
#include "render/world_renderer_sink.h"

struct GameState;
struct ProcessState;

// The frame's camera, as the camera steps after the ticks placed it.
FrameCamera world_view_camera(const ProcessState& process);

// Advances the texture animations by the frame's seconds, hands the renderer the
// frame's sky, light, overlays and view bobbing, then draws the world from the frame's
// camera into the current framebuffer at the render distance of the options, and the
// first-person hand over it. The frame's GPU
// timing stays open for the interface: world_render_close_frame ends it.
void world_view_draw(WorldRenderer& renderer, GameState& game, float partial_tick, uint32_t width, uint32_t height,
                     float frame_seconds = 0);

// The full-screen passes over the finished world and hand: motion blur with its addon's
// switch and strength, then the dragon fight's screen filter.
void world_view_post_passes(WorldRenderer& renderer, const GameState& game, uint32_t width, uint32_t height);

// What the world renderer draws with besides the block table: the sky images, the
// crack stages, the bitmap font with its page sprites for the text in the world, the
// clouds, the particle sprites, the rain and snow images and the item textures the
// hand's items are drawn with.
struct WorldViewImages {
    std::span<const PngImage> celestial;
    std::span<const CrackStage> crack_stages;
    const BitmapFontData* font = nullptr;
    std::span<const GuiSprite> sprites;
    const PngImage* clouds = nullptr;
    std::span<const PngImage> particle_sprites;
    const std::pair<PngImage, PngImage>* weather = nullptr;  // rain, snow
    std::span<const PngImage> item_textures;
};
