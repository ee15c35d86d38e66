// The X utilities the window tests look through (xdotool, xprop, xwininfo, ImageMagick's
// import, the close tool of tests/tools), run as child programs on the test's display,
// and the screen's pixels, read through libX11 in the test's own process.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#if defined(__linux__)
#include <dlfcn.h>
#endif

#include "platform/clock.h"
#include "platform/process.h"
#include "support/test_paths.h"

// Runs a program to its end (at most 20 s) and gives its standard output; empty when
// it fails to start or ends with an error.
inline std::string x_tool_output(const std::string& program, const std::vector<std::string>& args) {
    ProcessOptions options;
    options.program = program;
    options.args = args;
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Pipe;
    options.stderr_mode = StdioMode::Pipe;
    auto child = process_start(options);
    if (!child) return {};
    CommunicateLimits limits;
    limits.timeout_millis = 20000;
    auto output = process_communicate(*child, "", limits);
    if (!output || output->exit_code != 0) return {};
    return output->out;
}

// The id of the first window of process `pid` whose title starts with `title`, once it
// is mapped; empty when none shows within `patience_ms` (a generous bound on start-up,
// not a measurement).
inline std::string x_wait_for_window(int64_t pid, const std::string& title, uint32_t patience_ms = 90000) {
    for (uint32_t waited = 0; waited < patience_ms; waited += 50) {
        std::string found = x_tool_output(
            "xdotool", {"search", "--onlyvisible", "--pid", std::to_string(pid), "--name", "^" + title});
        if (!found.empty()) return found.substr(0, found.find('\n'));
        clock_sleep_millis(50);
    }
    return {};
}

#if defined(__linux__)
namespace x_tools_detail {

// The leading fields of Xlib's XImage, as <X11/Xlib.h> lays them out; the header itself
// would bring its macros (Bool, Status, None) into every test file that reads pixels.
struct XImageHead {
    int width, height, xoffset, format;
    char* data;
    int byte_order, bitmap_unit, bitmap_bit_order, bitmap_pad, depth, bytes_per_line, bits_per_pixel;
    unsigned long red_mask, green_mask, blue_mask;
};

// libX11 loaded at the first reading and one connection to the display DISPLAY names,
// both kept for the program's life; null when either cannot be had.
struct ScreenReader {
    void* (*open_display)(const char*) = nullptr;
    unsigned long (*root_window)(void*) = nullptr;
    int (*default_screen)(void*) = nullptr;
    int (*display_width)(void*, int) = nullptr;
    int (*display_height)(void*, int) = nullptr;
    void* (*get_image)(void*, unsigned long, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
    unsigned long (*get_pixel)(void*, int, int) = nullptr;
    int (*destroy_image)(void*) = nullptr;
    // For closing a window; null where libX11 lacks them.
    unsigned long (*intern_atom)(void*, const char*, int) = nullptr;
    int (*send_event)(void*, unsigned long, int, long, void*) = nullptr;
    int (*sync)(void*, int) = nullptr;
    using ErrorHandler = int (*)(void*, void*);
    ErrorHandler (*set_error_handler)(ErrorHandler) = nullptr;
    void* display = nullptr;
    std::string display_name;
};

inline ScreenReader* screen_reader() {
    static ScreenReader reader;
    static const bool loaded = [] {
        void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (x11 == nullptr) return false;
        const auto find = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(x11, name));
            return function != nullptr;
        };
        // Optional: without them a window closes through a child program.
        find(reader.intern_atom, "XInternAtom");
        find(reader.send_event, "XSendEvent");
        find(reader.sync, "XSync");
        find(reader.set_error_handler, "XSetErrorHandler");
        return find(reader.open_display, "XOpenDisplay") && find(reader.root_window, "XDefaultRootWindow") &&
               find(reader.default_screen, "XDefaultScreen") && find(reader.display_width, "XDisplayWidth") &&
               find(reader.display_height, "XDisplayHeight") && find(reader.get_image, "XGetImage") &&
               find(reader.get_pixel, "XGetPixel") && find(reader.destroy_image, "XDestroyImage");
    }();
    if (!loaded) return nullptr;
    // The test's display may be set after the first reading (a private Xvfb starts then).
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') return nullptr;
    if (reader.display == nullptr || reader.display_name != name) {
        // A connection to an earlier display stays open and referenced: the leak check
        // would otherwise report what Xlib holds for it.
        static std::vector<void*> earlier;
        if (reader.display != nullptr) earlier.push_back(reader.display);
        reader.display = reader.open_display(name);
        reader.display_name = name;
    }
    return reader.display != nullptr ? &reader : nullptr;
}

// A channel of an X pixel scaled to 0..255, whatever the visual's mask.
inline int x_channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const unsigned long top = mask >> shift;
    return static_cast<int>((((pixel & mask) >> shift) * 255 + top / 2) / top);
}

// The screen's rectangle at (x, y), row by row, as import reads it (the root window with
// every window on it); false when there is no display to read or the rectangle leaves
// the screen.
inline bool read_screen(int x, int y, int width, int height, std::vector<std::array<int, 3>>& pixels) {
    ScreenReader* reader = screen_reader();
    if (reader == nullptr || width <= 0 || height <= 0) return false;
    const int screen = reader->default_screen(reader->display);
    if (x < 0 || y < 0 || x + width > reader->display_width(reader->display, screen) ||
        y + height > reader->display_height(reader->display, screen))
        return false;
    constexpr int kZPixmap = 2;
    void* image = reader->get_image(reader->display, reader->root_window(reader->display), x, y,
                                    static_cast<unsigned>(width), static_cast<unsigned>(height), ~0UL, kZPixmap);
    if (image == nullptr) return false;
    const XImageHead* head = static_cast<const XImageHead*>(image);
    pixels.clear();
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = reader->get_pixel(image, column, row);
            pixels.push_back({x_channel(pixel, head->red_mask), x_channel(pixel, head->green_mask),
                              x_channel(pixel, head->blue_mask)});
        }
    }
    reader->destroy_image(image);
    return true;
}

// Xlib's default error handler ends the process: a window that went away while a test
// asked about it must fail the test, not end the test program. Errors are counted
// instead while the holder lives, and the previous handler comes back after it.
struct QuietXErrors {
    static inline int errors = 0;
    ScreenReader& reader;
    ScreenReader::ErrorHandler previous;
    explicit QuietXErrors(ScreenReader& r)
        : reader(r), previous(r.set_error_handler([](void*, void*) {
              ++errors;
              return 0;
          })) {
        errors = 0;
    }
    // Whether the requests so far went through.
    bool fine() {
        reader.sync(reader.display, 0);
        return errors == 0;
    }
    ~QuietXErrors() { reader.set_error_handler(previous); }
};

inline bool can_close_windows(const ScreenReader* reader) {
    return reader != nullptr && reader->intern_atom && reader->send_event && reader->sync && reader->set_error_handler;
}

// Xlib's XClientMessageEvent, padded to the size of an XEvent.
struct ClientMessage {
    int type;
    unsigned long serial;
    int send_event;
    void* display;
    unsigned long window;
    unsigned long message_type;
    int format;
    long data[5];
    long pad[12];
};

// What tests/tools/x_close_window.py does, over the connection this process already
// holds: starting python3 for it cost a good part of a second of a loaded machine.
inline bool close_window(unsigned long window) {
    ScreenReader* reader = screen_reader();
    if (!can_close_windows(reader)) return false;
    QuietXErrors quiet(*reader);
    ClientMessage event{};
    constexpr int kClientMessage = 33;
    event.type = kClientMessage;
    event.window = window;
    event.message_type = reader->intern_atom(reader->display, "WM_PROTOCOLS", 0);
    event.format = 32;
    event.data[0] = static_cast<long>(reader->intern_atom(reader->display, "WM_DELETE_WINDOW", 0));
    event.data[1] = 0;  // CurrentTime
    reader->send_event(reader->display, window, 0, 0, &event);
    return quiet.fine();
}

}  // namespace x_tools_detail
#endif

// Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW):
// in this process where libX11 serves, otherwise through tests/tools/x_close_window.py.
inline void x_close_window(const std::string& window) {
#if defined(__linux__)
    if (x_tools_detail::close_window(std::stoul(window, nullptr, 0))) return;
#endif
    x_tool_output("python3", {test_source_path("/tests/tools/x_close_window.py"), window});
}

// The window's client pixel (x, y) on the screen: its place comes from its xwininfo text.
inline std::array<int, 2> x_window_on_screen(const std::string& info, int x, int y) {
    const auto at = [&](const char* key) {
        const size_t pos = info.find(key);
        return pos == std::string::npos ? 0 : std::stoi(info.substr(pos + std::strlen(key)));
    };
    return {at("Absolute upper-left X:") + x, at("Absolute upper-left Y:") + y};
}

// The `import` crop of a window's client pixel (x, y) on the screen.
inline std::string x_window_crop(const std::string& info, int x, int y) {
    const std::array<int, 2> at = x_window_on_screen(info, x, y);
    return "1x1+" + std::to_string(at[0]) + "+" + std::to_string(at[1]);
}

// The colours of a window's client rectangle as the screen shows it, row by row; empty
// when unreadable. Read in this process through libX11 where it can be (a reading costs
// a round trip to the server, where starting ImageMagick's import costs a good part of a
// second of the two cores the window tests share with the game); otherwise the
// channels come from the numbers import lists for each pixel, scaled from its depth to
// 0..255, so named colours ("white") read as well.
inline std::vector<std::array<int, 3>> x_window_pixels(const std::string& info, int x, int y, int width,
                                                       int height) {
#if defined(__linux__)
    {
        const std::array<int, 2> at = x_window_on_screen(info, x, y);
        std::vector<std::array<int, 3>> pixels;
        if (x_tools_detail::read_screen(at[0], at[1], width, height, pixels)) return pixels;
    }
#endif
    std::string crop = x_window_crop(info, x, y);
    crop = std::to_string(width) + "x" + std::to_string(height) + crop.substr(crop.find('+'));
    const std::string text = x_tool_output("import", {"-window", "root", "-crop", crop, "txt:-"});
    std::vector<std::array<int, 3>> pixels;
    long depth = 0;
    const size_t header = text.find("enumeration: ");
    if (header == std::string::npos ||
        std::sscanf(text.c_str() + header, "enumeration: %*d,%*d,%ld", &depth) != 1 || depth <= 0)
        return pixels;
    // Each line is read from a copy of its own: sscanf measures the whole rest of the
    // text it is given, which over a large crop's lines would cost the square of its size.
    std::string line;
    for (size_t at = text.find('\n'); at != std::string::npos && at + 1 < text.size(); at = text.find('\n', at + 1)) {
        const size_t end = text.find('\n', at + 1);
        line.assign(text, at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        long c[3] = {};
        if (std::sscanf(line.c_str(), "%*d,%*d: (%ld,%ld,%ld", &c[0], &c[1], &c[2]) != 3) continue;
        pixels.push_back({int((c[0] * 255 + depth / 2) / depth), int((c[1] * 255 + depth / 2) / depth),
                          int((c[2] * 255 + depth / 2) / depth)});
    }
    if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) pixels.clear();
    return pixels;
}

// The colour of a window's client pixel (x, y) as the screen shows it, greys and named
// colours included; -1s when unreadable.
inline std::array<int, 3> x_window_pixel(const std::string& info, int x, int y) {
    const std::vector<std::array<int, 3>> pixels = x_window_pixels(info, x, y, 1, 1);
    return pixels.empty() ? std::array<int, 3>{-1, -1, -1} : pixels[0];
}

// How far apart two colours are: the sum of the channel differences.
inline int colour_distance(const std::array<int, 3>& a, const std::array<int, 3>& b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

inline bool x_tools_installed() {
    for (const char* tool : {"xdotool", "xprop", "xwininfo", "import", "python3"}) {
        if (!find_program(tool)) return false;
    }
    return true;
}

#define ZARN_SKIP_WITHOUT_X_TOOLS()                                                                          \
    do {                                                                                                     \
        if (!x_tools_installed())                                                                            \
            GTEST_SKIP() << "xdotool, xprop, xwininfo (x11-utils), import (imagemagick) or python3 missing"; \
    } while (0)
