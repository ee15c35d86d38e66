// Test peers in child processes: the scripted Python server of tests/tools and the npm
// reference server of tests/peers. Each prints the port it listens on as its first
// line; the peer is killed when the test lets go of it, so a failing test never
// leaves one behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/random.h"
#include "support/platform_skip.h"
#include "support/test_paths.h"

struct ScriptedPeer {
    ChildProcess child;
    uint16_t port = 0;

    ScriptedPeer() = default;
    ScriptedPeer(ScriptedPeer&&) = default;
    ~ScriptedPeer() {
        if (child.id != -1 && !child.exit_code) {
            (void)process_kill(child);
            (void)process_wait(child);
        }
    }

    // Waits for the peer to end by itself (it serves a fixed number of connections).
    int wait() {
        Result<int> code = process_wait(child);
        return code ? code.value() : -1;
    }
};

// process_start for the tests. Under Wine, on a loaded machine, starting a Windows
// process now and then fails inside Wine itself before the new process runs a line
// of it ("Internal error", os error 1359); such a start is tried again, up to three
// times, and said on standard error. Any other failure, and every failure on Linux,
// stands at once.
inline Result<ChildProcess> start_test_process(const ProcessOptions& options) {
    Result<ChildProcess> child = process_start(options);
    for (int retry = 0; retry < 3 && running_on_windows() && !child &&
                        child.error().message.ends_with("(os error 1359)");
         ++retry) {
        std::fprintf(stderr, "Wine could not start %s (%s); trying again\n", options.program.c_str(),
                     child.error().message.c_str());
        child = process_start(options);
    }
    return child;
}

// Starts the program and reads its port line; nothing (with a test failure) when the
// program cannot start or ends before it listens.
inline std::optional<ScriptedPeer> start_peer(const std::string& program, std::vector<std::string> args) {
    std::optional<std::string> path = find_program(program);
    if (!path) {
        ADD_FAILURE() << program << " not found";
        return std::nullopt;
    }
    ProcessOptions options;
    options.program = *path;
    options.args = std::move(args);
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Pipe;
    Result<ChildProcess> child = start_test_process(options);
    if (!child) {
        ADD_FAILURE() << "cannot start " << program << ": " << child.error().message;
        return std::nullopt;
    }
    ScriptedPeer peer;
    peer.child = std::move(child.value());
    std::string line;
    uint8_t byte = 0;
    while (line.size() < 16) {
        Result<size_t> n = peer.child.stdout_pipe.read(std::span<uint8_t>(&byte, 1));
        if (!n || n.value() == 0 || byte == '\n') break;
        line += static_cast<char>(byte);
    }
    try {
        int port = std::stoi(line);
        if (port <= 0 || port > 65535) throw std::out_of_range("port");
        peer.port = static_cast<uint16_t>(port);
    } catch (const std::exception&) {
        ADD_FAILURE() << program << " printed no port: \"" << line << "\"";
        return std::nullopt;
    }
    return peer;
}

// The scripted server with a scenario and its options; it serves one connection and
// runs for at most 20 seconds.
inline std::optional<ScriptedPeer> start_test_server(const std::string& scenario,
                                                     std::vector<std::string> options = {}) {
    std::vector<std::string> args = {test_source_path("/tests/tools/test_server.py"), scenario,
                                     "--seconds", "20"};
    args.insert(args.end(), options.begin(), options.end());
    return start_peer("python3", std::move(args));
}

// A fresh file name in the temporary folder, removed when the holder goes.
struct ScratchFile {
    std::filesystem::path path;

    ScratchFile() {
        uint8_t bytes[8] = {};
        (void)os_random_bytes(bytes);
        std::string name = "zarn-test-";
        for (uint8_t b : bytes) name += "0123456789abcdef"[b >> 4], name += "0123456789abcdef"[b & 15];
        path = std::filesystem::temp_directory_path() / (name + ".jsonl");
    }
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
};

struct ProgramRun {
    std::string out;
    std::string err;
    int exit_code = -1;
};

// Runs the built program with the arguments (and environment variables, in a working
// folder when one is given) and collects both streams.
inline ProgramRun run_zarn(std::vector<std::string> args,
                           std::vector<std::pair<std::string, std::string>> env = {},
                           std::string working_dir = {}) {
    ProcessOptions options;
    options.program = test_binary_path("/zarn");
    options.args = std::move(args);
    options.env = std::move(env);
    options.working_dir = std::move(working_dir);
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Pipe;
    options.stderr_mode = StdioMode::Pipe;
    ProgramRun run;
    Result<ChildProcess> child = start_test_process(options);
    if (!child) {
        ADD_FAILURE() << "cannot start zarn: " << child.error().message;
        return run;
    }
    CommunicateLimits limits;
    limits.timeout_millis = 60000;
    Result<ProcessOutput> output = process_communicate(child.value(), "", limits);
    if (!output) {
        ADD_FAILURE() << "zarn: " << output.error().message;
        return run;
    }
    run.out = std::move(output->out);
    run.err = std::move(output->err);
    run.exit_code = output->exit_code;
    return run;
}
