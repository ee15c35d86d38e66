// The end of a frame on a real context: the crosshair layer turns what lies under its
// sprite into the complement and holds no other sprite, and the closing GPU stamp
// gives the interface span a time of its own.
#include <gtest/gtest.h>

#include "client/crosshair_layer.h"
#include "client/game_fixture.h"
#include "client/world_view.h"
#include "render/world_renderer_data.h"
#include "support/gl_test_context.h"
#include "ui/primitives.h"
#include "ui/ui_renderer.h"

namespace {

GuiSprite white_sprite(std::string name) {
    GuiSprite sprite;
    sprite.name = std::move(name);
    sprite.width = sprite.height = 4;
    sprite.pixels.assign(4 * 4 * 4, 255);
    return sprite;
}

TEST(CrosshairLayer, InvertsThePixelsUnderTheCrosshairAndHoldsNoOtherSprite) {
    ZARN_GL_TEST_CONTEXT(context);
    const GlFunctions& gl = context.gl;
    const std::vector<GuiSprite> sprites = {white_sprite("hud/crosshair_attack_indicator_full"),
                                            white_sprite("hud/crosshair"), white_sprite("hud/hotbar")};
    const std::vector<GuiSprite> kept = crosshair_sprites(sprites);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].name, "hud/crosshair");

    Result<UiDrawList> layer = crosshair_layer_new(gl, sprites);
    ASSERT_TRUE(layer) << layer.error().message;
    gl.glViewport(0, 0, 64, 64);
    gl.glClearColor(50 / 255.0f, 100 / 255.0f, 200 / 255.0f, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    ui_draw_sprite(*layer, "hud/crosshair", 0, 0, 16, 16, {1, 1, 1, 1});
    ui_draw_sprite(*layer, "hud/hotbar", 32, 0, 16, 16, {1, 1, 1, 1});
    crosshair_layer_draw(*layer, gl, 64, 64);
    // GL counts rows from the bottom: the sprites lie in the top rows.
    EXPECT_EQ(gl_read_pixel(gl, 8, 56), (GlPixel{205, 155, 55}));
    EXPECT_EQ(gl_read_pixel(gl, 40, 56), (GlPixel{50, 100, 200}));
    EXPECT_EQ(gl_read_pixel(gl, 8, 24), (GlPixel{50, 100, 200}));
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST(CrosshairLayer, TheClosingStampGivesTheInterfaceSpanATime) {
    ZARN_GL_TEST_CONTEXT(context);
    const GlFunctions& gl = context.gl;
    const auto table = std::make_shared<const BlockStateTable>(block_table_fallback());
    GameState game = game_state_new(table, ChannelSender<MeshJob>(), "tester");
    auto made = world_renderer_new(gl, world_renderer_data_from_blocks(*table));
    ASSERT_TRUE(made.ok()) << made.error().message;
    WorldRenderer& renderer = made.value();
    Result<UiDrawList> layer = crosshair_layer_new(gl, {white_sprite("hud/crosshair")});
    ASSERT_TRUE(layer) << layer.error().message;

    // The interface span holds a full-window draw: many of them, so it takes time.
    for (int frame = 0; frame < 12; ++frame) {
        world_view_draw(renderer, game, 0, 64, 64);
        ui_clear(*layer);
        for (int i = 0; i < 200; ++i) ui_draw_sprite(*layer, "hud/crosshair", 0, 0, 64, 64, {1, 1, 1, 1});
        crosshair_layer_draw(*layer, gl, 64, 64);
        world_render_close_frame(renderer);
        gl.glFinish();
    }
    EXPECT_EQ(renderer.frame_counter, 12u);
    EXPECT_GT(renderer.gpu_ms[8], 0.0f);
}

}  // namespace
