// The window's services beside input: the clipboard as other X clients see it (xclip
// stands for them), borderless fullscreen and back, and the memory query.
#include <gtest/gtest.h>

#include <thread>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/window.h"
#include "platform/window_hide.h"
#include "support/platform_skip.h"
#include "support/x_display.h"

namespace {

// Runs xclip while the window answers the selection requests it makes, and gives
// what xclip printed.
std::string xclip_while_pumping(GameWindow& window, std::vector<std::string> args) {
    ProcessOptions options;
    options.program = "xclip";
    options.args = std::move(args);
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Pipe;
    options.stderr_mode = StdioMode::Null;
    auto child = process_start(options);
    if (!child) return "xclip did not start";
    std::string out;
    std::thread reader([&] {
        uint8_t buffer[4096];
        while (true) {
            auto got = child->stdout_pipe.read(buffer);
            if (!got || *got == 0) break;
            out.append(reinterpret_cast<const char*>(buffer), *got);
        }
    });
    std::vector<WindowEvent> events;
    while (!process_try_wait(*child).value_or(std::optional<int>(-1))) {
        events.clear();
        window_pump_events(window, events);
        clock_sleep_millis(2);
    }
    reader.join();
    return out;
}

class WindowServices : public ::testing::Test {
protected:
    void SetUp() override {
        ZARN_SKIP_ON_WINDOWS("X11 clients drive the checks");
        ZARN_SKIP_WITHOUT_DISPLAY();
        if (!find_program("xclip")) GTEST_SKIP() << "xclip is not installed";
        WindowOptions options;
        options.title = "Zarn services";
        options.width = 200;
        options.height = 100;
        auto made = window_create(options);
        ASSERT_TRUE(made.ok()) << made.error().message;
        window_ = std::make_unique<GameWindow>(std::move(*made));
    }
    std::unique_ptr<GameWindow> window_;
};

TEST_F(WindowServices, ClipboardTextGoesBothWays) {
    clipboard_set_text(*window_, "Hallo wereld \xE2\x82\xAC");
    EXPECT_EQ(xclip_while_pumping(*window_, {"-selection", "clipboard", "-o"}), "Hallo wereld \xE2\x82\xAC");
    EXPECT_EQ(clipboard_get_text(*window_), "Hallo wereld \xE2\x82\xAC");  // our own offer, without a round trip

    // Another client takes the clipboard; xclip serves it from the background.
    ProcessOptions options;
    options.program = "sh";
    options.args = {"-c", "printf 'van xclip' | xclip -selection clipboard -i"};
    auto child = process_start(options);
    ASSERT_TRUE(child.ok());
    ASSERT_EQ(process_wait(*child).value_or(-1), 0);
    // xclip takes the selection from a background copy of itself, a moment after the
    // command above has returned.
    std::optional<std::string> text;
    for (int tries = 0; tries < 400 && text != "van xclip"; ++tries) {
        std::vector<WindowEvent> events;
        window_pump_events(*window_, events);
        text = clipboard_get_text(*window_);
        if (text != "van xclip") clock_sleep_millis(25);
    }
    EXPECT_EQ(text, "van xclip");
}

TEST_F(WindowServices, ClipboardImageIsABottomUpBitmapAndAShortBufferIsRefused) {
    const std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0,    // top row: red, green
                                      0, 0, 255, 10, 20, 30};  // bottom row: blue, (10, 20, 30)
    EXPECT_TRUE(clipboard_set_image(*window_, 2, 2, rgb));
    const std::string bmp = xclip_while_pumping(*window_, {"-selection", "clipboard", "-t", "image/bmp", "-o"});
    ASSERT_EQ(bmp.size(), 14u + 40 + 16);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    const std::string pixels = bmp.substr(54);
    // The last row first, each pixel blue, green, red, 255.
    EXPECT_EQ(pixels, std::string("\xFF\x00\x00\xFF\x1E\x14\x0A\xFF\x00\x00\xFF\xFF\x00\xFF\x00\xFF", 16));

    clipboard_set_text(*window_, "tekst blijft");
    EXPECT_FALSE(clipboard_set_image(*window_, 3, 3, rgb));  // 12 bytes where 27 are needed
    EXPECT_EQ(clipboard_get_text(*window_), "tekst blijft");
}

TEST_F(WindowServices, FullscreenCoversTheScreenAndComesBackToThePlace) {
    std::vector<WindowEvent> events;
    window_pump_events(*window_, events);
    window_toggle_fullscreen(*window_);
    EXPECT_TRUE(window_->fullscreen);
    events.clear();
    for (int tries = 0; tries < 200 && window_->width == 200; ++tries) {
        window_pump_events(*window_, events);
        clock_sleep_millis(5);
    }
    EXPECT_GT(window_->width, 200u);
    window_toggle_fullscreen(*window_);
    EXPECT_FALSE(window_->fullscreen);
    for (int tries = 0; tries < 200 && window_->width != 200; ++tries) {
        window_pump_events(*window_, events);
        clock_sleep_millis(5);
    }
    EXPECT_EQ(window_->width, 200u);
    EXPECT_EQ(window_->height, 100u);
}

TEST(WindowQueries, MemoryUsageIsPlausible) {
    const MemoryUsage usage = process_memory_usage();
    EXPECT_GT(usage.resident, 1u << 20);
    EXPECT_GT(usage.total, usage.resident);
}

// What xwininfo says of the window's map state ("IsViewable", "IsUnMapped"), as any
// other X client sees it.
std::string map_state_of(const std::string& title) {
    ProcessOptions options;
    options.program = "xwininfo";
    options.args = {"-name", title};
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Pipe;
    options.stderr_mode = StdioMode::Null;
    auto child = process_start(options);
    if (!child) return "xwininfo did not start";
    auto output = process_communicate(*child, "", {.timeout_millis = 20'000});
    if (!output) return "xwininfo failed";
    const size_t at = output->out.find("Map State: ");
    if (at == std::string::npos) return "no map state";
    const size_t end = output->out.find('\n', at);
    return output->out.substr(at + 11, end - at - 11);
}

// Closing: the window leaves the screen when window_hide returns, not when the
// process ends after the game's way out.
TEST(WindowHide, TheWindowIsOffTheScreenOnReturn) {
    ZARN_SKIP_ON_WINDOWS("X11 clients drive the checks");
    ZARN_SKIP_WITHOUT_DISPLAY();
    if (!find_program("xwininfo")) GTEST_SKIP() << "xwininfo is not installed";
    WindowOptions options;
    options.title = "Zarn verbergen";
    options.width = 200;
    options.height = 100;
    auto made = window_create(options);
    ASSERT_TRUE(made.ok()) << made.error().message;
    EXPECT_EQ(map_state_of("Zarn verbergen"), "IsViewable");
    window_hide(*made);
    EXPECT_EQ(map_state_of("Zarn verbergen"), "IsUnMapped");
}

}  // namespace
