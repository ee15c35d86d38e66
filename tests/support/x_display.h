// An X server for the tests that open windows. When DISPLAY is set the tests use that
// server; otherwise the first caller starts a private Xvfb (with Mesa's software GL)
// that lives as long as the test program. Tests skip, saying why, when neither works.
#pragma once

#include <memory>
#include <string>

#include "platform/env.h"
#include "platform/process.h"

#ifndef ZARN_TEST_ON_WINDOWS
#define ZARN_TEST_ON_WINDOWS 0
#endif

namespace x_display_detail {

struct PrivateServer {
    ChildProcess process;
    ~PrivateServer() {
        (void)process_kill(process);
        (void)process_wait(process);
    }
};

// The reason no display can be had, or empty once DISPLAY names a running server.
inline std::string start() {
    if (ZARN_TEST_ON_WINDOWS) return {};  // a Windows window needs no server of ours
    if (auto display = env_get("DISPLAY"); display && !display->empty()) return {};
    if (!find_program("Xvfb")) return "no DISPLAY and Xvfb is not installed (Debian package xvfb)";
    ProcessOptions options;
    options.program = "Xvfb";
    // -displayfd: the server picks a free display number and writes it to our pipe once
    // it accepts clients, so parallel test programs never race for one number.
    options.args = {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"};
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Pipe;
    options.stderr_mode = StdioMode::Null;
    auto started = process_start(options);
    if (!started) return "Xvfb did not start: " + started.error().message;
    static std::unique_ptr<PrivateServer> server;
    server = std::make_unique<PrivateServer>();
    server->process = std::move(*started);
    std::string number;
    uint8_t byte = 0;
    while (true) {
        auto got = server->process.stdout_pipe.read(std::span(&byte, 1));
        if (!got || *got == 0) return "Xvfb ended before it accepted clients";
        if (byte == '\n') break;
        number.push_back(static_cast<char>(byte));
    }
    (void)env_set("DISPLAY", ":" + number);
    return {};
}

}  // namespace x_display_detail

// Empty when windows can be opened; otherwise why not.
inline const std::string& x_display_unavailable_reason() {
    static const std::string reason = x_display_detail::start();
    return reason;
}

#define ZARN_SKIP_WITHOUT_DISPLAY()                                                  \
    do {                                                                             \
        if (!x_display_unavailable_reason().empty())                                 \
            GTEST_SKIP() << "no X server: " << x_display_unavailable_reason();       \
    } while (0)
