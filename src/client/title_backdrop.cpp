/*
 * Draws the scene outside a world from back to front. title_backdrop_draw clears the window, draws
 * the panorama, lets title_backdrop_build fill the interface list and then draws that list over
 * it. Later entries in the list cover earlier ones, so the fade has to be added last. The yaw
 * comes from the caller, and title_panorama_turn is what advances it.
 */
#include "client/title_backdrop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/gl_functions.h"
#include "ui/primitives.h"
#include "ui/ui_renderer.h"

namespace {

constexpr double kFadeSeconds = 0.45;
constexpr double kTurnDegreesPerSecond = 2.5;
constexpr double kLongestTurnStep = 0.1;  // seconds

}  // namespace

float title_panorama_turn(TitlePanoramaTurn& turn, uint64_t now_nanos) {
    // A time before the last one gives a step of 0, where the unsigned difference would wrap to a
    // huge value.
    const double seconds = now_nanos > turn.last_nanos ? static_cast<double>(now_nanos - turn.last_nanos) / 1e9 : 0.0;
    turn.last_nanos = std::max(turn.last_nanos, now_nanos);
    // A 16 ms frame turns 0.04 degrees; a 5 s stall counts as 0.1 s and turns 0.25.
    const double step = std::min(seconds, kLongestTurnStep) * kTurnDegreesPerSecond;
    turn.yaw = static_cast<float>(std::fmod(static_cast<double>(turn.yaw) + step, 360.0));
    return turn.yaw;
}

void title_backdrop_build(UiDrawList& list, const TitleMenu& menu, const TitleBackdropView& view) {
    ui_clear(list);
    const float w = static_cast<float>(view.width), h = static_cast<float>(view.height);
    // Without a panorama, a faint green band over the upper half.
    if (!view.panorama_shown) ui_fill_rect(list, 0, 0, w, h / 2, {0.776f, 0.953f, 0.369f, 0.04f});
    if (!menu.screen.is<MenuScreen::Title>()) ui_fill_rect(list, 0, 0, w, h, {0, 0, 0, 0.35f});
    const bool page_open = view.in_game_menu && view.in_game_menu->open();
    if (!page_open) title_menu_draw(menu, list, view.width, view.height, view.mouse_x, view.mouse_y, view.clock);
    if (page_open && view.options) {
        menu_draw(*view.in_game_menu, list, *view.options,
                  MenuPointer{view.mouse_x, view.mouse_y, view.width, view.height, view.clock.now_nanos});
    }
    if (view.clock.now_nanos >= view.fade_start_nanos) {
        const double t = static_cast<double>(view.clock.now_nanos - view.fade_start_nanos) / 1e9;
        if (t < kFadeSeconds) {
            // The opacity falls in a straight line from 1: after 0.225 s it is 0.5.
            ui_fill_rect(list, 0, 0, w, h, {0.047f, 0.051f, 0.063f, static_cast<float>(1 - t / kFadeSeconds)});
        }
    }
}

void title_backdrop_draw(UiDrawList& list, const GlFunctions& gl, const TitleMenu& menu, TitleBackdropView view,
                         const TitlePanorama* panorama, float yaw) {
    gl.glViewport(0, 0, static_cast<GLsizei>(view.width), static_cast<GLsizei>(view.height));
    gl.glClearColor(0.08f, 0.09f, 0.11f, 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (panorama) title_panorama_draw(*panorama, gl, view.width, view.height, yaw);
    // Set on this function's own copy of the view, before the build reads it, so the caller's
    // value does not count.
    view.panorama_shown = panorama != nullptr;
    title_backdrop_build(list, menu, view);
    ui_finish_frame(list, gl);
    ui_draw_range(list, gl, view.width, view.height, 0, INT32_MAX);
}
