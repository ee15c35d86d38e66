// The loading screen: the generated logo, the GUI scale it draws with, and whole runs
// at the game's 1280 x 720 drawn through the GL context and read back, with a clock,
// a progress record and a boot channel that the test drives.
#include <gtest/gtest.h>

#include <cmath>

#include "client/loading_screen.h"
#include "support/gl_test_context.h"
#include "ui/ui_renderer.h"

namespace {
namespace loading_screen_test {

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgba& p) {
    return out << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

Rgba logo_pixel(const PngImage& image, uint32_t column, uint32_t row) {
    const uint8_t* p = &image.rgba[(size_t{row} * image.width + column) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(LoadingLogo, LightSquareDarkRingRoundedTransparentCorners) {
    const PngImage logo = make_logo_image();
    ASSERT_EQ(logo.width, 128u);
    ASSERT_EQ(logo.height, 128u);
    ASSERT_EQ(logo.rgba.size(), 128u * 128 * 4);
    EXPECT_EQ(logo_pixel(logo, 64, 64), (Rgba{198, 243, 94, 255}));   // centre
    EXPECT_EQ(logo_pixel(logo, 94, 64), (Rgba{12, 13, 16, 255}));     // on the ring
    EXPECT_EQ(logo_pixel(logo, 64, 3), (Rgba{198, 243, 94, 255}));    // edge middle, outside the ring
    EXPECT_EQ(logo_pixel(logo, 0, 0).a, 0);                           // rounded corner
    EXPECT_EQ(logo_pixel(logo, 127, 127).a, 0);
    // The square reaches the image edge along the middle (a coverage of 1 less a
    // rounding error, truncated).
    EXPECT_GE(logo_pixel(logo, 0, 64).a, 254);
    const Rgba edge = logo_pixel(logo, 119, 118);  // the rounded edge is anti-aliased
    EXPECT_GT(edge.a, 0);
    EXPECT_LT(edge.a, 255);
    EXPECT_EQ(logo_sprite().name, "zarn/logo");
}

TEST(LoadingLogo, GuiScaleCountsTheWidthAs1280) {
    const std::pair<uint32_t, uint32_t> cases[] = {{720, 3}, {1080, 4}, {480, 2}, {479, 1}, {240, 1}, {100, 1}, {2000, 4}};
    for (auto [height, scale] : cases) EXPECT_EQ(loading_gui_scale(height, 0), scale) << height;
    EXPECT_EQ(loading_gui_scale(720, 2), 2u);  // a fixed scale stops the climb there
}

// A run of the screen whose clock moves only when the screen sleeps.
struct Rig {
    GlTestContext& context;
    UiDrawList list;
    BootProgress progress;
    uint64_t now = 5'000'000'000;
    uint64_t step = 20'000'000;  // each frame's sleep moves the clock this far
    int frames = 0;
    bool close_next = false;
    std::function<void(int frame, float seconds)> probe;
    LoadingScreenIo io;

    explicit Rig(GlTestContext& c) : context(c) {
        io.clock.now_nanos = [this] { return now; };
        io.clock.sleep_nanos = [this](uint64_t nanos) {
            EXPECT_EQ(nanos, 6'000'000u);
            now += step;
        };
        io.clock.pause = [] {};
        io.pump_events = [this](std::vector<WindowEvent>& events) {
            if (close_next) events.push_back(WindowEvent::plain(WindowEventTag::Close));
        };
        io.client_size = [] { return std::pair<uint32_t, uint32_t>{1280, 720}; };
        io.present = [this] {
            ++frames;
            if (probe) probe(frames, static_cast<float>(frames - 1) * static_cast<float>(step) / 1e9f);
        };
    }
};

constexpr GlPixel kBackground{12, 13, 16};
constexpr GlPixel kGreen{198, 243, 94};

// Pixels in window rows from the top, as the screen places things.
GlPixel at(const GlFunctions& gl, int x, int y_from_top) { return gl_read_pixel(gl, x, 719 - y_from_top); }

// The leftmost and rightmost columns of the status line's rows that differ from the
// background, or (-1, -1).
std::pair<int, int> status_text_span(const GlFunctions& gl) {
    // The text stands 9 scale units below the bar's top: rows 567 to 567 + 8 x 3.
    std::vector<uint8_t> rows(1280 * 24 * 4);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(0, 719 - 590, 1280, 24, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    int left = -1, right = -1;
    for (size_t i = 0; i < rows.size(); i += 4) {
        if (GlPixel{rows[i], rows[i + 1], rows[i + 2]} == kBackground) continue;
        const int x = static_cast<int>((i / 4) % 1280);
        if (left < 0 || x < left) left = x;
        right = std::max(right, x);
    }
    return {left, right};
}

int expected_fill_width(float target, int frames) {
    float shown = 0;
    for (int i = 0; i < frames; ++i) shown += (target - shown) * 0.12f;
    return static_cast<int>(std::round(480 * shown));
}

TEST(LoadingScreen, ABootThatNeverHandsOverKeepsItsStageUntilClose) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, 1280, 720);
    auto list = ui_renderer_new(context.gl, {logo_sprite()});
    ASSERT_TRUE(list.ok()) << list.error().message;
    Rig rig(context);
    boot_set_progress(rig.progress, 500, "Blokken laden 12");
    auto [sender, receiver] = channel_new<GameData>();
    sender.reset();  // the boot ended without sending: the same as still busy

    bool probed = false;
    rig.probe = [&](int frame, float) {
        if (frame != 100) return;
        probed = true;
        const GlFunctions& gl = context.gl;
        for (auto [x, y] : {std::pair{0, 0}, {1279, 0}, {0, 719}, {1279, 719}}) EXPECT_EQ(at(gl, x, y), kBackground);
        EXPECT_EQ(at(gl, 640, 288), kGreen);  // the logo's centre, grown to 192 pixels
        EXPECT_EQ(at(gl, 640 - 96 + 2, 288), kGreen) << "the logo is 192 wide";
        EXPECT_EQ(at(gl, 640 - 96 - 2, 288), kBackground);
        EXPECT_EQ(at(gl, 640 - 96 + 2, 288 - 96 + 2), kBackground) << "its corners are cut";
        const int width = expected_fill_width(0.5f, 100);
        ASSERT_EQ(width, 240);
        for (int row : {540, 544, 548}) {
            EXPECT_EQ(at(gl, 400, row), kGreen) << row;
            EXPECT_EQ(at(gl, 400 + width - 1, row), kGreen) << row;
            const GlPixel track = at(gl, 400 + width, row);
            EXPECT_GT(track.r, kBackground.r + 20) << track;  // the lighter track
            EXPECT_NE(track, kGreen);
            EXPECT_EQ(at(gl, 880, row), kBackground) << "the track ends at 880";
        }
        EXPECT_EQ(at(gl, 400, 539), kBackground);
        EXPECT_EQ(at(gl, 400, 549), kBackground);
        // "BLOKKEN LADEN 12": 16 characters of 18 pixels, centred.
        const auto [left, right] = status_text_span(gl);
        EXPECT_GE(left, 640 - 144);
        EXPECT_LT(left, 640 - 144 + 6);
        EXPECT_GT(right, 640 + 144 - 12);
        rig.close_next = true;
    };
    EXPECT_FALSE(loading_screen_run(rig.io, context.gl, *list, rig.progress, receiver));
    EXPECT_TRUE(probed);
    EXPECT_EQ(rig.frames, 100);  // the close came in the next frame, before it drew
}

TEST(LoadingScreen, DataAtOnceStillShowsTheScreenForOneAndAHalfSecondsEndingOnKlaar) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, 1280, 720);
    auto list = ui_renderer_new(context.gl, {logo_sprite()});
    ASSERT_TRUE(list.ok()) << list.error().message;
    Rig rig(context);
    rig.step = 6'000'000;
    auto [sender, receiver] = channel_new<GameData>();
    GameData sent;
    sent.log_lines = {"uit de boot"};
    ASSERT_TRUE(sender.send(std::move(sent)));

    float last_seconds = 0;
    std::pair<int, int> last_span{-1, -1};
    GlPixel last_fill_end{};
    rig.probe = [&](int, float seconds) {
        last_seconds = seconds;
        last_span = status_text_span(context.gl);
        last_fill_end = at(context.gl, 879, 544);
    };
    auto data = loading_screen_run(rig.io, context.gl, *list, rig.progress, receiver);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->log_lines, std::vector<std::string>{"uit de boot"});
    // The frame at 1.5 s still drew; the first frame past it ended the screen.
    EXPECT_NEAR(last_seconds, 1.5f, 0.007f);
    EXPECT_EQ(rig.frames, 251);
    EXPECT_EQ(last_fill_end, kGreen);  // the bar full
    // "KLAAR": 5 characters, 90 pixels centred on 640.
    EXPECT_GE(last_span.first, 595);
    EXPECT_LT(last_span.first, 600);
    EXPECT_LE(last_span.second, 685 + 3);
    EXPECT_GT(last_span.second, 675);
}

}  // namespace loading_screen_test
}  // namespace
