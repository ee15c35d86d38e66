// The loading screen: while the boot thread loads, the logo grows in, the name is
// written out letter by letter, a bar follows the boot stage and the stage's name
// stands below it. It keeps the window responsive and ends once the game data is
// here, at least 1.5 s have passed and the bar has visibly reached its end.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "client/boot_progress.h"
#include "client/frame_timing.h"
#include "client/game_data.h"
#include "foundation/png.h"
#include "platform/window.h"
#include "render/gl_functions.h"
#include "ui/draw_list.h"
#include "ui/sprite_atlas.h"

inline constexpr const char* kLogoSpriteName = "zarn/logo";
inline constexpr uint32_t kLogoSide = 128;

// A light green rounded square with a dark ring, 128 x 128 RGBA.
PngImage make_logo_image();
GuiSprite logo_sprite();

// What the screen needs of the world outside, so a test can drive it.
struct LoadingScreenIo {
    FrameClock clock;
    std::function<void(std::vector<WindowEvent>&)> pump_events;
    std::function<std::pair<uint32_t, uint32_t>()> client_size;
    std::function<void()> present;
    // Told once, in the frame the game data arrives: what may start on it while the
    // screen runs on (the data moves on later, its vectors' elements stay put).
    std::function<void(const GameData&)> on_arrival;
};

LoadingScreenIo loading_screen_io_for_window(GameWindow& window);

// One frame's inputs.
struct LoadingFrame {
    uint32_t width = 1;
    uint32_t height = 1;
    float seconds = 0;   // since the screen started
    float progress = 0;  // as shown, 0..1
    std::string_view status;
};

// The GUI scale during loading: the common rule for the option, whose width counts as
// 1280 until the frame loop runs.
uint32_t loading_gui_scale(uint32_t height, uint8_t option);

// The frame's quads, appended to the list.
void loading_screen_build(UiDrawList& list, const LoadingFrame& frame);

// Runs frames until the game data is handed over; nothing when the window was closed
// (the boot thread is not waited for).
std::optional<GameData> loading_screen_run(LoadingScreenIo& io, const GlFunctions& gl, UiDrawList& list,
                                           const BootProgress& progress, ChannelReceiver<GameData>& game_data);
