// The whole program's close: `zarn` as a child process under X over the game-data
// fixture, at the title menu, in a world of the tests' scripted server, and at the
// title menu with its settings file a named pipe that nobody writes to, asked to
// close the way a window manager's close button asks (WM_DELETE_WINDOW). Timed from
// the request: until the window leaves the screen (the X server's UnmapNotify, seen on
// this benchmark's own connection) and until the process has ended. Beside them the
// game's own account of its way out, the "Afsluiten: STEP na N ms" lines of its log
// (milliseconds since its last frame ended), each step as a counter, and what is left
// after the last step: the program's end after game_run and the process's teardown.
//
// Run from a build folder: build-*/shutdown_bench (see whole_program.h for the fixture
// and the display). The scripted server is tests/tools/play_scenarios.py (python3).
// ZARN_BENCH_PROGRAM=PATH times another build of the program, an older one say, which
// need not log its steps.
//
// The aims: the window off the screen within a frame and a few milliseconds of the
// request, also over the pipe (the close answered within 1 s); the game's own steps
// within 0.1 s when no local world has to save. The process's teardown after them is
// the kernel's and the graphics driver's.
//
// The check: the window goes before the process ends, the game ends with exit 0, and
// its log names every step of its way out.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "whole_program.h"
#include "x_window.h"

namespace {

using namespace whole_program;
using Clock = std::chrono::steady_clock;
using x_window::window_of;
using x_window::x_display;

constexpr std::string_view kTitleMenuShown = "T opent de chat";
constexpr std::string_view kInWorld = "Gespawnd op";
constexpr std::string_view kStepPrefix = "Afsluiten: ";
constexpr const char* kSteps[] = {"lokale wereld", "venster weg", "verbinding", "wereld", "geluid",
                                  "alles vrijgegeven"};

fs::path data_folder() { return whole_program::data_folder("shutdown-bench-data"); }

double millis_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What a window manager sends when the player clicks the close button.
void request_close(Window window) {
    Display* x = x_display();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, window, False, NoEventMask, &event);
    XFlush(x);
}

struct Close {
    double unmapped_ms = -1;  // -1: the window was never unmapped before the process ended
    double ended_ms = 0;
    int exit_code = -1;
    std::map<std::string, double> steps;  // the game's own account, since its last frame
};

// Sends the request and watches both the window and the process until the process ends.
Close close_and_watch(ChildProcess& child, Window window) {
    Display* x = x_display();
    XSelectInput(x, window, StructureNotifyMask);
    // An earlier run's window may have had the same id: its last events are dropped.
    XSync(x, True);
    Close close;
    const Clock::time_point asked = Clock::now();
    request_close(window);
    while (true) {
        while (XPending(x) > 0) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type == UnmapNotify && event.xunmap.window == window && close.unmapped_ms < 0) close.unmapped_ms = millis_since(asked);
        }
        Result<std::optional<int>> ended = process_try_wait(child);
        if (!ended || ended->has_value()) {
            close.ended_ms = millis_since(asked);
            close.exit_code = ended && ended->has_value() ? **ended : -1;
            break;
        }
        if (millis_since(asked) > 120'000) {
            (void)process_kill(child);
            (void)process_wait(child);
            bench_fail("the game did not end within two minutes of the close request");
        }
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    return close;
}

std::map<std::string, double> logged_steps(const std::string& log) {
    std::map<std::string, double> steps;
    for (size_t at = log.find(kStepPrefix); at != std::string::npos; at = log.find(kStepPrefix, at + 1)) {
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at + kStepPrefix.size(), end - at - kStepPrefix.size());
        const size_t na = line.rfind(" na ");
        if (na != std::string::npos) steps[line.substr(0, na)] = std::strtod(line.c_str() + na + 4, nullptr);
    }
    return steps;
}

enum class Scene { TitleMenu, World, SettingsPipe };

// One run: the game started in a fresh folder, settled a second after it shows the
// scene, then closed.
Close run_close(Scene scene) {
    const fs::path folder = fresh_folder("shutdown-bench-run");
    std::optional<ScriptedServer> world;
    std::vector<std::string> args = {"menu", "bench"};
    if (scene == Scene::World) {
        world.emplace("hold-play");
        args = {"play", world->address, "bench"};
    }
    if (scene == Scene::SettingsPipe) {
        fs::remove(folder / "zarn-settings.txt");
        if (std::system(("mkfifo '" + (folder / "zarn-settings.txt").string() + "'").c_str()) != 0)
            bench_fail("mkfifo failed");
    }
    ChildProcess child = start_zarn(folder, data_folder(), args);
    (void)wait_for_log_line(child, folder, scene == Scene::World ? kInWorld : kTitleMenuShown);
    const Window window = window_of(child.id);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    Close close = close_and_watch(child, window);
    close.steps = logged_steps(file_text(folder / "tovi.log"));
    return close;
}

void check_same() {
    for (const Scene scene : {Scene::TitleMenu, Scene::World, Scene::SettingsPipe}) {
        const Close close = run_close(scene);
        bench_require(close.exit_code == 0, "the game ends with exit 0 after the close");
        bench_require(close.unmapped_ms >= 0, "the window leaves the screen before the process ends");
        // An older build named by ZARN_BENCH_PROGRAM may not log its steps.
        if (env_get("ZARN_BENCH_PROGRAM")) continue;
        for (const char* step : kSteps)
            bench_require(close.steps.contains(step), std::string("the log names the step \"") + step + "\"");
    }
}

// Argument: the scene (0 the title menu, 1 a world of the scripted server, 2 the title
// menu over a settings file that is a pipe).
void close_request(benchmark::State& state) {
    const Scene scene = static_cast<Scene>(state.range(0));
    double unmapped = 0, ended = 0, after_release = 0;
    std::map<std::string, double> steps;
    for (auto _ : state) {
        Close close = run_close(scene);
        state.SetIterationTime(close.ended_ms / 1000.0);
        unmapped += close.unmapped_ms;
        ended += close.ended_ms;
        for (const auto& [step, ms] : close.steps) steps[step] += ms;
        // The request reached the game about when the window went, less the hide itself.
        if (close.steps.contains("alles vrijgegeven"))
            after_release += close.ended_ms - (close.unmapped_ms - close.steps["venster weg"]) - close.steps["alles vrijgegeven"];
        std::string line = "unmap " + std::to_string(close.unmapped_ms) + " ms, exit " + std::to_string(close.ended_ms) + " ms;";
        for (const char* step : kSteps) line += std::string(" ") + step + " " + std::to_string(close.steps[step]);
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["unmap_ms"] = unmapped / runs;
    state.counters["exit_ms"] = ended / runs;
    if (!steps.empty()) state.counters["after_release_ms"] = after_release / runs;
    for (const auto& [step, ms] : steps) state.counters[step] = ms / runs;
}
BENCHMARK(close_request)
    ->ArgName("scene")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_same); }
