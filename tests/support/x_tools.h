// The X utilities the window tests look through (xdotool, xprop, xwininfo, ImageMagick's
// import, the close tool of tests/tools), run as child programs on the test's display.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/process.h"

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

// The `import` crop of a window's client pixel (x, y) on the screen; the window's place
// comes from its xwininfo text.
inline std::string x_window_crop(const std::string& info, int x, int y) {
    const auto at = [&](const char* key) {
        const size_t pos = info.find(key);
        return pos == std::string::npos ? 0 : std::stoi(info.substr(pos + std::strlen(key)));
    };
    return "1x1+" + std::to_string(at("Absolute upper-left X:") + x) + "+" +
           std::to_string(at("Absolute upper-left Y:") + y);
}

// The colours of a window's client rectangle as the screen shows it, row by row; empty
// when unreadable. The channels come from the numbers ImageMagick lists for each pixel,
// scaled from its depth to 0..255, so named colours ("white") read as well.
inline std::vector<std::array<int, 3>> x_window_pixels(const std::string& info, int x, int y, int width,
                                                       int height) {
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
