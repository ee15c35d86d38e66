/*
 * Runs this same program as a "setup" child and follows it in the launcher's task.
 * launcher_run_setup starts three threads: one reader for each output pipe, and one that waits for
 * the child, joins the readers and reports the end. The readers cut the output into lines, which
 * feed both the progress bar and the kept log. All of them reach the task through the shared
 * state's mutex.
 */
#include "launcher/setup_task.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <mutex>

#include "base/terminal_text.h"
#include "base/utf8.h"
#include "launcher/play.h"
#include "platform/files.h"

namespace {

struct GlobalSlot {
    std::mutex mutex;
    LauncherHandle shared;
};

// Made on first use, so it does not depend on the order in which other globals are set up.
GlobalSlot& global_slot() {
    static GlobalSlot slot;
    return slot;
}

std::atomic<size_t> g_setup_threads{0};

// Plain decimal notation only: "inf", "nan" and hexadecimal floats are no step counts.
std::optional<float> step_number(std::string_view text) {
    text = trim_white_space(text);
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
        if (!allowed) return std::nullopt;
    }
    // from_chars accepts a minus but no leading plus, so the plus is taken off here.
    if (text.front() == '+') text.remove_prefix(1);
    float value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "3e" or "1.2.3" gives nothing, as does a number too large
    // for a float.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<float> setup_progress_line(std::string_view line) {
    if (!line.starts_with('[')) return std::nullopt;
    const std::string_view rest = line.substr(1);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const size_t close = rest.find(']', slash + 1);
    if (close == std::string_view::npos) return std::nullopt;
    const std::optional<float> n = step_number(rest.substr(0, slash));
    const std::optional<float> m = step_number(rest.substr(slash + 1, close - slash - 1));
    if (!n || !m) return std::nullopt;
    // "[3/12]" gives 3 / 12 * 0.95 = 0.2375. A total below one counts as one, so "[0/0]" gives 0
    // and does not divide by zero.
    const float value = *n / std::max(*m, 1.0f) * 0.95f;
    // The bar shows at most 95% until the run has ended; a count past its total or
    // below zero must not show more or less.
    if (std::isnan(value)) return std::nullopt;
    return std::clamp(value, 0.0f, 0.95f);
}

// The pending text lives between calls, so a line split over two reads arrives whole. A "\r\n"
// also delivers an empty line, which the callers' blank check drops. Text without line ends is
// delivered in pieces of kChildLineLimit bytes, which bounds the memory.
void ChildLineSplitter::feed(std::string_view bytes, const std::function<void(std::string_view)>& deliver) {
    for (char c : bytes) {
        if (c == '\n' || c == '\r') {
            deliver(pending_);
            pending_.clear();
            continue;
        }
        pending_.push_back(c);
        if (pending_.size() >= kChildLineLimit) {
            deliver(pending_);
            pending_.clear();
        }
    }
}

// Delivers a last line that had no line end; call it once the input is over.
void ChildLineSplitter::finish(const std::function<void(std::string_view)>& deliver) {
    if (!pending_.empty()) deliver(pending_);
    pending_.clear();
}

bool task_add_line(LauncherTask& task, LineHandler handler, std::string_view raw) {
    const std::string decoded = utf8_lossy(raw);
    const std::string_view line = trim_white_space(decoded);
    if (line.empty()) return false;
    if (handler) {
        // Progress only rises: two pipes feed the same task, and a late or lower count must not
        // move the bar back.
        if (const std::optional<float> v = handler(line); v && !std::isnan(*v)) task.progress = std::max(task.progress, *v);
    }
    // Trims to one below the limit, so the line added next brings the list to exactly
    // kTaskLinesKept.
    if (task.lines.size() >= kTaskLinesKept)
        task.lines.erase(task.lines.begin(), task.lines.end() - static_cast<std::ptrdiff_t>(kTaskLinesKept - 1));
    task.lines.emplace_back(line);
    return true;
}

LauncherHandle launcher_state_global() {
    std::lock_guard lock(global_slot().mutex);
    return global_slot().shared;
}

void launcher_state_global_set(LauncherHandle shared) {
    std::lock_guard lock(global_slot().mutex);
    global_slot().shared = std::move(shared);
}

Result<void> launcher_run_setup(LauncherState& state, std::optional<PlayRequest> request) {
    // One task at a time: a finished task may be replaced, a running one may not.
    if (state.task && !state.task->done) return other_error(std::string(kLauncherBusy));
    // The handle of this very state where it has one; the registered one otherwise.
    LauncherHandle shared = state.self.lock();
    if (!shared) shared = launcher_state_global();
    // Checked before the child starts: a run nobody could follow must not begin.
    if (!shared) return other_error("launcher niet klaar");
    ProcessOptions options;
    options.program = path_to_utf8(state.exe_path);
    options.args = {"setup"};
    options.env = {{"ZARN_DATA", path_to_utf8(state.game_data_dir)}};
    options.working_dir = state.game_data_dir.has_parent_path() ? path_to_utf8(state.game_data_dir.parent_path()) : ".";
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Pipe;
    options.stderr_mode = StdioMode::Pipe;
    options.window = ConsoleWindow::Hidden;
    Result<ChildProcess> child = process_start(options);
    if (!child) return other_error("kan het ophalen niet starten: " + child.error().message);
    LauncherTask task;
    task.kind = "setup";
    task.title = "Spelgegevens ophalen";
    task.progress = 0.02f;
    task.pending_play = std::move(request);
    // The task must be in place before the readers start, because they drop lines when there is
    // none.
    state.task = std::move(task);
    launcher_state_changed(state);
    // Counted before any thread starts, so a thread that ends at once cannot take the count below
    // zero.
    g_setup_threads += 3;
    std::thread out_reader([shared, pipe = std::move(child->stdout_pipe)]() mutable {
        child_pipe_reader_thread(shared, setup_progress_line, std::move(pipe));
        --g_setup_threads;
    });
    std::thread err_reader([shared, pipe = std::move(child->stderr_pipe)]() mutable {
        child_pipe_reader_thread(shared, setup_progress_line, std::move(pipe));
        --g_setup_threads;
    });
    // The pipes have already been moved to the readers, so the rest of the child can move here.
    // This thread is detached; its copy of the handle keeps the shared state alive.
    std::thread([process = std::move(child).value(), out = std::move(out_reader), err = std::move(err_reader),
                 shared]() mutable {
        launcher_after_setup_thread(std::move(process), std::move(out), std::move(err), std::move(shared));
        --g_setup_threads;
    }).detach();
    return {};
}

void child_pipe_reader_thread(LauncherHandle shared, LineHandler handler, Pipe pipe) {
    ChildLineSplitter splitter;
    const auto deliver = [&](std::string_view raw) {
        // Blank lines are dropped without taking the lock.
        if (trim_white_space(raw).empty()) return;
        std::lock_guard lock(shared->mutex);
        LauncherState& state = shared->state;
        if (!state.task) return;
        if (task_add_line(*state.task, handler, raw)) launcher_state_changed(state);
    };
    uint8_t buffer[8192];
    for (;;) {
        // A read error ends the loop just like the end of the output; the child's exit code
        // decides whether the run succeeded.
        Result<size_t> got = pipe.read(buffer);
        if (!got || *got == 0) break;
        splitter.feed(std::string_view(reinterpret_cast<const char*>(buffer), *got), deliver);
    }
    splitter.finish(deliver);
    pipe.close();
}

void launcher_after_setup_thread(ChildProcess child, std::thread out_reader, std::thread err_reader,
                                 LauncherHandle shared) {
    // Waits and joins without the lock, because the readers need it for every line and would
    // otherwise never finish. Joining before the report ensures that the last lines are in the
    // task. A failed wait counts as a failed run.
    const Result<int> code = process_wait(child);
    if (out_reader.joinable()) out_reader.join();
    if (err_reader.joinable()) err_reader.join();
    std::lock_guard lock(shared->mutex);
    launcher_setup_ended(shared->state, code && *code == 0);
}

size_t setup_threads_running() { return g_setup_threads.load(); }
