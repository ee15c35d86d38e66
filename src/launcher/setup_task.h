// Fetching the game data from the launcher: the program's own "setup" runs as a child
// whose output lines and progress the page shows, and whose end may start the game
// that the player asked for meanwhile.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "launcher/state.h"

inline constexpr std::string_view kLauncherBusy = "De launcher is al bezig";
inline constexpr size_t kTaskLinesKept = 200;
// A child that writes without line ends cannot make one line grow without bound.
inline constexpr size_t kChildLineLimit = 16 * 1024;

using LineHandler = std::optional<float> (*)(std::string_view line);

// Progress from a setup line "[n/m] ...": n / max(m, 1) x 0.95, at most 0.95 and at
// least 0; nothing for any other line.
std::optional<float> setup_progress_line(std::string_view line);

// Splits a child's output into lines: "\n" and "\r" each end one; a line that grows
// past kChildLineLimit is delivered in pieces of that size.
class ChildLineSplitter {
public:
    void feed(std::string_view bytes, const std::function<void(std::string_view)>& deliver);
    // The end of the output: a pending line is delivered.
    void finish(const std::function<void(std::string_view)>& deliver);

private:
    std::string pending_;
};

// One raw output line into the task: decoded (broken UTF-8 replaced), trimmed, its
// progress applied, the newest 200 kept. False when the line is blank.
bool task_add_line(LauncherTask& task, LineHandler handler, std::string_view raw);

// The shared state registered at start-up, for threads that are not handed it.
LauncherHandle launcher_state_global();
void launcher_state_global_set(LauncherHandle shared);

// Starts "setup" for the game data (the caller holds the lock); the request, when
// given, is carried out once the run has ended well.
Result<void> launcher_run_setup(LauncherState& state, std::optional<PlayRequest> request);

// Reads one output pipe of a child into the task until the pipe ends.
void child_pipe_reader_thread(LauncherHandle shared, LineHandler handler, Pipe pipe);

// Waits for the setup child and its readers, then ends the task and carries out the
// play request.
void launcher_after_setup_thread(ChildProcess child, std::thread out_reader, std::thread err_reader,
                                 LauncherHandle shared);

// Setup threads that have not ended yet; tests wait for 0 before they let go of a state.
size_t setup_threads_running();
