// The whole program as a child process for the benchmarks that time it from outside:
// the game-data fixture, a data folder over it, an X server, a fresh working folder,
// and `zarn` started there.
//
// The fixture is made (or found) in ./gamedata-fixture by tests/tools/gamedata_fixture.py,
// which needs the npm peers (tests/peers/node_modules). Without DISPLAY an Xvfb of the
// benchmark's own serves the children.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench_check.h"
#include "platform/env.h"
#include "platform/process.h"
#include "support/test_paths.h"

namespace whole_program {

namespace fs = std::filesystem;

inline const fs::path& fixture() {
    static const fs::path dir = [] {
        const fs::path out = fs::current_path() / "gamedata-fixture";
        const std::string command = "python3 '" ZARN_SOURCE_DIR "/tests/tools/gamedata_fixture.py' '" + out.string() + "' >/dev/null";
        if (std::system(command.c_str()) != 0) bench_fail("the game-data fixture could not be built");
        return out;
    }();
    return dir;
}

// A data folder `name` in the working folder with the fixture's tables and jar.
inline fs::path data_folder(const std::string& name) {
    const fs::path out = fs::current_path() / name;
    if (fs::exists(out / "items.txt")) return out;
    fs::remove_all(out);
    fs::create_directories(out);
    for (const char* file : {"blocks.txt", "client-jar.txt", "entities.txt"}) fs::copy_file(fixture() / file, out / file);
    fs::copy_file(ZARN_SOURCE_DIR "/tests/client/fixtures/items_26.3.txt", out / "items.txt");
    return out;
}

// An X server for the children when the benchmark runs without one.
inline const std::string& display() {
    static const std::string name = []() -> std::string {
        if (auto shown = env_get("DISPLAY"); shown && !shown->empty()) return *shown;
        static std::optional<ChildProcess> server;
        ProcessOptions options;
        options.program = "Xvfb";
        options.args = {":97", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"};
        options.stdin_mode = StdioMode::Null;
        options.stdout_mode = StdioMode::Null;
        options.stderr_mode = StdioMode::Null;
        Result<ChildProcess> started = process_start(options);
        if (!started) bench_fail("Xvfb could not be started: " + started.error().message);
        server = std::move(started).value();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::atexit([] { (void)process_kill(*server); });
        return ":97";
    }();
    return name;
}

inline std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline uint64_t resident_kib(int64_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:")) return std::strtoull(line.c_str() + 6, nullptr, 10);
    return 0;
}

// A fresh working folder `name` with the benchmarks' settings: 60 frames a second at
// most, no HUD or minimap.
inline fs::path fresh_folder(const std::string& name) {
    const fs::path folder = fs::current_path() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "zarn-settings.txt") << "fps_limit=60\n";
    std::ofstream(folder / "zarn-addons.txt") << "hud=false\nminimap=false\n";
    return folder;
}

// `zarn ARGS` in the folder over the data folder, offline; `cores` > 0 pins it to the
// first that many cores. ZARN_BENCH_PROGRAM names another build of the program to time
// (an older one beside the current, say); `program`, when given, wins over both.
inline ChildProcess start_zarn(const fs::path& folder, const fs::path& data, std::vector<std::string> args,
                               unsigned cores = 0, const std::string& program = {},
                               const std::vector<std::pair<std::string, std::string>>& extra_env = {}) {
    ProcessOptions options;
    const std::optional<std::string> other = env_get("ZARN_BENCH_PROGRAM");
    args.insert(args.begin(), !program.empty()                ? program
                              : other && !other->empty()      ? *other
                                                              : test_binary_path("/zarn"));
    if (cores > 0) {
        options.program = "taskset";
        args.insert(args.begin(), {"-c", "0-" + std::to_string(cores - 1)});
    } else {
        options.program = args.front();
        args.erase(args.begin());
    }
    options.args = std::move(args);
    options.working_dir = folder.string();
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Null;
    options.stderr_mode = StdioMode::Null;
    options.env = {{"DISPLAY", display()},
                   {"ZARN_DATA", data.string()},
                   {"ZARN_OFFLINE", "1"},
                   {"ZARN_UPDATE_URL", "https://127.0.0.1:9"}};
    options.env.insert(options.env.end(), extra_env.begin(), extra_env.end());
    Result<ChildProcess> child = process_start(options);
    if (!child) bench_fail("zarn could not be started: " + child.error().message);
    return std::move(child).value();
}

// The tests' scripted server (tests/tools/play_scenarios.py, python3) playing
// `scenario` for one connection; it ends with this record.
struct ScriptedServer {
    ChildProcess server;
    std::string address;
    explicit ScriptedServer(const std::string& scenario) {
        ProcessOptions options;
        options.program = "python3";
        options.args = {ZARN_SOURCE_DIR "/tests/tools/play_scenarios.py", scenario, "--seconds", "300"};
        options.stdin_mode = StdioMode::Null;
        options.stdout_mode = StdioMode::Pipe;
        options.stderr_mode = StdioMode::Null;
        Result<ChildProcess> started = process_start(options);
        if (!started) bench_fail("the scripted server could not be started: " + started.error().message);
        server = std::move(started).value();
        address = "127.0.0.1:" + read_line();
    }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;
    ~ScriptedServer() {
        (void)process_kill(server);
        (void)process_wait(server);
    }
    // The server's next line on its standard output (the first is its port); waits for it.
    std::string read_line() {
        std::string line;
        uint8_t byte = 0;
        while (true) {
            auto got = server.stdout_pipe.read(std::span(&byte, 1));
            if (!got || *got == 0) bench_fail("the scripted server ended before its line");
            if (byte == '\n') return line;
            line.push_back(static_cast<char>(byte));
        }
    }
};

// Waits until the folder's log holds `line` and gives the log; ends the benchmark with
// the log when it does not come within `patience`.
inline std::string wait_for_log_line(ChildProcess& child, const fs::path& folder, std::string_view line,
                                     std::chrono::seconds patience = std::chrono::seconds(120)) {
    const auto begin = std::chrono::steady_clock::now();
    while (true) {
        std::string log = file_text(folder / "tovi.log");
        if (log.find(line) != std::string::npos) return log;
        if (std::chrono::steady_clock::now() - begin > patience) {
            (void)process_kill(child);
            (void)process_wait(child);
            bench_fail("no \"" + std::string(line) + "\" in time; the log:\n" + log);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace whole_program
