/*
 * Shows an animated screen while the game data is being prepared, and hands that data over once it
 * has arrived. Each pass of the loop takes the window's events, polls the channel, moves the bar,
 * then rebuilds and presents the whole picture. The picture depends only on the LoadingFrame it is
 * given, and the window and clock are reached through LoadingScreenIo, so both can be replaced.
 * The logo is computed pixel by pixel rather than read from a file.
 */
#include "client/loading_screen.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "base/utf8.h"
#include "hud/gui_scale.h"
#include "ui/bitmap_text.h"
#include "ui/primitives.h"
#include "ui/ui_renderer.h"

namespace {

constexpr UiColor kBackground{0.047f, 0.051f, 0.063f, 1.0f};
// The screen stays up at least 1.5 seconds, even when the data is there at once.
constexpr uint64_t kMinimumNanos = 1'500'000'000;
constexpr uint64_t kFrameSleepNanos = 6'000'000;

// Starts fast and settles slowly: 0.5 gives 0.875. Expects p from 0 to 1, so callers clamp first.
float ease(float p) { return 1.0f - (1.0f - p) * (1.0f - p) * (1.0f - p); }
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Counts UTF-8 characters rather than bytes, so a status with accented letters is still centred.
size_t character_count(std::string_view text) {
    size_t count = 0;
    for (size_t pos = 0; pos < text.size(); pos += utf8_char_length(text, pos)) ++count;
    return count;
}

std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Only a to z change; the bytes of longer UTF-8 characters pass untouched, so the
        // character count stays the same.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

}  // namespace

PngImage make_logo_image() {
    PngImage image;
    image.width = kLogoSide;
    image.height = kLogoSide;
    image.rgba.resize(size_t{kLogoSide} * kLogoSide * 4);
    auto channel = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); };
    for (uint32_t i = 0; i < kLogoSide; ++i) {
        for (uint32_t j = 0; j < kLogoSide; ++j) {
            // Samples at the pixel's centre, measured from the point (64, 64).
            const float x = static_cast<float>(j) + 0.5f - 64.0f;
            const float y = static_cast<float>(i) + 0.5f - 64.0f;
            const float qx = std::fabs(x) - 33.28f;
            const float qy = std::fabs(y) - 33.28f;
            // Signed distance to a square of half side 33.28, negative inside. Rounding it by
            // 30.72 below makes the half side 64, and the added 0.5 softens the edge over one
            // pixel.
            const float d = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f);
            const float a = std::clamp(30.72f - d + 0.5f, 0.0f, 1.0f);
            const float r = std::hypot(x, y);
            // The ring is 1 where the radius is within about 8.64 of 30.08, and there the dark
            // colour replaces the light one.
            const float ring = std::clamp(8.64f - std::fabs(r - 30.08f) + 0.5f, 0.0f, 1.0f);
            uint8_t* p = &image.rgba[(size_t{i} * kLogoSide + j) * 4];
            p[0] = channel(12 * ring + 198 * (1 - ring));
            p[1] = channel(13 * ring + 243 * (1 - ring));
            p[2] = channel(16 * ring + 94 * (1 - ring));
            p[3] = channel(255 * a);
        }
    }
    return image;
}

GuiSprite logo_sprite() {
    PngImage image = make_logo_image();
    return GuiSprite{kLogoSpriteName, std::move(image.rgba), image.width, image.height};
}

LoadingScreenIo loading_screen_io_for_window(GameWindow& window) {
    LoadingScreenIo io;
    io.clock = frame_clock_system();
    // The callbacks hold the window by reference, so it must outlive the returned io.
    io.pump_events = [&window](std::vector<WindowEvent>& events) { window_pump_events(window, events); };
    io.client_size = [&window] { return std::pair{window.width, window.height}; };
    io.present = [&window] { window_swap_buffers(window); };
    return io;
}

uint32_t loading_gui_scale(uint32_t height, uint8_t option) {
    // The loading screen runs before the first frame knows the window: it counts 1280.
    constexpr uint32_t kLoadingWidth = 1280;
    return gui_scale_rule(kLoadingWidth, height, option);
}

void loading_screen_build(UiDrawList& list, const LoadingFrame& frame) {
    const float w = static_cast<float>(frame.width);
    const float h = static_cast<float>(frame.height);
    // Automatic: the options' scale applies from the frame loop's first frame on.
    const float s = static_cast<float>(loading_gui_scale(frame.height, 0));
    const float t = frame.seconds;

    ui_fill_rect(list, 0, 0, w, h, kBackground);

    // The logo grows from 60% to full size in half a second; at 0.25 s a is 0.875 and the size
    // 95%.
    const float a = ease(std::min(2 * t, 1.0f));
    const float size = 64 * s * (0.6f + 0.4f * a);
    ui_draw_sprite(list, kLogoSpriteName, w / 2 - size / 2, h / 2 - 24 * s - size / 2, size, size, {1, 1, 1, a});

    constexpr std::string_view kName = "ZARN";
    for (size_t k = 0; k < kName.size(); ++k) {
        // Each letter starts 0.07 s after the one before and takes 0.35 s, so the fourth runs from
        // 0.46 s to 0.81 s.
        const float e = ease(clamp01((t - 0.25f - 0.07f * static_cast<float>(k)) / 0.35f));
        const float x = w / 2 - 48 * s + 27 * s * static_cast<float>(k);
        const float y = h / 2 + 22 * s + (1 - e) * 8 * s;
        ui_draw_builtin_text(list, x, y, 3 * s, e, e, e, kName.substr(k, 1));
    }

    const float f = ease(clamp01((t - 0.4f) / 0.3f));
    const float left = w / 2 - 80 * s, top = h / 2 + 60 * s, bar_height = 3 * s;
    ui_fill_rect(list, left, top, 160 * s, bar_height, {1, 1, 1, 0.12f * f});
    ui_fill_rect(list, left, top, std::round(160 * s * clamp01(frame.progress)), bar_height,
                 {0.776f, 0.953f, 0.369f, f});

    // A character takes 6 * s pixels: 20 characters at scale 2 are 240 wide and start 120 left of
    // the centre.
    const float n = static_cast<float>(character_count(frame.status));
    ui_draw_builtin_text(list, std::round(w / 2 - n * 6 * s / 2), h / 2 + 69 * s, s, 0.42f * f, 0.44f * f, 0.49f * f,
                         upper_ascii(frame.status));
}

std::optional<GameData> loading_screen_run(LoadingScreenIo& io, const GlFunctions& gl, UiDrawList& list,
                                           const BootProgress& progress, ChannelReceiver<GameData>& game_data) {
    const uint64_t start = io.clock.now_nanos();
    std::optional<GameData> data;
    std::vector<WindowEvent> events;
    float shown = 0;
    while (true) {
        events.clear();
        io.pump_events(events);
        for (const WindowEvent& event : events) {
            // Closing wins even after the data has arrived; the data is then dropped.
            if (event.tag == WindowEventTag::Close) return std::nullopt;
        }
        // A boot that ended without sending reads like one still busy: the screen
        // keeps its last stage until the window is closed.
        if (!data) {
            // Polled until the data comes and not again, so on_arrival runs at most once.
            data = game_data.poll();
            if (data && io.on_arrival) io.on_arrival(*data);
        }

        const float target = data ? 1.0f : static_cast<float>(boot_progress_stage(progress)) / 1000.0f;
        // Closes 12% of the gap per frame, whatever the frame's length. From 0 towards 1 it passes
        // 0.985 on the 33rd frame; the threshold below stays under 1 because the steps keep
        // shrinking.
        shown += (target - shown) * 0.12f;
        const uint64_t now = io.clock.now_nanos();
        // Unsigned subtraction would wrap to a huge time if the clock read earlier than start.
        const uint64_t elapsed = now > start ? now - start : 0;
        if (data && elapsed > kMinimumNanos && shown > 0.985f) return data;

        const std::string status = data ? std::string("Klaar") : boot_progress_message(progress);
        const auto [w, h] = io.client_size();
        gl.glViewport(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
        gl.glClearColor(kBackground.r, kBackground.g, kBackground.b, 1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        // The list is built anew each frame; without the clear the previous frame's shapes would
        // remain in it.
        ui_clear(list);
        loading_screen_build(list, {w, h, static_cast<float>(static_cast<double>(elapsed) / 1e9), shown, status});
        ui_finish_frame(list, gl);
        ui_draw_range(list, gl, w, h, 0, INT32_MAX);
        io.present();
        io.clock.sleep_nanos(kFrameSleepNanos);
    }
}
